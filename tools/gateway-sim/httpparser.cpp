#include "httpparser.h"

namespace gatewaysim {

namespace {

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
        return true;
    default:
        return false;
    }
}

bool isToken(const QByteArray &s)
{
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (!isTokenChar(c))
            return false;
    return true;
}

// Lines are cut at LF and lose at most one CR, so CRLF and bare LF both work; a second CR stays
// for the caller's checks.
QByteArray withoutCr(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

constexpr qsizetype MaxRequestLine = 8 * 1024;
constexpr qsizetype MaxChunkLine = 1024;
constexpr qsizetype MaxTrailerBytes = 8 * 1024;

} // namespace

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const HttpHeader &h : headers)
        if (h.name.compare(name, Qt::CaseInsensitive) == 0)
            return h.value;
    return {};
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    for (const HttpHeader &h : headers)
        if (h.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Keeps repeated headers apart and in order of arrival, which lets decideBody() see a second,
// conflicting length that header() would hide.
QList<QByteArray> HttpRequest::headerValues(const QByteArray &name) const
{
    QList<QByteArray> out;
    for (const HttpHeader &h : headers)
        if (h.name.compare(name, Qt::CaseInsensitive) == 0)
            out << h.value;
    return out;
}

RequestParser::State RequestParser::feed(const QByteArray &data)
{
    // Both end states are final: later bytes are only counted in m_extra, not in m_received.
    if (m_state == State::Complete || m_state == State::Failed) {
        m_extra += data.size();
        return m_state;
    }
    m_received += data.size();
    m_buf.append(data);
    run();
    // Whatever follows the request in the same piece is counted as extra and dropped: 120 bytes
    // fed at once for a request of 100 leave m_extra at 20.
    if (m_state == State::Complete) {
        m_extra += m_buf.size() - m_pos;
        m_buf.clear();
        m_pos = 0;
    }
    compact();
    return m_state;
}

void RequestParser::fail(int status, const QString &text)
{
    m_state = State::Failed;
    m_errorStatus = status;
    m_errorText = text;
    m_buf.clear();
    m_pos = 0;
    m_scan = 0;
}

void RequestParser::compact()
{
    // Removing the front moves the rest of the buffer, so it waits until everything has been
    // consumed or at least 64 KiB has.
    if (m_pos == 0 || (m_pos < 64 * 1024 && m_pos < m_buf.size()))
        return;
    m_buf.remove(0, m_pos);
    // m_scan indexes the same buffer and must shift along; it may lie behind m_pos once the
    // headers are done, hence the floor of 0.
    m_scan = qMax<qsizetype>(0, m_scan - m_pos);
    m_pos = 0;
}

void RequestParser::run()
{
    // The two blocks are not exclusive: when decideBody() switches to Body, the bytes that came
    // along with the headers are read in the same call.
    if (m_state == State::Headers) {
        // Empty lines before a request line are allowed and skipped.
        while (!m_requestLineChecked && m_pos < m_buf.size() && (m_buf[m_pos] == '\r' || m_buf[m_pos] == '\n'))
            ++m_pos;
        // Without this, the line ends just skipped could be taken for the blank line that closes
        // the headers.
        m_scan = qMax(m_scan, m_pos);
        if (!m_requestLineChecked) {
            // Judge the request line as soon as it is whole, so garbage is refused at once.
            const qsizetype lineEnd = m_buf.indexOf('\n', m_pos);
            if (lineEnd < 0) {
                if (!checkMethodPrefix())
                    return;
                if (m_buf.size() - m_pos > MaxRequestLine)
                    return fail(414, QStringLiteral("İstek satırı çok uzun."));
                return;
            }
            if (lineEnd - m_pos > MaxRequestLine)
                return fail(414, QStringLiteral("İstek satırı çok uzun."));
            // Only checked and stored here; m_pos stays at the start of the request line, which
            // parseHead() expects to find and skip.
            if (!parseRequestLine(withoutCr(m_buf.mid(m_pos, lineEnd - m_pos))))
                return;
            m_requestLineChecked = true;
        }
        // Either form of blank line ends the headers and the earlier one wins; otherwise a blank
        // line inside the body could be chosen over it.
        qsizetype end = -1;
        const qsizetype crlf = m_buf.indexOf("\r\n\r\n", m_scan);
        const qsizetype lf = m_buf.indexOf("\n\n", m_scan);
        if (crlf >= 0)
            end = crlf + 4;
        if (lf >= 0 && (end < 0 || lf + 2 < end))
            end = lf + 2;
        if (end < 0) {
            if (m_buf.size() - m_pos > m_limits.maxHeaderBytes)
                return fail(431, QStringLiteral("İstek başlıkları çok büyük."));
            // A split CRLF CRLF can have at most three of its bytes here already, so the next
            // search backs up by three: with 100 bytes buffered it resumes at 97.
            m_scan = qMax(m_pos, m_buf.size() - 3);
            return;
        }
        if (end - m_pos > m_limits.maxHeaderBytes)
            return fail(431, QStringLiteral("İstek başlıkları çok büyük."));
        if (!parseHead(end))
            return;
        m_pos = end;
        if (!decideBody())
            return;
    }
    if (m_state == State::Body) {
        if (m_mode == BodyMode::Fixed)
            readFixed();
        else
            readChunked();
    }
}

// Runs while the request line has no LF yet and returns true as long as the bytes could still
// begin one. A TLS handshake, whose first byte is 0x16, fails on that byte instead of waiting for
// a line end. The exact length limit of a method is set in parseRequestLine().
bool RequestParser::checkMethodPrefix()
{
    for (qsizetype i = m_pos; i < m_buf.size(); ++i) {
        const char c = m_buf[i];
        if (c == ' ')
            return true;
        if (!isTokenChar(c) && c != '\r') {
            fail(400, QStringLiteral("Geçersiz istek satırı."));
            return false;
        }
        if (i - m_pos > 32) {
            fail(400, QStringLiteral("Geçersiz istek yöntemi."));
            return false;
        }
    }
    return true;
}

bool RequestParser::parseRequestLine(const QByteArray &line)
{
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty() || parts[2].isEmpty()) {
        fail(400, QStringLiteral("Geçersiz istek satırı."));
        return false;
    }
    if (!isToken(parts[0]) || parts[0].size() > 32) {
        fail(400, QStringLiteral("Geçersiz istek yöntemi."));
        return false;
    }
    for (char c : parts[1]) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x21 || u == 0x7f) {
            fail(400, QStringLiteral("İstek adresinde geçersiz karakter."));
            return false;
        }
    }
    const QByteArray &target = parts[1];
    if (!target.startsWith('/') && !target.startsWith("http://") && !target.startsWith("https://") &&
        !(target == "*" && parts[0] == "OPTIONS")) {
        fail(400, QStringLiteral("Geçersiz istek adresi."));
        return false;
    }
    const QByteArray &version = parts[2];
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        if (version.startsWith("HTTP/"))
            fail(505, QStringLiteral("Desteklenmeyen HTTP sürümü."));
        else
            fail(400, QStringLiteral("Geçersiz istek satırı."));
        return false;
    }
    m_request.method = parts[0];
    m_request.target = parts[1];
    m_request.version = version;
    return true;
}

bool RequestParser::parseHead(qsizetype end)
{
    const QList<QByteArray> lines = m_buf.mid(m_pos, end - m_pos).split('\n');
    // Index 0 is the request line, which parseRequestLine() has already handled.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = withoutCr(lines[i]);
        if (line.isEmpty())
            break;
        if (line.startsWith(' ') || line.startsWith('\t')) {
            fail(400, QStringLiteral("Katlanmış başlık satırları desteklenmiyor."));
            return false;
        }
        const qsizetype colon = line.indexOf(':');
        // The token test also refuses a space before the colon, as in "Host : x"; a colon in first
        // place means an empty name.
        if (colon <= 0 || !isToken(line.left(colon))) {
            fail(400, QStringLiteral("Bozuk başlık satırı."));
            return false;
        }
        const QByteArray value = line.mid(colon + 1).trimmed();
        for (char c : value) {
            const auto u = static_cast<unsigned char>(c);
            if ((u < 0x20 && c != '\t') || u == 0x7f) {
                fail(400, QStringLiteral("Başlık değerinde geçersiz karakter."));
                return false;
            }
        }
        if (m_request.headers.size() >= m_limits.maxHeaders) {
            fail(431, QStringLiteral("Çok fazla başlık satırı."));
            return false;
        }
        m_request.headers.append({line.left(colon), value});
    }
    m_headersParsed = true;
    return true;
}

bool RequestParser::decideBody()
{
    const QList<QByteArray> te = m_request.headerValues("Transfer-Encoding");
    const QList<QByteArray> cl = m_request.headerValues("Content-Length");
    if (!te.isEmpty()) {
        if (!cl.isEmpty()) {
            fail(400, QStringLiteral("Content-Length ile Transfer-Encoding birlikte gönderilemez."));
            return false;
        }
        QList<QByteArray> codings;
        for (const QByteArray &v : te)
            for (const QByteArray &c : v.split(','))
                if (!c.trimmed().isEmpty())
                    codings << c.trimmed().toLower();
        if (codings != QList<QByteArray>{QByteArrayLiteral("chunked")}) {
            fail(501, QStringLiteral("Desteklenmeyen aktarım kodlaması: %1").arg(QString::fromLatin1(te.join(", "))));
            return false;
        }
        m_mode = BodyMode::Chunked;
        m_state = State::Body;
    } else if (!cl.isEmpty()) {
        qint64 length = -1;
        for (const QByteArray &v : cl) {
            for (const QByteArray &piece : v.split(',')) {
                const QByteArray digits = piece.trimmed();
                bool ok = !digits.isEmpty() && digits.size() <= 18;
                for (char c : digits)
                    ok = ok && c >= '0' && c <= '9';
                const qint64 n = ok ? digits.toLongLong(&ok) : -1;
                if (!ok || (length >= 0 && n != length)) {
                    fail(400, QStringLiteral("Geçersiz Content-Length değeri."));
                    return false;
                }
                length = n;
            }
        }
        if (length > m_limits.maxBody) {
            fail(413, QStringLiteral("İstek gövdesi çok büyük (en çok %1 bayt).").arg(m_limits.maxBody));
            return false;
        }
        m_mode = BodyMode::Fixed;
        m_remaining = length;
        m_request.body.reserve(length);
        m_state = length == 0 ? State::Complete : State::Body;
    } else if (m_request.method == "POST" || m_request.method == "PUT" || m_request.method == "PATCH") {
        fail(411, QStringLiteral("İstek gövdesinin uzunluğu belirtilmeli (Content-Length ya da parçalı aktarım)."));
        return false;
    } else {
        m_state = State::Complete;
    }
    m_expectContinue = m_state == State::Body &&
        m_request.header("Expect").trimmed().compare("100-continue", Qt::CaseInsensitive) == 0;
    return true;
}

void RequestParser::readFixed()
{
    const qint64 take = qMin<qint64>(m_remaining, m_buf.size() - m_pos);
    m_request.body.append(m_buf.constData() + m_pos, take);
    m_pos += take;
    m_remaining -= take;
    if (m_remaining == 0)
        m_state = State::Complete;
}

// Loops through the steps until the bytes run out, the body ends or a fault is found; m_chunkStep
// and m_remaining carry the position over to the next feed(). For "5\r\nhello\r\n0\r\n\r\n" the
// steps are Size 5, Data, DataEnd, Size 0, then Trailers, where the empty line completes the
// request.
void RequestParser::readChunked()
{
    for (;;) {
        switch (m_chunkStep) {
        case ChunkStep::Size: {
            const qsizetype e = m_buf.indexOf('\n', m_pos);
            if (e < 0) {
                if (m_buf.size() - m_pos > MaxChunkLine)
                    return fail(400, QStringLiteral("Parça boyu satırı çok uzun."));
                return;
            }
            if (e - m_pos > MaxChunkLine)
                return fail(400, QStringLiteral("Parça boyu satırı çok uzun."));
            QByteArray line = withoutCr(m_buf.mid(m_pos, e - m_pos));
            // Chunk extensions are cut off: "1a;x=y" gives 1a, which is 26 bytes.
            const qsizetype semi = line.indexOf(';');
            if (semi >= 0)
                line.truncate(semi);
            line = line.trimmed();
            // Fifteen hex digits stay below 2^60, so the sum with the body size further down
            // cannot overflow.
            bool ok = !line.isEmpty() && line.size() <= 15;
            for (char c : line)
                ok = ok && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
            const qint64 n = ok ? line.toLongLong(&ok, 16) : -1;
            if (!ok)
                return fail(400, QStringLiteral("Geçersiz parça boyu."));
            m_pos = e + 1;
            if (n == 0) {
                m_chunkStep = ChunkStep::Trailers;
                break;
            }
            if (m_request.body.size() + n > m_limits.maxBody)
                return fail(413, QStringLiteral("İstek gövdesi çok büyük (en çok %1 bayt).").arg(m_limits.maxBody));
            m_remaining = n;
            m_chunkStep = ChunkStep::Data;
            break;
        }
        case ChunkStep::Data: {
            const qint64 take = qMin<qint64>(m_remaining, m_buf.size() - m_pos);
            m_request.body.append(m_buf.constData() + m_pos, take);
            m_pos += take;
            m_remaining -= take;
            if (m_remaining > 0)
                return;
            m_chunkStep = ChunkStep::DataEnd;
            break;
        }
        case ChunkStep::DataEnd: {
            if (m_pos >= m_buf.size())
                return;
            if (m_buf[m_pos] == '\n') {
                m_pos += 1;
            } else if (m_buf[m_pos] == '\r') {
                // A lone CR at the end of the buffer is left unread until its LF can be checked
                // too.
                if (m_pos + 1 >= m_buf.size())
                    return;
                if (m_buf[m_pos + 1] != '\n')
                    return fail(400, QStringLiteral("Parça verisinden sonra satır sonu bekleniyordu."));
                m_pos += 2;
            } else {
                return fail(400, QStringLiteral("Parça verisinden sonra satır sonu bekleniyordu."));
            }
            m_chunkStep = ChunkStep::Size;
            break;
        }
        case ChunkStep::Trailers: {
            const qsizetype e = m_buf.indexOf('\n', m_pos);
            if (e < 0) {
                if (m_trailerBytes + (m_buf.size() - m_pos) > MaxTrailerBytes)
                    return fail(431, QStringLiteral("Parçalı gövdenin son başlıkları çok büyük."));
                return;
            }
            const QByteArray line = withoutCr(m_buf.mid(m_pos, e - m_pos));
            // Trailer lines are counted and dropped, not added to the headers. The total persists
            // between calls, so many short lines reach the limit just like one long one.
            m_trailerBytes += e + 1 - m_pos;
            m_pos = e + 1;
            if (line.isEmpty()) {
                m_state = State::Complete;
                return;
            }
            if (m_trailerBytes > MaxTrailerBytes)
                return fail(431, QStringLiteral("Parçalı gövdenin son başlıkları çok büyük."));
            break;
        }
        }
    }
}

} // namespace gatewaysim
