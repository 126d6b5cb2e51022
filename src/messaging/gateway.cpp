#include "gateway.h"

#include "answers.h"

#include "core/errors.h"
#include "core/seams.h"
#include "core/settings.h"
#include "core/textfile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>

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
    out.replace(secret, QStringLiteral("\\1\\2***"));
    return out;
}

namespace gateway {

QString join(const QString &base, const QString &path)
{
    return (base.endsWith(u'/') ? base.chopped(1) : base) + path;
}

std::optional<QString> ilktarih(const QDateTime &when, const Clock &clock)
{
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
    Pieces p{{QStringLiteral("kadi"), r.kadi},      {QStringLiteral("sf"), r.sf},
             {QStringLiteral("gonderen"), r.gonderen}, {QStringLiteral("msjj"), r.msjj},
             {QStringLiteral("to"), r.to},          {QStringLiteral("tur"), QStringLiteral("nn")}};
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
    return QString::fromLatin1(QUrl::toPercentEncoding(v));
}
} // namespace

QString deliveryStateUrl(const QString &statusUrl, const QString &user, const QString &password,
                         const QString &onaykodu, const QString &durum)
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
    const quint32 v = sum * quint32(factor) - quint32(offset);
    return QString::number(qint32(v));
}

QString kk(const QString &user, const DegerDeposu &settings)
{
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
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (!utf8.hasError())
        return s;
    return textfile::decode(bytes);
}

QString cutValue(const QString &v)
{
    if (v.size() <= gateway::MaxValueLength)
        return v;
    qsizetype n = gateway::MaxValueLength;
    if (v.at(n - 1).isHighSurrogate())
        --n; // never half a character
    return v.left(n);
}

// A request body that can be rewound only before any of it was read. (Not a QBuffer: Qt reads
// a QBuffer's bytes directly and would rewind them.)
class OnceReadBody : public QIODevice {
public:
    explicit OnceReadBody(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }
    qint64 size() const override { return m_data.size(); }
    bool reset() override { return pos() == 0 && QIODevice::reset(); }
    bool seek(qint64 p) override { return (p == pos() || pos() == 0) && QIODevice::seek(p); }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = std::min(max, qint64(m_data.size()) - pos());
        if (n <= 0)
            return 0;
        std::memcpy(out, m_data.constData() + pos(), size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
};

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

HttpClient::HttpClient(std::chrono::milliseconds timeout)
    : m_timeout(timeout), m_nam(std::make_unique<QNetworkAccessManager>())
{
    // The form carries the account's password: it never follows a redirect to another host,
    // port or scheme.
    m_nam->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

HttpClient::~HttpClient() = default;

std::chrono::milliseconds HttpClient::timeoutSetting(const DegerDeposu &settings)
{
    bool ok = false;
    const int s = settings.setting(setting::TransportTimeout).trimmed().toInt(&ok);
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
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=") + boundary);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    // Qt posts a request again by itself when the line drops before the answer; a send that the
    // gateway already took would then go out (and be charged) twice. A fresh connection and a body
    // that cannot be read a second time turn that into an error the caller sees.
    m_nam->clearConnectionCache();
    auto *device = new OnceReadBody(std::move(body));
    QNetworkReply *reply = m_nam->post(request, device);
    device->setParent(reply);
    return run(reply);
}

QString HttpClient::httpGetData(const QString &url)
{
    if (url.trimmed().isEmpty())
        throw TransportError(gateway::MsgEmptyAddress);
    QNetworkRequest request{QUrl(url)};
    return run(m_nam->get(request));
}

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

// What Qt holds of an answer beyond what the client took: with it bounded, an answer that comes
// faster than it is read waits in the network instead of in memory.
constexpr qint64 ReadBufferBytes = 1024 * 1024;
} // namespace

QString HttpClient::run(QNetworkReply *reply)
{
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> guard(reply, [](QNetworkReply *r) { r->deleteLater(); });
    bool timedOut = false;
    bool tooLong = false;
    bool requestOut = false;
    std::exception_ptr failure;
    QByteArray body;
    // The handlers below reach into this frame: they go with it, even while the reply waits for
    // its deferred delete and Qt's HTTP thread still has signals of it on their way.
    QObject frame;
    reply->setReadBufferSize(ReadBufferBytes);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Each handler runs inside Qt's event loop: nothing may be thrown through it. A failure
    // ends the request and is raised once the loop has returned.
    const auto guarded = [&](const std::function<void()> &job) {
        try {
            job();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
            reply->abort();
        }
    };
    const auto take = [&] {
        while (!tooLong && reply->bytesAvailable() > 0) {
            body += reply->read(std::min(reply->bytesAvailable(), gateway::MaxAnswerBytes + 1 - body.size()));
            if (body.size() > gateway::MaxAnswerBytes) {
                tooLong = true;
                body = QByteArray();
                reply->abort();
            }
        }
    };
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &frame, [&] {
        timedOut = true;
        reply->abort();
    });
    // Qt's HTTP thread takes the bound only once it works on the request: told again then.
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, &frame,
                     [reply] { reply->setReadBufferSize(ReadBufferBytes); });
    QObject::connect(reply, &QNetworkReply::requestSent, &frame, [&] {
        requestOut = true;
        reply->setReadBufferSize(ReadBufferBytes);
    });
    QObject::connect(reply, &QNetworkReply::uploadProgress, &frame, [&](qint64 sent, qint64) {
        if (sent > 0)
            requestOut = true;
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &frame, [&] { requestOut = true; });
    QObject::connect(reply, &QNetworkReply::readyRead, &frame, [&] {
        requestOut = true;
        guarded(take);
    });
    timer.start(m_timeout);
    if (!reply->isFinished()) {
        InputGate gate(QThread::currentThread()->loopLevel() + 1);
        loop.exec();
    }
    timer.stop();
    if (failure) {
        // Told as a failure of this request (unclear once any of it left), never as a crash.
        try {
            std::rethrow_exception(failure);
        } catch (const TransportError &) {
            throw;
        } catch (const std::exception &e) {
            throw TransportError(withDetail(gateway::MsgClientFailed, QString::fromUtf8(e.what())), false, requestOut);
        } catch (...) {
            throw TransportError(gateway::MsgClientFailed, false, requestOut);
        }
    }
    if (timedOut)
        throw TransportError(
            gateway::MsgTimeout.arg(QString::number((m_timeout.count() + 999) / 1000)), true);
    if (tooLong)
        throw TransportError(gateway::MsgAnswerTooLong, false, true);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError)
        throw TransportError(transportFailure(reply->error(), status, reply->errorString()), false,
                             mayHaveReachedGateway(reply->error(), requestOut || status > 0, status));
    take();
    if (tooLong)
        throw TransportError(gateway::MsgAnswerTooLong, false, true);
    return decodeAnswer(body);
}

// ---------------------------------------------------------------------------------------------

Gateway::Gateway(HttpClient &http, QString baseUrl, QString statusUrl)
    : m_http(http), m_base(std::move(baseUrl)), m_status(std::move(statusUrl))
{
}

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

QString Gateway::deliveryState(const QString &user, const QString &password, const QString &onaykodu,
                               const QString &durum)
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
