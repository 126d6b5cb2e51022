/*
 * Checks a sending before it goes out and works out what it costs. The check runs in a fixed
 * order: entries on the stop list are dropped, repeated numbers are found among those left, and
 * the cost is counted on what remains, so each step lowers the figure the user is asked to
 * confirm. Notes gathered on the way are joined with the cost line into one question. The result
 * refers to recipients by their index in the caller's list, which must therefore stay unchanged
 * while the result is used.
 */
#include "sendchecks.h"

#include "numbers.h"
#include "sentlog.h"
#include "stoplist.h"
#include "textrules.h"

#include "core/errors.h"
#include "core/seams.h"
#include "core/settings.h"
#include "core/store.h"

namespace lumo {

using namespace sendchecks;

namespace {
// Names shown in one box, so it stays on a 1366×768 screen.
constexpr qsizetype NamesShown = 15;

// With 17 entries, the first 15 are named and " ve 2 kişi daha" follows.
QString names(const QStringList &entries)
{
    QStringList who;
    for (qsizetype i = 0; i < entries.size() && i < NamesShown; ++i)
        who << whoOf(entries[i]);
    QString s = who.join(QStringLiteral(", "));
    if (entries.size() > NamesShown)
        s += QStringLiteral(" ve %1 kişi daha").arg(entries.size() - NamesShown);
    return s;
}
} // namespace

// Reads the leading digits of the answer: "1250 SMS" gives 1250, while text that starts with
// anything else gives no number.
std::optional<qint64> sendchecks::creditNumber(const QString &creditText)
{
    const QString t = creditText.trimmed();
    qsizetype n = 0;
    // isDigit() also accepts digits of other scripts, hence the ASCII bound.
    while (n < t.size() && t[n].isDigit() && t[n].unicode() < 128)
        ++n;
    // Fifteen digits always fit a qint64, so the conversion below cannot overflow.
    if (n == 0 || n > 15)
        return std::nullopt;
    return t.left(n).toLongLong();
}

QString sendchecks::whoOf(const QString &entry)
{
    const qsizetype open = entry.indexOf(u'"');
    if (open >= 0) {
        const qsizetype close = entry.indexOf(u'"', open + 1);
        // An unclosed quote takes the rest of the entry as the tag; a blank tag falls through to
        // the number.
        const QString tag = entry.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
        if (!tag.isEmpty())
            return tag;
    }
    return noyuVer(entry).trimmed();
}

QString SendCost::unitsText() const
{
    // When all texts have the same size one figure is enough; mixed sizes are listed by group,
    // such as "3 mesaj 1 birim, 2 mesaj 2 birim".
    if (byUnits.size() <= 1)
        return QStringLiteral("%1 birim").arg(byUnits.isEmpty() ? 1 : byUnits.firstKey());
    QStringList parts;
    for (auto it = byUnits.cbegin(); it != byUnits.cend(); ++it)
        parts << QStringLiteral("%1 mesaj %2 birim").arg(it.value()).arg(it.key());
    return parts.join(QStringLiteral(", "));
}

// Expects one text per recipient, repeated texts included, as the list's size becomes the
// recipient count.
SendCost costOf(const QStringList &texts)
{
    SendCost c;
    c.recipients = int(texts.size());
    for (const QString &t : texts) {
        const int units = smsUnits(int(t.size()));
        c.sms += units;
        ++c.byUnits[units];
    }
    return c;
}

QString costLine(const SendCost &cost, std::optional<qint64> credit)
{
    QString line =
        MsgCost.arg(cost.recipients).arg(cost.sms).arg(cost.unitsText(), credit ? QString::number(*credit) : CreditUnknown);
    // With credit 100 and a cost of 130, the shortfall of 30 is put ahead of the cost; an unknown
    // credit is never reported as short.
    if (credit && *credit < cost.sms)
        line = MsgCreditShort.arg(cost.sms - *credit) + u'\r' + line;
    return line;
}

SendChecks::SendChecks(Store &store, DegerDeposu &settings, Prompter &prompter, std::function<QString()> creditText)
    : m_store(store), m_settings(settings), m_prompter(prompter), m_creditText(std::move(creditText))
{}

CheckedSending SendChecks::check(const QList<Outgoing> &recipients, Form form) const
{
    CheckedSending c;
    if (recipients.isEmpty())
        return c; // nothing to pay for; the windows' empty request goes as before

    // 1. Numbers that must not be messaged: read once for the whole sending.
    QSet<QString> stopped;
    try {
        stopped = StopList(m_store.contacts()).numbers();
    } catch (const std::runtime_error &e) {
        // Sending blind could reach a parent who asked not to be messaged.
        m_prompter.info(MsgStopListUnreadable + QString::fromUtf8(e.what()));
        c.go = false;
        return c;
    }
    // `left` holds indices into `recipients`, and `keys` runs parallel to it; both must be
    // appended together.
    QList<int> left;
    QStringList keys;
    left.reserve(recipients.size());
    keys.reserve(recipients.size());
    for (qsizetype i = 0; i < recipients.size(); ++i) {
        const QString key = numberKey(recipients[i].entry);
        if (!stopped.isEmpty() && stopped.contains(key)) {
            c.optedOut << recipients[i].entry;
            continue;
        }
        left << int(i);
        keys << key;
    }
    QStringList notes;
    if (!c.optedOut.isEmpty())
        notes << MsgOptedOut.arg(c.optedOut.size()).arg(names(c.optedOut));
    if (left.isEmpty()) {
        m_prompter.info(MsgAllOptedOut.arg(notes.join(u'\r')));
        c.go = false;
        return c;
    }

    // 2. The same number more than once (siblings share a parent's phone).
    QHash<QString, int> firstOf; // key -> position in `left`
    firstOf.reserve(left.size());
    // Positions here are in `left`, not in `recipients`. If `left` is 0, 2, 3 with keys A, B, A,
    // `repeatOf` becomes -1, -1, 0.
    QList<int> repeatOf(left.size(), -1);
    QSet<QString> repeated;
    for (qsizetype j = 0; j < left.size(); ++j) {
        const auto it = firstOf.constFind(keys[j]);
        if (it == firstOf.cend()) {
            firstOf.insert(keys[j], int(j));
        } else {
            repeatOf[j] = it.value();
            repeated.insert(keys[j]);
        }
    }
    bool once = false;
    if (!repeated.isEmpty()) {
        const QString offer = MsgRepeatOffer.arg(repeated.size()).arg(left.size()).arg(firstOf.size());
        if (form == Form::Plain && m_once) {
            once = *m_once;
            m_prompter.info(offer + (once ? QStringLiteral(" (evet: --once)") : QStringLiteral(" (hayır)")), RepeatTitle);
        } else if (form == Form::Plain) {
            once = m_prompter.ask(offer, RepeatTitle);
        } else {
            notes << MsgRepeatKept.arg(repeated.size());
        }
    }
    for (qsizetype j = 0; j < left.size(); ++j) {
        // In that example recipient 3 is recorded under recipient 0, and `kept` is 0, 2. Without
        // the merge every entry stays in `kept`.
        if (once && repeatOf[j] >= 0)
            c.alsoFor[left[repeatOf[j]]] << recipients[left[j]].entry;
        else
            c.kept << left[j];
    }

    // 3. What it will cost, against the credit last heard of.
    QStringList texts;
    texts.reserve(c.kept.size());
    for (const int i : c.kept)
        texts << recipients[i].text;
    const SendCost cost = costOf(texts);
    const std::optional<qint64> credit = creditNumber(m_creditText ? m_creditText() : QString());
    const bool short_ = credit && *credit < cost.sms;
    bool ok = false;
    const qint64 askFrom = m_settings.setting(setting::CostQuestionFrom).trimmed().toLongLong(&ok);
    // The limit itself still asks: with a setting of 50, a cost of 49 passes and 50 does not. A
    // setting that is not a number also leads to the question, as does short credit whatever the
    // limit. The opt-out note was appended first, so front() is that note.
    if (!short_ && ok && askFrom > AlwaysAsk && cost.sms < askFrom) {
        // Small enough to go without the question; who was left out is still told.
        if (!c.optedOut.isEmpty())
            m_prompter.info(notes.front());
        return c;
    }
    notes << costLine(cost, credit);
    const QString question = notes.join(u'\r');
    c.go = short_ || m_scripted ? m_prompter.askDefaultNo(question, Title) : m_prompter.ask(question, Title);
    return c;
}

} // namespace lumo
