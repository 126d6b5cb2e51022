#include "recipients.h"

#include <QRegularExpression>

namespace gatewaysim {

namespace {
const QRegularExpression &tokenPattern()
{
    // Built once, on first use. The closing "#" is part of the match, so "#a16#" is a token while
    // "#a0#", "#a01#" and "#a17#" remain plain text.
    static const QRegularExpression re(QStringLiteral("#a(1[0-6]|[1-9])#"));
    return re;
}
} // namespace

QStringList splitEntries(const QString &list, const QString &separators)
{
    QStringList out;
    QString current;
    auto flush = [&] {
        if (!current.trimmed().isEmpty())
            out << current;
        current.clear();
    };
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list[i];
        if (c == u'"') {
            const qsizetype close = list.indexOf(u'"', i + 1);
            // A closed tag is copied whole, quotes included, and i jumps to its end: with "," as
            // separator, 532"Ali, Veli",533 gives two entries. Without a closing quote indexOf()
            // returns -1 and the quote counts as an ordinary character.
            if (close > i) {
                current += QStringView(list).mid(i, close - i + 1);
                i = close;
                continue;
            }
        }
        if (separators.contains(c))
            flush();
        else
            current += c;
    }
    flush();
    return out;
}

std::optional<Recipient> parseRecipient(const QString &entry, QString *error)
{
    Recipient r;
    const qsizetype quote = entry.indexOf(u'"');
    r.number = (quote < 0 ? entry : entry.left(quote)).trimmed();
    if (quote >= 0) {
        r.tag = entry.mid(quote + 1);
        if (r.tag.endsWith(u'"'))
            r.tag.chop(1);
    }
    for (qsizetype i = 0; i < r.number.size(); ++i) {
        const QChar c = r.number[i];
        if (c.isSpace())
            continue;
        if (c == u'+' && r.digits.isEmpty() && i == r.number.indexOf(u'+'))
            continue;
        if (c < u'0' || c > u'9') {
            if (error)
                *error =
                    QStringLiteral("Alıcı çözümlenemedi, numara yalnız rakamlardan oluşmalı: \"%1\"").arg(entry.trimmed());
            return std::nullopt;
        }
        r.digits += c;
    }
    if (r.digits.isEmpty()) {
        if (error)
            *error = QStringLiteral("Alıcı çözümlenemedi, numara yok: \"%1\"").arg(entry.trimmed());
        return std::nullopt;
    }
    return r;
}

int smsUnits(const QString &message)
{
    // Whole blocks plus one: 152 code units give 1, 153 give 2.
    return int(message.size() / 153) + 1;
}

std::optional<QDateTime> parseDeliveryTime(const QString &text)
{
    if (text.size() != 12)
        return std::nullopt;
    // With digits alone, toInt() below cannot fail or meet a sign. Impossible dates such as
    // 31022025 are left to QDate.
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    auto num = [&](int from, int len) { return text.mid(from, len).toInt(); };
    const QDate date(num(4, 4), num(2, 2), num(0, 2));
    const QTime time(num(8, 2), num(10, 2));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime moment(date, time);
    if (!moment.isValid())
        return std::nullopt;
    return moment;
}

QStringList splitMessages(const QString &list)
{
    QStringList out;
    for (const QString &m : list.split(u'|'))
        if (!m.isEmpty())
            out << m;
    return out;
}

QList<int> placeholderSlots(const QString &text)
{
    QList<int> out;
    auto it = tokenPattern().globalMatch(text);
    while (it.hasNext())
        out << it.next().captured(1).toInt();
    return out;
}

QString fillPlaceholders(const QString &text, const QStringList &values)
{
    QString out;
    qsizetype last = 0;
    auto it = tokenPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const int slot = m.captured(1).toInt();
        // A slot without a value keeps its token: with two values "#a3#" stays in the text.
        out += slot <= values.size() ? values[slot - 1] : m.captured(0);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace gatewaysim
