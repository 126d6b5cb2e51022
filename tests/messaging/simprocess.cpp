/*
 * Runs the gateway-sim program as a child process and gives a test two ways to see what it did.
 * start() launches it, waits for its "PORT <n>" line and stores the number that baseUrl() and
 * every HTTP helper build on, so those helpers need a successful start() first. Received requests
 * come back from a journal file in the object's own temporary folder, parsed anew on each call;
 * account data goes through the simulator's /_sim/ pages. captureRequest() stands apart: it posts
 * to a listener of its own and needs no simulator.
 */
#include "simprocess.h"

#include "messaging/gateway.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QEventLoop>
#include <QUrlQuery>

namespace lumo::test {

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
#ifdef LUMO_GATEWAY_SIM_PATH
    return QStringLiteral(LUMO_GATEWAY_SIM_PATH);
#else
    // An empty path makes start() return false with the "not built" error.
    return {};
#endif
}

bool GatewaySim::start()
{
    // A second start() would otherwise replace the QProcess while the earlier simulator is still
    // running.
    stop();
    const QString program = executable();
    if (program.isEmpty() || !QFile::exists(program)) {
        m_error = QStringLiteral("gateway-sim is not built");
        return false;
    }
    // Port 0 lets the system pick a free port, so parallel test runs do not collide; the real
    // number is known only from the output read below.
    QStringList args{QStringLiteral("--port"),     QStringLiteral("0"),
                     QStringLiteral("--user"),     m_options.user,
                     QStringLiteral("--password"), m_options.password,
                     QStringLiteral("--credit"),   QString::number(m_options.credit),
                     QStringLiteral("--delivery-delay"), QString::number(m_options.deliveryDelay)};
    if (m_options.journal)
        args << QStringLiteral("--journal") << journalPath();
    if (!m_options.originators.isEmpty())
        args << QStringLiteral("--originators") << m_options.originators.join(u',');
    args += m_options.extraArguments;

    m_process = std::make_unique<QProcess>();
    // Keeps stderr out of the stream searched for the PORT line; it is read separately for the
    // error text.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(program, args);
    if (!m_process->waitForStarted(10000)) {
        m_error = m_process->errorString();
        return false;
    }
    // The first stdout line is "PORT <n>".
    QByteArray out;
    QDeadlineTimer deadline(20000);
    // The line may arrive in pieces, so output is collected until a line break shows up. A
    // simulator that has already ended leaves the loop early instead of using up the 20 seconds.
    while (!out.contains('\n') && !deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running)
            break;
        m_process->waitForReadyRead(200);
        out += m_process->readAllStandardOutput();
    }
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    if (!line.startsWith("PORT ")) {
        m_error = QStringLiteral("gateway-sim did not report its port: ") + QString::fromUtf8(out) +
                  QString::fromUtf8(m_process->readAllStandardError());
        stop();
        return false;
    }
    // "PORT 40123" gives 40123. Text that is not a number gives 0, which makes start() return
    // false.
    m_port = line.mid(5).toInt();
    return m_port > 0;
}

void GatewaySim::stop()
{
    if (!m_process)
        return;
    // Asks the process to end first and kills it only after 5 seconds, then waits again so that
    // the QProcess is not destroyed while its program runs.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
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

// One JSON object per line. A missing file gives an empty list, and a line that does not parse
// still adds a Request with default values, so the positions match the non-blank lines.
QList<GatewaySim::Request> GatewaySim::journal() const
{
    QList<Request> out;
    QFile f(journalPath());
    if (!f.open(QIODevice::ReadOnly))
        return out;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        Request r;
        r.method = o.value(QStringLiteral("method")).toString();
        r.path = o.value(QStringLiteral("path")).toString();
        r.query = o.value(QStringLiteral("query")).toObject();
        // Each field is a [name, value] array rather than an object key, which keeps the arrival
        // order and repeated names.
        for (const QJsonValue &v : o.value(QStringLiteral("fields")).toArray()) {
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
    // Searches from the newest entry backwards, so the first match is the latest request.
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if (path.isEmpty() || it->path == path)
            return *it;
    return {};
}

qint64 GatewaySim::credit(const QString &user) const
{
    const QString who = user.isEmpty() ? m_options.user : user;
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(baseUrl() + QStringLiteral("/_sim/accounts"))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit finished() again, and exec() would then
    // never return.
    if (!reply->isFinished())
        loop.exec();
    const QJsonArray accounts = QJsonDocument::fromJson(reply->readAll()).array();
    reply->deleteLater();
    for (const QJsonValue &a : accounts)
        if (a.toObject().value(QStringLiteral("user")).toString() == who)
            return qint64(a.toObject().value(QStringLiteral("credit")).toDouble(-1));
    return -1;
}

// Works on its own copy. A test can pass the pieces it sent and compare the result with
// Request::fields, where the password is masked in the same way.
Pieces GatewaySim::journalled(Pieces pieces)
{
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
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket *s = server.nextPendingConnection();
        // The socket pointer is captured by value because the outer lambda's local is gone when
        // data arrives; buffer and c outlive the handler and are shared by reference.
        QObject::connect(s, &QTcpSocket::readyRead, s, [&, s] {
            buffer += s->readAll();
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            qsizetype length = 0;
            for (const QByteArray &line : buffer.left(end).split('\n')) {
                const QByteArray l = line.trimmed();
                // The header name is matched in lower case, but the value is cut from the original
                // line, so a multipart boundary keeps its case. 15 and 13 are the lengths of the
                // two names with their colons.
                if (l.toLower().startsWith("content-length:"))
                    length = l.mid(15).trimmed().toLongLong();
                if (l.toLower().startsWith("content-type:"))
                    c.contentType = l.mid(13).trimmed();
            }
            // The body can come in several reads. With end = 180 and length = 50 it starts at byte
            // 184, and nothing is answered before 234 bytes are there.
            if (buffer.size() < end + 4 + length)
                return;
            c.body = buffer.mid(end + 4, length);
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\n3409");
            s->disconnectFromHost();
        });
    });
    HttpClient http(std::chrono::seconds(60));
    // The capture is returned right after this call, so the listener's handlers have to run while
    // it waits for the answer.
    http.httpPostData(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()), pieces);
    return c;
}

void GatewaySim::setCredit(qint64 credit, const QString &user) const
{
    const QString who = user.isEmpty() ? m_options.user : user;
    debugGet(QStringLiteral("/_sim/credit"),
             QStringLiteral("user=%1&credit=%2").arg(QString::fromUtf8(QUrl::toPercentEncoding(who))).arg(credit));
}

void GatewaySim::setAnswerDelay(qint64 ms) const
{
    debugGet(QStringLiteral("/_sim/answer-delay"), QStringLiteral("ms=%1").arg(ms));
}

// Waits for the reply to finish but does not look at its content or error; credit() can be used to
// read a changed value back.
void GatewaySim::debugGet(const QString &path, const QString &query) const
{
    QNetworkAccessManager nam;
    QUrl url(baseUrl() + path);
    url.setQuery(query);
    QNetworkReply *reply = nam.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    reply->deleteLater();
}

} // namespace lumo::test
