/*
 * Turns stored values into the text a user reads and puts short school labels in order. The
 * display form is picked by the variant's type, and dates go through the one date formatter.
 * Equality without regard to case compares folded texts, while the label order walks two texts
 * side by side, weighing digit runs as numbers and other characters by their Turkish sort weight.
 * No state is kept between calls.
 */
#include "values.h"

#include "turkish.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace lumo {

QString displayText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // Whole numbers go through qint64, so 1000000 shows neither exponent nor fraction; the
        // 1e15 limit keeps the cast in range. NaN and infinity fail the test and are formatted
        // below.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0,3.
        QString s = QString::number(d, 'g', 15);
        s.replace(u'.', u',');
        return s;
    }
    case QMetaType::QDate:
        return shortDate(v.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return shortDate(dt.date());
        return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    default:
        return v.toString();
    }
}

QString foldCase(const QString &text)
{
    return turkish::foldText(text);
}

bool sameText(const QString &a, const QString &b)
{
    return foldCase(a) == foldCase(b);
}

namespace {
int compareSchoolOrder(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    const qsizetype n = a.size(), m = b.size();
    while (i < n && j < m) {
        // isDigit also accepts the digits of other scripts; the limit of 128 leaves those to the
        // letter weights.
        const bool da = a.at(i).isDigit() && a.at(i).unicode() < 128, db = b.at(j).isDigit() && b.at(j).unicode() < 128;
        if (da && db) {
            qsizetype ei = i, ej = j;
            while (ei < n && a.at(ei).isDigit() && a.at(ei).unicode() < 128)
                ++ei;
            while (ej < m && b.at(ej).isDigit() && b.at(ej).unicode() < 128)
                ++ej;
            // By value: skip leading zeros, then the longer run is the larger number.
            qsizetype zi = i, zj = j;
            // Stops before the last digit, so "000" still counts as the one digit 0. "09" against
            // "10" leaves lengths 1 and 2, which settles it without building a number that could
            // overflow.
            while (zi + 1 < ei && a.at(zi) == u'0')
                ++zi;
            while (zj + 1 < ej && b.at(zj) == u'0')
                ++zj;
            if (ei - zi != ej - zj)
                return ei - zi < ej - zj ? -1 : 1;
            for (qsizetype k = 0; k < ei - zi; ++k)
                if (a.at(zi + k) != b.at(zj + k))
                    return a.at(zi + k) < b.at(zj + k) ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        if (da != db)
            return da ? -1 : 1; // a number before a letter
        const char32_t ra = turkish::sortWeightOf(a.at(i).unicode()), rb = turkish::sortWeightOf(b.at(j).unicode());
        if (ra != rb)
            return ra < rb ? -1 : 1;
        ++i;
        ++j;
    }
    // All pairs so far were equal, as in "9" against "9A": the text that ran out comes first.
    if (i < n || j < m)
        return i < n ? 1 : -1;
    return a.compare(b); // equal to the reader ("9a", "9A", "09A"): a fixed order all the same
}
} // namespace

bool schoolOrderLess(const QString &a, const QString &b)
{
    return compareSchoolOrder(a, b) < 0;
}

void sortSchoolOrder(QStringList &list)
{
    std::stable_sort(list.begin(), list.end(), schoolOrderLess);
}

QString shortDate(const QDate &date)
{
    // Written by hand for the years of four digits: every row of an import shows a day, and
    // QDate::toString reads its format through the calendar each time.
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    // An invalid date also goes this way and gives an empty text.
    if (!date.isValid() || y < 1000 || y > 9999)
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    // For 2024, y / 100 % 10 is 0 and y / 10 % 10 is 2. The array has no closing zero, so the
    // length 10 is passed below.
    const char16_t text[] = {char16_t(u'0' + d / 10),   char16_t(u'0' + d % 10),       u'.',
                             char16_t(u'0' + m / 10),   char16_t(u'0' + m % 10),       u'.',
                             char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
                             char16_t(u'0' + y % 10)};
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

} // namespace lumo
