/*
 * Runs one test of the current test program in a second process that dies without clean-up, then
 * checks that what it started is gone too. runChild() hands over the report path in an environment
 * variable, and that variable being set is also how inChildRun() recognises the second run. The
 * parent gets the child's report back as lines and can pass a pid from it to processEnds().
 */
#include "childprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

namespace lumo::test {

namespace {
const char *const ReportVariable = "LUMO_TEST_CHILD_REPORT";
} // namespace

bool inChildRun()
{
    return !qEnvironmentVariableIsEmpty(ReportVariable);
}

QString childReportPath()
{
    return qEnvironmentVariable(ReportVariable);
}

void dieNow()
{
#ifdef Q_OS_UNIX
    ::kill(::getpid(), SIGKILL);
#endif
    // Keeps the [[noreturn]] promise where there is no SIGKILL.
    std::abort();
}

ChildRun runChild(const QString &filter)
{
    ChildRun r;
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("report.txt"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(ReportVariable), report);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    // A hang guard only.
    r.ended = p.waitForFinished(120000);
    if (!r.ended) {
        p.kill();
        p.waitForFinished(5000);
    }
    // Read even after a kill, and before dir removes the file on return.
    QFile f(report);
    if (f.open(QIODevice::ReadOnly))
        r.report = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return r;
}

bool processEnds(long pid, int ms)
{
#ifdef Q_OS_LINUX
    const QDeadlineTimer deadline(ms);
    for (;;) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        // "pid (name) S ...": the state follows the closing parenthesis.
        const QByteArray line = stat.readAll();
        // The name may itself contain ')', so the last one counts: in "7 (a) b) Z 1" the state is
        // two characters after it.
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0 || line.mid(close + 2, 1) == "Z" || line.mid(close + 2, 1) == "X")
            return true;
        if (deadline.hasExpired()) {
            ::kill(pid_t(pid), SIGKILL);
            return false;
        }
        QThread::msleep(50);
    }
#else
    Q_UNUSED(pid);
    Q_UNUSED(ms);
    return true;
#endif
}

} // namespace lumo::test
