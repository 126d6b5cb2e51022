// Bad input on the wire: the simulator answers with a clear status and keeps serving.
#include "simtest.h"
#include "support/childprocess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <vector>

namespace lumo::test {
namespace {

// Each field becomes one part, in list order, and the closing delimiter follows even when the list
// is empty. Names and values go in raw, so a value must not contain the boundary line. With
// boundary XyZ the body ends in "--XyZ--\r\n", which is 9 bytes; the test of an unclosed multipart
// cuts off exactly that many.
QByteArray multipartBody(const QByteArray &boundary, const QList<QPair<QByteArray, QByteArray>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
            "\"\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + value + "\r\n";
    return body + "--" + boundary + "--\r\n";
}

// Content-Length is taken from the byte array, so it counts encoded bytes and not characters. The
// body is appended untouched, which lets callers pass a deliberately broken one under a correct
// length.
QByteArray postRequest(const QByteArray &path, const QByteArray &contentType, const QByteArray &body)
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType +
        "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The smallest form that /zzz_kln.php answers with a credit line. The tests below reuse it, so a
// failure points at the framing and not at the fields.
const QList<QPair<QByteArray, QByteArray>> CreditFields{{"kadi", "okul"}};

using RobustnessTest = SimTest;

// Each broken request goes out as raw bytes and is followed by an ordinary credit query on the
// same simulator. The cases therefore share one running process, and harm done by one of them
// would show in the query after it.
TEST_F(RobustnessTest, MalformedRequestsGetAClearStatusAndTheServerGoesOn)
{
    const QByteArray goodBody = multipartBody("XyZ", CreditFields);
    struct Case {
        const char *what;
        QByteArray request;
        int status;
        QString text; // a part of the Turkish answer
    };
    // The garbage case passes its length, 11, because it holds zero bytes and a plain C string
    // would end at the first one. The announced 100000000-byte body is never sent, so the 413 has
    // to come from the header alone. The length 1e3 must be refused, not read as 1 or 1000. The
    // unclosed multipart loses its last 9 bytes, the whole "--XyZ--\r\n". The bytes fd and fe
    // occur in no valid UTF-8 text.
    const QList<Case> cases{
        {"GET on a send path", "GET /zzz_get60.php?kadi=okul HTTP/1.1\r\nHost: x\r\n\r\n", 405, QStringLiteral("POST ile")},
        {"binary garbage", QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11), 400,
         QStringLiteral("Geçersiz istek")},
        {"a line that is no request", "MERHABA DUNYA\r\n\r\n", 400, QStringLiteral("Geçersiz istek")},
        {"unknown HTTP version", "GET / HTTP/2.0\r\n\r\n", 505, QStringLiteral("HTTP sürümü")},
        {"folded header", "GET / HTTP/1.1\r\nHost: x\r\n  devam\r\n\r\n", 400, QStringLiteral("Katlanmış")},
        {"header without colon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", 400, QStringLiteral("Bozuk başlık")},
        {"POST without a length", "POST /zzz_kln.php HTTP/1.1\r\nHost: x\r\n\r\n", 411, QStringLiteral("uzunluğu")},
        {"Content-Length that is no number", "POST /zzz_kln.php HTTP/1.1\r\nContent-Length: 1e3\r\n\r\n", 400,
         QStringLiteral("Content-Length")},
        {"two different Content-Lengths", "POST /zzz_kln.php HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
         400, QStringLiteral("Content-Length")},
        {"Content-Length with Transfer-Encoding",
         "POST /zzz_kln.php HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400,
         QStringLiteral("birlikte")},
        {"unsupported transfer coding", "POST /zzz_kln.php HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 501,
         QStringLiteral("aktarım kodlaması")},
        {"body over the cap, announced", "POST /zzz_get60.php HTTP/1.1\r\nContent-Length: 100000000\r\n\r\n", 413,
         QStringLiteral("çok büyük")},
        {"header section too large", "GET / HTTP/1.1\r\nX-Dolgu: " + QByteArray(70 * 1024, 'a') + "\r\n\r\n", 431,
         QStringLiteral("başlıkları çok büyük")},
        {"multipart without boundary", postRequest("/zzz_kln.php", "multipart/form-data", goodBody), 400,
         QStringLiteral("boundary")},
        {"multipart that never closes",
         postRequest("/zzz_kln.php", "multipart/form-data; boundary=XyZ", goodBody.left(goodBody.size() - 9)), 400,
         QStringLiteral("kapanış sınırı")},
        {"multipart with another boundary", postRequest("/zzz_kln.php", "multipart/form-data; boundary=Baska", goodBody), 400,
         QStringLiteral("sınır")},
        {"part without a name",
         postRequest("/zzz_kln.php", "multipart/form-data; boundary=XyZ",
                     "--XyZ\r\nContent-Type: text/plain\r\n\r\nokul\r\n--XyZ--\r\n"),
         400, QStringLiteral("Content-Disposition")},
        {"value that is not UTF-8",
         postRequest("/zzz_kln.php", "multipart/form-data; boundary=XyZ", multipartBody("XyZ", {{"kadi", "ok\xfd\xfe"}})),
         400, QStringLiteral("UTF-8")},
        {"content type of no form", postRequest("/zzz_kln.php", "application/json", "{\"kadi\":\"okul\"}"), 415,
         QStringLiteral("içerik türü")},
        {"unknown path", "GET /yok HTTP/1.1\r\n\r\n", 404, QStringLiteral("Sayfa bulunamadı")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const RawResult r = sim->raw(c.request);
        // A server that has lost track of where a request ends cannot find the next one on the
        // same connection, so closing is part of the expected answer.
        EXPECT_TRUE(r.closedByServer);
        EXPECT_EQ(r.status(), c.status) << r.bytes.left(200).toStdString();
        EXPECT_TRUE(r.text().contains(c.text)) << r.text().toStdString();
        // The unchanged 1000 shows both that the server still answers and that the refused request
        // cost nothing. This query also adds the second journal entry of each case.
        EXPECT_EQ(sim->creditAnswer(User), QStringLiteral("kalan:1000"));
    }
    // Every request, bad ones included, is in the journal with its answer.
    const QList<QJsonObject> journal = sim->journalObjects();
    // One entry for the bad request and one for the credit query after it: 20 cases give 40
    // entries. The assertion stops the test before journal[0] is read from a list of the wrong
    // size.
    ASSERT_EQ(journal.size(), 2 * cases.size());
    // Entry 0 belongs to the first case, the GET on a send path, so that case has to stay first in
    // the list.
    EXPECT_EQ(journal[0].value(QStringLiteral("status")).toInt(), 405);
}

TEST_F(RobustnessTest, WellFormedRawRequestsInEveryFramingAreServed)
{
    const QByteArray body = multipartBody("sinir", CreditFields);
    QByteArray chunked;
    // Seven-byte chunks cut straight through the multipart syntax. The first chunk is exactly
    // "--sinir" and its line end arrives in the second, so the server must join the chunks before
    // it looks for parts. mid() shortens the last piece to what is left.
    for (qsizetype i = 0; i < body.size(); i += 7) {
        const QByteArray piece = body.mid(i, 7);
        // Chunk sizes are hexadecimal, and the extension after the semicolon has to be skipped. A
        // full piece goes out as "7;ext=1", a line end, the seven bytes and another line end.
        chunked += QByteArray::number(piece.size(), 16) + ";ext=1\r\n" + piece + "\r\n";
    }
    // The zero chunk ends the data, but a trailer field follows it. The request is complete at the
    // empty line after X-Son.
    chunked += "0\r\nX-Son: 1\r\n\r\n";
    struct Case {
        const char *what;
        QByteArray request;
    };
    // All of these ask the same credit question, so one expected answer serves the whole table.
    // The form body "kadi=okul" is 9 bytes, as its header says. In the last case %6F is the letter
    // o, so the query must be decoded before the user is looked up.
    const QList<Case> cases{
        {"Qt's quoted boundary", postRequest("/zzz_kln.php", "multipart/form-data; boundary=\"sinir\"", body)},
        {"chunked body",
         "POST /zzz_kln.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=sinir\r\nTransfer-Encoding: chunked\r\n\r\n" +
             chunked},
        {"bare LF line ends in the head",
         "POST /zzz_kln.php HTTP/1.0\nContent-Type: application/x-www-form-urlencoded\nContent-Length: 9\n\nkadi=okul"},
        {"absolute request target", "GET http://127.0.0.1/zzz_kln.php?kadi=okul HTTP/1.1\r\n\r\n"},
        {"leading empty lines", "\r\n\r\nGET /zzz_kln.php?kadi=%6Fkul HTTP/1.1\r\n\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const RawResult r = sim->raw(c.request);
        EXPECT_EQ(r.status(), 200) << r.bytes.toStdString();
        EXPECT_EQ(r.text(), QStringLiteral("kalan:1000"));
    }
}

// The head and the body are written in two steps on a plain socket, because the test has to see
// what the server says while the body is still held back.
TEST_F(RobustnessTest, ExpectContinueGetsAnInterimAnswerBeforeTheBody)
{
    const QByteArray body = multipartBody("b", CreditFields);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, sim->port());
    ASSERT_TRUE(socket.waitForConnected(10000));
    socket.write("POST /zzz_kln.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=b\r\nExpect: 100-continue\r\n"
                 "Content-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n");
    QByteArray got;
    // No event loop runs here, so waitForReadyRead drives the socket. The short waits let the loop
    // look again at both the data and the 20-second guard.
    for (QDeadlineTimer guard(20000); !got.contains("\r\n\r\n") && !guard.hasExpired();)
        if (socket.waitForReadyRead(100))
            got += socket.readAll();
    // Comparing the whole buffer also proves that no final answer was sent before the body.
    EXPECT_EQ(got, QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
    socket.write(body);
    for (QDeadlineTimer guard(20000); socket.state() != QAbstractSocket::UnconnectedState && !guard.hasExpired();)
        if (socket.waitForReadyRead(100))
            got += socket.readAll();
    // Bytes that arrived together with the close may still be in the socket's buffer after the
    // loop has ended.
    got += socket.readAll();
    // The buffer now holds the interim answer followed by the final one. Expecting 200 means that
    // status() and text() have to look past the 100 head.
    const RawResult r{got, true};
    EXPECT_EQ(r.status(), 200);
    EXPECT_EQ(r.text(), QStringLiteral("kalan:1000"));
}

TEST_F(RobustnessTest, ManyFieldsAreRefusedAsAWhole)
{
    QList<QPair<QByteArray, QByteArray>> fields;
    // Fields f0 to f1000 make 1001. The answer's text is checked as well as the status, because
    // 400 is also the reply to many other faults in a request.
    for (int i = 0; i < 1001; ++i)
        fields.append({"f" + QByteArray::number(i), "v"});
    const RawResult r = sim->raw(postRequest("/zzz_kln.php", "multipart/form-data; boundary=m", multipartBody("m", fields)));
    EXPECT_EQ(r.status(), 400);
    EXPECT_TRUE(r.text().contains(QStringLiteral("Çok fazla alan")));
}

TEST_F(RobustnessTest, AClientThatStopsHalfwayDoesNotKeepOthersWaiting)
{
    // One client sends half a request and stays; another sends half and hangs up; a third
    // connects and says nothing. The server answers everyone else meanwhile.
    QTcpSocket staying, leaving, silent;
    // Sockets cannot be copied, so the loop goes over their addresses.
    for (QTcpSocket *s : {&staying, &leaving, &silent}) {
        s->connectToHost(QHostAddress::LocalHost, sim->port());
        ASSERT_TRUE(s->waitForConnected(10000));
    }
    // Only 5 of the announced 1000 body bytes are sent, so the server has a complete head and goes
    // on waiting for the rest.
    staying.write("POST /zzz_get60.php HTTP/1.1\r\nContent-Length: 1000\r\n\r\nkadi=");
    // This one breaks off inside a header name, so the server is still reading the head when the
    // connection closes.
    leaving.write("POST /zzz_get60.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=q\r\nContent-Len");
    // write() only fills a buffer and no event loop is running. Without these waits the half
    // requests might not have left before the queries below.
    staying.waitForBytesWritten(1000);
    leaving.waitForBytesWritten(1000);
    leaving.disconnectFromHost();

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sim->creditAnswer(User), QStringLiteral("kalan:1000"));
    EXPECT_TRUE(readAcceptance(sendPlain(QStringLiteral("x"), QStringLiteral("5321234567;"))).accepted);
    EXPECT_EQ(staying.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(silent.state(), QAbstractSocket::ConnectedState);
}

// Half a second of silence is enough for a time-out here, and bodies are capped at 4096 bytes, so
// both limits can be reached quickly and with little data.
class ShortTimeoutTest : public SimTest {
protected:
    QStringList simArgs() const override
    {
        return SimTest::simArgs() +
            QStringList{QStringLiteral("--client-timeout"), QStringLiteral("0.5"), QStringLiteral("--max-body"),
                        QStringLiteral("4096")};
    }
};

// Collects bytes until the peer closes or 20 seconds pass. Running out of time is not reported:
// the caller gets what has come so far and must look at the socket's state if the close itself
// matters.
QByteArray readUntilClosed(QTcpSocket &socket)
{
    QByteArray got;
    for (QDeadlineTimer guard(20000); socket.state() != QAbstractSocket::UnconnectedState && !guard.hasExpired();)
        if (socket.waitForReadyRead(100))
            got += socket.readAll();
    return got + socket.readAll();
}

TEST_F(ShortTimeoutTest, SilentAndStalledClientsAreDropped)
{
    QTcpSocket stalled, silent;
    for (QTcpSocket *s : {&stalled, &silent}) {
        s->connectToHost(QHostAddress::LocalHost, sim->port());
        ASSERT_TRUE(s->waitForConnected(10000));
    }
    // 9 of 100 announced bytes are sent. A client that has begun a request is told why it is
    // dropped, with a 408.
    stalled.write("POST /zzz_get60.php HTTP/1.1\r\nContent-Length: 100\r\n\r\nkadi=okul");
    const RawResult fromStalled{readUntilClosed(stalled), true};
    EXPECT_EQ(fromStalled.status(), 408);
    EXPECT_TRUE(fromStalled.text().contains(QStringLiteral("zaman aşımı")));
    // A client that never sent a byte is closed without any answer, since there is no request to
    // reply to.
    EXPECT_EQ(readUntilClosed(silent), QByteArray());
    // This tells a real close from the helper's guard running out, which would also return an
    // empty array.
    EXPECT_EQ(silent.state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(sim->creditAnswer(User), QStringLiteral("kalan:1000"));
}

TEST_F(ShortTimeoutTest, ABodyOverTheCapIsRefusedEvenWhenItComesInChunks)
{
    QByteArray request =
        "POST /zzz_kln.php HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 5; ++i)
        request += "400\r\n" + QByteArray(0x400, 'a') + "\r\n";
    request += "0\r\n\r\n";
    const RawResult r = sim->raw(request);
    EXPECT_EQ(r.status(), 413);
    EXPECT_EQ(sim->creditAnswer(User), QStringLiteral("kalan:1000"));
}

// Clients that send a header line now and then, never finishing their request.
class Tricklers {
public:
    // Opens up to `count` connections and sends just the request line on each, with no empty line,
    // so the head stays open. It gives up at the first connection that fails, so callers must
    // check size() before relying on the number.
    Tricklers(quint16 port, int count)
    {
        for (int i = 0; i < count; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            s->connectToHost(QHostAddress::LocalHost, port);
            if (!s->waitForConnected(10000))
                break;
            s->write("POST /zzz_kln.php HTTP/1.1\r\n");
            s->waitForBytesWritten(1000);
            m_sockets.push_back(std::move(s));
        }
    }
    // Counts the connections that were opened, including those the server has dropped since.
    // connected() gives the present number.
    int size() const { return int(m_sockets.size()); }
    // One more header line from each client still connected, for `ms` milliseconds.
    void trickleFor(int ms, int every = 200)
    {
        // The time is checked between rounds only, so a round that has begun is finished and the
        // call can last somewhat longer than `ms`.
        for (QDeadlineTimer until(ms); !until.hasExpired();) {
            for (auto &s : m_sockets) {
                // Sockets that have closed are skipped but stay in the vector, so indexes for at()
                // remain valid and an answer already received can still be read.
                if (s->state() == QAbstractSocket::ConnectedState) {
                    s->write("X-Yavas: 1\r\n");
                    s->waitForBytesWritten(100);
                }
            }
            QThread::msleep(every);
        }
    }
    int connected()
    {
        int n = 0;
        for (auto &s : m_sockets) {
            // A wait of zero milliseconds lets the socket notice a close by the server. Without it
            // state() could still report a connection that is gone.
            s->waitForReadyRead(0);
            n += s->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        }
        return n;
    }
    // The index is not checked and must be below size(). The socket stays owned by this object.
    QTcpSocket &at(int i) { return *m_sockets[size_t(i)]; }

private:
    // QTcpSocket can be neither copied nor moved, so the vector holds pointers. The connections
    // end when this object is destroyed.
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
};

TEST_F(RobustnessTest, SlowClientsInEverySlotDoNotKeepANewClientOut)
{
    Tricklers slow(sim->port(), 256);
    // With fewer connections the crowd would be smaller than intended and the checks below would
    // prove less.
    ASSERT_EQ(slow.size(), 256);
    slow.trickleFor(1300);
    // Some slow clients may be dropped to make room, hence 200 and not 256. If most were gone, the
    // new client would get in without a contest.
    ASSERT_GT(slow.connected(), 200);
    EXPECT_EQ(sim->creditAnswer(User), QStringLiteral("kalan:1000"));
    EXPECT_TRUE(readAcceptance(sendPlain(QStringLiteral("x"), QStringLiteral("5321234567;"))).accepted);
}

// Limits the time for a whole request to one second, however regularly its bytes arrive.
class DeadlineTest : public SimTest {
protected:
    QStringList simArgs() const override
    {
        return SimTest::simArgs() + QStringList{QStringLiteral("--request-deadline"), QStringLiteral("1")};
    }
};

TEST_F(DeadlineTest, ARequestThatTricklesPastItsDeadlineIsAnswered408)
{
    // A byte every 200 ms keeps the 10 s silence time-out from ever firing.
    Tricklers slow(sim->port(), 1);
    ASSERT_EQ(slow.size(), 1);
    // 2.5 seconds is well past the one-second deadline. trickleFor stops writing once it sees the
    // connection closed.
    slow.trickleFor(2500);
    QByteArray got;
    // The connection may already be closed when trickling ends. The loop is then skipped, and the
    // readAll() below it picks up the answer from the buffer.
    for (QDeadlineTimer guard(5000); slow.at(0).state() != QAbstractSocket::UnconnectedState && !guard.hasExpired();)
        if (slow.at(0).waitForReadyRead(100))
            got += slow.at(0).readAll();
    const RawResult r{got + slow.at(0).readAll(), true};
    EXPECT_EQ(r.status(), 408);
    EXPECT_EQ(slow.at(0).state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(sim->creditAnswer(User), QStringLiteral("kalan:1000"));
}

// The faults spoil the answer only after the request was taken and handled (a send is charged).
TEST_F(RobustnessTest, FaultsSpoilTheAnswerAfterTheRequestWasTaken)
{
    // The same bytes are sent under each fault and once more at the end, so any difference in the
    // answers comes from the fault setting alone.
    const QByteArray send = postRequest("/zzz_kln.php", "multipart/form-data; boundary=m", multipartBody("m", CreditFields));
    sim->setFault(QStringLiteral("bad-gzip"));
    RawResult r = sim->raw(send);
    EXPECT_EQ(r.status(), 200);
    EXPECT_TRUE(r.bytes.contains("\r\nContent-Encoding: gzip\r\n"));
    // The body opens with the gzip signature, so a client that trusts the header will try to
    // unpack it and fail later, inside the data.
    EXPECT_TRUE(r.body().startsWith(QByteArray::fromHex("1f8b08")));
    EXPECT_FALSE(r.text().contains(QStringLiteral("kalan:")));

    sim->setFault(QStringLiteral("cut"));
    r = sim->raw(send);
    EXPECT_TRUE(r.closedByServer);
    EXPECT_EQ(r.status(), 200);
    // "Content-Length: " is 16 characters long, so mid() starts at the first digit and the split
    // at the carriage return ends the number.
    const qsizetype length = r.bytes.mid(r.bytes.indexOf("Content-Length: ") + 16).split('\r').first().toLongLong();
    EXPECT_GT(length, r.body().size()); // announced, not sent

    // Endless: far more than any answer, and still coming.
    sim->setFault(QStringLiteral("endless"));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(sim->port()));
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write(send);
    qint64 received = 0;
    QDeadlineTimer guard(20000);
    // The bytes are counted and thrown away, at most 16 MiB per read. The loop ends at 64 MiB,
    // after 20 seconds or when the connection closes, and the two checks after it tell these
    // apart.
    while (received < 64LL * 1024 * 1024 && !guard.hasExpired() && socket.state() == QAbstractSocket::ConnectedState) {
        if (socket.waitForReadyRead(100))
            received += socket.read(16 * 1024 * 1024).size();
    }
    EXPECT_GE(received, 64LL * 1024 * 1024);
    EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState);
    // The stream has no end to wait for, so the client breaks off. The checks that follow also
    // show that the simulator survives this.
    socket.abort();

    // The debug pages are never spoilt, and "none" ends it.
    EXPECT_EQ(sim->credit(User), 1000);
    sim->setFault(QStringLiteral("none"));
    EXPECT_EQ(sim->raw(send).text(), QStringLiteral("kalan:1000"));
}

TEST(GatewaySimProcess, CommandLineMistakesStopItWithAMessage)
{
    QTemporaryDir dir;
    const QString badJson = dir.filePath(QStringLiteral("bozuk.json"));
    QFile f(badJson);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The key lacks an s on purpose, and the message must name it as written. The file is closed
    // before the simulator starts so that its content is on disk.
    f.write(R"([{"user":"okul","pasword":"x"}])");
    f.close();
    struct Case {
        const char *what;
        QStringList args;
        QString message;
    };
    // Each message must name the option, key or file at fault. Port 70000 is above 65535, the
    // highest a port can be, and yok.json is never created in the temporary directory.
    const QList<Case> cases{
        {"unknown option", {QStringLiteral("--bilinmeyen")}, QStringLiteral("bilinmeyen")},
        {"user without password", {QStringLiteral("--user"), QStringLiteral("okul")}, QStringLiteral("--password")},
        {"port out of range", {QStringLiteral("--port"), QStringLiteral("70000")}, QStringLiteral("--port")},
        {"negative delay", {QStringLiteral("--delivery-delay"), QStringLiteral("-1")}, QStringLiteral("--delivery-delay")},
        {"accounts file with a misspelt key", {QStringLiteral("--accounts"), badJson}, QStringLiteral("pasword")},
        {"missing accounts file",
         {QStringLiteral("--accounts"), dir.filePath(QStringLiteral("yok.json"))},
         QStringLiteral("yok.json")},
        {"status path taken by a send",
         {QStringLiteral("--status-path"), QStringLiteral("/zzz_get60.php")},
         QStringLiteral("status-path")},
        {"unknown fault", {QStringLiteral("--fault"), QStringLiteral("slow")}, QStringLiteral("--fault")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = GatewaySim::runOnce(c.args);
        // A crash would also give a failing exit, so a normal exit is checked apart from the code.
        EXPECT_TRUE(r.normalExit);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        // PORT on standard output would mean that the simulator had started despite the mistake.
        EXPECT_FALSE(r.out.contains(QStringLiteral("PORT")));
    }
    const RunResult help = GatewaySim::runOnce({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    for (const char *option : {"--port", "--accounts", "--journal", "--delivery-delay", "--status-path", "--originators"})
        EXPECT_TRUE(help.out.contains(QLatin1String(option))) << option;
}

TEST(GatewaySimProcess, TerminationEndsItCleanlyAndABusyPortIsReported)
{
    GatewaySim first(simArguments({QStringLiteral("--user"), User, QStringLiteral("--password"), Password}));
    ASSERT_TRUE(first.start()) << first.error().toStdString();

    // The first simulator still holds this port, so the second cannot bind it and must exit with
    // code 1 instead of picking another.
    const RunResult second = GatewaySim::runOnce({QStringLiteral("--port"), QString::number(first.port())});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains(QStringLiteral("cannot listen"))) << second.err.toStdString();

    first.process()->terminate();
    ASSERT_TRUE(first.process()->waitForFinished(10000));
    // On Unix, QProcess reports a process killed by an unhandled signal as a crash. A normal exit
    // with code 0 shows that the simulator handled the request to terminate.
    EXPECT_EQ(first.process()->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.process()->exitCode(), 0);
}

TEST(GatewaySimProcess, StatusPathCanBeMoved)
{
    GatewaySim sim(simArguments({QStringLiteral("--user"), User, QStringLiteral("--password"), Password,
                                 QStringLiteral("--status-path"), QStringLiteral("/api/durum")}));
    ASSERT_TRUE(sim.start()) << sim.error().toStdString();
    // Moving the page must take it away from its usual path, not add a second one.
    EXPECT_EQ(sim.get(QStringLiteral("/durum.php?kullanici=okul")).status, 404);
    // The query names no password or sending, so a status code such as 3442 is all that is
    // expected. It is enough to show that the status page answers here.
    EXPECT_TRUE(sim.get(QStringLiteral("/api/durum?kullanici=okul")).text().startsWith(QStringLiteral("3442")));
}

// Run by the next test in a second copy of this program, which dies with the simulator up.
TEST(GatewaySimProcess, ChildStartsASimulatorAndDies)
{
    // In an ordinary run this test does nothing and passes. Its body is meant for the child
    // process alone.
    if (!inChildRun())
        return;
    GatewaySim sim;
    ASSERT_TRUE(sim.start()) << sim.error().toStdString();
    QFile f(childReportPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::number(sim.process()->processId()));
    // The report must be closed first, since the process ends abruptly on the next line and
    // buffered bytes could be lost.
    f.close();
    // Called while `sim` is still in scope, so its destructor has not had a chance to stop the
    // simulator.
    dieNow();
}

TEST(GatewaySimProcess, NoSimulatorOutlivesTheProgramThatStartedIt)
{
#ifndef Q_OS_LINUX
    GTEST_SKIP() << "the simulator's parent-death signal is Linux only";
#endif
    // The filter repeats the suite and test name as text, so renaming that test means changing
    // this string too.
    const ChildRun child = runChild(QStringLiteral("GatewaySimProcess.ChildStartsASimulatorAndDies"));
    ASSERT_TRUE(child.ended);
    ASSERT_EQ(child.report.size(), 1);
    const long pid = child.report.front().toLong();
    // toLong() gives 0 for text that is no number, and 0 is not the id of a process that could be
    // waited for.
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(processEnds(pid, 10000));
}

} // namespace
} // namespace lumo::test
