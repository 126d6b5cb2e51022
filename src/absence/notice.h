#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace lumo {

namespace absence {
// The template boxes' first text, in three lines; a line may end inside a placeholder, since
// line breaks are removed before the placeholders are filled.
inline const QString DefaultTemplate = QStringLiteral(
    "Sayın Velimiz; öğrenciniz <# ADI SOYADI #>, <# dvmSZLK \r\nGUNU #> günü, <# MIKTAR #> Gün(<# NEDENİ #>) \r\n"
    "derslere girmemiştir. Bilgilerinize.");

inline const QString NamePlaceholder = QStringLiteral("<# ADI SOYADI #>");
inline const QString DayPlaceholder = QStringLiteral("<# dvmSZLK GUNU #>");
inline const QString AmountPlaceholder = QStringLiteral("<# MIKTAR #>");
inline const QString ReasonPlaceholder = QStringLiteral("<# NEDENİ #>");
inline const QString LetterNamePlaceholder = QStringLiteral("<# AdiSoyadi #>");
inline const QString LetterTotalPlaceholder = QStringLiteral("<# ozursuzDevamsizlik #>");

inline constexpr int OneSms = 153;
} // namespace absence

// Placeholders and their values, filled in this order.
using PlaceholderValues = QList<std::pair<QString, QString>>;

// The school's sender text, added before or after every notice.
struct SenderText {
    bool add = true;   // "Aşağıdaki gönderen bilgisini mesaja ekle"
    QString text;      // the sender box
    bool atEnd = true; // "Sonuna"; false: "Önüne"
};

// A daily notice's values: the name, the day, the amount and the long name of the absence type.
PlaceholderValues dailyValues(const QString &name, const QDate &day, const QString &amount, const QString &reason);
// A letter's values: the student's name and unexcused total.
PlaceholderValues letterValues(const QString &name, const QString &total);

// Notice building: every line break removed (nothing put in its place), each placeholder
// replaced at every occurrence without regard to letter case (Turkish letters included), in
// order, then the sender text added: " " + text after the notice, or text + CR before it.
QString buildNotice(const QString &templateText, const PlaceholderValues &values, const SenderText &sender);

// "d mmmm dddd" with the Turkish month and weekday names, whatever the machine's locale
// ("5 Mart Salı"); "d mmmm yyyy dddd" with the year ("5 Mart 2024 Salı").
QString dayText(const QDate &day);
QString dayTextWithYear(const QDate &day);
// A stored absence day read back: dd.mm.yyyy as the workbook imports write it, and the
// other forms a report gives (d.m.yyyy, dd/mm/yyyy, yyyy-mm-dd, with a time after it).
std::optional<QDate> readDay(const QString &text);

} // namespace lumo
