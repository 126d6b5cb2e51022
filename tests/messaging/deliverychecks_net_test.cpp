#include "messaging/answers.h"
#include "messaging/gateway.h"
#include "messaging/sentlog.h"
#include "support/gatewaysim.h"

#include "core/database.h"
#include "core/schema.h"
#include "core/tableview.h"
#include "support/pgcluster.h"
#include "support/programfixture.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace lumo;
using test::GatewaySim;

namespace {
class DeliveryNet : public ::testing::Test {
protected:
    void start(GatewaySim::Options o = {})
    {
        sim = std::make_unique<GatewaySim>(o);
        ASSERT_TRUE(sim->start()) << sim->error().toStdString();
        gateway = std::make_unique<Gateway>(http, sim->baseUrl(), sim->statusUrl());
        fx.openContacts();
        checks = std::make_unique<DeliveryChecks>(*gateway, fx.store->mesajlar());
        checks->setAccount(o.user, o.password);
        checks->onStatus = [this](const QString &s) { statusLines << s; };
    }
    QString sendTo(const QString &to)
    {
        const QString a = gateway->send(
            {sim->options().user, sim->options().password, u"LUMOOKUL"_qs, u"test"_qs, false, u"mesaj"_qs, to, {}});
        EXPECT_TRUE(answer::isAccepted(a)) << a.toStdString();
        return answer::gatewayId(a);
    }
    qint64 row(const QDateTime &when, const QString &state, const QString &pusId)
    {
        fx.exec(u"INSERT INTO mesajlar (tarihsaat, mesaj, mesajadedi, durumu, pus_id, kime) VALUES (?,?,?,?,?,?)"_qs,
                {Database::dateTimeText(when), u"m"_qs, 2, state, pusId, u"k"_qs});
        return fx.store->contacts().scalar(u"SELECT max(id) FROM mesajlar"_qs).toLongLong();
    }
    QVariantList columns(qint64 id)
    {
        QVariantList out;
        fx.store->contacts().query(u"SELECT durumu, iletilen, bekleyen, hatali, kapali FROM mesajlar WHERE id=?"_qs, {id},
                                   [&](const SqlRow &r) {
                                       for (int i = 0; i < r.count(); ++i)
                                           out << r.value(i);
                                       return false;
                                   });
        return out;
    }

    // Members are destroyed in reverse order, so the checks go before the gateway, the client and
    // the database they were built on.
    test::ProgramFixture fx;
    std::unique_ptr<GatewaySim> sim;
    HttpClient http{std::chrono::seconds(30)};
    std::unique_ptr<Gateway> gateway;
    std::unique_ptr<DeliveryChecks> checks;
    QStringList statusLines;
};
} // namespace

TEST_F(DeliveryNet, DurumuYenileChecksTodaysWaitingRowsOnly)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QDateTime now = fx.clock.current;
    const QString delivered = sendTo(u"5321234567;5331234567;"_qs);
    const QString closed = sendTo(u"5321234500;"_qs);
    const QString failed = sendTo(u"5321234599;5331234567;"_qs);
    const qint64 a = row(now.addSecs(-60), u"Beklemede"_qs, delivered);
    const qint64 b = row(now.addSecs(-30), u"Beklemede"_qs, closed);
    const qint64 c = row(now, u"Beklemede"_qs, u"424242"_qs); // unknown to the gateway
    const qint64 d = row(now.addDays(-1), u"Beklemede"_qs, delivered);
    const qint64 e = row(now, u"iletildi(Beklemede)"_qs, delivered);
    const qint64 f = row(QDateTime(now.date(), QTime(0, 0)), u"Beklemede"_qs, failed);

    const PendingResult r = checks->durumuYenile(fx.clock);
    EXPECT_EQ(r.pending, 1);
    EXPECT_EQ(r.label, u"1 adet bekleyen SMS var..."_qs);
    EXPECT_TRUE(r.showLabel);
    EXPECT_FALSE(r.stopTimer);

    const QVariant null;
    EXPECT_EQ(columns(a), (QVariantList{u"Kapandı"_qs, 2, null, null, null}));
    EXPECT_EQ(columns(b), (QVariantList{u"Kapandı"_qs, null, null, null, 1}));
    EXPECT_EQ(columns(c), (QVariantList{u"Beklemede"_qs, null, null, null, null}));
    EXPECT_EQ(columns(d), (QVariantList{u"Beklemede"_qs, null, null, null, null}));
    EXPECT_EQ(columns(e), (QVariantList{u"iletildi(Beklemede)"_qs, null, null, null, null}));
    EXPECT_EQ(columns(f), (QVariantList{u"Kapandı"_qs, 1, null, 1, null}));

    // The view stays filtered to today's rows.
    EXPECT_TRUE(fx.store->mesajlar().isFiltered());
    EXPECT_EQ(fx.store->mesajlar().filter(), u"tarihsaat>=#15.12.2026#"_qs);
    EXPECT_EQ(fx.store->mesajlar().rowCount(), 5);

    // Three checks a waiting row, each status line cleared after it.
    const QStringList perRow{u"iletilmişmi bakılıyor...."_qs,
                             QString(),
                             u"Kapalımı bakılıyor...."_qs,
                             QString(),
                             u"Geçersiz yada hatalımı bakılıyor...."_qs,
                             QString()};
    EXPECT_EQ(statusLines, perRow + perRow + perRow + perRow);

    // Nothing waiting any more: the timer may stop.
    fx.exec(u"UPDATE mesajlar SET durumu='Elle Takip' WHERE id=?"_qs, {c});
    statusLines.clear();
    const PendingResult none = checks->durumuYenile(fx.clock);
    EXPECT_EQ(none.pending, 0);
    EXPECT_EQ(none.label, u"0 adet bekleyen SMS var..."_qs);
    EXPECT_FALSE(none.showLabel);
    EXPECT_TRUE(none.stopTimer);
    EXPECT_TRUE(statusLines.isEmpty());
}

TEST_F(DeliveryNet, SingleChecksOnTheCurrentRow)
{
    GatewaySim::Options o;
    o.deliveryDelay = 3600; // others stay waiting
    ASSERT_NO_FATAL_FAILURE(start(o));
    const QString id = sendTo(u"5321234567;5331234567;5341234567;"_qs);
    const qint64 r = row(fx.clock.current, u"Beklemede"_qs, id);
    TableView &v = fx.store->mesajlar();
    v.open();
    ASSERT_TRUE(v.locate(u"id"_qs, r));

    struct Step {
        DeliveryCheck which;
        QString reply;
        QVariantList after;
    } steps[] = {
        {DeliveryCheck::Delivered, u"cevap :OLUMSUZ"_qs, {u"Beklemede"_qs, QVariant(), QVariant(), QVariant(), QVariant()}},
        {DeliveryCheck::Waiting,
         u"cevap:OLUMLU\r5321234567;5331234567;5341234567"_qs,
         {u"Beklemede"_qs, QVariant(), 3, QVariant(), QVariant()}},
        {DeliveryCheck::Closed, u"cevap :OLUMSUZ"_qs, {u"Beklemede"_qs, QVariant(), 3, QVariant(), QVariant()}},
    };
    for (const auto &s : steps) {
        const QString a = checks->check(s.which);
        EXPECT_EQ(a, checks->lastAnswer());
        EXPECT_EQ(DeliveryChecks::answerText(a), s.reply);
        EXPECT_EQ(columns(r), s.after);
    }
    int saved = 0;
    checks->onRowSaved = [&] { ++saved; };
    checks->bekliyormu();
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(checks->busy());
}

TEST_F(DeliveryNet, ACheckAskedForWhileOneRunsWaitsForIt)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QString id = sendTo(u"5321234567;"_qs);
    row(fx.clock.current, u"Beklemede"_qs, id);
    fx.store->mesajlar().open();

    QStringList events;
    bool refused = false;
    // This callback runs in the middle of iletildimi, which is how the test gets to ask for a
    // second check while the first one is still running.
    checks->onStatus = [&](const QString &s) {
        // Acts on the first status line only. The clearing line and those of the queued check
        // would otherwise start the whole sequence again.
        if (s.isEmpty() || !events.isEmpty())
            return;
        events << u"check"_qs;
        EXPECT_TRUE(checks->busy());
        try {
            // A direct call is refused with an exception while another check runs; whenFree is the
            // way to have it done later.
            checks->kapalimi();
        } catch (const TransportError &e) {
            refused = e.message() == u"Bir iletim durumu sorgusu sürüyor, lütfen bitmesini bekleyip tekrar deneyiniz..."_qs;
        }
        checks->whenFree([&] {
            events << u"queued"_qs;
            // The mark is already cleared when the queued work starts, so the check below is not
            // refused like the direct one.
            EXPECT_FALSE(checks->busy());
            checks->gecersizmi();
        });
    };
    checks->iletildimi();
    events << u"done"_qs;
    EXPECT_TRUE(refused);
    // The queued work runs from the event loop after iletildimi has returned, which is why "done"
    // comes before "queued". The number of rounds is limited so that a callback that never comes
    // fails the test instead of hanging it.
    for (int i = 0; i < 100 && events.size() < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(events, (QStringList{u"check"_qs, u"done"_qs, u"queued"_qs}));
    EXPECT_FALSE(checks->busy());
}

TEST_F(DeliveryNet, TransportFailureClearsTheRunningMark)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // A row of today in the waiting state is needed for durumuYenile as well; without one it would
    // make no request and throw nothing.
    row(fx.clock.current, u"Beklemede"_qs, u"1"_qs);
    fx.store->mesajlar().open();
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString dead = u"http://127.0.0.1:%1/durum.php"_qs.arg(probe.serverPort());
    probe.close();
    // Only the status address is dead, and these checks have their own gateway object, so the
    // fixture's stays usable.
    Gateway broken(http, sim->baseUrl(), dead);
    DeliveryChecks c(broken, fx.store->mesajlar());
    QStringList lines;
    c.onStatus = [&](const QString &s) { lines << s; };
    EXPECT_THROW(c.iletildimi(), TransportError);
    EXPECT_FALSE(c.busy());
    // The status line is cleared on the way out of the failed check too, so no message about a
    // running check stays on screen.
    EXPECT_EQ(lines, (QStringList{u"iletilmişmi bakılıyor...."_qs, QString()}));
    // Had the first failure left the mark set, this call could not show a failure of its own; the
    // mark is checked again after it.
    EXPECT_THROW(c.durumuYenile(fx.clock), TransportError);
    EXPECT_FALSE(c.busy());
}

// Two PCs of one school on its server, each with its delivery-state timer: only the PC holding
// the checks' lock asks the gateway; the other counts the waiting rows; when the first PC goes,
// the other takes over.
TEST_F(DeliveryNet, OnASchoolServerOnePcAsksTheGateway)
{
    if (test::testEngine() != test::Engine::Postgres)
        GTEST_SKIP() << "runs with the PostgreSQL tests";
    GatewaySim::Options o;
    o.deliveryDelay = 3600; // the numbers stay waiting, so every round asks again
    start(o);
    const QString id = sendTo(u"05321112233;"_qs);
    row(fx.clock.now(), durum::Waiting, id);

    Database second(u"ikinci_pc"_qs);
    second.open(fx.store->contacts().settings());
    TableView secondLog(second, schema::mesajlar);
    DeliveryChecks secondChecks(*gateway, secondLog);
    secondChecks.setAccount(o.user, o.password);

    const auto stateRequests = [&] {
        int n = 0;
        for (const auto &r : sim->journal())
            n += r.path == u"/durum.php" ? 1 : 0;
        return n;
    };
    const PendingResult first = checks->durumuYenile(fx.clock);
    const int asked = stateRequests();
    EXPECT_EQ(asked, 3); // delivered, closed, failed
    EXPECT_EQ(first.pending, 1);
    for (int round = 0; round < 2; ++round) {
        const PendingResult other = secondChecks.durumuYenile(fx.clock);
        EXPECT_EQ(other.pending, 1);
        EXPECT_FALSE(other.stopTimer);
    }
    EXPECT_EQ(stateRequests(), asked) << "the second PC asked the gateway too";
    EXPECT_TRUE(checks->leadsChecks());
    EXPECT_FALSE(secondChecks.leadsChecks());

    // The leading PC closes: the lock goes with its connection.
    fx.store->contacts().close();
    secondChecks.durumuYenile(fx.clock);
    EXPECT_EQ(stateRequests(), asked + 3);
    EXPECT_TRUE(secondChecks.leadsChecks());
}
