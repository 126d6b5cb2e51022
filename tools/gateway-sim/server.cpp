#include "server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <cstdio>

#if defined(Q_OS_UNIX)
#include <sys/socket.h>
#elif defined(Q_OS_WIN)
#include <winsock2.h>
#endif

namespace gatewaysim {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return QByteArrayLiteral("OK");
    case 400:
        return QByteArrayLiteral("Bad Request");
    case 403:
        return QByteArrayLiteral("Forbidden");
    case 404:
        return QByteArrayLiteral("Not Found");
    case 405:
        return QByteArrayLiteral("Method Not Allowed");
    case 408:
        return QByteArrayLiteral("Request Timeout");
    case 411:
        return QByteArrayLiteral("Length Required");
    case 413:
        return QByteArrayLiteral("Content Too Large");
    case 414:
        return QByteArrayLiteral("URI Too Long");
    case 415:
        return QByteArrayLiteral("Unsupported Media Type");
    case 431:
        return QByteArrayLiteral("Request Header Fields Too Large");
    case 501:
        return QByteArrayLiteral("Not Implemented");
    case 503:
        return QByteArrayLiteral("Service Unavailable");
    case 505:
        return QByteArrayLiteral("HTTP Version Not Supported");
    default:
        return QByteArrayLiteral("Status");
    }
}

} // namespace

QByteArray renderResponse(const Response &response)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\n";
    out += "Connection: close\r\n";
    for (const HttpHeader &h : response.headers)
        out += h.name + ": " + h.value + "\r\n";
    out += "\r\n";
    // For a headOnly answer Content-Length above still gives the size of the body that is left
    // out, as HTTP expects for HEAD.
    if (!response.headOnly)
        out += response.body;
    return out;
}

bool Journal::open(const QString &path, QString *error)
{
    m_file.setFileName(path);
    // Append keeps the lines of earlier runs. The owner-only permissions take effect when this
    // call creates the file.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = m_file.errorString();
        return false;
    }
    return true;
}

namespace {
// The account's password travels as "sf" (sends) or "parola" (originators, delivery states).
QString journalled(const QString &name, const QString &value)
{
    const bool secret = name.compare(QLatin1String("sf"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("parola"), Qt::CaseInsensitive) == 0;
    return secret ? QStringLiteral("***") : value;
}
} // namespace

void Journal::write(const Exchange &ex)
{
    if (!m_file.isOpen())
        return;
    QJsonObject query;
    // Keeps the first value of a repeated name, the one Params::value() would pick from the query;
    // a JSON object could hold just one.
    for (const auto &q : ex.query)
        if (!query.contains(q.first))
            query.insert(q.first, journalled(q.first, q.second));
    QJsonArray fields;
    QJsonArray partHeaders;
    bool anyHeaders = false;
    for (const FormField &f : ex.fields) {
        fields.append(QJsonArray{f.name, journalled(f.name, f.value)});
        QJsonObject headers;
        for (const auto &h : f.headers)
            headers.insert(h.first.toLower(), h.second);
        anyHeaders = anyHeaders || !f.headers.isEmpty();
        // Appended even when empty, so that entry i of partHeaders belongs to entry i of fields.
        partHeaders.append(headers);
    }
    QJsonObject o{
        {QStringLiteral("time"), ex.time.toString(Qt::ISODateWithMs)},
        {QStringLiteral("method"), ex.method},
        {QStringLiteral("path"), ex.path},
        {QStringLiteral("query"), query},
        {QStringLiteral("fields"), fields},
        {QStringLiteral("status"), ex.response.status},
        {QStringLiteral("answer"), ex.response.text()},
    };
    if (!ex.contentType.isEmpty())
        o.insert(QStringLiteral("contentType"), QString::fromLatin1(ex.contentType));
    if (anyHeaders)
        o.insert(QStringLiteral("partHeaders"), partHeaders);
    // Compact JSON contains no raw line break, so each exchange stays on one line. The flush hands
    // it to the system at once, and readers need not wait for the file to close.
    m_file.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
    m_file.flush();
}

Server::Server(Gateway &gateway, Journal *journal, ServerOptions options, QObject *parent)
    : QObject(parent), m_gateway(gateway), m_journal(journal), m_options(options)
{
    connect(&m_server, &QTcpServer::newConnection, this, &Server::onNewConnection);
}

bool Server::listen(quint16 port, QString *error)
{
    // With port 0 the system picks a free port.
    if (!m_server.listen(QHostAddress::LocalHost, port)) {
        if (error)
            *error = m_server.errorString();
        return false;
    }
    return true;
}

void Server::record(const Exchange &exchange)
{
    if (m_options.verbose)
        std::fprintf(stderr, "%s %s -> %d\n", qPrintable(exchange.method), qPrintable(exchange.path),
                     exchange.response.status);
    if (m_journal)
        m_journal->write(exchange);
}

void Server::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        if (m_connections.size() >= m_options.maxConnections) {
            for (Connection *c : std::as_const(m_connections)) {
                if (c->isReading() && c->ageMs() >= m_options.evictAfterMs) {
                    c->evict();
                    break;
                }
            }
        }
        if (m_connections.size() >= m_options.maxConnections) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->write(
                renderResponse(Gateway::plain(503, QStringLiteral("Sunucu meşgul, lütfen biraz sonra yeniden deneyiniz."))));
            socket->disconnectFromHost();
            continue;
        }
        m_connections.append(new Connection(socket, *this));
    }
}

Connection::Connection(QTcpSocket *socket, Server &server)
    : QObject(&server), m_socket(socket), m_server(server), m_parser(server.options().limits)
{
    // The socket came as a child of m_server; from here on it is destroyed together with this
    // object.
    m_socket->setParent(this);
    m_age.start();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Connection::onTimeout);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &Connection::onDeadline);
    // Not restarted when data arrives, so a request that trickles in byte by byte still ends.
    m_deadline.start(m_server.options().requestDeadlineMs);
    connect(m_socket, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &Connection::drop);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // A peer that closed after an early answer is the normal end of lingering.
        if (e != QAbstractSocket::RemoteHostClosedError || m_phase != Phase::Reading)
            drop();
    });
    connect(m_socket, &QTcpSocket::bytesWritten, this, &Connection::shutdownWriteWhenFlushed);
    m_timer.start(m_server.options().idleTimeoutMs);
    // Bytes that came before readyRead was connected may raise no further signal. The queued call
    // runs after the constructor has returned and the server has stored the pointer.
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &Connection::onReadyRead, Qt::QueuedConnection);
}

Connection::~Connection()
{
    if (!m_closed)
        m_server.connectionClosed(this);
}

// May run again while it is running, because abort() can emit disconnected, which is connected to
// this method. m_closed makes sure the server is told once, and deleteLater() keeps the object
// alive until the calling slot has returned.
void Connection::drop()
{
    m_timer.stop();
    m_deadline.stop();
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    if (!m_closed) {
        m_closed = true;
        m_server.connectionClosed(this);
    }
    deleteLater();
}

void Connection::evict()
{
    if (m_phase == Phase::Reading && m_parser.received() > 0) {
        answerFailure(408, QStringLiteral("İstek zaman aşımına uğradı; bağlantı kapatılıyor."));
        // drop() aborts the socket and discards unsent data, so the answer is pushed out first, as
        // far as the system takes it without waiting.
        m_socket->flush();
    }
    drop();
}

void Connection::onDeadline()
{
    // The answer given at the deadline gets a short time to go out; after that the connection
    // ends whatever the peer still sends.
    if (m_phase == Phase::Reading && m_parser.received() > 0) {
        answerFailure(408, QStringLiteral("İstek zaman aşımına uğradı; bağlantı kapatılıyor."));
        // answerFailure() has left the Reading phase, so when the timer fires a second time this
        // branch is skipped and drop() runs.
        m_deadline.start(m_server.options().lingerMs);
        return;
    }
    drop();
}

void Connection::onReadyRead()
{
    const QByteArray data = m_socket->readAll();
    if (m_phase == Phase::Lingering) {
        m_timer.start(m_server.options().lingerMs);
        return;
    }
    if (m_phase != Phase::Reading)
        return;
    m_timer.start(m_server.options().idleTimeoutMs);
    const RequestParser::State state = m_parser.feed(data);
    if (state == RequestParser::State::Body && m_parser.expectsContinue() && !m_sentContinue) {
        m_sentContinue = true;
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    if (state == RequestParser::State::Complete) {
        const Exchange ex = m_server.gateway().handle(m_parser.request());
        m_server.record(ex);
        m_fault = m_server.gateway().faultFor(ex.path);
        const bool linger = m_parser.extraBytes() > 0;
        if (const qint64 delay = m_server.gateway().answerDelayFor(ex.path); delay > 0) {
            // Accepted and charged now, told later: a client that gives up meanwhile never hears.
            m_phase = Phase::Closing;
            m_timer.stop();
            QTimer::singleShot(std::chrono::milliseconds(delay), this, [this, response = ex.response, linger] {
                if (m_socket->state() == QAbstractSocket::ConnectedState)
                    respond(response, linger);
            });
            return;
        }
        respond(ex.response, linger);
    } else if (state == RequestParser::State::Failed) {
        answerFailure(m_parser.errorStatus(), m_parser.errorText());
    }
}

// Answers a request that never reached the gateway but records it all the same, with whatever the
// parser has so far; method and path may be empty. It lingers because the peer may be in the
// middle of sending.
void Connection::answerFailure(int status, const QString &text)
{
    Exchange ex;
    ex.time = m_server.gateway().now();
    const HttpRequest &partial = m_parser.request();
    ex.method = QString::fromLatin1(partial.method);
    // "/a?x=1" is recorded as "/a": the query stays out of the path, where journalled() would not
    // mask its values.
    const qsizetype q = partial.target.indexOf('?');
    ex.path = QString::fromUtf8(q < 0 ? partial.target : partial.target.left(q));
    ex.contentType = partial.header("Content-Type");
    ex.response = Gateway::plain(status, text);
    m_server.record(ex);
    respond(ex.response, true);
}

// While reading, this means silence: 408 if part of a request had come, otherwise a close without
// an answer. In the other phases the time for finishing is over.
void Connection::onTimeout()
{
    if (m_phase == Phase::Reading && m_parser.received() > 0)
        answerFailure(408, QStringLiteral("İstek zaman aşımına uğradı; bağlantı kapatılıyor."));
    else
        drop();
}

bool Connection::respondSpoilt(const Response &response)
{
    if (m_fault.isEmpty() || m_fault == fault::None)
        return false;
    m_phase = Phase::Closing;
    if (m_fault == fault::BadGzip) {
        // A gzip header, then bytes no inflater takes.
        Response r = response;
        r.body = QByteArray::fromHex("1f8b0800000000000003") + QByteArrayLiteral("bu bir gzip akışı değil");
        r.headers.append({QByteArrayLiteral("Content-Encoding"), QByteArrayLiteral("gzip")});
        m_socket->write(renderResponse(r));
        m_timer.start(m_server.options().idleTimeoutMs);
        m_socket->disconnectFromHost();
    } else if (m_fault == fault::Cut) {
        // The whole length announced, half of it sent, then the line drops.
        const QByteArray all = renderResponse(response);
        m_socket->write(all.left(all.size() - response.body.size() + response.body.size() / 2));
        m_socket->flush();
        drop();
    } else if (m_fault == fault::Endless) {
        m_timer.stop();
        m_socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nCache-Control: no-store\r\n"
                        "Connection: close\r\n\r\n");
        connect(m_socket, &QTcpSocket::bytesWritten, this, &Connection::feedEndless);
        feedEndless();
    }
    return true;
}

void Connection::feedEndless()
{
    // Kept a few chunks ahead of the socket: as fast as the peer reads, never more in memory.
    static const QByteArray chunk(1 << 20, '7');
    while (m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesToWrite() < 4 * chunk.size())
        m_socket->write(chunk);
}

void Connection::respond(const Response &response, bool linger)
{
    if (respondSpoilt(response))
        return;
    m_socket->write(renderResponse(response));
    if (linger) {
        // The peer may still be sending: keep reading (and discarding) for a while so that it
        // gets this answer instead of a reset, and signal the end of our side.
        m_phase = Phase::Lingering;
        m_timer.start(m_server.options().lingerMs);
        shutdownWriteWhenFlushed();
    } else {
        m_phase = Phase::Closing;
        m_timer.start(m_server.options().idleTimeoutMs);
        m_socket->disconnectFromHost();
    }
}

void Connection::shutdownWriteWhenFlushed()
{
    // Qt may still hold part of the answer in its own buffer, and shutting down earlier would cut
    // it off. bytesWritten therefore calls this again until nothing is left. Only the sending side
    // ends; reading goes on.
    if (m_phase != Phase::Lingering || m_writeShut || m_socket->bytesToWrite() > 0)
        return;
    m_writeShut = true;
#if defined(Q_OS_UNIX)
    ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
#elif defined(Q_OS_WIN)
    ::shutdown(SOCKET(m_socket->socketDescriptor()), SD_SEND);
#endif
}

} // namespace gatewaysim
