#include "simprocess.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace lumo::test {

namespace {
// Hang guards only: a healthy simulator answers at once.
constexpr int StartGuardMs = 15000;
constexpr int RequestGuardMs = 30000;

QByteArray formEncode(const QString &s)
{
    // Encodes the UTF-8 bytes, so "gizli+1" becomes "gizli%2B1"; a bare "+" would be read as a
    // space by a form decoder.
    return QUrl::toPercentEncoding(s);
}
} // namespace

namespace {
// A "100 Continue" interim answer may come first; status and body belong to the final answer.
QByteArray finalAnswer(QByteArray b)
{
    while (b.startsWith("HTTP/1.1 100")) {
        const qsizetype end = b.indexOf("\r\n\r\n");
        // An interim answer without its blank line leaves nothing behind, which ends the loop and
        // makes status() return 0.
        b = end < 0 ? QByteArray() : b.mid(end + 4);
    }
    return b;
}
} // namespace

int RawResult::status() const
{
    const QByteArray b = finalAnswer(bytes);
    if (!b.startsWith("HTTP/1."))
        return 0;
    // In "HTTP/1.1 404 Not Found" the first space is at index 8, so the three characters from
    // index 9 give 404. Text that is not a number gives 0.
    return b.mid(b.indexOf(' ') + 1, 3).toInt();
}

QByteArray RawResult::body() const
{
    const QByteArray b = finalAnswer(bytes);
    const qsizetype end = b.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : b.mid(end + 4);
}

SimProcess::SimProcess(const QStringList &args) : m_nam(std::make_unique<QNetworkAccessManager>())
{
    // Keeps a proxy configured on the machine from catching the loopback requests.
    m_nam->setProxy(QNetworkProxy::NoProxy);
    QStringList all{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--journal"), journalPath()};
    all += args;
    m_process.start(QStringLiteral(GATEWAY_SIM_PATH), all);
    if (!m_process.waitForStarted(StartGuardMs)) {
        m_failure = QStringLiteral("cannot start %1: %2").arg(QStringLiteral(GATEWAY_SIM_PATH), m_process.errorString());
        return;
    }
    QDeadlineTimer guard(StartGuardMs);
    // Waits in short slices for a whole line, so half a PORT line is never parsed. A child that
    // exits early ends the wait at once instead of using up the guard.
    while (!m_process.canReadLine() && !guard.hasExpired() && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(100);
    const QByteArray line = m_process.readLine().trimmed();
    if (!line.startsWith("PORT ")) {
        // Returning here leaves m_port at 0, which is what started() tests; the child's stderr
        // usually tells why.
        m_failure = QStringLiteral("no PORT line (got \"%1\"), stderr: %2")
                        .arg(QString::fromUtf8(line), QString::fromUtf8(m_process.readAllStandardError()));
        return;
    }
    m_port = quint16(line.mid(5).toUInt());
}

SimProcess::~SimProcess()
{
    // The child is asked to stop and killed only after five seconds. This happens before the
    // members are destroyed, so the temporary folder goes away after the process that writes its
    // journal there.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

QString SimProcess::url(const QString &pathAndQuery) const
{
    // The port is filled in first and the path last, so percent sequences in the path are not
    // taken for place markers.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(pathAndQuery);
}

QString SimProcess::journalPath() const
{
    return m_dir.filePath(QStringLiteral("journal.jsonl"));
}

HttpResult SimProcess::run(QNetworkReply *reply)
{
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Aborting makes the reply emit finished, so the guard ends the loop by the same route as a
    // normal answer.
    QObject::connect(&guard, &QTimer::timeout, reply, &QNetworkReply::abort);
    guard.start(RequestGuardMs);
    // A reply that has already finished will not signal again, and entering the loop would then
    // wait forever.
    if (!reply->isFinished())
        loop.exec();
    HttpResult r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = reply->readAll();
    // Qt also reports answers such as 404 as errors. With a status present the exchange itself
    // worked, so only a missing status fills the error text.
    if (reply->error() != QNetworkReply::NoError && r.status == 0)
        r.error = reply->errorString();
    reply->deleteLater();
    return r;
}

HttpResult SimProcess::post(const QString &path, const Fields &fields)
{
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
    // The parts must live as long as the upload. Owned by the reply, they are freed when run()
    // disposes of it.
    multi->setParent(reply);
    return run(reply);
}

HttpResult SimProcess::postUrlEncoded(const QString &path, const Fields &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        // Fields kadi=okul and sf=gizli+1 give "kadi=okul&sf=gizli%2B1", in the order of the list.
        body += formEncode(name) + '=' + formEncode(value);
    }
    QNetworkRequest request(QUrl(url(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    return run(m_nam->post(request, body));
}

HttpResult SimProcess::get(const QString &pathAndQuery)
{
    return run(m_nam->get(QNetworkRequest(QUrl(url(pathAndQuery)))));
}

// Sends the bytes exactly as given, for requests the network manager would not produce. The call
// returns when the server closes the connection or the guard runs out, so a connection kept open
// costs the full guard time and leaves closedByServer false.
RawResult SimProcess::raw(const QByteArray &request) const
{
    RawResult r;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    if (!socket.waitForConnected(RequestGuardMs))
        return r;
    socket.write(request);
    QDeadlineTimer guard(RequestGuardMs);
    while (!guard.hasExpired()) {
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(100);
        if (socket.waitForReadyRead(100))
            r.bytes += socket.readAll();
        if (socket.state() == QAbstractSocket::UnconnectedState) {
            r.closedByServer = true;
            break;
        }
    }
    // Picks up bytes still buffered when the loop ended.
    r.bytes += socket.readAll();
    return r;
}

QString SimProcess::credit(const QString &user)
{
    return post(QStringLiteral("/zzz_kln.php"), {{QStringLiteral("kadi"), user}}).text();
}

QJsonObject SimProcess::sending(const QString &id)
{
    return QJsonDocument::fromJson(get(QStringLiteral("/_sim/messages?id=") + id).body).object();
}

QJsonArray SimProcess::sendings()
{
    return QJsonDocument::fromJson(get(QStringLiteral("/_sim/messages")).body).array();
}

QString SimProcess::state(const QString &user, const QString &password, const QString &id, const QString &durum)
{
    // All four values go into one arg() call because an encoded "+" is "%2B": with chained calls
    // its "%2" would be taken for the second place marker.
    return get(QStringLiteral("/durum.php?kullanici=%1&parola=%2&onaykodu=%3&durum=%4")
                   .arg(QString::fromLatin1(formEncode(user)), QString::fromLatin1(formEncode(password)),
                        QString::fromLatin1(formEncode(id)), QString::fromLatin1(formEncode(durum))))
        .text();
}

// Reads one JSON object per line. A file that cannot be opened gives an empty list, and a line
// that does not parse still adds an empty object.
QList<QJsonObject> SimProcess::journal() const
{
    QList<QJsonObject> out;
    QFile f(journalPath());
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            out << QJsonDocument::fromJson(line).object();
    return out;
}

// Meant for arguments that make the binary exit by itself. If it cannot start or outlives the
// guard, the result keeps exit code -1 and normalExit false.
RunResult runSim(const QStringList &args)
{
    RunResult r;
    QProcess p;
    p.start(QStringLiteral(GATEWAY_SIM_PATH), args);
    if (!p.waitForFinished(StartGuardMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitCode();
    r.normalExit = p.exitStatus() == QProcess::NormalExit;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString Acceptance::composeCredit() const
{
    const qsizetype comma = closingLine.indexOf(QStringLiteral(", "));
    const qsizetype adet = closingLine.indexOf(QStringLiteral(" adet"), comma);
    if (comma < 0 || adet < 0)
        return {};
    // For "x, 120 adet" the comma is at 1 and " adet" at 6, so three characters from index 3 give
    // "120".
    return closingLine.mid(comma + 2, adet - comma - 2);
}

QString Acceptance::absenceCredit() const
{
    const QString marker = QStringLiteral("kalan sms adedi: ");
    const qsizetype at = closingLine.indexOf(marker);
    return at < 0 ? QString() : closingLine.mid(at + marker.size(), 12);
}

Acceptance readAcceptance(const QString &answer)
{
    Acceptance a;
    a.accepted = answer.startsWith(QStringLiteral("3409"));
    const qsizetype cr = answer.indexOf(u'\r');
    // For "3409 77\rOK" the CR is at 7, giving the two characters "77". Without a CR the id runs
    // to the end, and the closing line below is the whole answer.
    a.id = answer.mid(5, cr < 0 ? -1 : cr - 5);
    a.closingLine = answer.mid(answer.lastIndexOf(u'\r') + 1);
    return a;
}

Fields plainSend(const QString &msjj, const QString &to, const Fields &overrides)
{
    Fields f{{QStringLiteral("kadi"), QStringLiteral("okul")},      {QStringLiteral("sf"), QStringLiteral("gizli+1")},
             {QStringLiteral("gonderen"), QStringLiteral("LUMOOKUL")}, {QStringLiteral("ack"), QStringLiteral("Sınıfa Sms")},
             {QStringLiteral("cay"), QStringLiteral("0")},          {QStringLiteral("msjj"), msjj},
             {QStringLiteral("to"), to}};
    // Replacing in place keeps the field order. A new name joins the list at once, so a second
    // override of it replaces the first.
    for (const auto &o : overrides) {
        bool replaced = false;
        for (auto &x : f)
            if (x.first == o.first) {
                x.second = o.second;
                replaced = true;
            }
        if (!replaced)
            f << o;
    }
    return f;
}

QString ilktarih(const QDateTime &t)
{
    return t.toString(QStringLiteral("ddMMyyyyHHmm"));
}

} // namespace lumo::test
