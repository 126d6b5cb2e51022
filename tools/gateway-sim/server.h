#pragma once

#include "gateway.h"
#include "httpparser.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

namespace gatewaysim {

// JSON lines, one object per request, flushed at once so a reader sees a request as soon as
// its answer has gone out. Readable by its owner only; secret fields are written as "***".
class Journal {
public:
    bool open(const QString &path, QString *error);
    bool isOpen() const { return m_file.isOpen(); }
    void write(const Exchange &exchange);

private:
    QFile m_file;
};

struct ServerOptions {
    int idleTimeoutMs = 10000;     // a client silent this long is answered 408 and dropped
    int requestDeadlineMs = 30000; // a request not complete this long after connecting: 408, however it trickles
    int lingerMs = 2000;           // after an early answer, how long unread input is drained
    int maxConnections = 256;
    // When every slot is taken, a new client takes the slot of the oldest one still sending its
    // request after this long, so slow clients cannot keep everyone else out.
    int evictAfterMs = 1000;
    RequestParser::Limits limits;
    bool verbose = false;
};

class Server : public QObject {
    Q_OBJECT
public:
    Server(Gateway &gateway, Journal *journal, ServerOptions options, QObject *parent = nullptr);

    bool listen(quint16 port, QString *error);
    quint16 port() const { return m_server.serverPort(); }

    Gateway &gateway() { return m_gateway; }
    const ServerOptions &options() const { return m_options; }
    void record(const Exchange &exchange);
    void connectionClosed(class Connection *connection) { m_connections.removeOne(connection); }

private:
    void onNewConnection();

    Gateway &m_gateway;
    Journal *m_journal;
    ServerOptions m_options;
    QTcpServer m_server;
    QList<Connection *> m_connections; // oldest first
};

// One client connection: one request, one answer, then close.
class Connection : public QObject {
    Q_OBJECT
public:
    Connection(QTcpSocket *socket, Server &server);
    ~Connection() override;

    // Still sending its request, and for how long.
    bool isReading() const { return m_phase == Phase::Reading; }
    qint64 ageMs() const { return m_age.elapsed(); }
    // Gives up the slot at once: a 408 as far as it goes out, then the connection is closed.
    void evict();

private:
    enum class Phase { Reading, Closing, Lingering };

    void onReadyRead();
    void onTimeout();
    void onDeadline();
    void answerFailure(int status, const QString &text);
    void respond(const Response &response, bool linger);
    bool respondSpoilt(const Response &response);
    void feedEndless();
    void shutdownWriteWhenFlushed();
    void drop();

    QTcpSocket *m_socket;
    Server &m_server;
    RequestParser m_parser;
    QTimer m_timer;
    QTimer m_deadline; // bounds the whole connection, whatever arrives
    QElapsedTimer m_age;
    bool m_closed = false;
    Phase m_phase = Phase::Reading;
    bool m_sentContinue = false;
    bool m_writeShut = false;
    QString m_fault; // of the answer to the request read
};

QByteArray renderResponse(const Response &response);

} // namespace gatewaysim
