#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace lumo {

// A stored value as the program shows and compares it: empty for null, whole numbers without a
// fraction, other numbers with the Turkish decimal comma, dates as dd.mm.yyyy (with the time
// when it is not midnight), yes/no as "True"/"False".
QString displayText(const QVariant &value);

// Texts compared without regard to letter case, Turkish letters included: the dotted and the
// dotless i are taken as one letter, so "IŞIK", "Işık" and "işik" are the same text.
QString foldCase(const QString &text);
bool sameText(const QString &a, const QString &b);

// The order in which a school reads class names and other short labels: runs of digits by their
// value ("9A" before "10A"), letters in Turkish alphabetical order without regard to case
// ("Ç" after "C", "ı" before "i"); texts that still tie keep a fixed order. Empty comes first.
bool schoolOrderLess(const QString &a, const QString &b);
void sortSchoolOrder(QStringList &list);

// Today's date and the like in the Turkish short date form (dd.mm.yyyy).
QString shortDate(const QDate &date);

} // namespace lumo
