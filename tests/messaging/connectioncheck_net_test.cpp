// The settings window's address checks and "Bağlantıyı Dene" against the gateway simulator.
#include "messaging/connectioncheck.h"
#include "messaging/gateway.h"
#include "support/gatewaysim.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace lumo;
using test::GatewaySim;

TEST(AddressProblem, TellsWhatIsWrongWithATypedAddress)
{
    const struct {
        const char *address;
        QString problem;
    } cases[] = {
        {"https://sms.ornek.com.tr", {}},
        {"http://127.0.0.1:8080/api", {}},
        {"  https://sms.ornek.com.tr/  ", {}},
        {"", {}},
        {"sms.ornek.com.tr", connection::MsgAddressScheme},
        {"ftp://sms.ornek.com.tr", connection::MsgAddressScheme},
        {"javascript:alert(1)", connection::MsgAddressScheme},
        {"https://okul:gizli@sms.ornek.com.tr", connection::MsgAddressCredentials},
        {"https://okul@sms.ornek.com.tr", connection::MsgAddressCredentials},
        {"https://", connection::MsgAddressHost},
        {"http://sms ornek.com", connection::MsgAddressMalformed},
    };
    for (const auto &c : cases)
        EXPECT_EQ(connection::addressProblem(QString::fromUtf8(c.address)), c.problem) << c.address;
}

namespace {
// A web server that is not a gateway: every request gets the same page.
class WebPageServer : public QObject {
public:
    WebPageServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, s, [s] {
                    if (!s->property("answered").toBool() && s->peek(1 << 20).contains("\r\n\r\n")) {
                        s->setProperty("answered", true);
                        const QByteArray page = "<!DOCTYPE html><html><body>Okulumuza hoş geldiniz</body></html>";
                        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                                 QByteArray::number(page.size()) + "\r\n\r\n" + page);
                        s->disconnectFromHost();
                    }
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

QString closedPortUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    return url;
}
} // namespace

TEST(TryGateway, SaysWhatWorkedOrWhatIsWrong)
{
    GatewaySim sim;
    ASSERT_TRUE(sim.start()) << sim.error().toStdString();
    WebPageServer web;
    HttpClient http(std::chrono::seconds(10));

    const connection::Outcome ok = connection::tryGateway(http, sim.baseUrl(), QStringLiteral("okul"),
                                                          QStringLiteral("gizli"));
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.message, connection::MsgConnected.arg(QStringLiteral("1000")));

    const connection::Outcome noUser = connection::tryGateway(http, sim.baseUrl(), QStringLiteral("yok"),
                                                              QStringLiteral("gizli"));
    EXPECT_FALSE(noUser.ok);
    EXPECT_EQ(noUser.message, connection::MsgUserRefused.arg(QStringLiteral("3401 Kullanıcı bulunamadı: yok")));

    const connection::Outcome wrongPassword = connection::tryGateway(http, sim.baseUrl(), QStringLiteral("okul"),
                                                                     QStringLiteral("yanlis"));
    EXPECT_FALSE(wrongPassword.ok);
    EXPECT_EQ(wrongPassword.message,
              connection::MsgPasswordRefused.arg(QStringLiteral("3401 Hatalı kullanıcı adı ya da şifre")));
    EXPECT_FALSE(wrongPassword.message.contains(QStringLiteral("yanlis")));

    const connection::Outcome page = connection::tryGateway(http, web.url(), QStringLiteral("okul"), QStringLiteral("gizli"));
    EXPECT_FALSE(page.ok);
    EXPECT_TRUE(page.message.startsWith(connection::MsgNotAGateway.arg(QString()))) << page.message.toStdString();
    EXPECT_TRUE(page.message.contains(QStringLiteral("Okulumuza hoş geldiniz")));

    const connection::Outcome closed = connection::tryGateway(http, closedPortUrl(), QStringLiteral("okul"),
                                                              QStringLiteral("gizli"));
    EXPECT_FALSE(closed.ok);
    EXPECT_TRUE(closed.message.startsWith(connection::MsgUnreachable.arg(gateway::MsgRefused)))
        << closed.message.toStdString();

    EXPECT_EQ(connection::tryGateway(http, QString(), QStringLiteral("okul"), QStringLiteral("gizli")).message,
              connection::MsgNoGatewayAddress);
    EXPECT_EQ(connection::tryGateway(http, sim.baseUrl(), QString(), QString()).message, connection::MsgNoUser);
    EXPECT_EQ(connection::tryGateway(http, QStringLiteral("https://okul:gizli@sms.ornek.com.tr"), QStringLiteral("okul"),
                                     QStringLiteral("gizli"))
                  .message,
              connection::MsgAddressCredentials);
}
