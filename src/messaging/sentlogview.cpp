// The sent-messages window's reading of log rows.
#include "sentlogview.h"

#include "sentlog.h"

#include "core/filter.h"

#include <QDate>
#include <QHash>
#include <QStringList>

namespace lumo::sentlog {

namespace {
// The digits a number is known by whatever way it was written (0532..., 90532..., 532...).
QString numberKey(const QString &number)
{
    QString digits;
    for (QChar c : number)
        if (c.isDigit())
            digits += c;
    return digits.right(10);
}
} // namespace

QList<LoggedRecipient> loggedRecipients(const QString &kime)
{
    // Separators inside a name tag's quotes belong to the tag.
    QList<LoggedRecipient> out;
    QString entry;
    bool quoted = false;
    auto flush = [&] {
        const QString e = entry.trimmed();
        entry.clear();
        if (e.isEmpty())
            return;
        LoggedRecipient r;
        const qsizetype q = e.indexOf(u'"');
        r.number = (q < 0 ? e : e.left(q)).trimmed();
        if (q >= 0) {
            r.tag = e.mid(q + 1);
            if (r.tag.endsWith(u'"'))
                r.tag.chop(1);
        }
        out << r;
    };
    for (QChar c : kime) {
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && (c == u';' || c == u'#' || c == u'\r' || c == u'\n'))
            flush();
        else
            entry += c;
    }
    flush();
    return out;
}

QString stateCounts(const QString &durumu, int recipients, int iletilen, int hatali, int kapali)
{
    QString text = QStringLiteral("%1 alıcı").arg(recipients);
    static const QStringList accepted{durum::Accepted, durum::AcceptedByHand, durum::Waiting, durum::ByHand,
                                      durum::Closed};
    if (!accepted.contains(durumu))
        return text;
    const int waiting = qMax(0, recipients - iletilen - hatali - kapali);
    QStringList parts;
    if (iletilen > 0)
        parts << QStringLiteral("%1 iletildi").arg(iletilen);
    if (waiting > 0)
        parts << QStringLiteral("%1 bekliyor").arg(waiting);
    if (hatali > 0)
        parts << QStringLiteral("%1 hatalı").arg(hatali);
    if (kapali > 0)
        parts << QStringLiteral("%1 kapalı").arg(kapali);
    return parts.isEmpty() ? text : text + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

QString answerWithNames(const QString &answer, const QString &kime)
{
    const QString shown = DeliveryChecks::answerText(answer);
    if (!shown.startsWith(AnswerPositive))
        return shown;
    QHash<QString, QString> tags;
    for (const LoggedRecipient &r : loggedRecipients(kime))
        if (!r.tag.isEmpty())
            tags.insert(numberKey(r.number), r.tag);
    QStringList lines;
    for (const QString &item : answer.split(u';', Qt::SkipEmptyParts)) {
        const QString number = item.trimmed();
        const QString tag = tags.value(numberKey(number));
        lines << (tag.isEmpty() ? number : number + QStringLiteral(" \"") + tag + u'"');
    }
    return AnswerPositive + lines.join(u'\r');
}

QString searchFilter(const QString &typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return {};
    const QDate day = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    if (day.isValid()) {
        const QDate next = day.addDays(1);
        return QStringLiteral("tarihsaat>=#%1.%2.%3# and tarihsaat<#%4.%5.%6#")
            .arg(day.day())
            .arg(day.month())
            .arg(day.year())
            .arg(next.day())
            .arg(next.month())
            .arg(next.year());
    }
    const QString like = filter::quote(u'%' + filter::likeLiteral(t) + u'%');
    return QStringLiteral("mesaj like %1 or kime like %1").arg(like);
}

} // namespace lumo::sentlog
