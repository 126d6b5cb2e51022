#include "sentlog.h"

#include "answers.h"
#include "gateway.h"
#include "numbers.h"

#include "core/database.h"
#include "core/errors.h"
#include "core/filter.h"
#include "core/schema.h"
#include "core/seams.h"
#include "core/store.h"
#include "core/tableview.h"

#include <QRegularExpression>

#include <QTimer>

namespace lumo {

using namespace sentlog;

qint64 addLogRow(TableView &mesajlar, const QDateTime &when, const QString &mesaj, const QString &kime, int mesajadedi,
                 const QString &durumu)
{
    if (!mesajlar.isOpen())
        mesajlar.open();
    mesajlar.insert();
    try {
        mesajlar.setValue(u"tarihsaat", when);
        mesajlar.setValue(u"mesaj", mesaj);
        mesajlar.setValue(u"kime", kime);
        mesajlar.setValue(u"mesajadedi", mesajadedi);
        if (!durumu.isEmpty())
            mesajlar.setValue(u"durumu", durumu);
        mesajlar.post();
    } catch (...) {
        mesajlar.cancel();
        throw;
    }
    // The new row is current unless the view's filter hides it.
    const qint64 id = mesajlar.integer(u"id");
    if (id > 0 && mesajlar.text(u"kime") == kime && mesajlar.text(u"mesaj") == mesaj)
        return id;
    const QVariant last = mesajlar.database().scalar(QStringLiteral("SELECT max(id) FROM mesajlar"));
    if (last.toLongLong() > 0)
        return last.toLongLong();
    throw DataError(QString());
}

qint64 raporekle(TableView &mesajlar, const Clock &clock, const QString &mesaj, const QString &kime, int mesajadedi,
                 Prompter &prompter, const QString &durumu)
{
    try {
        return addLogRow(mesajlar, clock.now(), mesaj, kime, mesajadedi, durumu);
    } catch (const std::exception &) {
        prompter.info(MsgNotLogged);
        return 0;
    }
}

bool writeRowState(TableView &mesajlar, qint64 id, bool accepted, const QString &pusId, const AnswerStates &states)
{
    if (id <= 0)
        return false;
    if (!mesajlar.isOpen())
        mesajlar.open();
    if (!mesajlar.locate(QStringLiteral("id"), QVariant(qlonglong(id))))
        return false;
    mesajlar.edit();
    try {
        if (accepted) {
            mesajlar.setValue(u"durumu",
                              mesajlar.integer(u"mesajadedi") < ByHandFrom ? states.acceptedFew : states.acceptedMany);
            mesajlar.setValue(u"pus_id", pusId);
        } else {
            mesajlar.setValue(u"durumu", states.refused);
            mesajlar.setValue(u"pus_id", QString());
        }
        mesajlar.post();
    } catch (...) {
        mesajlar.cancel();
        throw;
    }
    return true;
}

bool markRow(TableView &mesajlar, qint64 id, bool accepted, const QString &pusId, Prompter &prompter,
             const AnswerStates &states)
{
    try {
        return writeRowState(mesajlar, id, accepted, pusId, states);
    } catch (const std::exception &) {
        prompter.info(MsgStateNotChanged);
        return false;
    }
}

const AnswerStates &answerStates(AnswerStyle style)
{
    return style == AnswerStyle::Compose ? ComposeStates : WindowStates;
}

bool markRowState(TableView &mesajlar, qint64 id, const QString &state, Prompter &prompter)
{
    // Goes through the refused branch, so pus_id is emptied as well; the state fills all three
    // places, of which only the refused one is read.
    return markRow(mesajlar, id, false, {}, prompter, {state, state, state});
}

SendOutcome readAnswer(const QString &answer, AnswerStyle style)
{
    const bool compose = style == AnswerStyle::Compose;
    SendOutcome o;
    o.accepted = answer::isAccepted(answer);
    if (!o.accepted) {
        o.shown = MsgRefused + u'"' + answer + u'"';
        // A refused answer returns with gatewayId and credit unset, and markRow then clears the
        // row's pus_id.
        return o;
    }
    o.gatewayId = answer::gatewayId(answer, compose ? -1 : 1000);
    o.closingLine = answer::closingLine(answer, compose ? -1 : 500);
    if (!compose)
        o.credit = answer::creditAfterMark(o.closingLine);
    else if (o.closingLine.contains(QStringLiteral(", ")))
        o.credit = answer::creditBetween(o.closingLine);
    o.shown = MsgSent + o.closingLine;
    return o;
}

namespace {
SendOutcome handleAnswer(TableView &mesajlar, qint64 id, const QString &answer, Prompter &prompter, AnswerStyle style)
{
    SendOutcome o = readAnswer(answer, style);
    markRow(mesajlar, id, o.accepted, o.gatewayId, prompter, answerStates(style));
    return o;
}
} // namespace

SendOutcome composeAnswer(TableView &mesajlar, qint64 id, const QString &answer, Prompter &prompter)
{
    return handleAnswer(mesajlar, id, answer, prompter, AnswerStyle::Compose);
}

SendOutcome windowAnswer(TableView &mesajlar, qint64 id, const QString &answer, Prompter &prompter)
{
    return handleAnswer(mesajlar, id, answer, prompter, AnswerStyle::Window);
}

bool outcomeUnknown(const QString &durumu, const QString &pusId)
{
    // A row with neither state nor pus_id counts too: sendPart logs the row before its request, so
    // a program that ended in between leaves just that. Blanks count as empty.
    return durumu == durum::Unknown || (durumu.trimmed().isEmpty() && pusId.trimmed().isEmpty());
}

bool currentOutcomeUnknown(const TableView &mesajlar)
{
    if (!mesajlar.isOpen() || mesajlar.isEmpty() || mesajlar.eof())
        return false;
    if (mesajlar.state() != TableView::State::Browse)
        return outcomeUnknown(mesajlar.text(u"durumu"), mesajlar.text(u"pus_id"));
    Database &db = mesajlar.database();
    bool unknown = false;
    db.query(QStringLiteral("SELECT durumu, pus_id FROM ") + Database::quoteIdentifier(mesajlar.tableName()) +
                 QStringLiteral(" WHERE ") + db.rowKey(mesajlar.table()) + QStringLiteral(" = ?"),
             {QVariant(mesajlar.currentKey())}, [&](const SqlRow &r) {
                 unknown = outcomeUnknown(r.value(0).toString(), r.value(1).toString());
                 return false;
             });
    return unknown;
}

QString sentlog::repeatText(int recipients, int reached)
{
    return QStringLiteral("Bu mesaj bugün, gönderilecek %1 alıcıdan %2 tanesine zaten gönderildi (ya da gönderilip "
                          "gönderilmediği belirsiz). Yeniden gönderilirse bu alıcılar aynı mesajı ikinci kez alacak "
                          "ve ücreti yeniden düşülecek.\rGönderimleri Gönderilen Mesajlar bölümünden "
                          "görebilirsiniz.\rYeniden gönderilsin mi?")
        .arg(recipients)
        .arg(reached);
}

QStringList listEntries(const QString &list)
{
    static const QRegularExpression separators(QStringLiteral("[;#]"));
    return list.split(separators, Qt::SkipEmptyParts);
}

QString numberKey(const QString &entry)
{
    QString n = noyuVer(entry);
    n.remove(u' ');
    // Every accepted form ends in the same ten digits "5xxxxxxxxx".
    return gecerlimi(n) ? n.right(10) : n;
}

QSet<QString> reachedToday(Store &store, const Clock &clock, const RecipientKey &key, const std::optional<QString> &mesaj)
{
    QSet<QString> reached;
    try {
        TableView log(store.databaseFor(schema::mesajlar), schema::mesajlar);
        const QDate today = clock.today();
        log.setFilter(QStringLiteral("tarihsaat>=#%1.%2.%3#").arg(today.day()).arg(today.month()).arg(today.year()));
        log.setFiltered(true);
        log.open();
        for (log.first(); !log.eof(); log.next()) {
            const QString state = log.text(u"durumu");
            if (state == durum::NotSent || state == durum::Refused || state == durum::OptedOut)
                continue;
            if (mesaj && log.text(u"mesaj") != *mesaj)
                continue;
            for (const QString &entry : listEntries(log.text(u"kime")))
                reached.insert(key ? key(entry) : entry);
        }
    } catch (const std::runtime_error &) {
        return {}; // a log that cannot be read holds no sending back
    }
    return reached;
}

bool askBeforeRepeat(Store &store, const Clock &clock, Prompter &prompter, const QString &mesaj,
                     const QStringList &recipients)
{
    if (recipients.isEmpty())
        return true;
    const QSet<QString> reached = reachedToday(store, clock, numberKey, mesaj);
    if (reached.isEmpty())
        return true;
    int again = 0;
    for (const QString &r : recipients)
        if (reached.contains(numberKey(r)))
            ++again;
    return again == 0 || prompter.askDefaultNo(repeatText(int(recipients.size()), again), MsgRepeatTitle);
}

QString resendList(const QStringList &kimeValues)
{
    QString out;
    // The separator goes in front of each value, so "a" and "b" give ";a;b" with a leading ";",
    // and no values give an empty string.
    for (const QString &k : kimeValues)
        out += u';' + k;
    return out;
}

const DeliveryCheckDef &deliveryCheckDef(DeliveryCheck which)
{
    // Indexed by the value of DeliveryCheck, so the rows must stay in the enum's order. Being
    // static, they outlive the returned reference.
    static const DeliveryCheckDef defs[] = {
        {gateway::StateDelivered, QStringLiteral("iletilmişmi bakılıyor...."), QStringLiteral("iletilen")},
        {gateway::StateWaiting, QStringLiteral("bekliyormu bakılıyor...."), QStringLiteral("bekleyen")},
        {gateway::StateClosed, QStringLiteral("Kapalımı bakılıyor...."), QStringLiteral("kapali")},
        {gateway::StateFailed, QStringLiteral("Geçersiz yada hatalımı bakılıyor...."), QStringLiteral("hatali")},
    };
    return defs[int(which)];
}

// ---------------------------------------------------------------------------------------------

DeliveryChecks::DeliveryChecks(Gateway &gateway, TableView &mesajlar, QObject *parent)
    : QObject(parent), m_gateway(gateway), m_mesajlar(mesajlar)
{}

void DeliveryChecks::setAccount(const QString &user, const QString &password)
{
    m_user = user;
    m_password = password;
}

void DeliveryChecks::whenFree(std::function<void()> job)
{
    if (!m_busy) {
        job();
        return;
    }
    m_queue.append(std::move(job));
}

void DeliveryChecks::release()
{
    // Freed before the signal, so a slot connected to finished may start a check of its own.
    m_busy = false;
    Q_EMIT finished();
    if (m_queue.isEmpty())
        return;
    // Run from the event loop, never nested inside the caller that just finished.
    QTimer::singleShot(0, this, [this] {
        if (m_busy || m_queue.isEmpty())
            return; // the next release schedules it again
        auto job = m_queue.takeFirst();
        job();
        // Keeps the queue moving when the job started no check and so caused no release itself. A
        // timer that later finds the queue empty simply returns.
        if (!m_queue.isEmpty() && !m_busy)
            release();
    });
}

QString DeliveryChecks::check(DeliveryCheck which)
{
    // Thrown before Finish exists, so a rejected call does not release the check that is still
    // running.
    if (m_busy)
        throw TransportError(MsgCheckRunning);
    m_busy = true;
    struct Finish {
        DeliveryChecks *self;
        ~Finish()
        {
            if (self->onStatus)
                self->onStatus(QString());
            self->release();
        }
    } finish{this};

    const DeliveryCheckDef &def = deliveryCheckDef(which);
    if (onStatus)
        onStatus(def.statusLine);
    const QString pusId = m_mesajlar.isOpen() ? m_mesajlar.text(u"pus_id") : QString();
    m_lastAnswer = m_gateway.deliveryState(m_user, m_password, pusId, def.durum);
    const answer::DeliveryAnswer d = answer::deliveryState(m_lastAnswer);
    // A negative answer leaves the row as it was, and so does a view that is closed or past its
    // last row; the answer is still returned.
    if (!d.negative && m_mesajlar.isOpen() && !m_mesajlar.eof()) {
        m_mesajlar.edit();
        try {
            m_mesajlar.setValue(def.countField, d.count);
            // One delivered, failed or closed recipient is enough to close the row: counts of 1, 0
            // and 0 sum to 1. The waiting count has no say here.
            if (m_mesajlar.integer(u"iletilen") + m_mesajlar.integer(u"hatali") + m_mesajlar.integer(u"kapali") > 0)
                m_mesajlar.setValue(u"durumu", durum::Closed);
            m_mesajlar.post();
        } catch (...) {
            m_mesajlar.cancel();
            throw;
        }
        if (onRowSaved)
            onRowSaved();
    }
    return m_lastAnswer;
}

namespace {
// The rows written on or after the start of today.
QString todayFilter(const Clock &clock)
{
    const QDate today = clock.today();
    return QStringLiteral("tarihsaat>=#%1.%2.%3#").arg(today.day()).arg(today.month()).arg(today.year());
}
} // namespace

bool waitingToday(Database &contacts, const Clock &clock)
{
    const filter::Sql f = filter::compile(u'(' + todayFilter(clock) + QStringLiteral(") and (durumu=") +
                                              filter::quote(durum::Waiting) + u')',
                                          schema::mesajlar, contacts);
    return contacts
               .scalar(QStringLiteral("SELECT count(*) FROM ") + Database::quoteIdentifier(schema::mesajlar.qname()) +
                           QStringLiteral(" WHERE ") + f.where,
                       f.params)
               .toLongLong() > 0;
}

PendingResult DeliveryChecks::durumuYenile(const Clock &clock)
{
    m_mesajlar.close();
    m_mesajlar.setFilter(todayFilter(clock));
    m_mesajlar.setFiltered(true);
    m_mesajlar.open();
    m_mesajlar.first();
    PendingResult r;
    const bool asks = leadsChecks();
    for (; !m_mesajlar.eof(); m_mesajlar.next()) {
        if (m_mesajlar.text(u"durumu") != durum::Waiting)
            continue;
        if (asks) {
            iletildimi();
            kapalimi();
            gecersizmi();
        }
        if (m_mesajlar.text(u"durumu") == durum::Waiting)
            ++r.pending;
    }
    r.label = QString::number(r.pending) + MsgPendingCount;
    r.showLabel = r.pending > 0;
    r.stopTimer = r.pending == 0;
    return r;
}

namespace {
// The session lock of the delivery checks on a school's server (two 32-bit keys).
constexpr int LockClass = 4653;
constexpr int LockObject = 1;
} // namespace

bool DeliveryChecks::leadsChecks()
{
    Database &db = m_mesajlar.database();
    if (db.dialect() != Dialect::Postgres)
        return true;
    // Several PCs run the timer; one asks the gateway, so no row is asked about twice. The lock
    // is the connection's: it passes to another PC when the leading one closes or loses it.
    const QVariantList keys{LockClass, LockObject};
    if (db.scalar(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND pid = pg_backend_pid() "
                                 "AND classid = ? AND objid = ? AND objsubid = 2"),
                  keys)
            .toInt() > 0)
        return true;
    return db.scalar(QStringLiteral("SELECT pg_try_advisory_lock(?, ?)"), keys).toBool();
}

QString DeliveryChecks::answerText(const QString &answer)
{
    return answer.startsWith(answer::DeliveryNone) ? AnswerNegative : AnswerPositive + answer;
}

} // namespace lumo
