/*
 * Runs a command-line program to its end with home, configuration and data folders redirected, and
 * collects exit code and output.
 */
#include "cliprocess.h"

#include <QProcess>

namespace lumo::test {

QStringList ProcessResult::outLines() const
{
    return out.split(u'\n', Qt::SkipEmptyParts);
}

ProcessResult runIsolated(const QString &program, const QStringList &args, const QString &isolatedHome,
                          const QByteArray &input)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), isolatedHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), isolatedHome + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), isolatedHome + QStringLiteral("/.local/share"));
    // An inherited value could lead the program away from isolatedHome.
    env.remove(QStringLiteral("LUMOSMS_HOME"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted())
        return {};
    if (!input.isEmpty())
        p.write(input);
    // Signals end of input; a program reading stdin to its end would otherwise keep waiting until
    // the time limit below.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    ProcessResult r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace lumo::test
