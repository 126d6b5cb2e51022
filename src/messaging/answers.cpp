/*
 * Reads the gateway's text answers by fixed prefixes, offsets and separators, and keeps no state.
 * closingLine cuts out the text after the last CR, the piece that creditBetween and
 * creditAfterMark search for the credit. An empty optional means the expected shape is absent,
 * while an empty string inside it means the shape is there with nothing in it.
 */
#include "answers.h"

namespace lumo::answer {

bool isAccepted(const QString &a)
{
    return a.startsWith(Accepted);
}

QString gatewayId(const QString &a, qsizetype maxLength)
{
    if (a.size() < 6)
        return {};
    // Index 4, between the code and the id, is skipped unread: "3409 77\r" gives "77".
    const qsizetype cr = a.indexOf(u'\r', 5);
    if (cr >= 0)
        return a.mid(5, cr - 5);
    return maxLength < 0 ? a.mid(5) : a.mid(5, maxLength);
}

QString closingLine(const QString &a, qsizetype maxLength)
{
    const qsizetype cr = a.lastIndexOf(u'\r');
    const QString line = cr < 0 ? a : a.mid(cr + 1);
    return maxLength < 0 ? line : line.left(maxLength);
}

std::optional<QString> creditBetween(const QString &closing)
{
    const qsizetype comma = closing.indexOf(QStringLiteral(", "));
    if (comma < 0)
        return std::nullopt;
    const qsizetype start = comma + 2;
    // The space of ", " may itself be the one before "adet".
    const qsizetype adet = closing.indexOf(QStringLiteral(" adet"), comma + 1);
    if (adet < 0)
        return std::nullopt;
    // For "x, adet" the match begins at index 2 and start is 3, so the result is present but
    // empty.
    return adet <= start ? QString() : closing.mid(start, adet - start);
}

std::optional<QString> creditAfterMark(const QString &closing)
{
    const qsizetype p = closing.indexOf(CreditMark);
    if (p < 0)
        return std::nullopt;
    return closing.mid(p + CreditMark.size(), 12);
}

QStringList originatorNames(const QString &a)
{
    QString s = a;
    s.remove(OriginatorPrefix);
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= s.size(); ++i) {
        // i runs one past the end, so a last line without a break is closed too.
        if (i == s.size() || s.at(i) == u'\r' || s.at(i) == u'\n') {
            if (i > start) {
                const QString line = s.mid(start, i - start);
                if (!line.trimmed().isEmpty())
                    out << line;
            }
            start = i + 1;
        }
    }
    return out;
}

std::optional<QString> creditBalance(const QString &a)
{
    if (!a.startsWith(CreditPrefix))
        return std::nullopt;
    return a.mid(6, 512);
}

DeliveryAnswer deliveryState(const QString &a)
{
    DeliveryAnswer d;
    if (a.startsWith(DeliveryNone))
        return d;
    d.negative = false;
    // "a;b;c" gives 3, and a text without ";" gives 1.
    d.count = 1 + int(a.count(u';'));
    return d;
}

} // namespace lumo::answer
