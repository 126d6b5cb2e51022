#pragma once

#include "pieces.h"
#include "textrules.h"

#include <QDateTime>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

class QDeadlineTimer;
class QUrl;

namespace lumo {

class Clock;
class DegerDeposu;
class Prompter;

// `text` with the value of every secret field of an address in it ("parola", "sf" and the like,
// after "?", "&" or ";") replaced by "***", so that no password reaches a person.
QString redactSecrets(const QString &text);

// A request that did not bring an answer: a Turkish message that says what to do, with the
// platform's text as a detail, or the time-out text. Secrets in it are always redacted.
// `uncertain`: the request may have reached the gateway (time-out, connection lost while
// waiting, server failure), so it may have been accepted; otherwise it certainly was not.
class TransportError : public std::runtime_error {
public:
    explicit TransportError(const QString &message, bool timedOut = false, bool uncertain = false)
        : std::runtime_error(redactSecrets(message).toStdString()), m_message(QString::fromUtf8(what())),
          m_timedOut(timedOut), m_uncertain(timedOut || uncertain)
    {}
    const QString &message() const { return m_message; }
    bool timedOut() const { return m_timedOut; }
    bool uncertain() const { return m_uncertain; }

private:
    QString m_message;
    bool m_timedOut;
    bool m_uncertain;
};

namespace gateway {
inline const QString PlainSendPath = QStringLiteral("/zzz_get60.p") + QStringLiteral("hp");
inline const QString PersonalisedSendPath = QStringLiteral("/zzz_get62.p") + QStringLiteral("hp");
inline const QString OriginatorsPath = QStringLiteral("/orgsms.php");
inline const QString CreditPath = QStringLiteral("/zzz_kln.php");
inline const QString OriginatorClient = QStringLiteral("LumoSmsPC");
inline constexpr qsizetype MaxValueLength = 32000;
inline constexpr qint64 MaxAnswerBytes = 64LL * 1024 * 1024;
// The property (set true) of the objects that take user input while a request waits: a
// sending's stop button. Every other object gets none then.
inline constexpr char InputDuringRequest[] = "lumoInputDuringRequest";

// `durum` codes of the delivery-state query.
inline const QString StateWaiting = QStringLiteral("3490");
inline const QString StateDelivered = QStringLiteral("3491");
inline const QString StateClosed = QStringLiteral("3492");
inline const QString StateFailed = QStringLiteral("3493");

inline const QString MsgTimeout = QStringLiteral(
    "Sunucudan %1 saniye içinde cevap alınamadı (zaman aşımı), lütfen internet bağlantınızı kontrol ediniz...");
inline const QString MsgNoAddress = QStringLiteral("Sunucu adresi ayarlanmamış (%1 ayarı), lütfen ayarlardan giriniz...");
inline const QString MsgEmptyAddress = QStringLiteral("Sunucu adresi boş, istek gönderilmedi.");
inline const QString MsgAnswerTooLong = QStringLiteral("Sunucunun cevabı çok uzun, okunmadı.");
inline const QString MsgConnectionLost = QStringLiteral(
    "Sunucu bağlantısı, istek gönderildikten sonra cevap gelmeden koptu.");

// Transport failures as the user reads them; the platform's text follows (withDetail).
inline const QString MsgRefused = QStringLiteral(
    "Sunucuya bağlanılamadı: sunucu bağlantıyı kabul etmedi.\rSunucu adresini ve internet bağlantınızı kontrol edip "
    "yeniden deneyiniz.");
inline const QString MsgClosed = QStringLiteral(
    "Sunucu bağlantıyı cevap vermeden kapattı.\rİnternet bağlantınızı kontrol ediniz; sorun sürerse SMS hizmet "
    "sağlayıcınıza bildiriniz.");
inline const QString MsgHostNotFound = QStringLiteral(
    "Sunucu bulunamadı (adres çözülemedi).\rSunucu adresinin doğru yazıldığını ve internet bağlantınızı kontrol "
    "ediniz.");
inline const QString MsgSecureChannel = QStringLiteral(
    "Sunucuyla güvenli bağlantı kurulamadı (sertifika doğrulanamadı).\rBilgisayarın tarih ve saatini ve sunucu "
    "adresini kontrol ediniz.");
inline const QString MsgRedirectElsewhere = QStringLiteral(
    "Sunucu isteği başka bir adrese yönlendirdi; kullanıcı adınız ve şifreniz güvenlik için oraya gönderilmedi.\r"
    "Ayarlardaki sunucu adresini kontrol ediniz ya da SMS hizmet sağlayıcınıza danışınız.");
inline const QString MsgTooManyRedirects = QStringLiteral(
    "Sunucu isteği durmadan yeniden yönlendirdi, cevap alınamadı.\rAyarlardaki sunucu adresini kontrol ediniz.");
inline const QString MsgBadAddress = QStringLiteral(
    "Sunucu adresi anlaşılamadı; adres http:// ya da https:// ile başlamalıdır.\rAyarlardaki sunucu adresini "
    "düzeltiniz.");
inline const QString MsgProxy = QStringLiteral(
    "Vekil sunucu (proxy) üzerinden bağlanılamadı.\rBilgisayarın ağ ayarlarını kontrol ediniz.");
inline const QString MsgNotFoundOnServer = QStringLiteral(
    "Sunucuda istenen sayfa bulunamadı (HTTP %1).\rAyarlardaki sunucu adresini kontrol ediniz.");
inline const QString MsgServerFailed = QStringLiteral(
    "Sunucu isteği yanıtlayamadı (HTTP %1).\rBiraz sonra yeniden deneyiniz; sorun sürerse SMS hizmet sağlayıcınıza "
    "bildiriniz.");
inline const QString MsgBadAnswer = QStringLiteral(
    "Sunucunun cevabı anlaşılamadı.\rBiraz sonra yeniden deneyiniz; sorun sürerse SMS hizmet sağlayıcınıza bildiriniz.");
inline const QString MsgClientFailed = QStringLiteral(
    "Sunucunun cevabı okunurken program beklenmeyen bir hatayla karşılaştı.\rProgramı kapatıp yeniden açtıktan sonra "
    "tekrar deneyiniz.");
inline const QString MsgNoNetwork = QStringLiteral(
    "Sunucuyla iletişim kurulamadı.\rİnternet bağlantınızı ve sunucu adresini kontrol edip yeniden deneyiniz.");

// The base address joined with a path; one trailing "/" of the base is dropped.
QString join(const QString &base, const QString &path);

// `ilktarih`: the delivery time as DDMMYYYYHHMM, only when it lies after now.
std::optional<QString> ilktarih(const QDateTime &when, const Clock &clock);
// "Mesajınız " + DD.MM.YYYY HH:MM + " tarihinde gönderilecek..."
QString scheduledMessage(const QDateTime &when);
// A delivery time more than a month after now: most likely a mistyped year or month, and the
// gateway takes (and charges) it all the same.
bool farAhead(const QDateTime &when, const Clock &clock);
QString farAheadText(const QDateTime &when);

// Send one text to a list (plain send).
struct PlainSend {
    QString kadi, sf, gonderen, ack;
    bool optOut = false; // cay "-1", else "0"
    QString msjj, to;
    QString ilktarih;          // sent when not empty
    bool headerMarked = false; // tur=2
    bool turkish = false;      // dil=tr
};
Pieces plainSendRequest(const PlainSend &r);

// Personalised send with "#aN#" tokens.
struct PersonalisedSend {
    QString kadi, sf, gonderen, msjj, to;
    QString ilktarih;
    Pieces slots;     // "aN" pieces of the filled slots (AlanDegerleri::pieces)
    QString nameList; // `a`: the 16 slot names joined by "#"
};
Pieces personalisedSendRequest(const PersonalisedSend &r);

// Personalised send in list form (absence and spreadsheet windows): `msjj` the messages joined
// by "|", `to` the "#"-joined numbers, both as the window built them.
struct ListSend {
    QString kadi, sf, gonderen, ack, msjj, to;
    QString tur;      // "nn" or "2"
    QString ilktarih; // sent (after tur) when not empty
};
Pieces listSendRequest(const ListSend &r);

Pieces originatorsRequest(const QString &user, const QString &password);
inline const QString MsgNoOriginators = QStringLiteral(
    "Kullanılabilir başlık listesi alınmadı\rLütfen internet bağlantınızın olduğundan emin olunuz yada başlığınızı sol "
    "üst köşeye el ile kendiniz yazınız");
Pieces creditRequest(const QString &user);
// status address + "?" + kullanici, parola, onaykodu, durum, each value percent-encoded.
QString deliveryStateUrl(const QString &statusUrl, const QString &user, const QString &password, const QString &onaykodu,
                         const QString &durum);

// The check number of the report pages: the sum of the UTF-16 codes of `user`, times `factor`,
// less `offset`, in 32-bit signed arithmetic (wrapping), in decimal.
QString kk(const QString &user, qint32 factor, qint32 offset);
// The factor and offset settings read as whole numbers (0 when not set or not a number).
QString kk(const QString &user, const DegerDeposu &settings);
// Report pages (values percent-encoded).
QString sentMessagesPage(const QString &base, const QString &user, const QString &kkValue);
QString studentMessagesPage(const QString &base, const QString &user, const QString &kkValue, const QString &t1,
                            const QString &t2, const QString &t3);
QString messageStatePage(const QString &base, const QString &pusId, const QString &user, const QString &kkValue);
} // namespace gateway

// The HTTP layer: blocking calls that run a local event loop (user input is dropped but for the
// objects marked gateway::InputDuringRequest, so the windows keep painting but no second request
// starts from a click), with a time-out. An answer is read as it comes, at most
// gateway::MaxAnswerBytes of it, so no answer holds more memory than that however fast it comes.
// Its own HTTP/1.1 over QTcpSocket / QSslSocket: the whole request in one write with Nagle off
// (a request of a sending is tens of kilobytes; Qt's own stack sends it in pieces and the last
// one waits for a delayed acknowledgement), one kept-alive connection per server for the
// requests that follow at once, and a request whose bytes went out is never sent a second time.
class HttpClient {
public:
    explicit HttpClient(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // The setting `zamanAsimi` (seconds; 60 when missing or not a positive number).
    static std::chrono::milliseconds timeoutSetting(const DegerDeposu &settings);
    void setTimeout(std::chrono::milliseconds t) { m_timeout = t; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    // multipart/form-data, one text field per piece in order; values cut to 32000 characters,
    // sent as UTF-8 with "Content-Transfer-Encoding: 8bit". Returns the body, decoded leniently.
    // Throws TransportError.
    QString httpPostData(const QString &url, const Pieces &pieces);
    // Throws TransportError.
    QString httpGetData(const QString &url);

private:
    struct Request;
    struct Answer;
    struct Connections; // the kept-alive connections, one per server

    QString exchange(const QString &url, Request request);
    Answer attempt(const QUrl &url, const Request &request, const QDeadlineTimer &deadline);

    std::chrono::milliseconds m_timeout;
    std::unique_ptr<Connections> m_connections;
};

// The gateway's five operations on one HTTP client and two addresses.
class Gateway {
public:
    Gateway(HttpClient &http, QString baseUrl, QString statusUrl);
    // The addresses of the settings `smsSunucusu` and `durumSunucusu`, read at each request, so
    // an address saved in the settings window counts at once.
    Gateway(HttpClient &http, const DegerDeposu &settings);

    QString baseUrl() const;
    QString statusUrl() const;
    QString plainSendUrl() const { return gateway::join(baseUrl(), gateway::PlainSendPath); }
    QString personalisedSendUrl() const { return gateway::join(baseUrl(), gateway::PersonalisedSendPath); }

    // Each returns the gateway's answer; throws TransportError.
    QString send(const gateway::PlainSend &r);
    QString sendPersonalised(const gateway::PersonalisedSend &r);
    QString sendList(const gateway::ListSend &r);
    QString originators(const QString &user, const QString &password);
    QString credit(const QString &user);
    QString deliveryState(const QString &user, const QString &password, const QString &onaykodu, const QString &durum);

    HttpClient &http() { return m_http; }

private:
    QString post(const QString &path, const Pieces &pieces);

    HttpClient &m_http;
    const DegerDeposu *m_settings = nullptr;
    QString m_base;
    QString m_status;
};

// The originators allowed for the account, as the windows list them; a request that gets no
// answer is told with gateway::MsgNoOriginators and gives none.
QStringList originatorList(Gateway &gateway, const QString &user, const QString &password, Prompter &prompter);

} // namespace lumo
