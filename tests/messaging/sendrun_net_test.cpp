#include "messaging/sendrun.h"
#include "support/gatewaysim.h"
#include "support/pgcluster.h"

#include "core/database.h"
#include "core/tableview.h"
#include "support/programfixture.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace lumo;
using namespace std::chrono_literals;
using test::GatewaySim;

namespace {
class SendRunNet : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start()) << sim.error().toStdString();
        fx.openContacts();
        gateway = std::make_unique<Gateway>(http, sim.baseUrl(), sim.statusUrl());
        run = std::make_unique<SendRun>(*gateway, fx.store->mesajlar(), fx.clock, fx.prompter);
        QObject::connect(run.get(), &SendRun::progress, [this](int done, int total) { progress << QPoint(done, total); });
        QObject::connect(run.get(), &SendRun::creditChanged, [this](const QString &c) { credits << c; });
    }
    gateway::PlainSend plain(const QString &to)
    {
        gateway::PlainSend r;
        r.kadi = sim.options().user;
        r.sf = sim.options().password;
        r.gonderen = u"LUMOOKUL"_qs;
        r.ack = u"deneme"_qs;
        r.msjj = u"Duyuru"_qs;
        r.to = to;
        return r;
    }
    ListSending listSending(QList<ListEntry> entries, ListSending::Form form)
    {
        ListSending s;
        s.request.kadi = sim.options().user;
        s.request.sf = sim.options().password;
        s.request.ack = u"devam bildirim"_qs;
        s.request.tur = u"nn"_qs;
        s.entries = std::move(entries);
        s.logMessage = u"şablon"_qs;
        s.form = form;
        return s;
    }
    static QString numbers(int n, int from = 0)
    {
        QString to;
        for (int i = 0; i < n; ++i)
            to += QStringLiteral("053211%1;").arg(10000 + from + i);
        return to;
    }
    // Every log row as (durumu, kime, mesajadedi, pus_id), in order.
    QList<QStringList> rows()
    {
        QList<QStringList> out;
        fx.store->contacts().query(u"SELECT durumu, kime, mesajadedi, pus_id FROM mesajlar ORDER BY id"_qs, {},
                                   [&](const SqlRow &r) {
                                       out << QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                                                          r.value(3).toString()};
                                       return true;
                                   });
        return out;
    }
    QList<GatewaySim::Request> sends() const
    {
        QList<GatewaySim::Request> out;
        for (const auto &r : sim.journal())
            if (r.path.startsWith(u"/zzz_get6"))
                out << r;
        return out;
    }
    static QString field(const GatewaySim::Request &r, const QString &name)
    {
        for (const auto &[n, v] : r.fields)
            if (n == name)
                return v;
        return u"<yok>"_qs;
    }

    // Members are destroyed in reverse order, so run goes before the gateway it was built on, and
    // both go before http, sim and fx.
    test::ProgramFixture fx;
    GatewaySim sim;
    HttpClient http{10s};
    std::unique_ptr<Gateway> gateway;
    std::unique_ptr<SendRun> run;
    QList<QPoint> progress;
    QStringList credits;
};
} // namespace

TEST(SendRunText, AccusativeEndingFollowsTheLastWordRead)
{
    const std::pair<qint64, const char16_t *> cases[] = {
        {1, u"1'i"},       {2, u"2'si"},
        {3, u"3'ü"},       {4, u"4'ü"},
        {5, u"5'i"},       {6, u"6'sı"},
        {7, u"7'si"},      {8, u"8'i"},
        {9, u"9'u"},       {10, u"10'u"},
        {20, u"20'si"},    {30, u"30'u"},
        {40, u"40'ı"},     {50, u"50'si"},
        {60, u"60'ı"},     {70, u"70'i"},
        {80, u"80'i"},     {90, u"90'ı"},
        {100, u"100'ü"},   {0, u"0'ı"},
        {1000, u"1000'i"}, {2000000, u"2000000'u"},
        {121, u"121'i"},   {3000000000, u"3000000000'ı"},
    };
    for (const auto &[n, text] : cases)
        EXPECT_EQ(sendrun::accusative(n), QString::fromUtf16(text)) << n;
}

TEST_F(SendRunNet, OnePartIsLoggedAnsweredAndToldOnce)
{
    const SendResult r = run->plain(plain(numbers(4)), u"Duyuru"_qs);
    ASSERT_EQ(r.parts.size(), 1);
    EXPECT_EQ(r.parts[0].state, PartState::Accepted);
    // The simulator starts with 1000 credits and takes one per number: 1000 - 4 = 996.
    EXPECT_EQ(r.credit, u"996"_qs);
    EXPECT_EQ(credits, QStringList{u"996"_qs});
    // Progress counts numbers, not parts: once before the request and once after its answer.
    EXPECT_EQ(progress, (QList<QPoint>{{0, 4}, {4, 4}}));
    EXPECT_EQ(fx.prompter.infos(), QStringList{r.summary});
    EXPECT_TRUE(r.summary.startsWith(sentlog::MsgSent));
    const auto log = rows();
    ASSERT_EQ(log.size(), 1);
    // Four recipients are above the limit of three for automatic follow-up, so the accepted row
    // gets the by-hand state.
    EXPECT_EQ(log[0], (QStringList{durum::AcceptedByHand, numbers(4), u"4"_qs, r.parts[0].gatewayId}));
    EXPECT_EQ(r.lastLogId(), fx.store->contacts().scalar(u"SELECT max(id) FROM mesajlar"_qs).toLongLong());
    // The run closes the view again once it has finished with it.
    EXPECT_FALSE(fx.store->mesajlar().isOpen());
}

TEST_F(SendRunNet, PartsGoOneByOneAndTheSummaryLeadsWithWhatFailed)
{
    // 60 / 12 = 5, so 14 numbers make parts of 5, 5 and 4.
    run->setFieldLimit(60); // 5 numbers of 12 characters a part
    // The first part takes 5 of the 9 credits and leaves 4: too few for the second part's 5, just
    // enough for the third part's 4.
    sim.setCredit(9);       // the second part does not fit, the third does
    const SendResult r = run->plain(plain(numbers(14)), u"Duyuru"_qs);
    ASSERT_EQ(r.parts.size(), 3);
    EXPECT_EQ(r.parts[0].state, PartState::Accepted);
    EXPECT_EQ(r.parts[1].state, PartState::Refused);
    EXPECT_EQ(r.parts[2].state, PartState::Accepted); // a refusal stops nothing else
    EXPECT_EQ(sends().size(), 3);
    EXPECT_TRUE(r.summary.startsWith(u"3 parçadan 1'i gönderilemedi.\r"_qs)) << r.summary.toStdString();
    EXPECT_TRUE(r.summary.contains(u"2. parça (5 numara): "_qs + sentlog::MsgRefused));
    EXPECT_EQ(progress, (QList<QPoint>{{0, 14}, {5, 14}, {10, 14}, {14, 14}}));
    const auto log = rows();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0][0], durum::AcceptedByHand);
    EXPECT_EQ(log[1][0], durum::Refused);
    // The refused row keeps its own five numbers, the sixth to the tenth, so exactly these can be
    // sent again.
    EXPECT_EQ(log[1][1], numbers(5, 5));
    EXPECT_EQ(log[2][0], durum::AcceptedByHand);
    EXPECT_EQ(log[2][2], u"4"_qs);
}

TEST_F(SendRunNet, UnreachableGatewayStopsTheRestAndLogsEveryPartAsNotSent)
{
    QTcpServer probe;
    // Port 0 lets the system choose a free port. Closing the server afterwards leaves an address
    // where nothing listens, so the connection is refused at once.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    Gateway dead(http, u"http://127.0.0.1:"_qs + QString::number(probe.serverPort()), QString());
    probe.close();
    SendRun deadRun(dead, fx.store->mesajlar(), fx.clock, fx.prompter);
    deadRun.setFieldLimit(60);
    const SendResult r = deadRun.plain(plain(numbers(14)), u"Duyuru"_qs);
    ASSERT_EQ(r.parts.size(), 3);
    // Only the first part is tried. The other two are skipped but still count as not sent and
    // still get log rows, so no number disappears from the log.
    EXPECT_EQ(r.count(PartState::NotSent), 3);
    EXPECT_TRUE(r.summary.startsWith(u"3 parçadan 3'ü gönderilemedi.\r"_qs)) << r.summary.toStdString();
    EXPECT_TRUE(r.summary.contains(u"1. parça (5 numara): "_qs));
    EXPECT_TRUE(r.summary.contains(sendrun::MsgComposeNotSent));
    EXPECT_TRUE(r.summary.contains(u"3. parça (4 numara): "_qs + sendrun::MsgSkipped));
    for (const QStringList &row : rows())
        EXPECT_EQ(row[0], durum::Refused); // every number can be sent again from the sent log
}

TEST_F(SendRunNet, TimeOutAbortsFirstMarksTheRowUnknownAndALateAnswerTellsNothing)
{
    // One recipient adds too little to outlast the simulator's 800 ms, so the request is given up
    // first.
    http.setTimeout(200ms);
    run->setPerRecipient(100ms);
    sim.setAnswerDelay(800);
    const SendResult r = run->plain(plain(numbers(1)), u"Duyuru"_qs);
    ASSERT_EQ(r.parts.size(), 1);
    EXPECT_EQ(r.parts[0].state, PartState::Unknown);
    EXPECT_TRUE(r.summary.endsWith(u'\r' + sendrun::MsgOutcomeUnknown));
    // Waits until well after the late answer is due, to prove that it neither shows a second
    // message nor changes the row.
    QTest::qWait(1200);
    EXPECT_EQ(fx.prompter.infos(), QStringList{r.summary});
    EXPECT_EQ(rows().at(0).at(0), durum::Unknown);
    EXPECT_EQ(sim.credit(), 1000 - 1); // accepted and charged all the same
    // The longer wait of a request is temporary: the shared client must have its own timeout back
    // afterwards.
    EXPECT_EQ(http.timeout(), 200ms);
}

// A gateway that takes the whole request and then drops the line without answering.
TEST_F(SendRunNet, ConnectionLostAfterTheRequestIsAnUnknownOutcome)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    QObject::connect(&listener, &QTcpServer::newConnection, [&] {
        ++connections;
        QTcpSocket *s = listener.nextPendingConnection();
        // The socket is the context object, so the handler is disconnected when the socket is
        // destroyed.
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
            // A multipart body ends with its boundary followed by "--" and a line break. Dropping
            // the line only then means the request was received in full, so the client cannot know
            // whether it was acted on.
            if (s->readAll().contains("--\r\n"))
                s->abort();
        });
    });
    Gateway dropping(http, u"http://127.0.0.1:"_qs + QString::number(listener.serverPort()), QString());
    SendRun dropRun(dropping, fx.store->mesajlar(), fx.clock, fx.prompter);
    const SendResult r = dropRun.plain(plain(numbers(2)), u"Duyuru"_qs);
    ASSERT_EQ(r.parts.size(), 1);
    EXPECT_EQ(r.parts[0].state, PartState::Unknown) << r.summary.toStdString();
    // The cause comes first and the warning about the unknown outcome after it, since sending
    // again could deliver the messages twice.
    EXPECT_EQ(r.summary, gateway::MsgConnectionLost + u'\r' + sendrun::MsgOutcomeUnknown);
    EXPECT_EQ(rows().at(0).at(0), durum::Unknown);
    EXPECT_EQ(connections, 1); // never posted a second time behind the user's back
}

// The gateway took (and charged) the whole request, then its answer could not be read: the row
// may not say "not sent", or the user sends and pays again.
TEST_F(SendRunNet, AnAnswerSpoiltAfterTheRequestIsAnUnknownOutcome)
{
    const struct {
        const char *fault;
        QString shown; // how the failure starts its text
    } cases[] = {
        {"bad-gzip", gateway::MsgBadAnswer},
        {"cut", gateway::MsgClosed},
        {"endless", gateway::MsgAnswerTooLong},
    };
    qint64 credit = sim.credit();
    for (const auto &c : cases) {
        for (const bool compose : {true, false}) {
            fx.exec(u"DELETE FROM mesajlar"_qs);
            sim.setFault(QString::fromLatin1(c.fault));
            const SendResult r = compose
                ? run->plain(plain(numbers(2)), u"Duyuru"_qs)
                : run->list(listSending({{u"5321112233"_qs, u"Ali bugün yok"_qs}}, ListSending::Form::Notices));
            sim.setFault(u"none"_qs);
            ASSERT_EQ(r.parts.size(), 1) << c.fault;
            EXPECT_EQ(r.parts[0].state, PartState::Unknown) << c.fault << ": " << r.summary.toStdString();
            EXPECT_TRUE(r.summary.startsWith(c.shown)) << c.fault << ": " << r.summary.toStdString();
            EXPECT_TRUE(r.summary.endsWith(u'\r' + sendrun::MsgOutcomeUnknown)) << c.fault;
            EXPECT_FALSE(r.summary.contains(sendrun::MsgComposeNotSent)) << c.fault;
            EXPECT_EQ(rows().at(0).at(0), durum::Unknown) << c.fault;
            EXPECT_EQ(sim.credit(), credit - (compose ? 2 : 1)) << c.fault; // it was sent
            credit = sim.credit();
        }
    }
}

// "Durdur" while a part is out: that part ends as it ends, the rest is logged as not sent so its
// numbers can go again from the sent log, and the summary says how many parts were stopped.
TEST_F(SendRunNet, AStopAskedDuringAPartLeavesTheRestLoggedAsNotSent)
{
    run->setFieldLimit(60); // 5 numbers of 12 characters a part
    sim.setAnswerDelay(300);
    QTimer::singleShot(100, [this] { run->stop(); });
    const SendResult r = run->plain(plain(numbers(14)), u"Duyuru"_qs);
    sim.setAnswerDelay(0);
    ASSERT_EQ(r.parts.size(), 3);
    EXPECT_EQ(r.parts[0].state, PartState::Accepted);
    EXPECT_FALSE(r.parts[0].stopped);
    for (int i : {1, 2}) {
        EXPECT_EQ(r.parts[i].state, PartState::NotSent);
        EXPECT_TRUE(r.parts[i].stopped);
    }
    EXPECT_EQ(r.stopped, 2);
    EXPECT_EQ(sends().size(), 1);
    EXPECT_TRUE(r.summary.startsWith(u"3 parçadan 2'si gönderim durdurulduğu için gönderilmedi.\r"_qs))
        << r.summary.toStdString();
    EXPECT_TRUE(r.summary.contains(u"3. parça (4 numara): "_qs + sendrun::MsgStopped));
    const auto log = rows();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0][0], durum::AcceptedByHand);
    EXPECT_EQ(log[1], (QStringList{durum::Refused, numbers(5, 5), u"5"_qs, QString()}));
    EXPECT_EQ(log[2], (QStringList{durum::Refused, numbers(4, 10), u"4"_qs, QString()}));
    EXPECT_EQ(progress.last(), QPoint(14, 14));

    // A stop belongs to its sending: the next one goes whole, and one asked with none running is void.
    run->stop();
    const SendResult next = run->plain(plain(numbers(14)), u"Duyuru"_qs);
    EXPECT_TRUE(next.allAccepted()) << next.summary.toStdString();
    EXPECT_EQ(next.stopped, 0);
}

TEST_F(SendRunNet, EachRequestWaitsLongerForMoreRecipients)
{
    http.setTimeout(200ms);
    run->setPerRecipient(100ms);
    sim.setAnswerDelay(600);
    // Eleven recipients at 100 ms allow 1100 ms, which covers the 600 ms answer; the client's own
    // 200 ms would have given up.
    const SendResult r = run->plain(plain(numbers(11)), u"Duyuru"_qs); // 1100 ms
    EXPECT_TRUE(r.allAccepted()) << r.summary.toStdString();
    EXPECT_EQ(http.timeout(), 200ms);
}

// Both forms post the same recipient field but differ in the rest. Notices puts the bar after each
// message, Spreadsheet before it. The log differs too: Notices stores the recipients as posted
// with a count of 1, Spreadsheet joins them with semicolons and counts both.
TEST_F(SendRunNet, ListFormsOfTheWindows)
{
    // The ampersand checks that the message text reaches the gateway unchanged inside its form
    // field.
    const QList<ListEntry> entries{{u"5321112233 \"101,Ali Yılmaz\""_qs, u"Ali bugün yok & geç"_qs},
                                   {u"5441112233 \"102,Ayşe Kaya\""_qs, u"Ayşe bugün yok"_qs}};
    struct Case {
        ListSending::Form form;
        QString msjj, kime, mesajadedi, state;
    } cases[] = {
        {ListSending::Form::Notices, u"Ali bugün yok & geç|Ayşe bugün yok|"_qs,
         u"#5321112233 \"101,Ali Yılmaz\"#5441112233 \"102,Ayşe Kaya\""_qs, u"1"_qs, durum::Waiting},
        {ListSending::Form::Spreadsheet, u"|Ali bugün yok & geç|Ayşe bugün yok"_qs,
         u"5321112233 \"101,Ali Yılmaz\";5441112233 \"102,Ayşe Kaya\""_qs, u"2"_qs, durum::Waiting},
    };
    for (const Case &c : cases) {
        const SendResult r = run->list(listSending(entries, c.form));
        ASSERT_TRUE(r.allAccepted()) << r.summary.toStdString();
        // The journal grows over both cases, so the last request and the last row belong to the
        // current one.
        const auto req = sends().last();
        EXPECT_EQ(field(req, u"msjj"_qs), c.msjj);
        EXPECT_EQ(field(req, u"to"_qs), u"#5321112233 \"101,Ali Yılmaz\"#5441112233 \"102,Ayşe Kaya\""_qs);
        EXPECT_EQ(field(req, u"ack"_qs), u"devam bildirim"_qs);
        EXPECT_EQ(rows().last(), (QStringList{c.state, c.kime, c.mesajadedi, r.parts[0].gatewayId}));
        // The window forms carry the 12 characters after "kalan sms adedi: ".
        EXPECT_EQ(r.credit->size(), 12);
        EXPECT_TRUE(r.summary.startsWith(sentlog::MsgSent));
    }
}

// While a window's request is out, its row claims nothing: were the program stopped then, the
// sent-messages window shows it as unclear. Only a certain failure writes "not sent".
TEST_F(SendRunNet, ListFormRowHasNoStateWhileItsRequestIsOut)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString deadUrl = u"http://127.0.0.1:"_qs + QString::number(probe.serverPort());
    // Closed before use, so that deadUrl leads to a port nobody listens on.
    probe.close();
    struct Case {
        const char *name;
        bool reachable;
        int answerDelay;
        QString state;
    } cases[] = {
        {"accepted", true, 600, durum::Waiting},
        {"timed out", true, 1500, durum::Unknown},
        {"unreachable", false, 0, durum::NotSent},
    };
    // The times are chosen around this limit: an answer after 600 ms is in time, one after 1500 ms
    // is too late, and the look at the table after 300 ms falls before both.
    http.setTimeout(1000ms);
    run->setPerRecipient(100ms);
    for (const Case &c : cases) {
        // Leaves the table empty so that the single row found later belongs to this case.
        fx.exec(u"DELETE FROM mesajlar"_qs);
        sim.setAnswerDelay(c.answerDelay);
        Gateway dead(http, deadUrl, QString());
        SendRun deadRun(dead, fx.store->mesajlar(), fx.clock, fx.prompter);
        SendRun &r = c.reachable ? *run : deadRun;
        std::optional<QList<QStringList>> whileOut;
        // list() returns only when the outcome is known, so the row is read by a timer that fires
        // while the call is still waiting for its answer. The unreachable case has no such moment
        // to look at.
        if (c.reachable)
            QTimer::singleShot(300, [&] { whileOut = rows(); });
        const SendResult result = r.list(listSending({{u"5321112233"_qs, u"Ali bugün yok"_qs}}, ListSending::Form::Notices));
        if (c.reachable) {
            ASSERT_TRUE(whileOut.has_value()) << c.name;
            ASSERT_EQ(whileOut->size(), 1) << c.name;
            EXPECT_EQ(whileOut->at(0).at(0), QString()) << c.name;
            EXPECT_TRUE(outcomeUnknown(whileOut->at(0).at(0), whileOut->at(0).at(3))) << c.name;
        }
        ASSERT_EQ(rows().size(), 1) << c.name;
        EXPECT_EQ(rows().at(0).at(0), c.state) << c.name << ": " << result.summary.toStdString();
    }
    sim.setAnswerDelay(0);
}

TEST_F(SendRunNet, LongListFormGoesInPartsWithEveryMessageBesideItsNumber)
{
    QList<ListEntry> entries;
    // Number and message end in the same five digits, which lets the test pair them again after
    // the split. "Mesaj 10000" and its bar take 12 characters, so a limit of 120 holds at most 10
    // messages and 40 entries need at least 4 parts.
    for (int i = 0; i < 40; ++i)
        entries << ListEntry{QStringLiteral("53211%1").arg(10000 + i), QStringLiteral("Mesaj %1").arg(10000 + i)};
    run->setFieldLimit(120);
    const SendResult r = run->list(listSending(entries, ListSending::Form::Notices));
    EXPECT_TRUE(r.allAccepted()) << r.summary.toStdString();
    EXPECT_GT(r.parts.size(), 3);
    int seen = 0;
    for (const auto &req : sends()) {
        const QStringList to = field(req, u"to"_qs).split(u'#', Qt::SkipEmptyParts);
        const QStringList msjj = field(req, u"msjj"_qs).split(u'|', Qt::SkipEmptyParts);
        ASSERT_EQ(to.size(), msjj.size());
        EXPECT_LE(field(req, u"msjj"_qs).size(), 120);
        // Dropping the first five digits of "5321110000" leaves "10000", which must be the number
        // inside the message at the same position. A shift by one would give people each other's
        // messages.
        for (int i = 0; i < to.size(); ++i, ++seen)
            EXPECT_EQ(msjj[i], u"Mesaj "_qs + to[i].mid(5));
    }
    // No entry is lost or sent twice at the borders between parts.
    EXPECT_EQ(seen, 40);
    EXPECT_EQ(sim.credit(), 1000 - 40);
}

TEST_F(SendRunNet, ListFormRefusesASeparatorInsideAnEntryAndSendsNothing)
{
    const struct {
        ListEntry entry;
        QString shown;
    } cases[] = {
        {{u"5321112233 \"101,Ali\""_qs, u"a|b"_qs}, sendrun::MsgSeparatorInEntry.arg(u"5321112233"_qs, u"|"_qs)},
        {{u"5321112233 \"101,Ali#\""_qs, u"ab"_qs}, sendrun::MsgSeparatorInEntry.arg(u"5321112233"_qs, u"#"_qs)},
    };
    for (const auto &c : cases) {
        const SendResult r = run->list(listSending({{u"5441112233"_qs, u"ok"_qs}, c.entry}, ListSending::Form::Notices));
        EXPECT_TRUE(r.parts.isEmpty());
        EXPECT_EQ(fx.prompter.infos().last(), c.shown);
    }
    EXPECT_TRUE(sends().isEmpty());
    EXPECT_TRUE(rows().isEmpty());
}

// With no entries there is still one part: the gateway is asked with an empty recipient field and
// refuses, and the log row shows 0 recipients.
TEST_F(SendRunNet, EmptyListStillMakesItsOneRequest)
{
    const SendResult r = run->list(listSending({}, ListSending::Form::Spreadsheet));
    ASSERT_EQ(r.parts.size(), 1);
    EXPECT_EQ(r.parts[0].state, PartState::Refused);
    ASSERT_EQ(sends().size(), 1);
    EXPECT_EQ(field(sends()[0], u"to"_qs), QString());
    EXPECT_EQ(rows(), (QList<QStringList>{{durum::NotSent, QString(), u"0"_qs, QString()}}));
}

// The sent log's server stops in the middle of a sending: as the gateway takes the second part
// (whose answer then cannot be written), or between the first part and the second (whose row
// then cannot be written). The run ends with the database's message, posts no part twice and
// none without its row, and once the server is back the log holds every part in its state.
TEST_F(SendRunNet, DroppedLogConnectionEndsTheSendingAndTheLogCatchesUpWhenItIsBack)
{
    if (fx.store->contacts().dialect() != Dialect::Postgres)
        GTEST_SKIP() << "a server connection only";
    test::PgCluster &cluster = test::PgCluster::instance();
    struct Restart {
        test::PgCluster &cluster;
        ~Restart() { cluster.startServer(); }
    } restart{cluster};
    fx.exec(u"INSERT INTO mesajlar (tarihsaat, mesaj, kime, mesajadedi, durumu) VALUES (?, 'Dünkü', '05321199999;', 1, ?)"_qs,
            {fx.clock.now().addDays(-1), durum::Accepted});
    const struct {
        const char *name;
        bool whileSecondIsOut; // else after the first part's answer
        int posted;
        PartState second;
        QString secondShown; // how the second part's line ends
        QString secondState; // its row once the server is back
    } cases[] = {
        {"answer of the second part lost", true, 2, PartState::Accepted, sendrun::MsgStateHeld + sendrun::MsgHeldUntilBack,
         durum::AcceptedByHand},
        {"row of the second part not written", false, 1, PartState::NotSent,
         sendrun::MsgNotSentNoLog + sendrun::MsgHeldUntilBack, durum::Refused},
    };
    run->setFieldLimit(60); // 5 numbers of 12 characters a part: 5, 5, 4
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fx.exec(u"DELETE FROM mesajlar WHERE mesaj = 'Duyuru'"_qs);
        const qint64 creditBefore = sim.credit();
        const int sentBefore = int(sends().size());
        fx.prompter.clear();
        bool stopped = false;
        QTimer watch;
        QMetaObject::Connection afterFirst;
        if (c.whileSecondIsOut) {
            sim.setAnswerDelay(1000); // the second part's answer waits while the server stops
            watch.setInterval(10);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (!stopped && sends().size() == sentBefore + 2) {
                    stopped = true;
                    cluster.stopServer();
                }
            });
            watch.start();
        } else {
            afterFirst = QObject::connect(run.get(), &SendRun::progress, [&](int done, int) {
                if (!stopped && done == 5) {
                    stopped = true;
                    cluster.stopServer();
                }
            });
        }
        const SendResult r = run->plain(plain(numbers(14)), u"Duyuru"_qs);
        watch.stop();
        QObject::disconnect(afterFirst);
        sim.setAnswerDelay(0);
        ASSERT_TRUE(stopped);

        ASSERT_EQ(r.parts.size(), 3);
        EXPECT_EQ(r.parts[0].state, PartState::Accepted);
        EXPECT_EQ(r.parts[1].state, c.second);
        EXPECT_EQ(r.parts[2].state, PartState::NotSent);
        // Posted once each, never the part after the drop, charged once.
        const auto posted = sends().mid(sentBefore);
        ASSERT_EQ(posted.size(), c.posted);
        for (int i = 0; i < c.posted; ++i)
            EXPECT_EQ(field(posted[i], u"to"_qs), numbers(5, 5 * i));
        EXPECT_EQ(sim.credit(), creditBefore - 5 * c.posted);
        // One message: the database's first, then what became of each part.
        EXPECT_TRUE(r.connectionLost.startsWith(connection::MsgNotBack)) << r.connectionLost.toStdString();
        EXPECT_TRUE(r.summary.startsWith(r.connectionLost + u"\r\r3 parçadan "_qs)) << r.summary.toStdString();
        EXPECT_TRUE(r.summary.contains(u"1. parça (5 numara): "_qs + sentlog::MsgSent));
        const qsizetype second = r.summary.indexOf(u"2. parça (5 numara): "_qs);
        const qsizetype third = r.summary.indexOf(u"3. parça (4 numara): "_qs);
        ASSERT_TRUE(second > 0 && third > second) << r.summary.toStdString();
        EXPECT_TRUE(r.summary.left(third).endsWith(c.secondShown + u"\r\r"_qs)) << r.summary.toStdString();
        EXPECT_TRUE(r.summary.endsWith(sendrun::MsgSkippedLost + sendrun::MsgHeldUntilBack));
        EXPECT_EQ(fx.prompter.infos(), QStringList{r.summary});
        EXPECT_EQ(r.heldLogRows, 2);

        cluster.startServer();
        // Until the held rows are written, a posted part whose answer was lost reads as unclear.
        const auto before = rows();
        ASSERT_EQ(before.size(), 1 + (c.whileSecondIsOut ? 2 : 1));
        if (c.whileSecondIsOut) {
            EXPECT_TRUE(outcomeUnknown(before.last()[0], before.last()[3]));
        }
        EXPECT_TRUE(run->writeHeldRows());
        EXPECT_EQ(run->heldRows(), 0);
        const auto log = rows();
        ASSERT_EQ(log.size(), 4);
        EXPECT_EQ(log[0], (QStringList{durum::Accepted, u"05321199999;"_qs, u"1"_qs, QString()})); // saved before
        EXPECT_EQ(log[1], (QStringList{durum::AcceptedByHand, numbers(5), u"5"_qs, r.parts[0].gatewayId}));
        EXPECT_EQ(log[2], (QStringList{c.secondState, numbers(5, 5), u"5"_qs, r.parts[1].gatewayId}));
        EXPECT_EQ(log[3], (QStringList{durum::Refused, numbers(4, 10), u"4"_qs, QString()}));
        EXPECT_EQ(fx.prompter.infos(), QStringList{r.summary});
    }
    // The next sending goes as usual on the connection opened again.
    const SendResult next = run->plain(plain(numbers(2)), u"Duyuru"_qs);
    EXPECT_TRUE(next.allAccepted()) << next.summary.toStdString();
    EXPECT_TRUE(next.connectionLost.isEmpty());
}
