/*
 * Starts the simulator program as a child process, learns its port from its first output line and
 * talks to it over loopback HTTP. start() sets m_port and m_nam, which the request methods then
 * use. post, postUrlEncoded and get end in wait, which turns Qt's asynchronous reply into a
 * blocking call, while raw goes round Qt's HTTP layer with a bare socket. The debug-page helpers
 * build a path and parse what get returns; the journal methods read a file instead, through
 * journalObjects. captureRequest needs no simulator, as it brings up its own listener.
 */
#include "gatewaysim.h"

#include "messaging/gateway.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace lumo::test {

namespace {
// Hang guards only: a healthy simulator answers at once.
constexpr int StartGuardMs = 20000;
constexpr int RequestGuardMs = 30000;

QByteArray formEncode(const QString &s)
{
    return QUrl::toPercentEncoding(s);
}

// A "100 Continue" interim answer may come first; status and body belong to the final answer.
QByteArray finalAnswer(QByteArray b)
{
    // Each round drops one interim answer with its closing blank line. One whose blank line has
    // not arrived leaves nothing, so status() gives 0 and body() is empty.
    while (b.startsWith("HTTP/1.1 100")) {
        const qsizetype end = b.indexOf("\r\n\r\n");
        b = end < 0 ? QByteArray() : b.mid(end + 4);
    }
    return b;
}

// The simulator ends with the program that started it, however that program ends.
void endWithParent(QProcess &p)
{
#ifdef Q_OS_LINUX
    // Taken before the fork, because the modifier below runs in the child, where getpid() would
    // give the child's own number.
    const pid_t parent = ::getpid();
    p.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Had the parent died before prctl took effect, no signal would ever come. A changed
        // parent number shows that case, and the child leaves at once.
        if (::getppid() != parent)
            ::_exit(1);
    });
#else
    Q_UNUSED(p);
#endif
}

void stopProcess(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    // Asks first and kills only after five seconds, so stopping a process that hangs can take up
    // to ten.
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}
} // namespace

int RawResult::status() const
{
    const QByteArray b = finalAnswer(bytes);
    if (!b.startsWith("HTTP/1."))
        return 0;
    // In "HTTP/1.1 404 Not Found" the first space is at index 8, so the three characters from
    // index 9 give 404.
    return b.mid(b.indexOf(' ') + 1, 3).toInt();
}

QByteArray RawResult::body() const
{
    const QByteArray b = finalAnswer(bytes);
    const qsizetype end = b.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : b.mid(end + 4);
}

GatewaySim::GatewaySim() : GatewaySim(Options{}) {}

GatewaySim::GatewaySim(Options options) : m_options(std::move(options)) {}

GatewaySim::~GatewaySim()
{
    stop();
}

QString GatewaySim::executable()
{
    const QString env = qEnvironmentVariable("LUMO_GATEWAY_SIM");
    if (!env.isEmpty())
        return env;
    return QStringLiteral(LUMO_GATEWAY_SIM_PATH);
}

RunResult GatewaySim::runOnce(const QStringList &args)
{
    RunResult r;
    QProcess p;
    endWithParent(p);
    p.start(executable(), args);
    // Also false when the program could not be started; the result then keeps exitCode -1 and
    // normalExit false.
    if (!p.waitForFinished(StartGuardMs)) {
        stopProcess(p);
        return r;
    }
    r.exitCode = p.exitCode();
    r.normalExit = p.exitStatus() == QProcess::NormalExit;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

bool GatewaySim::start()
{
    // Makes a second start() a restart: the old process ends first, while the options, the
    // temporary folder and thus the journal path stay the same.
    stop();
    m_error.clear();
    const QString program = executable();
    if (!QFile::exists(program)) {
        m_error = QStringLiteral("gateway-sim not found at ") + program;
        return false;
    }
    QStringList args{QStringLiteral("--port"), QStringLiteral("0")};
    if (m_options.arguments) {
        args << QStringLiteral("--journal") << journalPath();
        args += *m_options.arguments;
    } else {
        args << QStringLiteral("--user") << m_options.user << QStringLiteral("--password") << m_options.password
             << QStringLiteral("--credit") << QString::number(m_options.credit) << QStringLiteral("--delivery-delay")
             << QString::number(m_options.deliveryDelay);
        if (m_options.journal)
            args << QStringLiteral("--journal") << journalPath();
        if (!m_options.originators.isEmpty())
            args << QStringLiteral("--originators") << m_options.originators.join(u',');
        args += m_options.extraArguments;
    }

    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    endWithParent(*m_process);
    m_process->start(program, args);
    if (!m_process->waitForStarted(StartGuardMs)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(program, m_process->errorString());
        m_process.reset();
        return false;
    }
    // The first stdout line is "PORT <n>".
    QDeadlineTimer guard(StartGuardMs);
    // Waits in short slices so that a simulator that exits early is noticed soon, not only when
    // the guard runs out. The loop needs a whole line, since half a line could cut the port number
    // short.
    while (!m_process->canReadLine() && !guard.hasExpired() && m_process->state() == QProcess::Running)
        m_process->waitForReadyRead(100);
    const QByteArray line = m_process->readLine().trimmed();
    if (!line.startsWith("PORT ")) {
        m_error = QStringLiteral("gateway-sim did not report its port (got \"%1\"), stderr: %2")
                      .arg(QString::fromUtf8(line), QString::fromUtf8(m_process->readAllStandardError()));
        stop();
        return false;
    }
    // "PORT 40123" gives 40123: the five characters skipped are the word and its space.
    m_port = line.mid(5).toInt();
    // Made once and kept over restarts. Without NoProxy, a proxy set for the application could
    // take the loopback requests.
    if (!m_nam) {
        m_nam = std::make_unique<QNetworkAccessManager>();
        m_nam->setProxy(QNetworkProxy::NoProxy);
    }
    return m_port > 0;
}

void GatewaySim::stop()
{
    if (m_process)
        stopProcess(*m_process);
    m_process.reset();
    m_port = 0;
}

QString GatewaySim::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(m_port);
}

QString GatewaySim::statusUrl() const
{
    return baseUrl() + QStringLiteral("/durum.php");
}

QString GatewaySim::journalPath() const
{
    return m_dir.filePath(QStringLiteral("journal.jsonl"));
}

QList<QJsonObject> GatewaySim::journalObjects() const
{
    QList<QJsonObject> out;
    QFile f(journalPath());
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // The newline that ends the last record leaves an empty piece after the split: "a\nb\n" gives
    // three pieces, of which two count.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            out << QJsonDocument::fromJson(line).object();
    return out;
}

QList<GatewaySim::Request> GatewaySim::journal() const
{
    QList<Request> out;
    for (const QJsonObject &o : journalObjects()) {
        Request r;
        r.method = o.value(QStringLiteral("method")).toString();
        r.path = o.value(QStringLiteral("path")).toString();
        r.query = o.value(QStringLiteral("query")).toObject();
        for (const QJsonValue &v : o.value(QStringLiteral("fields")).toArray()) {
            // Each field is an array of name and value, which keeps arrival order and repeated
            // names; a JSON object would lose both.
            const QJsonArray pair = v.toArray();
            r.fields.append({pair.at(0).toString(), pair.at(1).toString()});
        }
        for (const QJsonValue &v : o.value(QStringLiteral("partHeaders")).toArray())
            r.partHeaders << v.toObject();
        r.status = o.value(QStringLiteral("status")).toInt();
        r.answer = o.value(QStringLiteral("answer")).toString();
        out << r;
    }
    return out;
}

GatewaySim::Request GatewaySim::last(const QString &path) const
{
    const QList<Request> all = journal();
    // Searches from the end, so of several requests to one path the latest is returned.
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if (path.isEmpty() || it->path == path)
            return *it;
    return {};
}

HttpResult GatewaySim::wait(QNetworkReply *reply) const
{
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // abort() makes the reply emit finished, so a timeout leaves the loop by the same way as an
    // answer.
    QObject::connect(&guard, &QTimer::timeout, reply, &QNetworkReply::abort);
    guard.start(RequestGuardMs);
    // A reply that is already finished will not signal again, and the loop would never be left.
    if (!reply->isFinished())
        loop.exec();
    HttpResult r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = reply->readAll();
    // Qt reports a 404 as an error too, but it is an answer with a status. Only a request with no
    // HTTP status gets the error text.
    if (reply->error() != QNetworkReply::NoError && r.status == 0)
        r.error = reply->errorString();
    reply->deleteLater();
    return r;
}

HttpResult GatewaySim::post(const QString &path, const Fields &fields) const
{
    if (!m_nam)
        return {0, {}, QStringLiteral("gateway-sim is not running")};
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : fields) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + name.toUtf8() + '"');
        part.setRawHeader("Content-Type", "text/plain; charset=utf-8");
        part.setRawHeader("Content-Transfer-Encoding", "8bit");
        part.setBody(value.toUtf8());
        multi->append(part);
    }
    QNetworkReply *reply = m_nam->post(QNetworkRequest(QUrl(url(path))), multi);
    // The multipart must live until the upload is over, so the reply owns it and both go with the
    // deleteLater() in wait.
    multi->setParent(reply);
    return wait(reply);
}

HttpResult GatewaySim::postUrlEncoded(const QString &path, const Fields &fields) const
{
    if (!m_nam)
        return {0, {}, QStringLiteral("gateway-sim is not running")};
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        // Encoding both sides keeps the separators unambiguous: a = "x y" and b = "1&2" become
        // "a=x%20y&b=1%262".
        body += formEncode(name) + '=' + formEncode(value);
    }
    QNetworkRequest request(QUrl(url(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    return wait(m_nam->post(request, body));
}

HttpResult GatewaySim::get(const QString &pathAndQuery) const
{
    if (!m_nam)
        return {0, {}, QStringLiteral("gateway-sim is not running")};
    return wait(m_nam->get(QNetworkRequest(QUrl(url(pathAndQuery)))));
}

RawResult GatewaySim::raw(const QByteArray &request) const
{
    RawResult r;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
    if (!socket.waitForConnected(RequestGuardMs))
        return r;
    socket.write(request);
    QDeadlineTimer guard(RequestGuardMs);
    // Ends when the server closes the connection or the guard runs out. In the second case the
    // bytes received so far are returned with closedByServer still false.
    while (!guard.hasExpired()) {
        // No event loop runs here, so the waiting calls themselves must push the request out; a
        // large one may need several rounds.
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(100);
        if (socket.waitForReadyRead(100))
            r.bytes += socket.readAll();
        if (socket.state() == QAbstractSocket::UnconnectedState) {
            r.closedByServer = true;
            break;
        }
    }
    r.bytes += socket.readAll();
    return r;
}

QString GatewaySim::creditAnswer(const QString &user) const
{
    return post(QStringLiteral("/zzz_kln.php"), {{QStringLiteral("kadi"), user}}).text();
}

QString GatewaySim::state(const QString &user, const QString &password, const QString &id, const QString &durum) const
{
    // One arg() call with all four values replaces them in a single pass. Chained calls could take
    // a "%2" inside an already encoded value, such as "%2C", for a placeholder.
    return get(QStringLiteral("/durum.php?kullanici=%1&parola=%2&onaykodu=%3&durum=%4")
                   .arg(QString::fromLatin1(formEncode(user)), QString::fromLatin1(formEncode(password)),
                        QString::fromLatin1(formEncode(id)), QString::fromLatin1(formEncode(durum))))
        .text();
}

QJsonObject GatewaySim::sending(const QString &id) const
{
    // A failed request or an answer that is not a JSON object ends as an empty object, not as an
    // error.
    return QJsonDocument::fromJson(get(QStringLiteral("/_sim/messages?id=") + id).body).object();
}

QJsonArray GatewaySim::sendings() const
{
    return QJsonDocument::fromJson(get(QStringLiteral("/_sim/messages")).body).array();
}

qint64 GatewaySim::credit(const QString &user) const
{
    // An empty name stands for the user in the options.
    const QString who = user.isEmpty() ? m_options.user : user;
    const QJsonArray accounts = QJsonDocument::fromJson(get(QStringLiteral("/_sim/accounts")).body).array();
    for (const QJsonValue &a : accounts)
        if (a.toObject().value(QStringLiteral("user")).toString() == who)
            return qint64(a.toObject().value(QStringLiteral("credit")).toDouble(-1));
    return -1;
}

void GatewaySim::setCredit(qint64 credit, const QString &user) const
{
    const QString who = user.isEmpty() ? m_options.user : user;
    get(QStringLiteral("/_sim/credit?user=%1&credit=%2").arg(QString::fromLatin1(formEncode(who))).arg(credit));
}

void GatewaySim::setAnswerDelay(qint64 ms) const
{
    get(QStringLiteral("/_sim/answer-delay?ms=%1").arg(ms));
}

void GatewaySim::setFault(const QString &mode) const
{
    get(QStringLiteral("/_sim/fault?mode=%1").arg(mode));
}

Pieces GatewaySim::journalled(Pieces pieces)
{
    // Works on its own copy, so the caller's list keeps the real password and can still be sent.
    for (auto &[name, value] : pieces)
        if (name == u"sf" || name == u"parola")
            value = QStringLiteral("***");
    return pieces;
}

GatewaySim::Captured GatewaySim::captureRequest(const Pieces &pieces)
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    Captured c;
    QByteArray buffer;
    // These handlers run on this thread, and only while events are processed, which has to happen
    // inside httpPostData below.
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket *s = server.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [&, s] {
            // The request may come in several parts, so each call adds to the buffer and looks at
            // the whole again until header and body are complete.
            buffer += s->readAll();
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            qsizetype length = 0;
            for (const QByteArray &line : buffer.left(end).split('\n')) {
                const QByteArray l = line.trimmed();
                if (l.toLower().startsWith("content-length:"))
                    length = l.mid(15).trimmed().toLongLong();
                // Lower case serves only the comparison; the value is cut from the original line,
                // because a multipart boundary is case-sensitive.
                if (l.toLower().startsWith("content-type:"))
                    c.contentType = l.mid(13).trimmed();
            }
            // With the blank line at 200 and a length of 50, 254 bytes must be there: header, four
            // bytes of line ends, body.
            if (buffer.size() < end + 4 + length)
                return;
            c.body = buffer.mid(end + 4, length);
            // Content-Length counts the four characters of the body, so the two must change
            // together.
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\n3409");
            s->disconnectFromHost();
        });
    });
    HttpClient http(std::chrono::seconds(60));
    http.httpPostData(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()), pieces);
    return c;
}

QString field(const Pieces &fields, const QString &name)
{
    // The first of several fields with the same name wins. A field that came empty returns an
    // empty string, which keeps it apart from one that did not come.
    for (const auto &[n, v] : fields)
        if (n == name)
            return v;
    return QStringLiteral("<yok>");
}

QStringList names(const Pieces &fields)
{
    QStringList out;
    for (const auto &[n, v] : fields)
        out << n;
    return out;
}

} // namespace lumo::test
