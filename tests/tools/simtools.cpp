/*
 * Reads the gateway's acceptance answer and builds the field list of a plain send. readAcceptance
 * cuts the answer at its carriage returns, and the two credit methods then search the closing line
 * it kept, each for its own wording.
 */
#include "simtools.h"

#include <QDateTime>

namespace lumo::test {

QString Acceptance::composeCredit() const
{
    const qsizetype comma = closingLine.indexOf(QStringLiteral(", "));
    // Without ", " this search starts from -1, the last character, so both positions are checked
    // before either is used.
    const qsizetype adet = closingLine.indexOf(QStringLiteral(" adet"), comma);
    if (comma < 0 || adet < 0)
        return {};
    return closingLine.mid(comma + 2, adet - comma - 2);
}

QString Acceptance::absenceCredit() const
{
    const QString marker = QStringLiteral("kalan sms adedi: ");
    const qsizetype at = closingLine.indexOf(marker);
    return at < 0 ? QString() : closingLine.mid(at + marker.size(), 12);
}

Acceptance readAcceptance(const QString &answer)
{
    Acceptance a;
    a.accepted = answer.startsWith(QStringLiteral("3409"));
    const qsizetype cr = answer.indexOf(u'\r');
    // For "3409 77\rx" the CR is at 7, so 7 - 5 = 2 characters give "77"; without a CR, -1 takes
    // the rest.
    a.id = answer.mid(5, cr < 0 ? -1 : cr - 5);
    a.closingLine = answer.mid(answer.lastIndexOf(u'\r') + 1);
    return a;
}

Fields plainSend(const QString &msjj, const QString &to, const Fields &overrides)
{
    Fields f{{QStringLiteral("kadi"), QStringLiteral("okul")},
             {QStringLiteral("sf"), QStringLiteral("gizli+1")},
             {QStringLiteral("gonderen"), QStringLiteral("LUMOOKUL")},
             {QStringLiteral("ack"), QStringLiteral("Sınıfa Sms")},
             {QStringLiteral("cay"), QStringLiteral("0")},
             {QStringLiteral("msjj"), msjj},
             {QStringLiteral("to"), to}};
    for (const auto &o : overrides) {
        bool replaced = false;
        for (auto &x : f)
            if (x.first == o.first) {
                x.second = o.second;
                replaced = true;
            }
        if (!replaced)
            f << o;
    }
    return f;
}

QString ilktarih(const QDateTime &t)
{
    return t.toString(QStringLiteral("ddMMyyyyHHmm"));
}

} // namespace lumo::test
