/*
 * Plans birthday messages for the ticked students of a view and words the question before sending
 * and the report after it. planBirthdays() finds each student's next birthday and gathers those
 * due at the same moment into one sending, in order of time. question() and birthdaySummary() rely
 * on that order, and the summary matches results to sendings by position.
 */
#include "birthdays.h"

#include "selection.h"

#include "core/tableview.h"
#include "core/values.h"
#include "messaging/numbers.h"
#include "messaging/sendrun.h"

#include <algorithm>
#include <map>

namespace lumo {

namespace {
QString dayAndTime(const QDateTime &t)
{
    return t.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}
} // namespace

namespace birthdays {
QString withoutDateText(const QStringList &names)
{
    return QString::number(names.size()) +
        QStringLiteral(" öğrencinin doğum tarihi girilmemiş, onlara doğum günü mesajı gönderilmeyecek:\r") +
        names.join(QStringLiteral(", "));
}
} // namespace birthdays

// Today counts as the next birthday; an invalid date on either side gives an invalid result, which
// planBirthdays() takes as "no birth date".
QDate nextBirthday(const QDate &born, const QDate &today)
{
    if (!born.isValid() || !today.isValid())
        return {};
    auto inYear = [&](int year) {
        // 29 February falls on the 28th in a common year. Born 29.02.2012 and asked on 01.03.2023,
        // this year's day is 28.02.2023, already past, so the answer is 29.02.2024.
        const int day = std::min(born.day(), QDate(year, born.month(), 1).daysInMonth());
        return QDate(year, born.month(), day);
    };
    const QDate thisYear = inYear(today.year());
    return thisYear >= today ? thisYear : inYear(today.year() + 1);
}

int BirthdayPlan::recipients() const
{
    int n = 0;
    for (const BirthdaySending &s : sendings)
        n += int(s.rows.size());
    return n;
}

QString BirthdayPlan::question() const
{
    // Needs at least one sending, as first() and last() may not be called on an empty list.
    const QString range = sendings.size() == 1 ? QStringLiteral("iletim zamanı: ") + dayAndTime(sendings.first().at)
                                               : QStringLiteral("ilki ") + dayAndTime(sendings.first().at) +
            QStringLiteral(", sonuncusu ") + dayAndTime(sendings.last().at);
    return QStringLiteral("Mesajınız ") + QString::number(recipients()) +
        QStringLiteral(" öğrenciye doğum günlerinde iletilmek üzere ") + QString::number(sendings.size()) +
        QStringLiteral(" ayrı gönderim olarak gönderilecek (") + range +
        QStringLiteral(").\rHer gönderim, gönderilen mesajlarda ayrı bir kayıt olacaktır.\rDevam edilsin mi?");
}

BirthdayPlan planBirthdays(const TableView &v, const QString &column, const QDateTime &now, const QTime &at, bool tags)
{
    BirthdayPlan plan;
    const int sec = v.requireColumn(u"sec"), phone = v.requireColumn(column), no = v.requireColumn(u"ogrencino"),
              name = v.requireColumn(u"AdiSoyadi"), born = v.requireColumn(u"dogumgunu");
    // The map's order by time becomes the order of the plan.
    std::map<QDateTime, BirthdaySending> byTime;
    for (int i = 0; i < v.rowCount(); ++i) {
        if (!v.valueAt(i, sec).toBool())
            continue;
        QString number = displayText(v.valueAt(i, phone));
        // A ';' ends an entry in the list of recipients, so one left inside a number would split
        // it in two.
        number.remove(u';');
        if (!gecerlimi(number))
            continue; // told when the list was built
        const QString fullName = displayText(v.valueAt(i, name));
        const QDate day = nextBirthday(v.valueAt(i, born).toDateTime().date(), now.date());
        // Comes after the number check, so a student without a valid number is not named here even
        // if the birth date is missing too.
        if (!day.isValid()) {
            plan.withoutDate << fullName;
            continue;
        }
        // A birthday today whose hour has passed is greeted at once.
        const QDateTime when = std::max(QDateTime(day, at), now);
        // The first student of a moment creates the sending, later ones join it. With `at` 09:00
        // and now 14:30, everyone born on this day gets the key 14:30 and shares one sending.
        BirthdaySending &s = byTime[when];
        s.at = when;
        s.rows << i;
        s.to += number;
        if (tags)
            s.to += Secim::studentTag(displayText(v.valueAt(i, no)), fullName);
        s.to += u';';
    }
    for (auto &[time, sending] : byTime)
        plan.sendings << std::move(sending);
    return plan;
}

namespace {
// Sorted so that the order of entries does not matter; invalid ones are dropped, but repeats stay,
// so a number listed twice differs from one listed once.
QStringList validNumbers(const QString &list)
{
    QStringList out;
    for (const QString &entry : list.split(u';', Qt::SkipEmptyParts)) {
        QString n = noyuVer(entry);
        n.remove(u' ');
        if (gecerlimi(n))
            out << n;
    }
    out.sort();
    return out;
}
} // namespace

bool sameNumbers(const QString &a, const QString &b)
{
    return validNumbers(a) == validNumbers(b);
}

QString birthdaySummary(const BirthdayPlan &plan, const QList<SendResult> &results)
{
    const int total = int(plan.sendings.size());
    // Used below as the index of the first sending that failed, so the results must follow the
    // plan's order and end at the first failure. Of 5 sendings with two accepted and the third
    // refused, it is 2: sendings[2] is named as the failed one, and the dates of 2, 3 and 4 are
    // listed as not sent.
    int accepted = 0;
    for (const SendResult &r : results)
        if (r.allAccepted())
            ++accepted;
    const QString last = results.isEmpty() ? QString() : results.last().summary;
    // An empty plan also ends here, with 0 of 0, so the indexing below always has a sending to
    // name.
    if (accepted == total)
        return QString::number(total) + QStringLiteral(" doğum günü gönderiminin tümü sunucuya iletildi; mesaj ") +
            QString::number(plan.recipients()) + QStringLiteral(" öğrenciye doğum gününde ulaşacak.\r\r") + last;
    QStringList notSent;
    for (qsizetype i = accepted; i < plan.sendings.size(); ++i)
        notSent << plan.sendings[i].at.toString(QStringLiteral("dd.MM.yyyy"));
    return QString::number(total) + QStringLiteral(" doğum günü gönderiminden ") + QString::number(accepted) +
        QStringLiteral(" tanesi sunucuya iletildi, ") + plan.sendings[accepted].at.toString(QStringLiteral("dd.MM.yyyy")) +
        QStringLiteral(" tarihli gönderim yapılamadığı için ardından gelenler gönderilmedi.\r\r") + last +
        QStringLiteral("\r\rGönderilemeyen doğum günleri: ") + notSent.join(QStringLiteral(", ")) +
        QStringLiteral("\rBu öğrencileri ana ekranda seçerek tekrar gönderebilirsiniz; iletilen gönderimleri tekrar "
                       "göndermeyiniz.");
}

} // namespace lumo
