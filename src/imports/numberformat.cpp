/*
 * Tells which number formats show dates or times, and converts between spreadsheet serials and
 * calendar values. builtinKind and classifyFormatCode each yield a DateKind, one from a format id,
 * the other from a format code. serialToCell takes such a kind with the raw number and asks
 * serialDay for the calendar day where it needs one; dateTimeToSerial goes the other way. No state
 * is kept between calls, so the caller must pass the same date1904 flag in both directions.
 */
#include "numberformat.h"

#include <QTime>

#include <cmath>
#include <vector>

namespace lumo::sheetformat {

DateKind builtinKind(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return DateKind::Date;
    if (id == 22)
        return DateKind::DateTime;
    if (id == 46) // [h]:mm:ss
        return DateKind::Duration;
    if ((id >= 18 && id <= 21) || id == 32 || id == 33 || id == 45 || id == 47)
        return DateKind::Time;
    return DateKind::None;
}

namespace {

bool onlyLetter(QStringView s, char16_t lower)
{
    // An empty string would pass the loop below, and "[]" would count as elapsed hours.
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c.toLower() != QChar(lower))
            return false;
    return true;
}

bool startsWithCi(QStringView code, qsizetype at, QStringView word)
{
    return code.mid(at).startsWith(word, Qt::CaseInsensitive);
}

} // namespace

// Works in two passes: the scan reduces the code to one entry per run of letters, then each 'm' is
// decided by its neighbours. "d/m/yyyy h:mm" becomes d, m, y, h, m; the first m follows d and is a
// month, the last follows h and is minutes, so the result is DateTime.
DateKind classifyFormatCode(QStringView code)
{
    // Code letters in order: y, m, d, h, s; 'a' for AM/PM, 'H'/'M'/'S' for elapsed [h] [m] [s].
    std::vector<char16_t> codes;
    const qsizetype n = code.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = code[i];
        if (ch == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            // An unclosed quote or bracket ends the scan, and the codes found before it still
            // decide the kind.
            if (end < 0)
                break;
            i = end + 1;
            continue;
        }
        if (ch == u'\\' || ch == u'_' || ch == u'*') {
            // May step past the end after a trailing escape; the loop condition allows for that.
            i += 2;
            continue;
        }
        if (ch == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            if (end < 0)
                break;
            const QStringView inner = code.mid(i + 1, end - i - 1);
            if (onlyLetter(inner, u'h'))
                codes.push_back(u'H');
            else if (onlyLetter(inner, u'm'))
                codes.push_back(u'M');
            else if (onlyLetter(inner, u's'))
                codes.push_back(u'S');
            // Other sections are skipped whole, or the d in "[Red]" would count as a day.
            i = end + 1;
            continue;
        }
        // Whole words go before single letters: the M of "AM/PM" would otherwise read as a month
        // or minutes, and the G of "General" as an era.
        if (startsWithCi(code, i, u"AM/PM")) {
            codes.push_back(u'a');
            i += 5;
            continue;
        }
        if (startsWithCi(code, i, u"A/P")) {
            codes.push_back(u'a');
            i += 3;
            continue;
        }
        if (startsWithCi(code, i, u"General")) {
            i += 7;
            continue;
        }
        const char16_t lower = ch.toLower().unicode();
        if (lower == u'e' && i + 1 < n && (code[i + 1] == u'+' || code[i + 1] == u'-')) {
            i += 2; // exponent of a scientific format
            continue;
        }
        if (lower == u'e' || lower == u'g') { // East Asian era year and era name
            codes.push_back(u'y');
            while (i < n && code[i].toLower().unicode() == lower)
                ++i;
            continue;
        }
        if (lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's') {
            codes.push_back(lower);
            // Consuming the whole run makes the neighbours of "mm" in "hh:mm:ss" h and s, not
            // another m.
            while (i < n && code[i].toLower().unicode() == lower)
                ++i;
            continue;
        }
        ++i;
    }

    bool date = false;
    bool time = false;
    bool elapsed = false;
    for (size_t k = 0; k < codes.size(); ++k) {
        switch (codes[k]) {
        case u'y':
        case u'd':
            date = true;
            break;
        case u'm': {
            // Minutes right after an hour code or right before a second code.
            const char16_t prev = k > 0 ? codes[k - 1] : 0;
            const char16_t next = k + 1 < codes.size() ? codes[k + 1] : 0;
            if (prev == u'h' || prev == u'H' || next == u's' || next == u'S')
                time = true;
            else
                date = true;
            break;
        }
        case u'H':
        case u'M':
        case u'S':
            elapsed = true;
            time = true;
            break;
        default: // h, s, AM/PM
            time = true;
            break;
        }
    }
    if (elapsed && !date)
        return DateKind::Duration;
    if (date && time)
        return DateKind::DateTime;
    if (date)
        return DateKind::Date;
    if (time)
        return DateKind::Time;
    return DateKind::None;
}

std::optional<QDate> serialDay(qint64 days, bool date1904)
{
    if (date1904) {
        // 1 January 1904 is 0 here and 1462 in the 1900 system, so the last day, 31.12.9999, is
        // 2958465 - 1462 = 2957003.
        if (days < 0 || days > 2957003)
            return std::nullopt;
        return QDate(1904, 1, 1).addDays(days);
    }
    if (days < 0 || days > 2958465)
        return std::nullopt;
    // Serials below 61 count from 31.12.1899 because Excel keeps a 29 February 1900; that day
    // itself reads as the 28th.
    if (days < 60)
        return QDate(1899, 12, 31).addDays(days);
    if (days == 60)
        return QDate(1900, 2, 28);
    return QDate(1899, 12, 30).addDays(days);
}

Cell serialToCell(double serial, DateKind kind, bool date1904)
{
    if (kind == DateKind::None || !std::isfinite(serial))
        return Cell::number(serial);
    if (serial < 0)
        return Cell::number(serial);
    // A duration of 1.5 is 129600 seconds, giving 31.12.1899 12:00.
    if (kind == DateKind::Duration || (serial < 1 && kind != DateKind::Time)) {
        // Checked before the multiplication, which also keeps the rounded seconds well within
        // qint64.
        if (serial > 2958466) // beyond 31.12.9999
            return Cell::number(serial);
        const qint64 total = std::llround(serial * 86400.0);
        return Cell::dateTime(QDateTime(QDate(1899, 12, 30).addDays(total / 86400), QTime(0, 0).addSecs(int(total % 86400))));
    }
    double whole = std::floor(serial);
    qint64 seconds = std::llround((serial - whole) * 86400.0);
    // A plain date drops the fraction without rounding up, so 1.999999 stays on day 1.
    if (kind == DateKind::Date) {
        const auto day = serialDay(qint64(whole), date1904);
        return day ? Cell::date(*day) : Cell::number(serial);
    }
    // Rounding can reach a full day, which QTime would wrap to 00:00 of the same date.
    // 44561.999999 rounds to 86400 seconds and becomes 44562 at 00:00. The carry must precede the
    // range check in serialDay.
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += 1;
    }
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    // Only the fraction counts for a time of day: 1.25 gives 06:00.
    if (kind == DateKind::Time)
        return Cell::dateTime(QDateTime(QDate(1899, 12, 30), time));
    const auto day = serialDay(qint64(whole), date1904);
    return day ? Cell::dateTime(QDateTime(*day, time)) : Cell::number(serial);
}

double dateTimeToSerial(const QDateTime &dateTime, bool date1904)
{
    const QDate day = dateTime.date();
    qint64 days;
    if (date1904) {
        days = QDate(1904, 1, 1).daysTo(day);
    } else {
        days = QDate(1899, 12, 30).daysTo(day);
        // 28 February 1900 lies 60 days after the base and becomes 59, while 1 March keeps 61.
        if (days < 61) // before 1 March 1900 Excel counts one day less
            days -= 1;
    }
    return double(days) + dateTime.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace lumo::sheetformat
