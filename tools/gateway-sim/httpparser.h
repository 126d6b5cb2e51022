#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace gatewaysim {

struct HttpHeader {
    QByteArray name;
    QByteArray value;
};

struct HttpRequest {
    QByteArray method;
    QByteArray target;
    QByteArray version;
    QList<HttpHeader> headers;
    QByteArray body;

    // First value of a header, names compared without regard to case; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    QList<QByteArray> headerValues(const QByteArray &name) const;
};

// Reads one HTTP/1.x request from bytes as they arrive. Nothing is trusted: sizes are capped,
// lengths are parsed strictly and every framing fault ends in an HTTP status with a Turkish text.
class RequestParser {
public:
    struct Limits {
        qsizetype maxHeaderBytes = 64 * 1024;
        int maxHeaders = 100;
        qint64 maxBody = 64LL * 1024 * 1024;
    };
    enum class State { Headers, Body, Complete, Failed };

    RequestParser() = default;
    explicit RequestParser(Limits limits) : m_limits(limits) {}

    // Consumes all of `data`; bytes after a complete request are ignored (one request per connection).
    State feed(const QByteArray &data);

    State state() const { return m_state; }
    bool headersDone() const { return m_state == State::Body || m_state == State::Complete || m_headersParsed; }
    bool expectsContinue() const { return m_expectContinue; }
    qint64 received() const { return m_received; }
    // Bytes that came after a complete request; they mean the peer is still talking.
    qint64 extraBytes() const { return m_extra; }
    const HttpRequest &request() const { return m_request; }
    int errorStatus() const { return m_errorStatus; }
    const QString &errorText() const { return m_errorText; }

private:
    enum class BodyMode { None, Fixed, Chunked };
    enum class ChunkStep { Size, Data, DataEnd, Trailers };

    void run();
    bool parseHead(qsizetype end);
    bool checkMethodPrefix();
    bool parseRequestLine(const QByteArray &line);
    bool decideBody();
    void readFixed();
    void readChunked();
    void fail(int status, const QString &text);
    void compact();

    Limits m_limits;
    State m_state = State::Headers;
    HttpRequest m_request;
    QByteArray m_buf;
    qsizetype m_pos = 0;  // first unread byte of m_buf
    qsizetype m_scan = 0; // where the search for the end of the header section resumes
    qint64 m_received = 0;
    qint64 m_extra = 0;
    bool m_headersParsed = false;
    bool m_requestLineChecked = false;
    bool m_expectContinue = false;
    BodyMode m_mode = BodyMode::None;
    qint64 m_remaining = 0;
    ChunkStep m_chunkStep = ChunkStep::Size;
    qsizetype m_trailerBytes = 0;
    int m_errorStatus = 0;
    QString m_errorText;
};

} // namespace gatewaysim
