// What the sent-messages window shows of a log row beyond its stored columns: who got it, how
// many are in each delivery state, and the search over the log.
#pragma once

#include <QList>
#include <QString>

namespace lumo::sentlog {

struct LoggedRecipient {
    QString number;
    QString tag; // the name tag the list carried, without its quotes; may be empty
};

// The entries of a row's `kime`: ";"-separated (compose and spreadsheet windows) or "#"-joined
// (notices), each a number with an optional name tag in double quotes.
QList<LoggedRecipient> loggedRecipients(const QString &kime);

// "8 alıcı: 1 iletildi, 7 bekliyor" for an accepted row from its check counts; the states with no
// recipient are left out, and a row that was not accepted reads "8 alıcı".
QString stateCounts(const QString &durumu, int recipients, int iletilen, int hatali, int kapali);

// A delivery check's answer as the window shows it ("cevap:OLUMLU\r" + the numbers), each number
// followed by the name tag the row's list gave it.
QString answerWithNames(const QString &answer, const QString &kime);

// The log filter for a typed search: a day ("29.12.2026") gives that day's rows, any other text
// the rows whose message or recipients hold it; empty text, no filter.
QString searchFilter(const QString &typed);

} // namespace lumo::sentlog
