/*
 * Runs a command-line program as a child process whose home, configuration and data folders all
 * lie in one given folder. runIsolated first fills that folder's settings through
 * presetIsolatedSettings, then builds the child's environment, feeds its standard input and
 * collects exit code and output. The two functions share no state but the folder itself.
 */
#include "cliprocess.h"

#include "programfixture.h"

#include "core/marks.h"
#include "core/settings.h"

#include <QDir>
#include <QProcess>
#include <QSettings>

namespace lumo::test {

QStringList ProcessResult::outLines() const
{
    return out.split(u'\n', Qt::SkipEmptyParts);
}

void presetIsolatedSettings(const QString &isolatedHome)
{
    // The child finds its documents folder at HOME/Documents (no user-dirs file in the home).
    const QString documents = isolatedHome + QStringLiteral("/Documents");
    QDir().mkpath(documents);
    TestPrompter prompter;
    TestShell shell(documents, isolatedHome, isolatedHome);
    DegerDeposu settings(ProgramFolder(isolatedHome), shell, prompter,
                         std::make_unique<QSettings>(isolatedHome + QStringLiteral("/preset.ini"), QSettings::IniFormat));
    // A value already stored stays, so a test can write its own before the run, and a later run in
    // the same home changes nothing.
    if (!settings.personalExists(workstation::Setting))
        settings.writePersonal(workstation::Setting, ProgramFixture::TestWorkstation);
    if (!settings.personalExists(setting::CostQuestionFrom))
        settings.setSetting(setting::CostQuestionFrom, QString::number(ProgramFixture::NoCostQuestionBelow));
}

ProcessResult runIsolated(const QString &program, const QStringList &args, const QString &isolatedHome,
                          const QByteArray &input)
{
    presetIsolatedSettings(isolatedHome);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), isolatedHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), isolatedHome + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), isolatedHome + QStringLiteral("/.local/share"));
    env.remove(QStringLiteral("LUMOSMS_HOME"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted())
        return {};
    if (!input.isEmpty())
        p.write(input);
    // Signals end of input even when nothing was written; a child that reads its input to the end
    // would otherwise wait until the time limit.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    ProcessResult r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace lumo::test
