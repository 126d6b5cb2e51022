#include "gateway.h"

#include "answers.h"

#include "core/errors.h"
#include "core/seams.h"
#include "core/settings.h"
#include "core/textfile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <zlib.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace lumo {

QString redactSecrets(const QString &text)
{
    // A value ends at the next field, fragment or line (an address keeps "&", ";" and "#" of a
    // value encoded); a platform text shows blanks decoded, so a blank does not end it.
    static const QRegularExpression secret(
        QStringLiteral("(^|[?&;\\s\"'(])((?:parola|sf|sifre|şifre|password|passwd|pwd)=)[^&;#\\r\\n]*"),
        QRegularExpression::CaseInsensitiveOption);
    if (!text.contains(u'='))
        return text;
    QString out = text;
    // "?sf=abc&to=1" becomes "?sf=***&to=1". The key has to start the text or follow one of the
    // listed characters, so "xsf=abc" stays as it is.
    out.replace(secret, QStringLiteral("\\1\\2***"));
    return out;
}

namespace gateway {

QString join(const QString &base, const QString &path)
{
    // The path brings its own leading slash, so one trailing slash of the base is dropped to avoid
    // a double one.
    return (base.endsWith(u'/') ? base.chopped(1) : base) + path;
}

std::optional<QString> ilktarih(const QDateTime &when, const Clock &clock)
{
    // A time equal to now already counts as past. The empty optional lets the caller tell a
    // refused time from a formatted one.
    if (!when.isValid() || when <= clock.now())
        return std::nullopt;
    return when.toString(QStringLiteral("ddMMyyyyHHmm"));
}

QString scheduledMessage(const QDateTime &when)
{
    return QStringLiteral("Mesajınız ") + when.toString(QStringLiteral("dd.MM.yyyy HH:mm")) +
        QStringLiteral(" tarihinde gönderilecek...");
}

bool farAhead(const QDateTime &when, const Clock &clock)
{
    return when.isValid() && when > clock.now().addMonths(1);
}

QString farAheadText(const QDateTime &when)
{
    return QStringLiteral("Gönderim zamanı olarak ") + when.toString(QStringLiteral("dd.MM.yyyy HH:mm")) +
        QStringLiteral(" seçilmiş; bu, bugünden bir aydan daha ileri bir zamandır.\rMesajlar o zamana kadar "
                       "gönderilmeyecek, kontörleri ise şimdi düşülecek.\rBu zamanda gönderilsin mi?");
}

Pieces plainSendRequest(const PlainSend &r)
{
    Pieces p{{QStringLiteral("kadi"), r.kadi},
             {QStringLiteral("sf"), r.sf},
             {QStringLiteral("gonderen"), r.gonderen},
             {QStringLiteral("ack"), r.ack},
             {QStringLiteral("cay"), r.optOut ? QStringLiteral("-1") : QStringLiteral("0")},
             {QStringLiteral("msjj"), r.msjj},
             {QStringLiteral("to"), r.to}};
    // Optional fields are left out altogether when unused, not sent empty; the same holds for
    // ilktarih in the other send requests.
    if (!r.ilktarih.isEmpty())
        p.append({QStringLiteral("ilktarih"), r.ilktarih});
    if (r.headerMarked)
        p.append({QStringLiteral("tur"), QStringLiteral("2")});
    if (r.turkish)
        p.append({QStringLiteral("dil"), QStringLiteral("tr")});
    return p;
}

Pieces personalisedSendRequest(const PersonalisedSend &r)
{
    Pieces p{{QStringLiteral("kadi"), r.kadi}, {QStringLiteral("sf"), r.sf}, {QStringLiteral("gonderen"), r.gonderen},
             {QStringLiteral("msjj"), r.msjj}, {QStringLiteral("to"), r.to}, {QStringLiteral("tur"), QStringLiteral("nn")}};
    if (!r.ilktarih.isEmpty())
        p.append({QStringLiteral("ilktarih"), r.ilktarih});
    p += r.slots;
    p.append({QStringLiteral("a"), r.nameList});
    return p;
}

Pieces listSendRequest(const ListSend &r)
{
    Pieces p{{QStringLiteral("kadi"), r.kadi}, {QStringLiteral("sf"), r.sf},     {QStringLiteral("gonderen"), r.gonderen},
             {QStringLiteral("ack"), r.ack},   {QStringLiteral("msjj"), r.msjj}, {QStringLiteral("to"), r.to},
             {QStringLiteral("tur"), r.tur}};
    if (!r.ilktarih.isEmpty())
        p.append({QStringLiteral("ilktarih"), r.ilktarih});
    return p;
}

Pieces originatorsRequest(const QString &user, const QString &password)
{
    // The account fields are called kullanici and parola here, while the send requests use kadi
    // and sf.
    return {{QStringLiteral("kullanici"), user},
            {QStringLiteral("parola"), password},
            {QStringLiteral("gonderen"), OriginatorClient},
            {QStringLiteral("islem"), QStringLiteral("liste")}};
}

Pieces creditRequest(const QString &user)
{
    return {{QStringLiteral("kadi"), user}};
}

namespace {
QString enc(const QString &v)
{
    // The value is encoded as UTF-8 and everything but letters, digits and "-._~" is escaped, so a
    // "&" or "#" inside it cannot end the field. The result is plain ASCII, which makes fromLatin1
    // lossless.
    return QString::fromLatin1(QUrl::toPercentEncoding(v));
}
} // namespace

QString deliveryStateUrl(const QString &statusUrl, const QString &user, const QString &password, const QString &onaykodu,
                         const QString &durum)
{
    return statusUrl + (statusUrl.contains(u'?') ? u'&' : u'?') + QStringLiteral("kullanici=") + enc(user) +
        QStringLiteral("&parola=") + enc(password) + QStringLiteral("&onaykodu=") + enc(onaykodu) +
        QStringLiteral("&durum=") + enc(durum);
}

QString kk(const QString &user, qint32 factor, qint32 offset)
{
    // Unsigned arithmetic wraps the way the 32-bit signed original did, without undefined behaviour.
    quint32 sum = 0;
    for (const QChar c : user)
        sum += c.unicode();
    // "ab" sums to 97 + 98 = 195; factor 3 and offset 10 give "575". With factor 1 and offset 200
    // the subtraction wraps below zero, and the cast back to signed prints "-5".
    const quint32 v = sum * quint32(factor) - quint32(offset);
    return QString::number(qint32(v));
}

QString kk(const QString &user, const DegerDeposu &settings)
{
    // toInt gives 0 for a blank or unreadable setting, so a missing factor or offset still yields
    // a number and raises no error.
    return kk(user, settings.setting(setting::KkFactor).trimmed().toInt(),
              settings.setting(setting::KkOffset).trimmed().toInt());
}

QString sentMessagesPage(const QString &base, const QString &user, const QString &kkValue)
{
    return join(base, QStringLiteral("/smsrapor_.php?k=")) + enc(user) + QStringLiteral("&k_k=") + enc(kkValue);
}

QString studentMessagesPage(const QString &base, const QString &user, const QString &kkValue, const QString &t1,
                            const QString &t2, const QString &t3)
{
    return join(base, QStringLiteral("/smsrapor2_.php?k=")) + enc(user) + QStringLiteral("&k_k=") + enc(kkValue) +
        QStringLiteral("&t1=") + enc(t1) + QStringLiteral("&t2=") + enc(t2) + QStringLiteral("&t3=") + enc(t3);
}

QString messageStatePage(const QString &base, const QString &pusId, const QString &user, const QString &kkValue)
{
    return join(base, QStringLiteral("/durumsms.php?kn=")) + enc(pusId) + QStringLiteral("&k=") + enc(user) +
        QStringLiteral("&k_k=") + enc(kkValue);
}

} // namespace gateway

// ---------------------------------------------------------------------------------------------

namespace {
// UTF-8 when the bytes are UTF-8, else the Turkish code page; never fails.
QString decodeAnswer(const QByteArray &bytes)
{
    // Stateless makes a character cut off at the end of the bytes an error too, instead of being
    // held back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens on the conversion to QString, so hasError means something only after
    // this line. With auto here nothing would be decoded yet. One bad byte sends the whole answer
    // to the fallback.
    QString s = utf8.decode(bytes);
    if (!utf8.hasError())
        return s;
    return textfile::decode(bytes);
}

QString cutValue(const QString &v)
{
    // The limit counts UTF-16 units, not the UTF-8 bytes that are sent later; a Turkish letter
    // such as "ş" is one unit but two bytes.
    if (v.size() <= gateway::MaxValueLength)
        return v;
    qsizetype n = gateway::MaxValueLength;
    if (v.at(n - 1).isHighSurrogate())
        --n; // never half a character
    return v.left(n);
}

// Whether the gateway may have acted on a request that ended in `e`. Once any of the request
// went out (`requestOut`), whatever follows (a broken answer, a cut line) leaves that open; before
// that, only the failures that keep a request from leaving say it certainly did not.
bool mayHaveReachedGateway(QNetworkReply::NetworkError e, bool requestOut, int httpStatus)
{
    switch (e) {
    // The server answered that it turned the request down (4xx) without running it.
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::UnknownContentError:
        if (httpStatus >= 400 && httpStatus < 500)
            return false;
        break;
    default:
        break;
    }
    if (requestOut)
        return true;
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return false;
    default:
        return true;
    }
}

QByteArray quotedName(const QString &name)
{
    QByteArray n = name.toUtf8();
    // Backslashes are doubled first; done after the quotes, the ones just added would be doubled
    // as well. a"b becomes a\"b. CR and LF are removed because they would end the header line.
    n.replace('\\', "\\\\").replace('"', "\\\"").replace('\r', "").replace('\n', "");
    return '"' + n + '"';
}
} // namespace

namespace {
// The platform's failure in the user's words, with its own text as a detail.
QString transportFailure(QNetworkReply::NetworkError code, int httpStatus, const QString &detail)
{
    QString text;
    switch (code) {
    case QNetworkReply::ContentReSendError:
        return gateway::MsgConnectionLost; // the sending's own message says what to do
    case QNetworkReply::ConnectionRefusedError:
        text = gateway::MsgRefused;
        break;
    case QNetworkReply::RemoteHostClosedError:
        text = gateway::MsgClosed;
        break;
    case QNetworkReply::HostNotFoundError:
        text = gateway::MsgHostNotFound;
        break;
    case QNetworkReply::SslHandshakeFailedError:
        text = gateway::MsgSecureChannel;
        break;
    case QNetworkReply::InsecureRedirectError:
        text = gateway::MsgRedirectElsewhere;
        break;
    case QNetworkReply::TooManyRedirectsError:
        text = gateway::MsgTooManyRedirects;
        break;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        text = gateway::MsgBadAddress;
        break;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        text = gateway::MsgProxy;
        break;
    case QNetworkReply::ProtocolFailure:
        text = gateway::MsgBadAnswer;
        break;
    default:
        if (httpStatus == 404 || httpStatus == 410)
            text = gateway::MsgNotFoundOnServer.arg(httpStatus);
        else if (httpStatus >= 400)
            text = gateway::MsgServerFailed.arg(httpStatus);
        else if (httpStatus > 0)
            text = gateway::MsgBadAnswer; // an answer came but could not be read (a body that does not inflate)
        else
            text = gateway::MsgNoNetwork;
        break;
    }
    return withDetail(text, detail);
}
} // namespace

namespace {
// While a request waits, user input reaches only the objects marked with
// gateway::InputDuringRequest (a sending's stop button): no click starts a second request, and
// none is kept to act after the request. Events to windows pass, since a window hands them on
// to its widgets, which are filtered in turn. A loop run inside the request's own (a message box
// of a timer's job) takes input as usual, or nobody could close it.
class InputGate : public QObject {
public:
    explicit InputGate(int loopLevel) : m_loopLevel(loopLevel) { QCoreApplication::instance()->installEventFilter(this); }
    ~InputGate() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (QThread::currentThread()->loopLevel() > m_loopLevel)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::Drop:
            return !watched->isWindowType() && !watched->property(gateway::InputDuringRequest).toBool();
        default:
            return false;
        }
    }

private:
    int m_loopLevel; // the request's own loop
};

// What the socket holds of an answer beyond what the client took: with it bounded, an answer
// that comes faster than it is read waits in the network instead of in memory.
constexpr qint64 ReadBufferBytes = 1024 * 1024;
constexpr qint64 ReadPiece = 64 * 1024;
// An answer's head: a line longer than this, or a head larger, is no gateway's answer.
constexpr qsizetype MaxLineBytes = 64 * 1024;
constexpr qsizetype MaxHeadBytes = 256 * 1024;
constexpr int MaxRedirects = 50;
// A kept connection is used again only this soon after its last answer: the requests of one
// sending follow each other at once, and a server that closes idle connections does so later.
constexpr qint64 KeepIdleMs = 2000;

// The Content-Encoding of an answer, inflated as it comes.
class Inflater {
public:
    explicit Inflater(bool gzipOnly)
    {
        // 16: gzip only; 32: gzip or zlib by the header ("deflate" is sent both ways).
        m_ok = inflateInit2(&m_z, MAX_WBITS + (gzipOnly ? 16 : 32)) == Z_OK;
    }
    ~Inflater() { inflateEnd(&m_z); }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    enum class Result { Ok, Corrupt, TooLong };
    Result push(const char *data, qsizetype size, QByteArray &out)
    {
        if (!m_ok)
            return Result::Corrupt;
        m_started = m_started || size > 0;
        m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        m_z.avail_in = uInt(size);
        char buffer[64 * 1024];
        while (!m_ended && m_z.avail_in > 0) {
            m_z.next_out = reinterpret_cast<Bytef *>(buffer);
            m_z.avail_out = sizeof buffer;
            const int r = inflate(&m_z, Z_NO_FLUSH);
            if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR)
                return Result::Corrupt;
            const qsizetype produced = qsizetype(sizeof buffer - m_z.avail_out);
            if (out.size() + produced > gateway::MaxAnswerBytes)
                return Result::TooLong;
            out.append(buffer, produced);
            m_ended = r == Z_STREAM_END;
            if (r == Z_BUF_ERROR && produced == 0)
                break;
        }
        return Result::Ok; // bytes after the end of the stream are left alone
    }
    // A stream that began must have ended: a cut one lost the rest of the text.
    bool complete() const { return m_ended || !m_started; }

private:
    z_stream m_z{};
    bool m_ok = false;
    bool m_started = false;
    bool m_ended = false;
};

// An HTTP/1.1 answer read as its bytes come: the status line and headers, then a body framed by
// Content-Length, by chunks or by the end of the connection, inflated when it says so.
class AnswerReader {
public:
    enum class Fault { None, Bad, TooLong };

    bool reading() const { return !m_done && m_fault == Fault::None; }
    bool done() const { return m_done; }
    Fault fault() const { return m_fault; }
    const QString &problem() const { return m_problem; }
    int status() const { return m_status; }
    const QByteArray &reason() const { return m_reason; }
    bool statusRead() const { return m_status > 0; }
    // The connection can take the next request: the whole answer read, nothing after it, and
    // neither side asked to close.
    bool reusable() const { return m_done && m_keepAlive && !m_extra; }
    qint64 keepIdleMs() const { return m_keepIdleMs; }
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : m_headers)
            if (h.first == name)
                return h.second;
        return {};
    }
    QByteArray takeBody() { return std::move(m_body); }

    void feed(const QByteArray &data)
    {
        qsizetype i = 0;
        while (i < data.size() && reading()) {
            if (m_part == Part::Data || m_part == Part::ToClose) {
                const qsizetype n = m_part == Part::ToClose ? data.size() - i
                                                            : qsizetype(std::min<qint64>(m_left, data.size() - i));
                emitBody(data.constData() + i, n);
                i += n;
                m_left -= n;
                if (m_part == Part::Data && m_left == 0) {
                    if (m_chunked)
                        m_part = Part::ChunkEnd;
                    else
                        finish();
                }
                continue;
            }
            const qsizetype nl = data.indexOf('\n', i);
            const qsizetype end = nl < 0 ? data.size() : nl;
            m_line.append(data.constData() + i, end - i);
            i = nl < 0 ? data.size() : nl + 1;
            if (m_line.size() > MaxLineBytes)
                return fail(QStringLiteral("Answer header line too long"));
            if (nl < 0)
                break;
            if (m_line.endsWith('\r'))
                m_line.chop(1);
            const QByteArray line = std::exchange(m_line, QByteArray());
            m_headBytes += line.size() + 2;
            if (m_headBytes > MaxHeadBytes)
                return fail(QStringLiteral("Answer header too long"));
            takeLine(line);
        }
        m_extra = m_extra || (m_done && i < data.size());
    }

    // The peer closed the connection: the end of a body read to the close, else an answer cut.
    void endOfStream()
    {
        if (reading() && m_part == Part::ToClose)
            finish();
    }

private:
    enum class Part { Status, Headers, Data, ToClose, ChunkSize, ChunkEnd, Trailers };

    void fail(const QString &problem)
    {
        m_fault = Fault::Bad;
        m_problem = problem;
    }

    void takeLine(const QByteArray &line)
    {
        switch (m_part) {
        case Part::Status:
            return takeStatus(line);
        case Part::Headers:
            return line.isEmpty() ? endOfHead() : takeHeader(line);
        case Part::ChunkSize: {
            const qsizetype extension = line.indexOf(';');
            const QByteArray size = (extension < 0 ? line : line.left(extension)).trimmed();
            bool ok = !size.isEmpty() && size.size() <= 15;
            const qint64 n = ok ? size.toLongLong(&ok, 16) : 0;
            if (!ok || n < 0)
                return fail(QStringLiteral("Invalid chunk size"));
            m_left = n;
            m_part = n == 0 ? Part::Trailers : Part::Data;
            return;
        }
        case Part::ChunkEnd:
            if (!line.isEmpty())
                return fail(QStringLiteral("Invalid chunk end"));
            m_part = Part::ChunkSize;
            return;
        case Part::Trailers:
            if (line.isEmpty())
                finish();
            return;
        case Part::Data:
        case Part::ToClose:
            return;
        }
    }

    void takeStatus(const QByteArray &line)
    {
        if (line.isEmpty() && m_headBytes <= 8)
            return; // a stray line end left by the previous answer
        // "HTTP/1.1 200 OK"; the reason may be missing.
        if (!line.startsWith("HTTP/1.") || line.size() < 12 || line[8] != ' ')
            return fail(QStringLiteral("Invalid HTTP status line"));
        bool ok = false;
        const int status = line.mid(9, 3).toInt(&ok);
        if (!ok || status < 100 || (line.size() > 12 && line[12] != ' '))
            return fail(QStringLiteral("Invalid HTTP status line"));
        m_status = status;
        m_reason = line.mid(13).trimmed();
        m_keepAlive = line[7] != '0'; // HTTP/1.0 closes unless it says otherwise
        m_headers.clear();
        m_part = Part::Headers;
    }

    void takeHeader(const QByteArray &line)
    {
        if ((line.startsWith(' ') || line.startsWith('\t')) && !m_headers.isEmpty()) {
            m_headers.last().second += ' ' + line.trimmed(); // an old-style folded line
            return;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return; // not a header; as browsers do, passed over
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        for (auto &h : m_headers) {
            if (h.first == name) {
                h.second += ", " + value;
                return;
            }
        }
        m_headers.append({name, value});
    }

    void endOfHead()
    {
        if (m_status < 200 && m_status != 101) {
            m_part = Part::Status; // "100 Continue" and the like come before the answer
            return;
        }
        for (const QByteArray &token : header("connection").toLower().split(',')) {
            if (token.trimmed() == "close")
                m_keepAlive = false;
            else if (token.trimmed() == "keep-alive")
                m_keepAlive = true;
        }
        static const QRegularExpression idle(QStringLiteral("timeout\\s*=\\s*(\\d+)"),
                                             QRegularExpression::CaseInsensitiveOption);
        if (const auto m = idle.match(QString::fromLatin1(header("keep-alive"))); m.hasMatch())
            m_keepIdleMs = std::min(KeepIdleMs, m.captured(1).toLongLong() * 1000 - 500);
        const QByteArray coding = header("content-encoding").toLower().trimmed();
        if (coding == "gzip" || coding == "x-gzip" || coding == "deflate")
            m_inflater = std::make_unique<Inflater>(coding != "deflate");
        // Anything else is handed on as it came, as Qt's own stack did.
        if (m_status == 204 || m_status == 304)
            return finish();
        const QByteArray te = header("transfer-encoding").toLower();
        if (!te.isEmpty()) {
            if (te.split(',').last().trimmed() != "chunked")
                return fail(QStringLiteral("Unsupported transfer encoding"));
            m_chunked = true;
            m_part = Part::ChunkSize;
            return;
        }
        const QByteArray length = header("content-length");
        if (length.isEmpty()) {
            m_keepAlive = false;
            m_part = Part::ToClose;
            return;
        }
        // Repeated headers were joined with ", ": every copy must say the same.
        qint64 n = -1;
        for (const QByteArray &v : length.split(',')) {
            bool ok = false;
            const QByteArray digits = v.trimmed();
            const qint64 one = digits.size() <= 18 && !digits.startsWith('+') && !digits.startsWith('-')
                ? digits.toLongLong(&ok)
                : -1;
            if (!ok || (n >= 0 && one != n))
                return fail(QStringLiteral("Invalid Content-Length"));
            n = one;
        }
        m_left = n;
        m_part = Part::Data;
        if (n == 0)
            finish();
    }

    void emitBody(const char *data, qsizetype size)
    {
        if (m_inflater) {
            switch (m_inflater->push(data, size, m_body)) {
            case Inflater::Result::Ok:
                return;
            case Inflater::Result::Corrupt:
                return fail(QStringLiteral("Data corrupted"));
            case Inflater::Result::TooLong:
                m_fault = Fault::TooLong;
                m_body = QByteArray();
                return;
            }
        }
        if (m_body.size() + size > gateway::MaxAnswerBytes) {
            m_fault = Fault::TooLong;
            m_body = QByteArray();
            return;
        }
        m_body.append(data, size);
    }

    void finish()
    {
        if (m_inflater && !m_inflater->complete())
            return fail(QStringLiteral("Data corrupted"));
        m_done = true;
    }

    Part m_part = Part::Status;
    QByteArray m_line;
    qsizetype m_headBytes = 0;
    int m_status = 0;
    QByteArray m_reason;
    QList<QPair<QByteArray, QByteArray>> m_headers; // names in lower case
    bool m_keepAlive = true;
    qint64 m_keepIdleMs = KeepIdleMs;
    bool m_chunked = false;
    qint64 m_left = 0;
    std::unique_ptr<Inflater> m_inflater;
    QByteArray m_body;
    bool m_done = false;
    bool m_extra = false;
    Fault m_fault = Fault::None;
    QString m_problem;
};

// How a request reaches its server: straight, through a tunnel of the proxy (https, SOCKS), or
// handed to an HTTP proxy whole.
struct Route {
    bool tls = false;
    QString host; // where the socket connects (the server, or the proxy a request is handed to)
    quint16 port = 0;
    QNetworkProxy socketProxy{QNetworkProxy::NoProxy};
    bool viaProxy = false; // the request names the whole address, for the proxy
    QByteArray proxyAuthorization;
    QString key;
};

// A connection kept open after an answer, for the next request to the same server.
struct KeptConnection {
    std::unique_ptr<QTcpSocket> socket;
    QElapsedTimer idle;
    qint64 idleLimitMs = KeepIdleMs;

    // Still open, nothing unasked for waiting in it and soon enough: a server that closed it
    // meanwhile is seen here, before the request goes, so that a fresh one can take it.
    bool usable()
    {
        if (!socket || idle.elapsed() >= idleLimitMs || socket->state() != QAbstractSocket::ConnectedState)
            return false;
        if (socket->bytesAvailable() == 0)
            socket->waitForReadyRead(0);
        return socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0;
    }
};

QNetworkReply::NetworkError replyError(QAbstractSocket::SocketError e)
{
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case QAbstractSocket::ProxyConnectionRefusedError:
        return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError:
        return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return QNetworkReply::ProxyTimeoutError;
    case QAbstractSocket::ProxyNotFoundError:
        return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyProtocolError:
        return QNetworkReply::UnknownProxyError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// The failure Qt's HTTP stack gave for an answer's status.
QNetworkReply::NetworkError statusError(int status)
{
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        return status > 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError;
    }
}

TransportError failure(QNetworkReply::NetworkError code, int status, const QString &detail, bool requestOut)
{
    return TransportError(transportFailure(code, status, detail), false,
                          mayHaveReachedGateway(code, requestOut || status > 0, status));
}

quint16 portOf(const QUrl &url)
{
    return quint16(url.port(url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80));
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
        portOf(a) == portOf(b);
}

// The route of the application's proxy setting, as Qt's own stack chose it.
Route routeFor(const QUrl &url)
{
    Route r;
    r.tls = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    r.host = url.host(QUrl::FullyEncoded);
    r.port = portOf(url);
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    bool chosen = proxies.isEmpty();
    for (const QNetworkProxy &p : proxies) {
        const auto type = p.type();
        if (type == QNetworkProxy::NoProxy || type == QNetworkProxy::DefaultProxy) {
            chosen = true;
        } else if (type == QNetworkProxy::Socks5Proxy || (type == QNetworkProxy::HttpProxy && r.tls)) {
            r.socketProxy = p;
            chosen = true;
        } else if ((type == QNetworkProxy::HttpProxy || type == QNetworkProxy::HttpCachingProxy) && !r.tls) {
            r.host = p.hostName();
            r.port = p.port();
            r.viaProxy = true;
            if (!p.user().isEmpty())
                r.proxyAuthorization = "Basic " + (p.user() + u':' + p.password()).toUtf8().toBase64();
            chosen = true;
        }
        if (chosen)
            break;
    }
    if (!chosen)
        throw failure(QNetworkReply::ProxyNotFoundError, 0, QStringLiteral("No suitable proxy found"), false);
    const QNetworkProxy &sp = r.socketProxy;
    r.key = (r.tls ? QStringLiteral("https://") : QStringLiteral("http://")) + r.host + u':' + QString::number(r.port) +
        u'|' + QString::number(int(sp.type())) + u'|' + sp.hostName() + u':' + QString::number(sp.port()) + u'|' + sp.user();
    return r;
}

QByteArray requestHead(const QUrl &url, const Route &route, const QByteArray &method, const QByteArray &contentType,
                       qsizetype bodySize, bool withBody)
{
    QByteArray target = route.viaProxy ? url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment)
                                       : url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty() || (!route.viaProxy && !target.startsWith('/')))
        target.prepend('/');
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() >= 0 && quint16(url.port()) != (route.tls ? 443 : 80))
        host += ':' + QByteArray::number(url.port());
    QByteArray head = method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    if (withBody) {
        if (!contentType.isEmpty())
            head += "Content-Type: " + contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(bodySize) + "\r\n";
    }
    if (!route.proxyAuthorization.isEmpty())
        head += "Proxy-Authorization: " + route.proxyAuthorization + "\r\n";
    head += "Connection: keep-alive\r\nAccept-Encoding: gzip, deflate\r\nUser-Agent: Mozilla/5.0\r\n\r\n";
    return head;
}
} // namespace

struct HttpClient::Request {
    QByteArray method;
    QByteArray contentType;
    QByteArray body;
};

struct HttpClient::Answer {
    int status = 0;
    QByteArray reason;
    QByteArray location;
    QByteArray body;
};

struct HttpClient::Connections {
    std::map<QString, KeptConnection> kept;
};

HttpClient::HttpClient(std::chrono::milliseconds timeout) : m_timeout(timeout), m_connections(std::make_unique<Connections>())
{}

HttpClient::~HttpClient() = default;

std::chrono::milliseconds HttpClient::timeoutSetting(const DegerDeposu &settings)
{
    bool ok = false;
    const int s = settings.setting(setting::TransportTimeout).trimmed().toInt(&ok);
    // Blank, unreadable, zero and negative settings all fall back to 60 seconds; "30" gives 30000
    // ms.
    return std::chrono::seconds(ok && s > 0 ? s : 60);
}

QString HttpClient::httpPostData(const QString &url, const Pieces &pieces)
{
    if (url.trimmed().isEmpty())
        throw TransportError(gateway::MsgEmptyAddress);
    // One buffer for the whole body: sent in one piece rather than streamed part by part.
    QList<QByteArray> values;
    values.reserve(pieces.size());
    for (const auto &piece : pieces)
        values << cutValue(piece.second).toUtf8();
    QByteArray boundary;
    for (;;) {
        boundary = "lumo-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) +
            QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const bool inValue = std::any_of(values.cbegin(), values.cend(),
                                         [&](const QByteArray &v) { return v.contains(boundary); });
        if (!inValue)
            break;
    }
    QByteArray body;
    qsizetype size = 0;
    for (const QByteArray &v : values)
        size += v.size() + 200;
    body.reserve(size + 64);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=" + quotedName(pieces[i].first) +
            "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
        body += values[i];
        body += "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return exchange(url, {QByteArrayLiteral("POST"), "multipart/form-data; boundary=" + boundary, std::move(body)});
}

QString HttpClient::httpGetData(const QString &url)
{
    if (url.trimmed().isEmpty())
        throw TransportError(gateway::MsgEmptyAddress);
    return exchange(url, {QByteArrayLiteral("GET"), {}, {}});
}

QString HttpClient::exchange(const QString &address, Request request)
{
    QUrl url(address);
    const QDeadlineTimer deadline(m_timeout);
    for (int redirects = 0;; ++redirects) {
        const QString scheme = url.scheme().toLower();
        if (scheme != u"http" && scheme != u"https")
            throw failure(QNetworkReply::ProtocolUnknownError, 0,
                          QStringLiteral("Protocol \"%1\" is unknown").arg(url.scheme()), false);
        if (!url.isValid() || url.host().isEmpty())
            throw failure(QNetworkReply::ProtocolUnknownError, 0, QStringLiteral("Invalid URL"), false);
        Answer answer = attempt(url, request, deadline);
        const int s = answer.status;
        const bool redirect = s == 301 || s == 302 || s == 303 || s == 305 || s == 307 || s == 308;
        if (redirect && !answer.location.isEmpty()) {
            if (redirects >= MaxRedirects)
                throw failure(QNetworkReply::TooManyRedirectsError, s, QStringLiteral("Too many redirects"), true);
            const QUrl next = url.resolved(QUrl::fromEncoded(answer.location));
            // The form carries the account's password: it never follows a redirect to another
            // host, port or scheme.
            if (!next.isValid() || !sameOrigin(url, next))
                throw failure(QNetworkReply::InsecureRedirectError, s, QStringLiteral("Insecure redirect"), true);
            // A redirect that keeps the method would post the form a second time: the gateway
            // may have acted on the first, so it never goes again behind the user's back.
            if (request.method == "POST" && (s == 305 || s == 307 || s == 308))
                throw failure(QNetworkReply::InsecureRedirectError, s, QStringLiteral("Redirect would send the form again"),
                              true);
            if (s == 303 || ((s == 301 || s == 302) && request.method == "POST"))
                request = {QByteArrayLiteral("GET"), {}, {}};
            url = next;
            continue;
        }
        if (s >= 400)
            throw failure(statusError(s), s,
                          QStringLiteral("Error transferring %1 - server replied: %2")
                              .arg(url.toString(), QString::fromLatin1(answer.reason)),
                          true);
        return decodeAnswer(answer.body);
    }
}

HttpClient::Answer HttpClient::attempt(const QUrl &url, const Request &request, const QDeadlineTimer &deadline)
{
    const Route route = routeFor(url);
    std::unique_ptr<QTcpSocket> socket;
    if (auto kept = m_connections->kept.find(route.key); kept != m_connections->kept.end()) {
        KeptConnection k = std::move(kept->second);
        m_connections->kept.erase(kept);
        if (k.usable())
            socket = std::move(k.socket);
    }
    const bool fresh = !socket;
    if (fresh) {
        socket = route.tls ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
        socket->setProxy(route.socketProxy);
        socket->setReadBufferSize(ReadBufferBytes);
    }
    const bool withBody = request.method == "POST";
    QByteArray bytes = requestHead(url, route, request.method, request.contentType, request.body.size(), withBody);
    if (withBody)
        bytes += request.body;

    AnswerReader reader;
    bool timedOut = false, requestOut = false, ended = false;
    std::optional<QAbstractSocket::SocketError> socketError;
    QString socketText;
    std::exception_ptr clientFailure;
    QEventLoop loop;
    QObject scope; // the request's handlers, gone with it
    QTimer timer;
    timer.setSingleShot(true);
    const auto end = [&] {
        ended = true;
        loop.quit();
    };
    // Each handler runs inside Qt's event loop: nothing may be thrown through it. A failure
    // ends the request and is raised once the loop has returned.
    const auto guarded = [&](const std::function<void()> &job) {
        try {
            job();
        } catch (...) {
            if (!clientFailure)
                clientFailure = std::current_exception();
            end();
        }
    };
    const auto take = [&] {
        while (reader.reading() && socket->bytesAvailable() > 0)
            reader.feed(socket->read(ReadPiece));
        if (!reader.reading())
            end();
    };
    const auto send = [&] {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        requestOut = true;
        socket->write(bytes);
        socket->flush();
    };
    const auto closed = [&](std::optional<QAbstractSocket::SocketError> error) {
        if (ended)
            return;
        take();
        if (ended)
            return;
        if (!error || *error == QAbstractSocket::RemoteHostClosedError) {
            reader.endOfStream();
            if (!reader.reading())
                return end();
        }
        socketError = error.value_or(QAbstractSocket::RemoteHostClosedError);
        socketText = socket->errorString();
        end();
    };
    QObject::connect(socket.get(), &QIODevice::readyRead, &scope, [&] { guarded(take); });
    QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, &scope,
                     [&](QAbstractSocket::SocketError e) { guarded([&] { closed(e); }); });
    QObject::connect(socket.get(), &QAbstractSocket::disconnected, &scope, [&] { guarded([&] { closed(std::nullopt); }); });
    QObject::connect(&timer, &QTimer::timeout, &scope, [&] {
        timedOut = true;
        end();
    });
    timer.start(std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
    if (fresh) {
        if (route.tls) {
            auto *tls = static_cast<QSslSocket *>(socket.get());
            QObject::connect(tls, &QSslSocket::encrypted, &scope, [&] { guarded(send); });
            tls->connectToHostEncrypted(route.host, route.port);
        } else {
            QObject::connect(socket.get(), &QAbstractSocket::connected, &scope, [&] { guarded(send); });
            socket->connectToHost(route.host, route.port);
        }
    } else {
        guarded(send);
    }
    if (!ended) {
        InputGate gate(QThread::currentThread()->loopLevel() + 1);
        loop.exec();
    }
    timer.stop();
    QObject::disconnect(socket.get(), nullptr, &scope, nullptr);

    if (clientFailure) {
        socket->abort();
        // Told as a failure of this request (unclear once any of it left), never as a crash.
        try {
            std::rethrow_exception(clientFailure);
        } catch (const TransportError &) {
            throw;
        } catch (const std::exception &e) {
            throw TransportError(withDetail(gateway::MsgClientFailed, QString::fromUtf8(e.what())), false, requestOut);
        } catch (...) {
            throw TransportError(gateway::MsgClientFailed, false, requestOut);
        }
    }
    if (timedOut) {
        socket->abort();
        throw TransportError(gateway::MsgTimeout.arg(QString::number((m_timeout.count() + 999) / 1000)), true);
    }
    switch (reader.fault()) {
    case AnswerReader::Fault::TooLong:
        socket->abort();
        throw TransportError(gateway::MsgAnswerTooLong, false, true);
    case AnswerReader::Fault::Bad:
        socket->abort();
        throw failure(QNetworkReply::ProtocolFailure, reader.status(), reader.problem(), true);
    case AnswerReader::Fault::None:
        break;
    }
    if (!reader.done()) {
        socket->abort();
        if (socketError && *socketError != QAbstractSocket::RemoteHostClosedError)
            throw failure(replyError(*socketError), 0, socketText, requestOut);
        // The line dropped once the request was out: before the answer began, a form may have
        // been taken all the same, and it is never sent again behind the user's back.
        if (requestOut && withBody && !reader.statusRead())
            throw failure(QNetworkReply::ContentReSendError, 0, {}, true);
        throw failure(QNetworkReply::RemoteHostClosedError, 0, QStringLiteral("Connection closed"), requestOut);
    }
    Answer answer{reader.status(), reader.reason(), reader.header("location"), reader.takeBody()};
    if (reader.reusable() && reader.keepIdleMs() > 0 && socket->state() == QAbstractSocket::ConnectedState &&
        socket->bytesAvailable() == 0) {
        KeptConnection &k = m_connections->kept[route.key];
        k.socket = std::move(socket);
        k.idle.start();
        k.idleLimitMs = reader.keepIdleMs();
    } else {
        socket->abort();
    }
    return answer;
}

// ---------------------------------------------------------------------------------------------

Gateway::Gateway(HttpClient &http, QString baseUrl, QString statusUrl)
    : m_http(http), m_base(std::move(baseUrl)), m_status(std::move(statusUrl))
{}

Gateway::Gateway(HttpClient &http, const DegerDeposu &settings) : m_http(http), m_settings(&settings) {}

QString Gateway::baseUrl() const
{
    return m_settings ? m_settings->setting(setting::GatewayUrl).trimmed() : m_base;
}

QString Gateway::statusUrl() const
{
    return m_settings ? m_settings->setting(setting::StatusUrl).trimmed() : m_status;
}

QString Gateway::post(const QString &path, const Pieces &pieces)
{
    const QString base = baseUrl();
    if (base.trimmed().isEmpty())
        throw TransportError(gateway::MsgNoAddress.arg(setting::GatewayUrl));
    return m_http.httpPostData(gateway::join(base, path), pieces);
}

QString Gateway::send(const gateway::PlainSend &r)
{
    return post(gateway::PlainSendPath, gateway::plainSendRequest(r));
}

QString Gateway::sendPersonalised(const gateway::PersonalisedSend &r)
{
    return post(gateway::PersonalisedSendPath, gateway::personalisedSendRequest(r));
}

QString Gateway::sendList(const gateway::ListSend &r)
{
    // List sendings share the path of the personalised ones; the tur field tells them apart, "nn"
    // there and the caller's value here.
    return post(gateway::PersonalisedSendPath, gateway::listSendRequest(r));
}

QString Gateway::originators(const QString &user, const QString &password)
{
    return post(gateway::OriginatorsPath, gateway::originatorsRequest(user, password));
}

QString Gateway::credit(const QString &user)
{
    return post(gateway::CreditPath, gateway::creditRequest(user));
}

QString Gateway::deliveryState(const QString &user, const QString &password, const QString &onaykodu, const QString &durum)
{
    const QString status = statusUrl();
    if (status.trimmed().isEmpty())
        throw TransportError(gateway::MsgNoAddress.arg(setting::StatusUrl));
    return m_http.httpGetData(gateway::deliveryStateUrl(status, user, password, onaykodu, durum));
}

QStringList originatorList(Gateway &gateway, const QString &user, const QString &password, Prompter &prompter)
{
    // Nothing to ask yet: start-up has told once what a new installation must fill in.
    if (user.trimmed().isEmpty() || gateway.baseUrl().isEmpty())
        return {};
    try {
        return answer::originatorNames(gateway.originators(user, password));
    } catch (const TransportError &) {
        prompter.info(gateway::MsgNoOriginators);
        return {};
    }
}

} // namespace lumo
