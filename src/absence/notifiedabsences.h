#pragma once

#include "noticerun.h"

#include <QList>
#include <QString>

namespace lumo {

class Clock;
class ProgramFolder;
class Store;
struct SendResult;

namespace absence {
// Today's told absences, in the data folder.
inline const QString NotifiedFile = QStringLiteral("bildirilenler.lst");
} // namespace absence

// The absences the daily notice windows told today. The sent log keeps a run's template and its
// recipients, not which absence each notice told, so each notice that went out (or may have) is
// kept here with its sent-log row: student, day, type and amount, and the recipient entry. A kept
// line counts only while that row is today's, not marked as not sent and still holds the entry,
// so a refused or deleted sending, a letter or a compose-window message to the same parent never
// counts. The file holds one day: older lines are dropped at the next write.
class NotifiedAbsences {
public:
    NotifiedAbsences(const ProgramFolder &folder, Store &store, const Clock &clock);

    // For each entry of `lists`, in order: whether that absence was already told today. Two equal
    // absences in one run need two told ones.
    QList<bool> toldToday(const NoticeLists &lists) const;
    // Keeps the entries of the parts that were accepted or whose outcome is unclear, part by part
    // in the order the run sent them. Throws FileError when the file cannot be written.
    void keep(const NoticeLists &lists, const SendResult &result);

private:
    QString path() const;

    const ProgramFolder &m_folder;
    Store &m_store;
    const Clock &m_clock;
};

} // namespace lumo
