#include "messaging/answers.h"
#include "messaging/gateway.h"
#include "messaging/textrules.h"
#include "support/gatewaysim.h"

#include "support/testseams.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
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

using namespace lumo;
using test::GatewaySim;

namespace {
class GatewayNet : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start()) << sim.error().toStdString();
    }
    GatewaySim sim;
    HttpClient http{std::chrono::seconds(30)};
    Gateway gateway{http, QString(), QString()};
    Gateway live() { return Gateway(http, sim.baseUrl(), sim.statusUrl()); }
};

// Answers every request with fixed bytes, or never when `bytes` is empty.
class RawServer : public QObject {
public:
    explicit RawServer(QByteArray bytes) : m_bytes(std::move(bytes))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_received += s->readAll();
                    if (!m_bytes.isEmpty() && m_received.contains("\r\n\r\n")) {
                        s->write(m_bytes);
                        s->disconnectFromHost();
                    }
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/durum.php").arg(m_server.serverPort()); }
    quint16 port() const { return m_server.serverPort(); }
    const QByteArray &received() const { return m_received; }

private:
    QTcpServer m_server;
    QByteArray m_bytes;
    QByteArray m_received;
};

QByteArray httpAnswer(const QByteArray &body)
{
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
    r.msjj = u"Veli & öğretmen = toplantı #1 | Çarşamba 14:00 ĞÜŞİÖÇ ğüşıöç"_qs + textrules::OptOutMarker;
    r.to = u"5321234567\"101_Ali Kaya\";05331234567;"_qs;
    r.ilktarih = u"010120300900"_qs;
    r.headerMarked = true;
    r.turkish = true;
    const QString answer = g.send(r);
    ASSERT_TRUE(answer::isAccepted(answer)) << answer.toStdString();

    const auto req = sim.last(u"/zzz_get60.php"_qs);
    EXPECT_EQ(req.method, u"POST"_qs);
    EXPECT_EQ(req.fields, GatewaySim::journalled(gateway::plainSendRequest(r)));
    EXPECT_EQ(req.answer, answer);
    ASSERT_EQ(req.partHeaders.size(), req.fields.size());
    for (const QJsonObject &h : req.partHeaders) {
        EXPECT_EQ(h.value(u"content-type"_qs).toString(), u"text/plain; charset=utf-8"_qs);
        EXPECT_EQ(h.value(u"content-transfer-encoding"_qs).toString(), u"8bit"_qs);
    }
}

TEST_F(GatewayNet, SendAnswerAndCreditDrop)
{
    Gateway g = live();
    const qint64 before = sim.credit();
    gateway::PlainSend r{sim.options().user, sim.options().password, u"LUMOOKUL"_qs, u"deneme"_qs, false,
                         QString(160, u'a'), u"5321234567;5331234567;"_qs, {}};
    const QString answer = g.send(r);
    ASSERT_TRUE(answer::isAccepted(answer)) << answer.toStdString();
    EXPECT_FALSE(answer::gatewayId(answer).isEmpty());
    const qint64 after = sim.credit();
    EXPECT_EQ(before - after, 4); // two recipients, two units each
    EXPECT_EQ(answer::creditBetween(answer::closingLine(answer)), QString::number(after));
    EXPECT_EQ(answer::creditAfterMark(answer::closingLine(answer))->trimmed(), QString::number(after));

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

    AlanDegerleri values;
    values.append(0, u"Ali Kaya"_qs, u"Ali Kaya"_qs);
    values.append(0, u"Ayşe Şen"_qs, u"Ayşe Şen"_qs);
    values.append(1, u"9-A"_qs, u"Ali Kaya"_qs);
    values.append(1, u"10-B"_qs, u"Ayşe Şen"_qs);
    gateway::PersonalisedSend p{user, pw, u"mudur"_qs, u"Sayın #a1# (#a2#) & veli"_qs,
                                u"5321234567\"1_Ali Kaya\";5331234567\"2_Ayşe Şen\";"_qs, {}, values.pieces(),
                                u"AdiSoyadi#Sinifi##############"_qs};
    const QString a1 = g.sendPersonalised(p);
    EXPECT_TRUE(answer::isAccepted(a1)) << a1.toStdString();
    EXPECT_EQ(sim.last(u"/zzz_get62.php"_qs).fields, GatewaySim::journalled(gateway::personalisedSendRequest(p)));

    gateway::ListSend l{user, pw, QString(), u"devam bildirim"_qs, u"Ali bugün gelmedi|Ayşe geç kaldı|"_qs,
                        u"#5321234567 \"1,Ali Kaya\"#5331234567 \"2,Ayşe Şen\""_qs, u"nn"_qs, {}};
    const QString a2 = g.sendList(l);
    EXPECT_TRUE(answer::isAccepted(a2)) << a2.toStdString();
    EXPECT_EQ(sim.last(u"/zzz_get62.php"_qs).fields, GatewaySim::journalled(gateway::listSendRequest(l)));

    const QString orig = g.originators(user, pw);
    EXPECT_EQ(sim.last(u"/orgsms.php"_qs).fields, GatewaySim::journalled(gateway::originatorsRequest(user, pw)));
    EXPECT_EQ(answer::originatorNames(orig), (QStringList{u"LUMOOKUL"_qs, u"OKULSMS"_qs}));

    const QString credit = g.credit(user);
    EXPECT_EQ(sim.last(u"/zzz_kln.php"_qs).fields, gateway::creditRequest(user));
    EXPECT_EQ(answer::creditBalance(credit), QString::number(sim.credit()));

    const QString id = answer::gatewayId(a1);
    const QString state = g.deliveryState(user, pw, id, gateway::StateDelivered);
    const auto get = sim.last(u"/durum.php"_qs);
    EXPECT_EQ(get.method, u"GET"_qs);
    EXPECT_EQ(get.query.value(u"kullanici"_qs).toString(), user);
    EXPECT_EQ(get.query.value(u"parola"_qs).toString(), u"***"_qs);
    EXPECT_EQ(get.query.value(u"onaykodu"_qs).toString(), id);
    EXPECT_EQ(get.query.value(u"durum"_qs).toString(), u"3491"_qs);
    EXPECT_EQ(answer::deliveryState(state).count, 2) << state.toStdString();
}

TEST_F(GatewayNet, ValuesAreCutAt32000Characters)
{
    Gateway g = live();
    const QString text = QString(31999, u'x') + u"ğfazlası"_qs;
    g.send({sim.options().user, sim.options().password, u"LUMOOKUL"_qs, QString(), false, text, u"5321234567;"_qs, {}});
    const auto req = sim.last(u"/zzz_get60.php"_qs);
    ASSERT_EQ(req.fields.size(), 7);
    EXPECT_EQ(req.fields[5].second, text.left(32000));
}

TEST(HttpTransport, SilentServerEndsInTheTimeOutText)
{
    RawServer silent{QByteArray()};
    HttpClient http(std::chrono::milliseconds(300));
    try {
        http.httpGetData(silent.url());
        ADD_FAILURE() << "no error";
    } catch (const TransportError &e) {
        EXPECT_TRUE(e.timedOut());
        EXPECT_EQ(e.message(), u"Sunucudan 1 saniye içinde cevap alınamadı (zaman aşımı), lütfen internet bağlantınızı "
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
    QByteArray binary(300000, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((unsigned(i) * 7919u) & 0xFFu);
    struct Case {
        QByteArray body;
        QString expected; // empty: anything
    } cases[] = {
        {"3409 55\r\nkabul", u"3409 55\r\nkabul"_qs},
        {"3409 1\r\xC7" "ok g\xFC" "zel", u"3409 1\rÇok güzel"_qs}, // not UTF-8: the Turkish code page
        {QByteArray(), QString()},
        {binary, QString()},
        {QByteArray(3 * 1024 * 1024, 'x'), QString(3 * 1024 * 1024, u'x')},
    };
    for (const auto &c : cases) {
        RawServer server{httpAnswer(c.body)};
        HttpClient http(std::chrono::seconds(30));
        const QString a = http.httpGetData(server.url());
        if (!c.expected.isEmpty() || c.body.isEmpty()) {
            EXPECT_EQ(a, c.expected);
        }
        answer::gatewayId(a);
        answer::closingLine(a);
        answer::deliveryState(a);
    }
}

TEST(HttpTransport, HttpsWithAnUntrustedCertificateIsAnError)
{
    ASSERT_TRUE(QSslSocket::supportsSsl()) << "no TLS backend";
    const QString openssl = QStandardPaths::findExecutable(u"openssl"_qs);
    ASSERT_FALSE(openssl.isEmpty()) << "openssl not found";
    QTemporaryDir dir;
    const QString key = dir.filePath(u"key.pem"_qs), cert = dir.filePath(u"cert.pem"_qs);
    QProcess p;
    p.start(openssl, {u"req"_qs, u"-x509"_qs, u"-newkey"_qs, u"rsa:2048"_qs, u"-nodes"_qs, u"-keyout"_qs, key,
                      u"-out"_qs, cert, u"-days"_qs, u"2"_qs, u"-subj"_qs, u"/CN=127.0.0.1"_qs});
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
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&server] {
        while (QTcpSocket *s = server.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                s->readAll();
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
QString failureOf(const std::function<void()> &request, bool *uncertain = nullptr)
{
    try {
        request();
    } catch (const TransportError &e) {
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
        bool get;
        QString expected; // the Turkish part, before "\rAyrıntı: "
        QString detail;   // empty: any platform text; "-": none
        bool uncertain;
    } cases[] = {
        {"500", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", false,
         gateway::MsgServerFailed.arg(500), {}, true},
        {"503", "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", false,
         gateway::MsgServerFailed.arg(503), {}, true},
        {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", true,
         gateway::MsgNotFoundOnServer.arg(404), {}, false},
        {"403 to a post", "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", false,
         gateway::MsgServerFailed.arg(403), {}, false},
        {"closed without an answer", "x", true, gateway::MsgClosed, u"Connection closed"_qs, true},
        {"a post closed without an answer", "x", false, gateway::MsgConnectionLost, u"-"_qs, true},
        {"a body that does not inflate",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(notGzip.size()) +
             "\r\nConnection: close\r\n\r\n" + notGzip,
         false, gateway::MsgBadAnswer, {}, true},
        {"an answer cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n3409 1", false,
         gateway::MsgClosed, {}, true},
    };
    for (const auto &c : cases) {
        RawServer server{c.answer};
        HttpClient http(std::chrono::seconds(30));
        bool uncertain = !c.uncertain;
        const QString m = failureOf([&] {
            c.get ? http.httpGetData(server.url()) : http.httpPostData(server.url(), {{u"kadi"_qs, u"x"_qs}});
        }, &uncertain);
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
    EXPECT_TRUE(failureOf([&] { http.httpGetData(u"gopher://127.0.0.1/durum.php"_qs); })
                    .startsWith(gateway::MsgBadAddress + u"\rAyrıntı: "_qs));
}

TEST(HttpTransport, NoErrorTextCarriesAPassword)
{
    const QString status = u"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"_qs;
    RawServer server{status.toLatin1()};
    HttpClient http(std::chrono::seconds(30));
    const QString base = u"http://127.0.0.1:%1"_qs.arg(server.port());
    Gateway g(http, base, base + u"/durum.php"_qs);
    const QString secret = u"S3cr3t!pw ve &boşluk;#=+/?"_qs;
    const QString viaState = failureOf([&] { g.deliveryState(u"okul"_qs, secret, u"1000001"_qs, u"3491"_qs); });
    const QString viaGet =
        failureOf([&] { http.httpGetData(base + u"/x?sf=S3cr3t!pw&PAROLA=S3cr3t%21pw&pwd=S3cr3t"_qs); });
    for (const QString &m : {viaState, viaGet}) {
        EXPECT_TRUE(m.startsWith(gateway::MsgServerFailed.arg(500))) << m.toStdString();
        EXPECT_FALSE(m.contains(u"S3cr3t"_qs)) << m.toStdString();
        EXPECT_FALSE(m.contains(u"boşluk"_qs)) << m.toStdString();
    }
    EXPECT_TRUE(viaState.contains(u"kullanici=okul&parola=***&onaykodu=1000001&durum=3491"_qs)) << viaState.toStdString();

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
    EXPECT_EQ(TransportError(u"Hata: http://h/?parola=gizli"_qs).message(), u"Hata: http://h/?parola=***"_qs);
    EXPECT_STREQ(TransportError(u"http://h/?sf=gizli"_qs).what(), "http://h/?sf=***");
}

TEST(HttpTransport, ARedirectToAnotherOriginCarriesNoForm)
{
    RawServer other{httpAnswer("3409 1\rkabul")};
    const QByteArray moved = "HTTP/1.1 307 Temporary Redirect\r\nLocation: http://127.0.0.1:" +
                             QByteArray::number(other.port()) +
                             "/zzz_get60.php\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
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
    const qint64 before = peakMemory();
    QTimer::singleShot(20, [] { QThread::msleep(1500); });
    bool uncertain = false;
    const QString m = failureOf([&] {
        g.send({sim.options().user, sim.options().password, u"LUMOOKUL"_qs, QString(), false, u"x"_qs, u"5321234567;"_qs, {}});
    }, &uncertain);
    EXPECT_EQ(m, gateway::MsgAnswerTooLong);
    EXPECT_TRUE(uncertain); // the request went out and was charged
    EXPECT_EQ(sim.credit(), 1000 - 1);
    EXPECT_LT(peakMemory() - before, 400LL * 1024 * 1024) << (peakMemory() - before) / 1024 / 1024 << " MB";
}

namespace {
// Counts the user input it is given.
class InputTarget : public QObject {
public:
    int presses = 0;
    bool event(QEvent *e) override
    {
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
    const auto press = [&] {
        for (QObject *o : {static_cast<QObject *>(&other), static_cast<QObject *>(&stop)}) {
            QEvent key(QEvent::KeyPress), mouse(QEvent::MouseButtonPress);
            QCoreApplication::sendEvent(o, &key);
            QCoreApplication::sendEvent(o, &mouse);
        }
    };
    sim.setAnswerDelay(400);
    int otherInDialog = -1;
    QTimer::singleShot(100, press);
    // A message box opened meanwhile (a timer's job) runs a loop of its own and takes input.
    QTimer::singleShot(200, [&] {
        QEventLoop dialog;
        QTimer::singleShot(0, [&] {
            press();
            otherInDialog = other.presses;
            dialog.quit();
        });
        dialog.exec();
    });
    g.send({sim.options().user, sim.options().password, u"LUMOOKUL"_qs, QString(), false, u"x"_qs, u"5321234567;"_qs, {}});
    EXPECT_EQ(otherInDialog, 2);
    EXPECT_EQ(stop.presses, 4);
    press(); // no request: every object takes it again
    EXPECT_EQ(other.presses, 4);
}
