// The sent-messages window's reading of log rows.
#include "sentlogview.h"

#include "gateway.h"
#include "sentlog.h"
#include "textrules.h"

#include "core/errors.h"
#include "core/filter.h"
#include "core/seams.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringList>

namespace lumo::sentlog {

namespace {
// The digits a number is known by whatever way it was written (0532..., 90532..., 532...).
QString numberKey(const QString &number)
{
    // Keeps the digits alone and takes the last ten, so an eleven-digit form with a leading 0 and
    // a twelve-digit form with 90 give the same key as the bare ten digits. A text with fewer than
    // ten digits gives the ones it has.
    QString digits;
    for (QChar c : number)
        if (c.isDigit())
            digits += c;
    return digits.right(10);
}
} // namespace

// One pass over the characters: a double quote flips the quoted state, and a separator ends the
// entry only outside quotes. 5xx"Ali;Can";5yy therefore gives two recipients, the first tagged
// Ali;Can. The quotes stay in the collected entry because flush needs them to tell the number from
// the tag.
QList<LoggedRecipient> loggedRecipients(const QString &kime)
{
    // Separators inside a name tag's quotes belong to the tag.
    QList<LoggedRecipient> out;
    QString entry;
    bool quoted = false;
    auto flush = [&] {
        const QString e = entry.trimmed();
        entry.clear();
        // Blank entries are dropped, so a ";" that ends the list, or a CR followed by LF, adds no
        // recipient.
        if (e.isEmpty())
            return;
        LoggedRecipient r;
        const qsizetype q = e.indexOf(u'"');
        r.number = (q < 0 ? e : e.left(q)).trimmed();
        if (q >= 0) {
            r.tag = e.mid(q + 1);
            // A tag whose closing quote is missing is kept whole; chopping without this test would
            // cut its last letter.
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
    // The last entry may have no separator after it and would be lost without this call.
    flush();
    return out;
}

// Has to split by the same rules as loggedRecipients: same separators, same quote toggling, and an
// entry counts once it holds a character that is not a space. A change made in one alone would let
// the grid's count differ from the list.
int loggedRecipientCount(QStringView kime)
{
    int count = 0;
    bool quoted = false, inEntry = false;
    for (QChar c : kime) {
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && (c == u';' || c == u'#' || c == u'\r' || c == u'\n')) {
            count += inEntry ? 1 : 0;
            inEntry = false;
        } else if (!c.isSpace()) {
            inEntry = true;
        }
    }
    return count + (inEntry ? 1 : 0);
}

QString stateCounts(const QString &durumu, int recipients, int iletilen, int hatali, int kapali)
{
    QString text = QStringLiteral("%1 alıcı").arg(recipients);
    static const QStringList accepted{durum::Accepted, durum::AcceptedByHand, durum::Waiting, durum::ByHand, durum::Closed};
    if (!accepted.contains(durumu))
        return text;
    // Waiting is what the three counts leave over: 8 recipients with 1 delivered and none failed
    // or closed leave 7. The floor of zero covers counts that add up to more than the recipients.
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
    // Keyed by numberKey, so a number finds its tag however the answer and the row write it. When
    // the row lists a number twice with tags, the later tag wins.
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
        // The upper bound is the start of the next day, itself excluded, so a row of any hour on
        // the typed day matches. 31.12.2026 gives >=#31.12.2026# and <#1.1.2027#.
        const QDate next = day.addDays(1);
        return QStringLiteral("tarihsaat>=#%1.%2.%3# and tarihsaat<#%4.%5.%6#")
            .arg(day.day())
            .arg(day.month())
            .arg(day.year())
            .arg(next.day())
            .arg(next.month())
            .arg(next.year());
    }
    // likeLiteral gets the typed text alone; the two % are put round its result, so they stay
    // wildcards.
    const QString like = filter::quote(u'%' + filter::likeLiteral(t) + u'%');
    return QStringLiteral("mesaj like %1 or kime like %1").arg(like);
}

std::optional<UndeliveredResend> undelivered(const QString &kime, const QString &mesaj, const QString &durumu,
                                             const QString &pusId, const std::function<QString()> &deliveredAnswer,
                                             Prompter &prompter)
{
    if (durumu == durum::OptedOut) {
        prompter.info(MsgOptedOutRow);
        return std::nullopt;
    }
    const QList<LoggedRecipient> all = loggedRecipients(kime);
    if (all.isEmpty()) {
        prompter.info(MsgNothingLogged);
        return std::nullopt;
    }
    // Sending again what the gateway may already have sent would charge it twice.
    if (outcomeUnknown(durumu, pusId) && !prompter.ask(MsgResendOutcomeUnknown.arg(1)))
        return std::nullopt;
    QSet<QString> delivered;
    // The gateway is asked only for a row with a pusId and a known outcome. Otherwise the
    // delivered set stays empty and every entry is taken, which for an unclear row the user has
    // just agreed to.
    if (!pusId.trimmed().isEmpty() && !outcomeUnknown(durumu, pusId)) {
        QString answer;
        try {
            answer = deliveredAnswer().trimmed();
        } catch (const TransportError &e) {
            // Going on with an empty set here would send again to recipients already reached, so a
            // failed question ends the whole attempt.
            prompter.info(MsgDeliveredUnreadable.arg(e.message()));
            return std::nullopt;
        }
        // A bare "3442" is the gateway's "none"; with words after it, the question itself failed.
        if (answer.startsWith(QStringLiteral("3442"))) {
            if (answer != u"3442") {
                prompter.info(MsgDeliveredUnreadable.arg(answer));
                return std::nullopt;
            }
        } else {
            for (const QString &n : answer.split(u';', Qt::SkipEmptyParts))
                delivered.insert(numberKey(n));
        }
    }
    UndeliveredResend out;
    out.recipients = int(all.size());
    out.message = mesaj;
    for (const LoggedRecipient &r : all) {
        // Counted per entry, not per distinct number, so delivered plus taken always equals the
        // row's recipients, even with repeated numbers.
        if (delivered.contains(numberKey(r.number))) {
            ++out.delivered;
            continue;
        }
        out.numbers += r.number;
        if (!r.tag.isEmpty())
            out.numbers += QStringLiteral("\"") + r.tag + u'"';
        out.numbers += u';';
    }
    if (out.numbers.isEmpty()) {
        prompter.info(MsgAllDelivered.arg(out.recipients));
        return std::nullopt;
    }
    // Notices ("#"-joined) and personalised texts keep only their template in the log.
    const bool ownTexts = kime.trimmed().startsWith(u'#') || mesaj.contains(textrules::PlaceholderOpen);
    // Asked only once it is known that somebody remains, so a fully delivered row never brings up
    // this question.
    if (ownTexts && !prompter.ask(MsgPlainOnly))
        return std::nullopt;
    prompter.info(MsgUndeliveredTaken.arg(out.recipients).arg(out.delivered).arg(out.recipients - out.delivered));
    return out;
}

} // namespace lumo::sentlog
