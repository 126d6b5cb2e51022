/*
 * Exercises the gateway client and its HTTP transport over real local sockets, from the fields a
 * sending puts on the wire to the error text a failed request leaves behind. The GatewayNet tests
 * go through a simulator that journals requests and keeps a credit balance. The HttpTransport
 * tests use small scripted servers, which reply with exact bytes, to set up broken, compressed,
 * redirected or dropped answers. Client and scripted servers share one thread, so these servers
 * can answer because the blocking calls keep an event loop running while they wait. Failures
 * arrive as TransportError, and failureOf() turns one into its message and its "uncertain" flag,
 * which tells whether the gateway may already have acted on the request.
 */
#include "messaging/answers.h"
#include "messaging/gateway.h"
#include "messaging/textrules.h"
#include "support/gatewaysim.h"

#include "support/testseams.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

using namespace lumo;
using test::GatewaySim;

namespace {
// Starts a fresh simulator for each test. The fatal assertion in SetUp keeps the test body from
// running when the simulator fails to start, so no test works against missing addresses.
class GatewayNet : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.start()) << sim.error().toStdString(); }
    // Member order matters: the simulator is built first and destroyed last, so it outlives the
    // HTTP client and the gateway that talk to it.
    GatewaySim sim;
    HttpClient http{std::chrono::seconds(30)};
    Gateway gateway{http, QString(), QString()};
    // Asks the simulator for its addresses at the time of the call, so it belongs in the test
    // body, after SetUp has started the simulator.
    Gateway live() { return Gateway(http, sim.baseUrl(), sim.statusUrl()); }
};

// Answers every request with fixed bytes, or never when `bytes` is empty.
class RawServer : public QObject {
public:
    explicit RawServer(QByteArray bytes) : m_bytes(std::move(bytes))
    {
        // Port 0 lets the system pick a free port, so tests running side by side do not collide;
        // url() and port() read the chosen one back.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_received += s->readAll();
                    // The reply goes out as soon as the blank line after the request head is in,
                    // without waiting for a form body. With empty bytes the request is still
                    // recorded but the connection just stays open, which is what the time-out test
                    // needs.
                    if (!m_bytes.isEmpty() && m_received.contains("\r\n\r\n")) {
                        s->write(m_bytes);
                        // Closing goes together with the "Connection: close" that httpAnswer()
                        // announces. For bytes that promise more than they hold, this close is
                        // what makes the answer break off.
                        s->disconnectFromHost();
                    }
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/durum.php").arg(m_server.serverPort()); }
    quint16 port() const { return m_server.serverPort(); }
    // Everything received so far over all connections, run together; the redirect test searches it
    // for the form's password.
    const QByteArray &received() const { return m_received; }

private:
    QTcpServer m_server;
    QByteArray m_bytes;
    QByteArray m_received;
};

QByteArray httpAnswer(const QByteArray &body)
{
    // The length is counted in bytes of the encoded body, not in characters, so Turkish letters in
    // UTF-8 count twice.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
}
} // namespace

TEST_F(GatewayNet, PlainSendFieldsTravelIntactAndInOrder)
{
    Gateway g = live();
    gateway::PlainSend r;
    r.kadi = sim.options().user;
    r.sf = sim.options().password;
    r.gonderen = u"LUMOOKUL"_qs;
    r.ack = u"Sınıfa Sms"_qs;
    r.optOut = true;
    // The text mixes characters that form encodings treat specially (&, =, #, |) with Turkish
    // letters, so any escaping or code page slip on the way shows up as a changed field.
    r.msjj = u"Veli & öğretmen = toplantı #1 | Çarşamba 14:00 ĞÜŞİÖÇ ğüşıöç"_qs + textrules::OptOutMarker;
    // One recipient carries a quoted tag after the number and the other is a bare number, so both
    // shapes are sent in one list.
    r.to = u"5321234567\"101_Ali Kaya\";05331234567;"_qs;
    r.ilktarih = u"010120300900"_qs;
    r.headerMarked = true;
    r.turkish = true;
    const QString answer = g.send(r);
    ASSERT_TRUE(answer::isAccepted(answer)) << answer.toStdString();

    const auto req = sim.last(u"/zzz_get60.php"_qs);
    EXPECT_EQ(req.method, u"POST"_qs);
    // Compares whole ordered lists, so a field that is missing, added or moved fails as well as a
    // changed one. The expected list goes through journalled() to take the form in which the
    // simulator records fields.
    EXPECT_EQ(req.fields, GatewaySim::journalled(gateway::plainSendRequest(r)));
    EXPECT_EQ(req.answer, answer);
    // Fatal on purpose: each field must have its own part headers before the loop below can stand
    // for all of them.
    ASSERT_EQ(req.partHeaders.size(), req.fields.size());
    for (const QJsonObject &h : req.partHeaders) {
        EXPECT_EQ(h.value(u"content-type"_qs).toString(), u"text/plain; charset=utf-8"_qs);
        EXPECT_EQ(h.value(u"content-transfer-encoding"_qs).toString(), u"8bit"_qs);
    }
}

TEST_F(GatewayNet, SendAnswerAndCreditDrop)
{
    Gateway g = live();
    // The balance is read before the sending, so the test checks the drop and does not depend on
    // the starting amount.
    const qint64 before = sim.credit();
    gateway::PlainSend r{sim.options().user,
                         sim.options().password,
                         u"LUMOOKUL"_qs,
                         u"deneme"_qs,
                         false,
                         QString(160, u'a'),
                         u"5321234567;5331234567;"_qs,
                         {}};
    const QString answer = g.send(r);
    ASSERT_TRUE(answer::isAccepted(answer)) << answer.toStdString();
    EXPECT_FALSE(answer::gatewayId(answer).isEmpty());
    const qint64 after = sim.credit();
    EXPECT_EQ(before - after, 4); // two recipients, two units each
    // The same balance is read from the closing line by two different parsers, and both must agree
    // with what the simulator now holds.
    EXPECT_EQ(answer::creditBetween(answer::closingLine(answer)), QString::number(after));
    EXPECT_EQ(answer::creditAfterMark(answer::closingLine(answer))->trimmed(), QString::number(after));

    // Only the password changes. The refusal also begins with "34", like the accepted answers, so
    // isAccepted() cannot go by those two digits alone. The balance must stay where the accepted
    // sending left it.
    r.sf = u"yanlış"_qs;
    const QString refused = g.send(r);
    EXPECT_FALSE(answer::isAccepted(refused));
    EXPECT_TRUE(refused.startsWith(u"34"_qs)) << refused.toStdString();
    EXPECT_EQ(sim.credit(), after);
}

TEST_F(GatewayNet, PersonalisedListOriginatorsCreditAndStateRequests)
{
    Gateway g = live();
    const QString user = sim.options().user, pw = sim.options().password;

    // Index 0 takes the names and index 1 the classes, with one entry per recipient in each, to
    // match the two marks #a1# and #a2# in the message text below.
    AlanDegerleri values;
    values.append(0, u"Ali Kaya"_qs, u"Ali Kaya"_qs);
    values.append(0, u"Ayşe Şen"_qs, u"Ayşe Şen"_qs);
    values.append(1, u"9-A"_qs, u"Ali Kaya"_qs);
    values.append(1, u"10-B"_qs, u"Ayşe Şen"_qs);
    gateway::PersonalisedSend p{user,
                                pw,
                                u"mudur"_qs,
                                u"Sayın #a1# (#a2#) & veli"_qs,
                                u"5321234567\"1_Ali Kaya\";5331234567\"2_Ayşe Şen\";"_qs,
                                {},
                                values.pieces(),
                                u"AdiSoyadi#Sinifi##############"_qs};
    const QString a1 = g.sendPersonalised(p);
    EXPECT_TRUE(answer::isAccepted(a1)) << a1.toStdString();
    // Has to be read before sendList(), which posts to the same path and would become the last
    // request there.
    EXPECT_EQ(sim.last(u"/zzz_get62.php"_qs).fields, GatewaySim::journalled(gateway::personalisedSendRequest(p)));

    // A list sending gives every recipient a text of its own: two texts, each ended by "|",
    // against two recipients, each begun by "#". The order of the two lists is what pairs them.
    gateway::ListSend l{user,
                        pw,
                        QString(),
                        u"devam bildirim"_qs,
                        u"Ali bugün gelmedi|Ayşe geç kaldı|"_qs,
                        u"#5321234567 \"1,Ali Kaya\"#5331234567 \"2,Ayşe Şen\""_qs,
                        u"nn"_qs,
                        {}};
    const QString a2 = g.sendList(l);
    EXPECT_TRUE(answer::isAccepted(a2)) << a2.toStdString();
    EXPECT_EQ(sim.last(u"/zzz_get62.php"_qs).fields, GatewaySim::journalled(gateway::listSendRequest(l)));

    const QString orig = g.originators(user, pw);
    EXPECT_EQ(sim.last(u"/orgsms.php"_qs).fields, GatewaySim::journalled(gateway::originatorsRequest(user, pw)));
    EXPECT_EQ(answer::originatorNames(orig), (QStringList{u"LUMOOKUL"_qs, u"OKULSMS"_qs}));

    const QString credit = g.credit(user);
    // This request is built from the user name alone, so it is compared as it is, without
    // journalled().
    EXPECT_EQ(sim.last(u"/zzz_kln.php"_qs).fields, gateway::creditRequest(user));
    EXPECT_EQ(answer::creditBalance(credit), QString::number(sim.credit()));

    // The id comes from the personalised sending's answer. That sending had two recipients, which
    // is why the delivered count at the end must be 2.
    const QString id = answer::gatewayId(a1);
    const QString state = g.deliveryState(user, pw, id, gateway::StateDelivered);
    const auto get = sim.last(u"/durum.php"_qs);
    EXPECT_EQ(get.method, u"GET"_qs);
    EXPECT_EQ(get.query.value(u"kullanici"_qs).toString(), user);
    // The simulator's journal masks the password, so this shows that the parameter was sent but
    // not which value it had.
    EXPECT_EQ(get.query.value(u"parola"_qs).toString(), u"***"_qs);
    EXPECT_EQ(get.query.value(u"onaykodu"_qs).toString(), id);
    EXPECT_EQ(get.query.value(u"durum"_qs).toString(), u"3491"_qs);
    EXPECT_EQ(answer::deliveryState(state).count, 2) << state.toStdString();
}

TEST_F(GatewayNet, ValuesAreCutAt32000Characters)
{
    Gateway g = live();
    // 31999 letters plus the 8 of the tail make 32007 characters, and the cut at 32000 must keep
    // exactly the "ğ" of the tail. That letter takes two bytes in UTF-8, so a cut counted in bytes
    // would give a different result.
    const QString text = QString(31999, u'x') + u"ğfazlası"_qs;
    g.send({sim.options().user, sim.options().password, u"LUMOOKUL"_qs, QString(), false, text, u"5321234567;"_qs, {}});
    const auto req = sim.last(u"/zzz_get60.php"_qs);
    // Guards the index below: the text is the sixth of the seven fields.
    ASSERT_EQ(req.fields.size(), 7);
    EXPECT_EQ(req.fields[5].second, text.left(32000));
}

TEST(HttpTransport, SilentServerEndsInTheTimeOutText)
{
    // With no bytes to send, this server accepts the connection and reads the request but never
    // replies, so only the client's own time-out can end the wait.
    RawServer silent{QByteArray()};
    // The message gives whole seconds rounded up: 300 ms reads as 1 second here, and 1200 ms below
    // reads as 2. Rounding down would tell the user "0 seconds".
    HttpClient http(std::chrono::milliseconds(300));
    try {
        http.httpGetData(silent.url());
        ADD_FAILURE() << "no error";
    } catch (const TransportError &e) {
        EXPECT_TRUE(e.timedOut());
        EXPECT_EQ(e.message(),
                  u"Sunucudan 1 saniye içinde cevap alınamadı (zaman aşımı), lütfen internet bağlantınızı "
                  u"kontrol ediniz..."_qs);
    }
    HttpClient http2(std::chrono::milliseconds(1200));
    try {
        http2.httpPostData(silent.url(), {{u"kadi"_qs, u"x"_qs}});
        ADD_FAILURE() << "no error";
    } catch (const TransportError &e) {
        EXPECT_TRUE(e.timedOut());
        EXPECT_TRUE(e.message().startsWith(u"Sunucudan 2 saniye içinde cevap alınamadı"_qs));
    }
}

TEST(HttpTransport, UnreachableAndEmptyAddresses)
{
    // Listens only to learn a port that is free, then closes it, so that a connection to that port
    // is refused at once instead of timing out.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    HttpClient http(std::chrono::seconds(30));
    try {
        http.httpPostData(u"http://127.0.0.1:%1/zzz_kln.php"_qs.arg(port), {{u"kadi"_qs, u"x"_qs}});
        ADD_FAILURE() << "no error";
    } catch (const TransportError &e) {
        EXPECT_FALSE(e.timedOut());
        EXPECT_FALSE(e.uncertain()); // it never left
        EXPECT_EQ(e.message(), gateway::MsgRefused + u"\rAyrıntı: Connection refused"_qs);
    }
    // Each empty address is reported with the name of the setting to fill in: credit() needs the
    // message server and deliveryState() the status server, so the two texts differ.
    Gateway none(http, QString(), QString());
    try {
        none.credit(u"x"_qs);
        ADD_FAILURE() << "no error";
    } catch (const TransportError &e) {
        EXPECT_EQ(e.message(), u"Sunucu adresi ayarlanmamış (smsSunucusu ayarı), lütfen ayarlardan giriniz..."_qs);
    }
    try {
        none.deliveryState(u"x"_qs, u"y"_qs, u"1"_qs, u"3491"_qs);
        ADD_FAILURE() << "no error";
    } catch (const TransportError &e) {
        EXPECT_EQ(e.message(), u"Sunucu adresi ayarlanmamış (durumSunucusu ayarı), lütfen ayarlardan giriniz..."_qs);
    }
}

TEST(HttpTransport, OddAnswersAreDecodedWithoutFailing)
{
    // A repeatable byte pattern. 7919 is odd, so any 256 bytes in a row hold every byte value
    // once: the first three are 0, 239 and 222. The product is taken unsigned because 299999 *
    // 7919 is about 2.4 billion, beyond a signed 32-bit int but within an unsigned one.
    QByteArray binary(300000, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((unsigned(i) * 7919u) & 0xFFu);
    struct Case {
        QByteArray body;
        QString expected; // empty: anything
    } cases[] = {
        {"3409 55\r\nkabul", u"3409 55\r\nkabul"_qs},
        {"3409 1\r\xC7"
         "ok g\xFC"
         "zel",
         u"3409 1\rÇok güzel"_qs}, // not UTF-8: the Turkish code page
        {QByteArray(), QString()},
        {binary, QString()},
        {QByteArray(3 * 1024 * 1024, 'x'), QString(3 * 1024 * 1024, u'x')},
    };
    for (const auto &c : cases) {
        RawServer server{httpAnswer(c.body)};
        HttpClient http(std::chrono::seconds(30));
        const QString a = http.httpGetData(server.url());
        // An empty expectation means two things: for the binary body the text is not checked, but
        // for the empty body the answer really has to be empty.
        if (!c.expected.isEmpty() || c.body.isEmpty()) {
            EXPECT_EQ(a, c.expected);
        }
        // The results are dropped on purpose; the point is that the parsers come through any text,
        // the binary one and the empty one included.
        answer::gatewayId(a);
        answer::closingLine(a);
        answer::deliveryState(a);
    }
}

TEST(HttpTransport, HttpsWithAnUntrustedCertificateIsAnError)
{
    // A missing TLS backend or openssl tool fails the test instead of skipping it, so a machine
    // without them cannot pass unnoticed.
    ASSERT_TRUE(QSslSocket::supportsSsl()) << "no TLS backend";
    const QString openssl = QStandardPaths::findExecutable(u"openssl"_qs);
    ASSERT_FALSE(openssl.isEmpty()) << "openssl not found";
    QTemporaryDir dir;
    const QString key = dir.filePath(u"key.pem"_qs), cert = dir.filePath(u"cert.pem"_qs);
    QProcess p;
    // Creates a throwaway self-signed certificate with an unencrypted key (-nodes), which QSslKey
    // can load without a passphrase. Nothing on the machine has been told to trust it, and that is
    // the condition under test.
    p.start(openssl,
            {u"req"_qs, u"-x509"_qs, u"-newkey"_qs, u"rsa:2048"_qs, u"-nodes"_qs, u"-keyout"_qs, key, u"-out"_qs, cert,
             u"-days"_qs, u"2"_qs, u"-subj"_qs, u"/CN=127.0.0.1"_qs});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile kf(key), cf(cert);
    ASSERT_TRUE(kf.open(QIODevice::ReadOnly) && cf.open(QIODevice::ReadOnly));
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setPrivateKey(QSslKey(kf.readAll(), QSsl::Rsa));
    conf.setLocalCertificate(QSslCertificate(cf.readAll()));
    QSslServer server;
    server.setSslConfiguration(conf);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // QSslServer hands out a connection here only once its handshake is done, so a client that
    // turns the certificate down never gets as far as this answer.
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&server] {
        while (QTcpSocket *s = server.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                s->readAll();
                // The server would reply with a normal accepted answer, so a client that let the
                // certificate through would finish without an error and reach the ADD_FAILURE
                // below.
                s->write(httpAnswer("3409 1\rkabul"));
                s->disconnectFromHost();
            });
        }
    });
    HttpClient http(std::chrono::seconds(30));
    try {
        http.httpPostData(u"https://127.0.0.1:%1/zzz_kln.php"_qs.arg(server.serverPort()), {{u"kadi"_qs, u"x"_qs}});
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const TransportError &e) {
        EXPECT_FALSE(e.timedOut());
        EXPECT_FALSE(e.uncertain()); // the form never left before the handshake failed
        EXPECT_TRUE(e.message().contains(u"SSL"_qs) || e.message().contains(u"certificate"_qs, Qt::CaseInsensitive))
            << e.message().toStdString();
    }
}

namespace {
// Runs a request that must fail and returns its error message. When nothing is thrown it records a
// test failure, returns an empty string and leaves *uncertain as the caller set it, so callers
// start that flag at the value they do not expect. Other exception types pass through.
QString failureOf(const std::function<void()> &request, bool *uncertain = nullptr)
{
    try {
        request();
    } catch (const TransportError &e) {
        // Checked for every failure that comes through here: what() must hold the same text in
        // UTF-8 as message().
        EXPECT_EQ(QString::fromStdString(e.what()), e.message());
        if (uncertain)
            *uncertain = e.uncertain();
        return e.message();
    }
    ADD_FAILURE() << "no error";
    return {};
}
} // namespace

TEST(HttpTransport, FailuresReadInTurkishWithThePlatformTextAsADetail)
{
    // Whatever went wrong after the request left may have let the gateway run it (uncertain);
    // a refusal the gateway answered did not.
    const QByteArray notGzip = QByteArray::fromHex("1f8b0800000000000003") + "çöp";
    struct Case {
        const char *name;
        QByteArray answer;
        // Chooses a GET or a form post. The kind matters: the same stray "x" followed by a close
        // reads as MsgClosed for a GET but as MsgConnectionLost for a post.
        bool get;
        QString expected; // the Turkish part, before "\rAyrıntı: "
        QString detail;   // empty: any platform text; "-": none
        // The expected flag. Both 5xx answers and the broken ones count as uncertain, while 404
        // and 403 are refusals and do not.
        bool uncertain;
    } cases[] = {
        {"500",
         "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
         false,
         gateway::MsgServerFailed.arg(500),
         {},
         true},
        {"503",
         "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
         false,
         gateway::MsgServerFailed.arg(503),
         {},
         true},
        {"404",
         "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
         true,
         gateway::MsgNotFoundOnServer.arg(404),
         {},
         false},
        {"403 to a post",
         "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
         false,
         gateway::MsgServerFailed.arg(403),
         {},
         false},
        {"closed without an answer", "x", true, gateway::MsgClosed, u"Connection closed"_qs, true},
        {"a post closed without an answer", "x", false, gateway::MsgConnectionLost, u"-"_qs, true},
        {"a body that does not inflate",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(notGzip.size()) +
             "\r\nConnection: close\r\n\r\n" + notGzip,
         false,
         gateway::MsgBadAnswer,
         {},
         true},
        {"an answer cut short",
         "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n3409 1",
         false,
         gateway::MsgClosed,
         {},
         true},
    };
    for (const auto &c : cases) {
        RawServer server{c.answer};
        HttpClient http(std::chrono::seconds(30));
        // Starts as the opposite of the expected value, so a case where the flag is never set
        // fails instead of passing by luck.
        bool uncertain = !c.uncertain;
        const QString m = failureOf(
            [&] {
                c.get ? http.httpGetData(server.url()) : http.httpPostData(server.url(), {{u"kadi"_qs, u"x"_qs}});
            },
            &uncertain);
        // Three strengths of check: "-" wants the Turkish text alone, a given detail wants the
        // whole message to match, and an empty detail only wants the Turkish part and the detail
        // label, since the platform's own words may vary.
        if (c.detail == u"-")
            EXPECT_EQ(m, c.expected) << c.name;
        else if (!c.detail.isEmpty())
            EXPECT_EQ(m, c.expected + u"\rAyrıntı: "_qs + c.detail) << c.name;
        else
            EXPECT_TRUE(m.startsWith(c.expected + u"\rAyrıntı: "_qs)) << c.name << ": " << m.toStdString();
        EXPECT_EQ(uncertain, c.uncertain) << c.name;
    }

    // A redirect to its own address, again and again.
    QTcpServer loop;
    ASSERT_TRUE(loop.listen(QHostAddress::LocalHost, 0));
    // The address holds the port that was just assigned, so the client comes back to this same
    // server each time and only its own limit on redirects can end the chain.
    const QByteArray self = "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" + QByteArray::number(loop.serverPort()) +
        "/durum.php\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    QObject::connect(&loop, &QTcpServer::newConnection, &loop, [&] {
        while (QTcpSocket *s = loop.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, self] {
                s->readAll();
                s->write(self);
                s->disconnectFromHost();
            });
        }
    });
    HttpClient http(std::chrono::seconds(30));
    EXPECT_EQ(failureOf([&] { http.httpGetData(u"http://127.0.0.1:%1/durum.php"_qs.arg(loop.serverPort())); }),
              gateway::MsgTooManyRedirects + u"\rAyrıntı: Too many redirects"_qs);
    // No server is needed here: the scheme is not one the client speaks, so the address itself is
    // turned down.
    EXPECT_TRUE(failureOf([&] {
                    http.httpGetData(u"gopher://127.0.0.1/durum.php"_qs);
                }).startsWith(gateway::MsgBadAddress + u"\rAyrıntı: "_qs));
}

TEST(HttpTransport, NoErrorTextCarriesAPassword)
{
    const QString status = u"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"_qs;
    RawServer server{status.toLatin1()};
    HttpClient http(std::chrono::seconds(30));
    // Both addresses point at the one server that answers 500, so each request fails with an error
    // whose detail may quote the full URL, password included.
    const QString base = u"http://127.0.0.1:%1"_qs.arg(server.port());
    Gateway g(http, base, base + u"/durum.php"_qs);
    // The password contains the very characters that separate URL parts. A mask that stopped at a
    // raw "&" would hide the beginning and leave the tail readable, which is why the word after
    // the "&" is searched for separately below.
    const QString secret = u"S3cr3t!pw ve &boşluk;#=+/?"_qs;
    const QString viaState = failureOf([&] { g.deliveryState(u"okul"_qs, secret, u"1000001"_qs, u"3491"_qs); });
    // Covers three parameter names, one of them in capitals, and a value with a percent escape.
    const QString viaGet = failureOf([&] { http.httpGetData(base + u"/x?sf=S3cr3t!pw&PAROLA=S3cr3t%21pw&pwd=S3cr3t"_qs); });
    for (const QString &m : {viaState, viaGet}) {
        EXPECT_TRUE(m.startsWith(gateway::MsgServerFailed.arg(500))) << m.toStdString();
        EXPECT_FALSE(m.contains(u"S3cr3t"_qs)) << m.toStdString();
        EXPECT_FALSE(m.contains(u"boşluk"_qs)) << m.toStdString();
    }
    // The other parameters have to stay readable, so the error can still be traced to one request.
    EXPECT_TRUE(viaState.contains(u"kullanici=okul&parola=***&onaykodu=1000001&durum=3491"_qs)) << viaState.toStdString();

    // The cases set the limits of the masking. A value ends at "&", ";", "#" or a carriage return
    // but runs on over spaces. Names match in any letter case but only as whole words, so "asf"
    // and "sfx" stay, and "sf" standing as a value stays too.
    struct Case {
        QString text, expected;
    } cases[] = {
        {u"http://h/d.php?kullanici=a&parola=p%26w&durum=1"_qs, u"http://h/d.php?kullanici=a&parola=***&durum=1"_qs},
        {u"sf=gizli&kadi=okul"_qs, u"sf=***&kadi=okul"_qs},
        {u"x?Parola=a b c\rsonraki satır"_qs, u"x?Parola=***\rsonraki satır"_qs},
        {u"x?sifre=1;password=2;pwd=3#frag"_qs, u"x?sifre=***;password=***;pwd=***#frag"_qs},
        {u"kalan sms: 12, asf=1, sfx=2, ?kadi=sf"_qs, u"kalan sms: 12, asf=1, sfx=2, ?kadi=sf"_qs},
    };
    for (const auto &c : cases)
        EXPECT_EQ(redactSecrets(c.text), c.expected) << c.text.toStdString();
    // The error masks its text itself, whoever builds it, so neither message() nor what() depends
    // on the caller having called redactSecrets() first.
    EXPECT_EQ(TransportError(u"Hata: http://h/?parola=gizli"_qs).message(), u"Hata: http://h/?parola=***"_qs);
    EXPECT_STREQ(TransportError(u"http://h/?sf=gizli"_qs).what(), "http://h/?sf=***");
}

TEST(HttpTransport, ARedirectToAnotherOriginCarriesNoForm)
{
    RawServer other{httpAnswer("3409 1\rkabul")};
    // 307 asks the client to repeat the same method and body at the new address. A different port
    // is a different origin, so obeying would hand the user name and password to another server.
    const QByteArray moved = "HTTP/1.1 307 Temporary Redirect\r\nLocation: http://127.0.0.1:" +
        QByteArray::number(other.port()) + "/zzz_get60.php\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    RawServer first{moved};
    HttpClient http(std::chrono::seconds(30));
    Gateway g(http, u"http://127.0.0.1:%1"_qs.arg(first.port()), QString());
    const QString m = failureOf([&] {
        g.send({u"okul"_qs, u"gizli"_qs, u"LUMOOKUL"_qs, QString(), false, u"x"_qs, u"5321234567;"_qs, {}});
    });
    EXPECT_TRUE(m.startsWith(gateway::MsgRedirectElsewhere + u"\rAyrıntı: "_qs)) << m.toStdString();
    EXPECT_TRUE(first.received().contains("gizli")); // the gateway's own address got the form
    EXPECT_TRUE(other.received().isEmpty()) << other.received().toStdString();
}

namespace {
// The most memory the process has held so far, in bytes.
qint64 peakMemory()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux reports ru_maxrss in kilobytes, hence the factor of 1024.
    return qint64(u.ru_maxrss) * 1024;
}
} // namespace

// A gateway that answers without end at the speed of the local network, while the program's
// thread is busy for a moment (painting, another window): the answer waits in the network until
// it is read, and is dropped at the cap, so the process holds about the cap, not what was sent.
TEST_F(GatewayNet, AnEndlessAnswerStopsAtTheCapWithMemoryBounded)
{
    Gateway g = live();
    sim.setFault(u"endless"_qs);
    // The peak never goes down, so it has to be read before the sending; the later difference is
    // only the growth beyond what earlier tests had already reached.
    const qint64 before = peakMemory();
    // Fires inside the event loop that send() runs and blocks this thread for 1.5 seconds, during
    // which the client can read nothing while the answer keeps coming.
    QTimer::singleShot(20, [] { QThread::msleep(1500); });
    bool uncertain = false;
    const QString m = failureOf(
        [&] {
            g.send({sim.options().user,
                    sim.options().password,
                    u"LUMOOKUL"_qs,
                    QString(),
                    false,
                    u"x"_qs,
                    u"5321234567;"_qs,
                    {}});
        },
        &uncertain);
    EXPECT_EQ(m, gateway::MsgAnswerTooLong);
    EXPECT_TRUE(uncertain); // the request went out and was charged
    // A short text to one number costs one unit, so 1000 becomes 999: the sending was charged
    // although its answer could not be used.
    EXPECT_EQ(sim.credit(), 1000 - 1);
    // A loose bound that leaves room for buffers and copies, but that an answer collected without
    // a cap would pass.
    EXPECT_LT(peakMemory() - before, 400LL * 1024 * 1024) << (peakMemory() - before) / 1024 / 1024 << " MB";
}

namespace {
// Counts the user input it is given.
class InputTarget : public QObject {
public:
    int presses = 0;
    bool event(QEvent *e) override
    {
        // Counts a mouse press and a key press alike, so one call of press() in the test below
        // adds 2 to an object that is allowed to take input.
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress)
            ++presses;
        return QObject::event(e);
    }
};
} // namespace

// A click while a request waits could start a second one; only a sending's stop button takes it.
TEST_F(GatewayNet, WhileARequestWaitsOnlyTheMarkedObjectsTakeInput)
{
    Gateway g = live();
    InputTarget other, stop;
    stop.setProperty(gateway::InputDuringRequest, true);
    // sendEvent() runs through the application's event filters before the object sees the event,
    // so a block on input applies here just as it does to a real click.
    const auto press = [&] {
        for (QObject *o : {static_cast<QObject *>(&other), static_cast<QObject *>(&stop)}) {
            QEvent key(QEvent::KeyPress), mouse(QEvent::MouseButtonPress);
            QCoreApplication::sendEvent(o, &key);
            QCoreApplication::sendEvent(o, &mouse);
        }
    };
    // The delay keeps the request open past both timers, at 100 and 200 ms, so each one fires
    // while send() is still waiting. It also means the locals they capture by reference are still
    // alive.
    sim.setAnswerDelay(400);
    // -1 tells "the inner loop never ran" apart from a count of 0.
    int otherInDialog = -1;
    QTimer::singleShot(100, press);
    // A message box opened meanwhile (a timer's job) runs a loop of its own and takes input.
    QTimer::singleShot(200, [&] {
        QEventLoop dialog;
        // Queued so that it runs once exec() has started; a quit() before exec() would have no
        // effect and the inner loop would never end.
        QTimer::singleShot(0, [&] {
            press();
            otherInDialog = other.presses;
            dialog.quit();
        });
        dialog.exec();
    });
    g.send({sim.options().user, sim.options().password, u"LUMOOKUL"_qs, QString(), false, u"x"_qs, u"5321234567;"_qs, {}});
    // Only the press inside the inner loop reached the unmarked object, which gives 2. The marked
    // one also took the press at 100 ms, which gives 4.
    EXPECT_EQ(otherInDialog, 2);
    EXPECT_EQ(stop.presses, 4);
    press(); // no request: every object takes it again
    EXPECT_EQ(other.presses, 4);
}

namespace {
// An HTTP/1.1 server that keeps its connections: the n-th request (counted over all
// connections) gets the n-th reply, written in its pieces; after it the connection stays open,
// is closed, or is dropped without any answer.
class KeepingServer : public QObject {
public:
    enum class After { Keep, Close, DropUnanswered };
    struct Reply {
        // Each piece is written and flushed by itself, so the client is likely to meet the answer
        // split at these points.
        QList<QByteArray> pieces;
        After after = After::Keep;
    };
    explicit KeepingServer(QList<Reply> replies) : m_replies(std::move(replies))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                ++connections;
                // Makes the socket a child of this object rather than of the inner server, so
                // findChildren() on the server finds it; the idle time-out test closes its
                // connections that way.
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::disconnected, this, [this] { ++closed; });
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
            }
        });
    }
    QString url(const QString &path = u"/durum.php"_qs) const
    {
        return u"http://127.0.0.1:%1"_qs.arg(m_server.serverPort()) + path;
    }
    // Runs the event loop until `n` of the server's connections are closed.
    void waitForClosed(int n)
    {
        // Polls the counter every 5 ms in a loop that also lets client sockets on this thread
        // notice the close. It gives up after 10 seconds without reporting, so a wait that failed
        // shows only in the caller's later checks.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (closed >= n)
                loop.quit();
        });
        poll.start(5);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    int connections = 0;
    int requests = 0;
    // Counts closes from either side, since it follows the socket's disconnected signal.
    int closed = 0;
    QList<QByteArray> received; // each whole request

private:
    void serve(QTcpSocket *s)
    {
        // Each connection has its own buffer, because a request may arrive over several reads and
        // the rest must wait for the next one.
        QByteArray &buffer = m_buffers[s];
        buffer += s->readAll();
        // Takes as many whole requests as the buffer holds and leaves an incomplete one there
        // until more bytes come.
        for (;;) {
            const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            // Stays 0 when there is no length header, as with a GET, so such a request ends at its
            // blank line. mid(15) skips "content-length:", and trimmed() drops the carriage return
            // that splitting at '\n' leaves behind.
            qsizetype length = 0;
            for (const QByteArray &line : buffer.left(headEnd).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            // The 4 is the blank line "\r\n\r\n". With a head of 100 bytes and a length of 6, the
            // request is whole at 110 bytes.
            if (buffer.size() < headEnd + 4 + length)
                return;
            received << buffer.left(headEnd + 4 + length);
            buffer.remove(0, headEnd + 4 + length);
            // The last reply repeats once the list runs out: with two replies, a third request has
            // index 2, which is held to 1. The list must therefore have at least one entry.
            const Reply &r = m_replies.at(std::min<qsizetype>(requests++, m_replies.size() - 1));
            // The request is already counted and recorded here, so a test can see that it arrived
            // although the client gets nothing back.
            if (r.after == After::DropUnanswered) {
                s->abort();
                return;
            }
            for (const QByteArray &piece : r.pieces) {
                s->write(piece);
                s->flush();
            }
            if (r.after == After::Close) {
                s->disconnectFromHost();
                return;
            }
        }
    }

    QTcpServer m_server;
    QList<Reply> m_replies;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

QByteArray keptAnswer(const QByteArray &body)
{
    // Has no "Connection: close", and HTTP/1.1 keeps a connection open by default, so the length
    // is the only thing that tells the client where the answer ends.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
        body;
}

QByteArray compressed(const QByteArray &text, bool gzip)
{
    // zlib's own stream from qCompress (after its four length bytes), or a gzip member around
    // the same deflate data.
    const QByteArray zlib = qCompress(text).mid(4);
    // This form is what HTTP calls "deflate": the raw data inside zlib's header and checksum.
    if (!gzip)
        return zlib;
    // The hex is the fixed 10-byte gzip header. A zlib stream has 2 bytes in front of the deflate
    // data and a 4-byte checksum behind it, so mid(2, size - 6) leaves just the data.
    QByteArray out = QByteArray::fromHex("1f8b08000000000000ff") + zlib.mid(2, zlib.size() - 6);
    // The gzip trailer covers the uncompressed text, so both the checksum and the size are taken
    // from the input, not from the stream.
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(text.constData()), uInt(text.size())));
    const quint32 size = quint32(text.size());
    // The trailer is the checksum and then the size, each with its lowest byte first: 0x01020304
    // is written as 04 03 02 01.
    for (const quint32 v : {crc, size})
        for (int i = 0; i < 4; ++i)
            out += char((v >> (8 * i)) & 0xFF);
    return out;
}
} // namespace

// A sending's requests follow each other on one connection while the server keeps it.
TEST(HttpTransport, AKeptConnectionCarriesTheNextRequests)
{
    // The second reply is cut in the middle of a header name and again before its body, so the
    // head has to be put together from several reads on a connection already used once.
    KeepingServer server({{{keptAnswer("3409 1\rbir")}},
                          {{"HTTP/1.1 200 OK\r\nContent-Le", "ngth: 6\r\n\r\n", "3409 2"}},
                          {{keptAnswer("3409 3\rüç")}}});
    HttpClient http(std::chrono::seconds(30));
    EXPECT_EQ(http.httpPostData(server.url(), {{u"kadi"_qs, u"x"_qs}}), u"3409 1\rbir"_qs);
    EXPECT_EQ(http.httpGetData(server.url()), u"3409 2"_qs);
    EXPECT_EQ(http.httpPostData(server.url(), {{u"kadi"_qs, u"y"_qs}}), u"3409 3\rüç"_qs);
    EXPECT_EQ(server.requests, 3);
    // Three requests, post and get mixed, over a single connection: the first two answers must be
    // read exactly to their end, or the next one would start with leftover bytes.
    EXPECT_EQ(server.connections, 1);
    ASSERT_EQ(server.received.size(), 3);
    EXPECT_TRUE(server.received[0].startsWith("POST /durum.php HTTP/1.1\r\n")) << server.received[0].toStdString();
    EXPECT_TRUE(server.received[1].startsWith("GET /durum.php HTTP/1.1\r\n")) << server.received[1].toStdString();
    EXPECT_TRUE(server.received[2].contains("name=\"kadi\"")) << server.received[2].toStdString();
}

TEST(HttpTransport, ChunkedCompressedAndUnframedAnswersAreRead)
{
    // The sizes below count bytes. This text has 5032, so the first case sends chunks of 4
    // ("3409") and 3 (" 77") and then the remaining 5025, written as 13a1 in hex. The long run of
    // one letter makes it compress well.
    const QByteArray text = QByteArray("3409 77\r\nGönderim kabul edildi ") + QByteArray(5000, 'k');
    // In the chunked gzip case the first chunk is "10" in hex, so 16 bytes: the 10-byte header and
    // 6 bytes of data. The chunk border thus falls inside the compressed stream.
    const QByteArray gz = compressed(text, true), zl = compressed(text, false);
    struct Case {
        const char *name;
        QList<QByteArray> pieces;
        KeepingServer::After after;
    } cases[] = {
        {"chunked, a chunk extension and a trailer, in pieces",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;ext=1\r\n3409\r\n", "3",
          "\r\n 77\r\n" + QByteArray::number(text.size() - 7, 16), "\r\n" + text.mid(7) + "\r\n",
          "0\r\nX-Trailer: 1\r\n\r\n"},
         KeepingServer::After::Keep},
        {"chunked, the size and its line end apart",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray::number(text.size(), 16) + "\r", "\n" + text,
          "\r\n0\r\n\r\n"},
         KeepingServer::After::Keep},
        {"gzip with a length",
         {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(gz.size()) + "\r\n\r\n", gz},
         KeepingServer::After::Keep},
        {"gzip in chunks",
         {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n" + gz.left(16) + "\r\n",
          QByteArray::number(gz.size() - 16, 16) + "\r\n" + gz.mid(16) + "\r\n0\r\n\r\n"},
         KeepingServer::After::Keep},
        {"deflate",
         {"HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " + QByteArray::number(zl.size()) + "\r\n\r\n" +
          zl},
         KeepingServer::After::Keep},
        {"an interim answer first", {"HTTP/1.1 100 Continue\r\n\r\n", keptAnswer(text)}, KeepingServer::After::Keep},
        {"read to the close",
         {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + text.left(100), text.mid(100)},
         KeepingServer::After::Close},
        {"HTTP/1.0 without a length", {"HTTP/1.0 200 OK\r\n\r\n" + text}, KeepingServer::After::Close},
    };
    for (const auto &c : cases) {
        // The single reply serves both requests of a case, since the server repeats its last one.
        KeepingServer server({{c.pieces, c.after}});
        HttpClient http(std::chrono::seconds(30));
        EXPECT_EQ(http.httpPostData(server.url(), {{u"kadi"_qs, u"x"_qs}}), QString::fromUtf8(text)) << c.name;
        // The next request goes on the same connection only when the answer had an end of its own.
        EXPECT_EQ(http.httpGetData(server.url()), QString::fromUtf8(text)) << c.name;
        EXPECT_EQ(server.connections, c.after == KeepingServer::After::Keep ? 1 : 2) << c.name;
    }
}

// A server closes a connection that waited: the next request opens a new one, since nothing of
// it went out yet.
TEST(HttpTransport, AnIdleConnectionTheServerClosedIsOpenedAgain)
{
    KeepingServer server({{{keptAnswer("3409 1")}, KeepingServer::After::Keep}, {{keptAnswer("3409 2")}}});
    HttpClient http(std::chrono::seconds(30));
    EXPECT_EQ(http.httpPostData(server.url(), {{u"kadi"_qs, u"x"_qs}}), u"3409 1"_qs);
    // The server's idle time-out.
    for (QTcpSocket *s : server.findChildren<QTcpSocket *>())
        s->disconnectFromHost();
    // Without this wait the second post could start before the close has happened and go out on
    // the dying connection, which is the different case tested next.
    server.waitForClosed(1);
    EXPECT_EQ(http.httpPostData(server.url(), {{u"kadi"_qs, u"x"_qs}}), u"3409 2"_qs);
    EXPECT_EQ(server.connections, 2);
    // Two requests in all, so the second form arrived exactly once, on the new connection.
    EXPECT_EQ(server.requests, 2);
}

// The connection drops after the form went out on a kept connection: the gateway may have taken
// it, so it is told as unclear and never posted again.
TEST(HttpTransport, AFormLostOnAKeptConnectionIsNeverSentAgain)
{
    // The third reply is bait: a client that posted the form again would receive it and report
    // success instead of an error.
    KeepingServer server({{{keptAnswer("3409 1")}}, {{}, KeepingServer::After::DropUnanswered}, {{keptAnswer("3409 3")}}});
    HttpClient http(std::chrono::seconds(30));
    EXPECT_EQ(http.httpPostData(server.url(), {{u"kadi"_qs, u"x"_qs}}), u"3409 1"_qs);
    bool uncertain = false;
    EXPECT_EQ(failureOf(
                  [&] {
                      http.httpPostData(server.url(), {{u"kadi"_qs, u"y"_qs}});
                  },
                  &uncertain),
              gateway::MsgConnectionLost);
    EXPECT_TRUE(uncertain);
    // The first form and the lost one, with no third request. The connection count below shows
    // that no new connection was opened for another try either.
    EXPECT_EQ(server.requests, 2);
    EXPECT_EQ(server.connections, 1);
}

TEST(HttpTransport, AnswersThatBreakOffOrNeverEndTheirHeadAreFailures)
{
    struct Case {
        const char *name;
        QList<QByteArray> pieces;
        // Decides who ends the case: with Close the server breaks the answer off, while with Keep
        // the client has to find the fault in the bytes it already has.
        KeepingServer::After after;
        QString expected; // the Turkish part, before "\rAyrıntı: "
    } cases[] = {
        // Held open, so only the reader's own bound can end it (a time-out would be 30 s away).
        {"a header line that never ends",
         {"HTTP/1.1 200 OK\r\nX-Uzun: " + QByteArray(300 * 1024, 'a')},
         KeepingServer::After::Keep,
         gateway::MsgBadAnswer},
        {"headers without end",
         {"HTTP/1.1 200 OK\r\n" + QByteArray("X-Satir: 1\r\n").repeated(30000)},
         KeepingServer::After::Keep,
         gateway::MsgBadAnswer},
        {"a chunk cut short",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100\r\n3409 1"},
         KeepingServer::After::Close,
         gateway::MsgClosed},
        {"no last chunk",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n3409 1\r\n"},
         KeepingServer::After::Close,
         gateway::MsgClosed},
        {"a chunk size that is no number",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n3409 1\r\n"},
         KeepingServer::After::Keep,
         gateway::MsgBadAnswer},
        {"two lengths",
         {"HTTP/1.1 200 OK\r\nContent-Length: 6\r\nContent-Length: 7\r\n\r\n3409 1"},
         KeepingServer::After::Keep,
         gateway::MsgBadAnswer},
        {"no status line", {"3409 1\r\n\r\n"}, KeepingServer::After::Keep, gateway::MsgBadAnswer},
        {"a gzip stream cut short",
         {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 12\r\n\r\n" +
          compressed(QByteArray(1000, 'z'), true).left(12)},
         KeepingServer::After::Keep,
         gateway::MsgBadAnswer},
    };
    // Some sizes behind the cases: the endless headers are 30000 lines of 12 bytes, 360000 in all.
    // The short chunk promises hex 100, which is 256 bytes, and delivers 6. The cut gzip stream is
    // sent with a matching length of 12, so the HTTP framing is complete and only unpacking can
    // fail.
    for (const auto &c : cases) {
        KeepingServer server({{c.pieces, c.after}});
        HttpClient http(std::chrono::seconds(30));
        bool uncertain = false;
        const QString m = failureOf([&] { http.httpPostData(server.url(), {{u"kadi"_qs, u"x"_qs}}); }, &uncertain);
        EXPECT_TRUE(m.startsWith(c.expected + u"\rAyrıntı: "_qs)) << c.name << ": " << m.toStdString();
        EXPECT_TRUE(uncertain) << c.name; // the form went out
    }
}

// An https address on a server that speaks plain HTTP: the handshake fails, the form never left.
TEST(HttpTransport, HttpsToAPlainServerFailsBeforeTheFormLeaves)
{
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    QByteArray received;
    QObject::connect(&plain, &QTcpServer::newConnection, &plain, [&] {
        while (QTcpSocket *s = plain.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, &received] {
                received += s->readAll();
                // A plain-text reply to the client's TLS greeting, so the client meets bytes that
                // are no handshake.
                s->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                s->disconnectFromHost();
            });
        }
    });
    HttpClient http(std::chrono::seconds(30));
    // Starts as true, so the check below passes only if the error itself says that nothing was
    // sent.
    bool uncertain = true;
    const QString m = failureOf(
        [&] {
            http.httpPostData(u"https://127.0.0.1:%1/zzz_kln.php"_qs.arg(plain.serverPort()), {{u"kadi"_qs, u"gizli"_qs}});
        },
        &uncertain);
    EXPECT_TRUE(m.startsWith(gateway::MsgSecureChannel + u"\rAyrıntı: "_qs)) << m.toStdString();
    EXPECT_FALSE(uncertain);
    // The server does receive the greeting, so the check looks for the form's value and not for an
    // empty buffer.
    EXPECT_FALSE(received.contains("gizli"));
}

// Within the gateway's own address a redirect is followed, as a GET after a form; one that
// would post the form again is not, since the gateway may have acted on it.
TEST(HttpTransport, RedirectsWithinTheAddressNeverPostTheFormTwice)
{
    // The location has no host, so it stays within the same address, and the connection is kept
    // open.
    const auto moved = [](int status) {
        return "HTTP/1.1 " + QByteArray::number(status) + " Moved\r\nLocation: /sonuc.php\r\nContent-Length: 0\r\n\r\n";
    };
    for (const int status : {301, 302, 303}) {
        // The second reply is given to whatever request follows the redirect; the recorded request
        // then shows that it was a GET to the new path, without the form.
        KeepingServer server({{{moved(status)}}, {{keptAnswer("3409 1")}}});
        HttpClient http(std::chrono::seconds(30));
        EXPECT_EQ(http.httpPostData(server.url(), {{u"kadi"_qs, u"x"_qs}}), u"3409 1"_qs) << status;
        ASSERT_EQ(server.received.size(), 2) << status;
        EXPECT_TRUE(server.received[1].startsWith("GET /sonuc.php HTTP/1.1\r\n")) << status;
    }
    for (const int status : {307, 308}) {
        // One script for two calls: the post takes the first redirect and must stop there, then
        // the GET takes the second redirect and follows it to the final answer. That makes three
        // requests, with the followed one at index 2.
        KeepingServer server({{{moved(status)}}, {{moved(status)}}, {{keptAnswer("3409 1")}}});
        HttpClient http(std::chrono::seconds(30));
        bool uncertain = false;
        const QString m = failureOf([&] { http.httpPostData(server.url(), {{u"kadi"_qs, u"x"_qs}}); }, &uncertain);
        EXPECT_TRUE(m.startsWith(gateway::MsgRedirectElsewhere + u"\rAyrıntı: "_qs)) << status << m.toStdString();
        // The first post did reach the gateway, so the outcome is open even though the redirect
        // was not followed.
        EXPECT_TRUE(uncertain) << status;
        EXPECT_EQ(server.requests, 1) << status;
        // A GET has no form: it follows.
        EXPECT_EQ(http.httpGetData(server.url()), u"3409 1"_qs) << status;
        ASSERT_EQ(server.received.size(), 3) << status;
        EXPECT_TRUE(server.received[2].startsWith("GET /sonuc.php HTTP/1.1\r\n")) << status;
    }
}
