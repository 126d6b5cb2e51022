#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

namespace lumo {

class TableView;
struct SendResult;

namespace birthdays {
// The time of day a greeting is delivered on the birthday, unless the user picks another.
inline const QTime DefaultTime{9, 0};

inline const QString MsgNoBirthDates = QStringLiteral(
    "Seçilen öğrencilerin hiçbirinin doğum tarihi girilmemiş (ya da geçerli numarası yok), doğum günü mesajı "
    "gönderilmedi.\rLütfen öğrencilerin doğum tarihlerini girip tekrar deneyiniz.");
inline const QString MsgNumbersChanged = QStringLiteral(
    "Doğum günü gönderiminde numaralar seçilen öğrencilerin kayıtlarından alınır, numara kutusundaki değişiklikler "
    "kullanılamaz.\rLütfen sms formunu kapatarak, ana ekranda öğrencileri seçip tekrar deneyiniz.");
inline const QString Note = QStringLiteral(
    "Doğum günü gönderimi: mesaj her öğrenciye bir sonraki doğum gününde, aşağıdaki saatte iletilir.");

// "... öğrencinin doğum tarihi girilmemiş, onlara doğum günü mesajı gönderilmeyecek: " + names.
QString withoutDateText(const QStringList &names);
} // namespace birthdays

// The next birthday on or after `today`: the day and month of `born` this year, or next year
// when that day has passed; 29 February falls on 28 February in other years.
QDate nextBirthday(const QDate &born, const QDate &today);

// The students of one birth day: one sending, delivered on that day.
struct BirthdaySending {
    QDateTime at;    // the birthday at the chosen time
    QList<int> rows; // positions in the student view
    QString to;      // their entries, each ended by ";"
};

struct BirthdayPlan {
    QList<BirthdaySending> sendings; // in the order of their delivery
    QStringList withoutDate;         // marked students with a valid number but no birth date
    int recipients() const;
    // The question asked before anything is sent: how many sendings and recipients, when.
    QString question() const;
};

// The marked rows of the student view with a valid number in `column`, grouped by their next
// birthday counted from `now`'s day, delivered at `at` on it (a birthday today whose time has
// passed goes at once). Entries carry the student tag when `tags`, as the main window's list.
BirthdayPlan planBirthdays(const TableView &teldefteri, const QString &column, const QDateTime &now, const QTime &at,
                           bool tags);

// The valid numbers of two recipient lists are the same ones (in any order, tags aside): the
// numbers box was not changed, only brought into form.
bool sameNumbers(const QString &a, const QString &b);

// The one text told after the sendings: all accepted, or which birth days were not sent and why.
// `results` are the sendings made, in plan order (the run stops at the first not accepted).
QString birthdaySummary(const BirthdayPlan &plan, const QList<SendResult> &results);

} // namespace lumo
