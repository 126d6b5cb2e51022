/*
 * Turns a recipient list into gateway requests and keeps the sent log in step with them. The three
 * entry points (plain, personalised, list) each pass their recipients through `checked`, cut what
 * is left into `Part`s and hand these to `run` with a small function that posts one part. `run`
 * takes the parts in order through `sendPart`, or through `skipPart` once a part did not get
 * through, the log was lost or a stop was asked, and `summarise` makes one text of the results.
 * `m_optedOut` and `m_sent` carry the checks' findings into that result. `m_lost` marks a database
 * connection dropped in this run, while `m_held` keeps the unwritten rows across runs.
 */
#include "sendrun.h"

#include "numbers.h"

#include "core/errors.h"
#include "core/seams.h"
#include "core/tableview.h"

#include <algorithm>
#include <utility>

namespace lumo {

using namespace sendrun;

// Tests from the smallest group of digits upwards, since the last non-zero group is the last word
// spoken: 47 ends in 7 and gives "47'si", 40 falls through to the tens and gives "40'ı", 300 gives
// "300'ü". The sign plays no part in the choice.
QString sendrun::accusative(qint64 n)
{
    // Indexed by the digit itself. Entry 0 of both tables is never picked, because a zero digit
    // sends the choice on to the next larger group.
    static constexpr const char16_t *ones[] = {u"", u"i", u"si", u"ü", u"ü", u"i", u"sı", u"si", u"i", u"u"};
    static constexpr const char16_t *tens[] = {u"", u"u", u"si", u"u", u"ı", u"si", u"ı", u"i", u"i", u"ı"};
    // The ending follows the last word the number is read with.
    const qint64 a = n < 0 ? -n : n;
    const char16_t *ending = u"ı"; // sıfır, milyar
    if (a % 10)
        ending = ones[a % 10];
    else if (a % 100)
        ending = tens[(a / 10) % 10];
    else if (a % 1000)
        ending = u"ü"; // yüz
    else if (a % 1000000)
        ending = u"i"; // bin
    else if (a % 1000000000)
        ending = u"u"; // milyon
    return QString::number(n) + u'\'' + QString::fromUtf16(ending);
}

// Counts parts, not recipients: accepted parts of 40 and 7 recipients give 2 here and 47 from
// `recipients`.
int SendResult::count(PartState state) const
{
    return int(std::count_if(parts.cbegin(), parts.cend(), [state](const PartResult &p) { return p.state == state; }));
}

int SendResult::recipients(PartState state) const
{
    int n = 0;
    for (const PartResult &p : parts)
        if (p.state == state)
            n += p.recipients;
    return n;
}

// Only references are kept, so the gateway, table, clock and prompter must outlive this object.
SendRun::SendRun(Gateway &gateway, TableView &mesajlar, const Clock &clock, Prompter &prompter, QObject *parent)
    : QObject(parent), m_gateway(gateway), m_mesajlar(mesajlar), m_clock(clock), m_prompter(prompter)
{}

// At 6000 ms per recipient, 10 recipients get 60000 ms unless the client's own time-out is longer.
// A part with no recipients is timed as one. The client's current time-out is read here, so it
// must be back at its usual value before each part.
std::chrono::milliseconds SendRun::timeoutFor(int recipients) const
{
    return std::max(m_gateway.http().timeout(), std::max(recipients, 1) * m_perRecipient);
}

// The checks may shorten the list. The request then carries the reduced list, while the log text
// can name more entries than were posted.
SendResult SendRun::plain(const gateway::PlainSend &request, const QString &logMessage)
{
    gateway::PlainSend sending = request;
    // Once per number: the entry that goes stands in the log for every entry it replaced.
    QHash<QString, QString> kimeOf;
    // While a sending runs the checks are passed over: `run` will refuse this call as busy, and no
    // question should be asked nor `m_optedOut` and `m_sent` of the running sending overwritten.
    if (m_checks && !m_running) {
        const QStringList entries = request.to.split(u';', Qt::SkipEmptyParts);
        QList<Outgoing> out;
        out.reserve(entries.size());
        for (const QString &e : entries)
            out << Outgoing{e, request.msjj};
        CheckedSending c;
        SendResult stopped;
        if (!checked(out, SendChecks::Form::Plain, logMessage, c, stopped))
            return stopped;
        // For "A;B;A" sent once per number, kept is 0 and 1: the request gets "A;B;" and `kimeOf`
        // maps A to "A;A", so the log row reads "A;A;B;".
        if (c.kept.size() != entries.size()) {
            sending.to.clear();
            for (const int i : c.kept) {
                sending.to += entries[i] + u';';
                if (const auto also = c.alsoFor.constFind(i); also != c.alsoFor.cend())
                    kimeOf.insert(entries[i], (QStringList{entries[i]} + *also).join(u';'));
            }
        }
        m_optedOut = c.optedOut;
        // Set only when someone was left out, because an empty `m_sent` means that positions in
        // the parts equal positions in the request's list.
        if (c.kept.size() != out.size())
            m_sent = c.kept;
    }
    QList<Part> parts;
    // The split measures the request's own list, before the repeated entries are put back for the
    // log. The row's count stays `b.count`, the messages really posted.
    for (const RecipientBatch &b : splitRecipients(sending.to, nullptr, m_fieldLimit)) {
        QString kime = b.to;
        if (!kimeOf.isEmpty()) {
            kime.clear();
            for (const QString &e : b.to.split(u';', Qt::SkipEmptyParts))
                kime += kimeOf.value(e, e) + u';';
        }
        parts << Part{b.count, kime, b.count, b.to, {}, {}};
    }
    return run(parts, logMessage, AnswerStyle::Compose, [this, sending](const Part &p) {
        gateway::PlainSend r = sending;
        r.to = p.to;
        return m_gateway.send(r);
    });
}

SendResult SendRun::personalised(const gateway::PersonalisedSend &request, const AlanDegerleri &values,
                                 const QString &logMessage)
{
    // The recipient list and the slot values run in parallel by position, so whatever is dropped
    // from one must be dropped from the other.
    gateway::PersonalisedSend sending = request;
    AlanDegerleri kept = values;
    if (m_checks && !m_running) {
        const QStringList entries = request.to.split(u';', Qt::SkipEmptyParts);
        // Each recipient's real text: the tokens filled with its own values.
        QList<int> used;
        QStringList tokens;
        QList<QStringList> slotValues;
        // A slot holds its values each led by "#": "#Ali#Veli" loses its first character and
        // splits into Ali and Veli, for entries 0 and 1. Slot 0 fills the token "#a1#". Empty
        // slots are left out, so their tokens stay in the text as written.
        for (int s = 0; s < textrules::SlotCount; ++s) {
            if (values.slot(s).isEmpty())
                continue;
            used << s;
            tokens << QStringLiteral("#a%1#").arg(s + 1);
            slotValues << values.slot(s).mid(1).split(u'#');
        }
        QList<Outgoing> out;
        out.reserve(entries.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            QString text = request.msjj;
            // `value(i)` gives an empty text when a slot has fewer values than there are entries,
            // so a short slot does not read out of range.
            for (qsizetype k = 0; k < used.size(); ++k)
                text.replace(tokens[k], slotValues[k].value(i));
            out << Outgoing{entries[i], text};
        }
        CheckedSending c;
        SendResult stopped;
        if (!checked(out, SendChecks::Form::Differing, logMessage, c, stopped))
            return stopped;
        if (c.kept.size() != entries.size()) {
            sending.to.clear();
            // Refilled from nothing with the kept recipients' values only. Were a left-out
            // recipient's value to stay, everyone after it would get the value of the person
            // before.
            kept.clear();
            for (const int i : c.kept) {
                sending.to += entries[i] + u';';
                for (qsizetype k = 0; k < used.size(); ++k)
                    kept.append(used[k], slotValues[k].value(i), {});
            }
        }
        m_optedOut = c.optedOut;
        if (c.kept.size() != out.size())
            m_sent = c.kept;
    }
    QList<Part> parts;
    // The values are cut at the same recipients as the list, so each part carries just its own
    // slots.
    for (const RecipientBatch &b : splitRecipients(sending.to, &kept, m_fieldLimit))
        parts << Part{b.count, b.to, b.count, b.to, {}, b.slots};
    return run(parts, logMessage, AnswerStyle::Compose, [this, sending](const Part &p) {
        gateway::PersonalisedSend r = sending;
        r.to = p.to;
        r.slots = p.slots;
        return m_gateway.sendPersonalised(r);
    });
}

SendResult SendRun::list(const ListSending &sending)
{
    // Looked at over the whole list before the checks or any log row, so one bad entry stops
    // everything with nothing written. A "#" in a message is allowed, as it separates only
    // numbers.
    for (const ListEntry &e : sending.entries) {
        const QChar bad = e.message.contains(u'|') ? u'|'
            : e.number.contains(u'#')              ? u'#'
            : e.number.contains(u'|')              ? u'|'
                                                   : QChar();
        if (bad.isNull())
            continue;
        SendResult r;
        r.summary = MsgSeparatorInEntry.arg(noyuVer(e.number), bad);
        if (m_tell)
            m_prompter.info(r.summary);
        Q_EMIT finished(r);
        return r;
    }
    const bool notices = sending.form == ListSending::Form::Notices;
    QList<ListEntry> entries = sending.entries;
    if (m_checks && !m_running) {
        QList<Outgoing> out;
        out.reserve(entries.size());
        for (const ListEntry &e : entries)
            out << Outgoing{e.number, e.message};
        CheckedSending c;
        SendResult stopped;
        if (!checked(out, SendChecks::Form::Differing, sending.logMessage, c, stopped))
            return stopped;
        if (c.kept.size() != entries.size()) {
            QList<ListEntry> left;
            left.reserve(c.kept.size());
            for (const int i : c.kept)
                left << entries[i];
            entries = left;
        }
        m_optedOut = c.optedOut;
        // Compared with `out`, not `entries`: `entries` has already been replaced by the reduced
        // list and would match `kept` every time.
        if (c.kept.size() != out.size())
            m_sent = c.kept;
    }
    QList<QList<ListEntry>> chunks = splitListEntries(entries, m_fieldLimit);
    // Without this an empty list would have no part to build, and the lone "|" that the notice
    // form posts for it would be lost.
    if (chunks.isEmpty())
        chunks << QList<ListEntry>{};
    QList<Part> parts;
    for (const QList<ListEntry> &chunk : chunks) {
        Part p;
        p.recipients = int(chunk.size());
        QStringList numbers;
        // Numbers n1, n2 with messages m1, m2 give `to` "#n1#n2" in both forms, and `msjj`
        // "m1|m2|" for notices or "|m1|m2" for the spreadsheet. Both strings must grow in the same
        // loop, as only position ties a message to its number.
        for (const ListEntry &e : chunk) {
            p.to += u'#' + e.number;
            p.msjj += notices ? e.message + u'|' : u'|' + e.message;
            numbers << e.number;
        }
        if (notices && chunk.isEmpty())
            p.msjj = QStringLiteral("|");
        p.kime = notices ? p.to : numbers.join(u';');
        p.mesajadedi = notices ? int(p.kime.count(u';')) + 1 : p.recipients;
        parts << p;
    }
    // `sending` may be captured by reference because `run` posts every part before it returns.
    return run(parts, sending.logMessage, AnswerStyle::Window, [this, &sending](const Part &p) {
        gateway::ListSend r = sending.request;
        r.to = p.to;
        r.msjj = p.msjj;
        return m_gateway.sendList(r);
    });
}

// Only leaves a flag, which `run` reads before the next part. The request under way is not
// touched.
void SendRun::stop()
{
    if (m_running)
        m_stopAsked = true;
}

// Sends the parts one after another and gathers their results. A refused part does not hold up the
// next ones; a part not sent, one with an unknown outcome or a lost log does.
SendResult SendRun::run(const QList<Part> &input, const QString &logMessage, AnswerStyle style, const Post &post)
{
    SendResult result;
    // The wait for an answer runs an event loop, so a second call can arrive here. It returns
    // before any state is changed and without `finished`, which belongs to the sending under way.
    if (m_running) {
        result.summary = MsgBusy;
        if (m_tell)
            m_prompter.info(result.summary);
        return result;
    }
    m_running = true;
    m_stopAsked = false;
    m_lost.clear();
    // After `m_lost` is cleared and before any new part, so older rows enter the log first. The
    // result is not looked at: `sendPart` handles a connection that is still away when it adds its
    // own row.
    writeHeldRows();
    // Frees the flag if an exception leaves this function; otherwise every later sending would be
    // told that one is running.
    struct Release {
        bool &running;
        ~Release() { running = false; }
    } release{m_running};
    // An empty list still makes its one request, as the windows send it.
    const QList<Part> parts = input.isEmpty() ? QList<Part>{Part{}} : input;
    int total = 0;
    for (const Part &p : parts)
        total += p.recipients;
    int done = 0;
    Q_EMIT progress(done, total);
    bool stop = false;    // trouble on the line
    bool stopped = false; // the user stopped the sending
    for (const Part &p : parts) {
        // Honoured between parts (the stop button is read while a request waits).
        stopped = stopped || (!stop && m_stopAsked);
        PartResult r = stopped ? skipPart(p, logMessage, style, MsgStopped)
            : stop             ? skipPart(p, logMessage, style, MsgSkipped)
                               : sendPart(p, logMessage, style, post);
        r.stopped = stopped;
        if (stopped)
            ++result.stopped;
        // A part that did not get through means trouble on the line: the rest waits for the user.
        // So does a sent log that can no longer be written.
        stop = stop || r.state == PartState::NotSent || r.state == PartState::Unknown || !m_lost.isEmpty();
        // Each answer that carries a credit replaces the one before, so the result ends with the
        // latest.
        if (r.credit) {
            result.credit = r.credit;
            Q_EMIT creditChanged(*r.credit);
        }
        result.parts << r;
        done += p.recipients;
        Q_EMIT progress(done, total);
    }
    m_mesajlar.close();
    // The members are emptied as they are handed over, so a later sending made without checks does
    // not inherit them.
    result.optedOut = std::exchange(m_optedOut, {});
    result.sent = std::exchange(m_sent, {});
    result.connectionLost = std::exchange(m_lost, {});
    // Counts everything that waits, including rows held since an earlier run.
    result.heldLogRows = int(m_held.size());
    result.summary = summarise(result);
    // Released before the user is told and `finished` is emitted, so whoever handles them can
    // start another sending.
    m_running = false;
    m_stopAsked = false;
    if (m_tell)
        m_prompter.info(result.summary);
    Q_EMIT finished(result);
    return result;
}

// The order is log row, request, then state. A dropped connection at the first step ends the part
// unsent; other log failures are told to the user and the part still goes out, with `logId` 0.
PartResult SendRun::sendPart(const Part &part, const QString &logMessage, AnswerStyle style, const Post &post)
{
    PartResult r;
    r.recipients = part.recipients;
    // No state until the answer: a row the program leaves behind mid-request (killed, power cut)
    // then reads as unclear in the sent log, never as "not sent" while the gateway may have
    // taken it. A refusal or a request that never left writes the failure state below.
    const QDateTime when = m_clock.now();
    try {
        r.logId = addLogRow(m_mesajlar, when, logMessage, part.kime, part.mesajadedi);
    } catch (const DataError &e) {
        if (e.connectionLost()) {
            // Posted without its row, nothing would keep it from being sent a second time.
            m_lost = e.message();
            // Held as a new row with the refused word already in it, since by now it is certain
            // that the part is not posted. `r.state` keeps its default, NotSent.
            m_held << HeldRow{0, when, logMessage, part.kime, part.mesajadedi, answerStates(style).refused, false, {}, {}};
            r.shown = MsgNotSentNoLog + MsgHeldUntilBack;
            return r;
        }
        m_prompter.info(sentlog::MsgNotLogged);
    } catch (const std::exception &) {
        m_prompter.info(sentlog::MsgNotLogged);
    }
    // Puts the usual time-out back on every way out, exceptions included. Otherwise the long wait
    // of a big part would become the minimum for the parts after it.
    struct Timeout {
        HttpClient &http;
        std::chrono::milliseconds usual;
        ~Timeout() { http.setTimeout(usual); }
    } timeout{m_gateway.http(), m_gateway.http().timeout()};
    m_gateway.http().setTimeout(timeoutFor(part.recipients));
    try {
        r.answer = post(part);
    } catch (const TransportError &e) {
        if (e.uncertain()) {
            // The request was aborted before this is told: no answer can follow it.
            r.state = PartState::Unknown;
            r.shown = e.message() + u'\r' + MsgOutcomeUnknown;
            // The same word for all three states, so whichever of them is chosen, the row says
            // that the outcome is unknown.
            markPart(r, false, {}, {durum::Unknown, durum::Unknown, durum::Unknown});
        } else {
            r.state = PartState::NotSent;
            r.shown = style == AnswerStyle::Compose ? e.message() + u'\r' + MsgComposeNotSent : e.message();
            markPart(r, false, {}, answerStates(style));
        }
        return r;
    }
    // An answer came, so the part is either accepted or refused; both leave the line open for the
    // next part.
    const SendOutcome o = readAnswer(r.answer, style);
    r.state = o.accepted ? PartState::Accepted : PartState::Refused;
    r.gatewayId = o.gatewayId;
    r.credit = o.credit;
    r.shown = o.shown;
    markPart(r, o.accepted, o.gatewayId, answerStates(style));
    return r;
}

// Returns what `writeRowState` reports, and false when the state was held back, could not be
// written or has no row to go to.
bool SendRun::markPart(PartResult &r, bool accepted, const QString &pusId, const AnswerStates &states)
{
    // The row was never written, and the user has already been told so.
    if (r.logId <= 0)
        return false;
    if (m_lost.isEmpty()) {
        try {
            return writeRowState(m_mesajlar, r.logId, accepted, pusId, states);
        } catch (const DataError &e) {
            if (!e.connectionLost()) {
                m_prompter.info(sentlog::MsgStateNotChanged);
                return false;
            }
            // Also tells `run` to post no further part, even if this one was accepted.
            m_lost = e.message();
        } catch (const std::exception &) {
            m_prompter.info(sentlog::MsgStateNotChanged);
            return false;
        }
    }
    // The row stays without a state, which the sent log shows as unclear, until this is written.
    HeldRow h;
    // Only the state's fields are filled: an `id` above 0 makes `writeHeldRows` update that row,
    // so the text and time of a new row are not needed.
    h.id = r.logId;
    h.accepted = accepted;
    h.pusId = pusId;
    h.states = states;
    m_held << h;
    r.shown += u'\r' + MsgStateHeld + MsgHeldUntilBack;
    return false;
}

PartResult SendRun::skipPart(const Part &part, const QString &logMessage, AnswerStyle style, const QString &shown)
{
    // Logged all the same, so its numbers can be sent again from the sent log.
    PartResult r;
    r.recipients = part.recipients;
    r.shown = shown;
    // With the connection gone no write is tried. The row is held with the present time, and the
    // lost connection replaces the reason passed in `shown`.
    if (!m_lost.isEmpty()) {
        m_held << HeldRow{0, m_clock.now(), logMessage, part.kime, part.mesajadedi, answerStates(style).refused, false, {},
                          {}};
        r.shown = MsgSkippedLost + MsgHeldUntilBack;
        return r;
    }
    r.logId = raporekle(m_mesajlar, m_clock, logMessage, part.kime, part.mesajadedi, m_prompter, answerStates(style).refused);
    return r;
}

// Works from the oldest row on and removes each only after its try, so a connection that is still
// away leaves it and all behind it in order for the next call. Rows keep the time they were held
// with, not the time of writing.
bool SendRun::writeHeldRows()
{
    while (!m_held.isEmpty()) {
        const HeldRow &h = m_held.front();
        try {
            if (h.id > 0)
                writeRowState(m_mesajlar, h.id, h.accepted, h.pusId, h.states);
            else
                addLogRow(m_mesajlar, h.when, h.mesaj, h.kime, h.mesajadedi, h.durumu);
        } catch (const DataError &e) {
            if (e.stopsRun())
                return false; // still away: kept for the next try
            // A row the engine refuses for itself would be refused at every try.
        }
        m_held.removeFirst();
    }
    return true;
}

// On false the caller returns `out` as it is, without reaching `run`, so what `run` does at its
// end (closing the table, `finished`) has to happen here.
bool SendRun::checked(const QList<Outgoing> &recipients, SendChecks::Form form, const QString &logMessage,
                      CheckedSending &checks, SendResult &out)
{
    checks = m_checks->check(recipients, form);
    out.optedOut = checks.optedOut;
    // With three recipients and one opted out, a "no" to the question leaves `go` false and two in
    // `kept`: no row is written, as the sending was dropped as a whole. When nobody is left,
    // `kept` is empty and the row is written although nothing goes.
    if (!checks.optedOut.isEmpty() && (checks.go || checks.kept.isEmpty())) {
        // A row of its own: the sending's rows keep only those it went to (resend, delivery
        // states and the repeat question read them), and this one shows who was left out.
        raporekle(m_mesajlar, m_clock, logMessage, checks.optedOut.join(u';') + u';', int(checks.optedOut.size()), m_prompter,
                  durum::OptedOut);
        if (!checks.go)
            m_mesajlar.close();
    }
    if (checks.go)
        return true;
    out.declined = true;
    Q_EMIT finished(out);
    return false;
}

QString SendRun::summarise(const SendResult &r)
{
    // What happened to the database leads: it is what the user has to see to first.
    const QString lead = r.connectionLost.isEmpty() ? QString() : r.connectionLost + QStringLiteral("\r\r");
    // One part needs no part numbers or counts; its own text is the whole message.
    if (r.parts.size() == 1)
        return lead + r.parts.front().shown;
    QStringList lines;
    if (r.allAccepted()) {
        for (const PartResult &p : r.parts)
            lines << p.shown;
        return lead + MsgInParts.arg(r.parts.size()) + lines.join(QStringLiteral("\r\r"));
    }
    // Parts stopped by the user also have the state NotSent, so they are taken out here and get
    // their own clause. Of five parts with the second refused and the last two stopped, 1 + 2 - 2
    // leaves one failed: "5 parçadan 1'i gönderilemedi, 2'si gönderim durdurulduğu için
    // gönderilmedi."
    const int failed = r.count(PartState::Refused) + r.count(PartState::NotSent) - r.stopped;
    const int unknown = r.count(PartState::Unknown);
    QStringList clauses;
    if (failed)
        clauses << accusative(failed) + QStringLiteral(" gönderilemedi");
    if (unknown)
        clauses << QString::number(unknown) + QStringLiteral(" parçanın sonucu belirsiz (zaman aşımı)");
    if (r.stopped)
        clauses << accusative(r.stopped) + QStringLiteral(" gönderim durdurulduğu için gönderilmedi");
    QString head = QString::number(r.parts.size()) + QStringLiteral(" parçadan ") + clauses.join(QStringLiteral(", "));
    head += u'.' + MsgPartsFailedHint;
    // Every part is listed, accepted ones too, so the user can tell which must not be sent again.
    // Parts are numbered from 1.
    for (qsizetype i = 0; i < r.parts.size(); ++i)
        lines << MsgPartLine.arg(i + 1).arg(r.parts[i].recipients) + r.parts[i].shown;
    return lead + head + lines.join(QStringLiteral("\r\r"));
}

} // namespace lumo
