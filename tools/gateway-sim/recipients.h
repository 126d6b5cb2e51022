#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace gatewaysim {

// One addressee of a sending: the number part of an entry and its optional tag.
struct Recipient {
    QString number; // as sent, surrounding blanks removed
    QString tag;    // the label between the double quotes, without them
    QString digits; // the number without spaces and "+"
};

// Splits a list at any character of `separators`. A separator inside a closed "..." tag does
// not split, since names may hold one; empty and blank entries are dropped.
QStringList splitEntries(const QString &list, const QString &separators);

// `5321234567"12_Ali Veli"` or `5321234567 "Per:Ayşe"`; nullopt (with a Turkish reason) when the
// number part is missing or is not digits with an optional leading "+".
std::optional<Recipient> parseRecipient(const QString &entry, QString *error);

// One SMS unit per started block of 153 UTF-16 code units (an empty text is one unit).
int smsUnits(const QString &message);

// DDMMYYYYHHMM in local time; nullopt when it is not twelve digits of a real moment.
std::optional<QDateTime> parseDeliveryTime(const QString &text);

// "|a|b||c|" -> a, b, c
QStringList splitMessages(const QString &list);

// Slot numbers (1..16) of the "#aN#" tokens of `text`, in order of appearance, repeats kept.
QList<int> placeholderSlots(const QString &text);

// `text` with every "#aN#" replaced by `values[N - 1]`, in one pass.
QString fillPlaceholders(const QString &text, const QStringList &values);

} // namespace gatewaysim
