#pragma once

#include <QString>
#include <QStringList>

namespace lumo::test {

// Checks that what a test program starts does not outlive it. The test program runs itself
// again with one test case (`filter`) that starts something, writes what it started to a file
// (`childReportPath()`) and then dies at once (`dieNow()`): no destructor, no clean-up.
bool inChildRun();          // true in that second run
QString childReportPath();  // the file the child writes its report to
[[noreturn]] void dieNow(); // SIGKILL to the own process

struct ChildRun {
    bool ended = false; // the child ended within the guard
    QStringList report; // the lines it wrote
};
ChildRun runChild(const QString &filter);

// True once `pid` is no longer running (gone, or a zombie nobody has reaped yet); waits up to
// `ms` for it. A process still running then is killed, so a failing test leaves nothing behind.
bool processEnds(long pid, int ms);

} // namespace lumo::test
