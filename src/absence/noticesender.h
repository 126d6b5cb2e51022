#pragma once

#include "noticerun.h"

#include "messaging/sendrun.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

namespace lumo {

struct AccountValues;
class Clock;
class DegerDeposu;
class Prompter;
class Store;
struct ListSending;

namespace absence {
inline const QString AckInDay = QStringLiteral("devam bildirim");
inline const QString AckDetailed = QStringLiteral("devam bildirim2");
inline const QString AckPasted = QStringLiteral("devam bildirim33");
inline const QString AckLetter = QStringLiteral("devam bildirim");

// The list-form request of built notices: the account, `ack`, type "nn", one entry per notice.
ListSending noticeSending(const AccountValues &account, const QString &ack, const NoticeLists &lists,
                          const QString &logMessage);

inline const QString ChoiceOnlyNew = QStringLiteral("Yalnız bildirilmemişlere gönder");
inline const QString ChoiceOnlyToday = QStringLiteral("Yalnız bugünküleri gönder");

// Asked before `again` of a run's `notices` go again: the same absence was told today by a
// notice that was accepted (or perhaps accepted). With some new ones the third answer sends only
// those.
QString alreadyNotifiedText(int again, int notices);
// The in-day window: asked before rows of a day other than `today` go.
QString otherDayText(int rows, const QDate &today);
} // namespace absence

// One run of a daily notice window's send button, whatever the window: the window's checks, the
// notices built from its rows, one request in list form through the sending run, and the
// window's closing steps (count message, choice file). The window only shows the outcome.
class NoticeSender : public QObject {
    Q_OBJECT
public:
    NoticeSender(Store &store, DegerDeposu &settings, Prompter &prompter, const Clock &clock, const AccountValues &account,
                 SendRun &sendRun, QObject *parent = nullptr);

    struct Request {
        NoticeOptions options;
        QString reportPath; // line 1 of the window's choice file (in-day and detailed windows)
        QDateTime sendAt;   // detailed and pasted windows: the send-time boxes; invalid: none
        // The checks and questions of a run without its request: the outcome's `lists` are the
        // notices that would go (the command line's listing). No setting or file is written.
        bool dryRun = false;
        // "Önce bana gönder": not empty, only the first notice goes, to this number, logged as a
        // test; nothing else of a run is written or told (no choice file, no absence record).
        QString testNumber;
    };
    struct Outcome {
        bool requested = false;        // a request went out
        bool accepted = false;         // the gateway accepted it
        std::optional<QString> credit; // the credit left (detailed and pasted windows)
        int walked = 0;
        int notified = 0;
        QString recipients; // the recipient list, for the window's recipient box
        NoticeLists lists;  // the notices that went (or would go), after the questions
        SendResult result;  // the sending's parts, when a request went out
    };
    Outcome run(NoticeSource &source, const Request &request);

    bool running() const { return m_running; }
    SendRun &sendRun() const { return m_sendRun; }

Q_SIGNALS:
    // The sending panel: shown when the run starts, hidden when it ends (also when it stops early).
    void started();
    void progress(int done, int total);
    void ended();

private:
    // The question before absences told today go again; false: nothing goes. "Yalnız
    // bildirilmemişlere gönder" leaves the told ones out of `lists`.
    bool askAgain(NoticeLists &lists);
    Outcome send(const NoticeLists &lists, const Request &request);

    Store &m_store;
    DegerDeposu &m_settings;
    Prompter &m_prompter;
    const Clock &m_clock;
    const AccountValues &m_account;
    SendRun &m_sendRun;
    bool m_running = false;
};

} // namespace lumo
