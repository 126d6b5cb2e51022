#pragma once

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace lumo {

class Clock;
class Database;
class Gateway;
class Prompter;
class Store;
class TableView;

// The words stored in `durumu` of `mesajlar`.
namespace durum {
inline const QString Accepted = QStringLiteral("iletildi(Beklemede)");        // compose window, < 4 recipients
inline const QString AcceptedByHand = QStringLiteral("iletildi(Elle Takip)"); // compose window, 4 or more
inline const QString Refused = QStringLiteral("HATA:iletilemedi");            // compose window
inline const QString NotSent = QStringLiteral("GönderilEMEDİİİ");             // other windows, refused or not sent
inline const QString Waiting = QStringLiteral("Beklemede");                   // other windows, < 4 recipients
inline const QString ByHand = QStringLiteral("Elle Takip");                   // other windows, 4 or more
inline const QString Closed = QStringLiteral("Kapandı");                      // delivery-state check
// Every sending path: the request went out but its answer never came (time-out, lost answer),
// so the gateway may have accepted and charged it.
inline const QString Unknown = QStringLiteral("Zaman aşımı: durumu belirsiz");
// Every sending path: the entries it left out because they asked not to receive messages
// (`kime` those entries, nothing was sent to them).
inline const QString OptedOut = QStringLiteral("Mesaj almak istemiyor");
} // namespace durum

namespace sentlog {
inline constexpr int ByHandFrom = 4;
inline const QString MsgNotLogged = QStringLiteral("Gönderilen mesaj kaydedilemedi... ama gönderildi...");
inline const QString MsgStateNotChanged = QStringLiteral("Mesaj durumu Gönderildi şeklinde değiştirilemedi...");
inline const QString MsgSent = QStringLiteral("mesaj(lar) başarı ile gönderildi...\r");
inline const QString MsgRefused = QStringLiteral(
    "HATAAAAA, mesaj(lar) gönderilemedi, mesaj kaydedildi, lütfen internet bağlantınızın olduğundan emin olup, "
    "bakiyenizi kontrol ederek, tekrar deneyiniz...\r\r");
inline const QString MsgPendingLabel = QStringLiteral("Bekleyen SMS var...");
inline const QString MsgPendingCount = QStringLiteral(" adet bekleyen SMS var...");
inline const QString MsgCheckRunning = QStringLiteral(
    "Bir iletim durumu sorgusu sürüyor, lütfen bitmesini bekleyip tekrar deneyiniz...");
inline const QString AnswerNegative = QStringLiteral("cevap :OLUMSUZ");
inline const QString AnswerPositive = QStringLiteral("cevap:OLUMLU\r");
inline const QString MsgOutcomeUnknownRow = QStringLiteral(
    "Bu gönderimin cevabı alınamadı (zaman aşımı ya da kopan bağlantı): mesaj gönderilmiş ve ücretlendirilmiş "
    "olabilir.\rTekrar göndermeden önce \"Webde görmek için tıklayınız\" düğmesiyle hesabınızın rapor sayfasından "
    "durumuna bakınız.");
inline const QString MsgResendOutcomeUnknown = QStringLiteral(
    "Seçilen kayıtlardan %1 tanesinin sonucu belirsiz (cevap alınamadı): bu mesajlar gönderilmiş ve ücretlendirilmiş "
    "olabilir.\rTekrar göndermeden önce \"Webde görmek için tıklayınız\" düğmesiyle hesabınızın rapor sayfasından "
    "durumlarına bakınız.\rYine de tekrar göndermek istiyor musunuz?");
inline const QString MsgRepeatTitle = QStringLiteral("Aynı mesaj yeniden gidecek");
// Asked ("Hayır" the default) before a sending goes again to recipients that the same text
// reached, or may have reached, today.
QString repeatText(int recipients, int reached);
} // namespace sentlog

// A row whose answer never came: marked so by the sending, or left without a state and a gateway
// id when the program stopped before the answer. The gateway may have accepted and charged it.
bool outcomeUnknown(const QString &durumu, const QString &pusId);
// outcomeUnknown for the current row of the sent-log view (false without one), its two fields
// read alone: a page of the view holds every row's recipient list, and the rows are posted
// again and again while a sending runs.
bool currentOutcomeUnknown(const TableView &mesajlar);

// `raporekle`: opens the view when closed, inserts a row (tarihsaat now, mesaj, kime, mesajadedi,
// durumu when given) and returns its id. On any failure: the message, the row dropped, 0.
qint64 raporekle(TableView &mesajlar, const Clock &clock, const QString &mesaj, const QString &kime, int mesajadedi,
                 Prompter &prompter, const QString &durumu = {});
// The same row written at `when`, its failure thrown (DataError) instead of told.
qint64 addLogRow(TableView &mesajlar, const QDateTime &when, const QString &mesaj, const QString &kime, int mesajadedi,
                 const QString &durumu = {});

// The words each kind of sending writes: the compose window's, or those of the absence, letter
// and spreadsheet windows.
enum class AnswerStyle { Compose, Window };

// Sets the state and gateway id of row `id` (when > 0 and the row is in the view). Accepted:
// `acceptedFew`/`acceptedMany` by mesajadedi < 4, pus_id = `pusId`; refused: `refused` with an
// empty pus_id. On failure the "not changed" message. Returns true when the row was written.
struct AnswerStates {
    QString acceptedFew, acceptedMany, refused;
};
inline const AnswerStates ComposeStates{durum::Accepted, durum::AcceptedByHand, durum::Refused};
inline const AnswerStates WindowStates{durum::Waiting, durum::ByHand, durum::NotSent};
const AnswerStates &answerStates(AnswerStyle style);
bool markRow(TableView &mesajlar, qint64 id, bool accepted, const QString &pusId, Prompter &prompter,
             const AnswerStates &states = ComposeStates);
// markRow with its failure thrown (DataError) instead of told.
bool writeRowState(TableView &mesajlar, qint64 id, bool accepted, const QString &pusId,
                   const AnswerStates &states = ComposeStates);
// Sets row `id` to `state` with an empty pus_id (the "not changed" message on failure).
bool markRowState(TableView &mesajlar, qint64 id, const QString &state, Prompter &prompter);

// What an answer meant, for the caller's labels and timers.
struct SendOutcome {
    bool accepted = false;
    QString gatewayId;
    QString closingLine;
    std::optional<QString> credit; // the credit left, when the closing line carries it
    QString shown;                 // what the answer tells the user
};

// Reads a send answer in the style's forms. Compose: the id to the first CR, the credit between
// ", " and " adet" of the closing line. Window: the id at most 1000 characters, the closing line at
// most 500, the credit the 12 characters after "kalan sms adedi: ".
SendOutcome readAnswer(const QString &answer, AnswerStyle style);

// The answer handling of one request whose log row `id` was written before it: reads the answer,
// marks the row in the style's words and returns what to tell the user (not shown here).
SendOutcome composeAnswer(TableView &mesajlar, qint64 id, const QString &answer, Prompter &prompter);
SendOutcome windowAnswer(TableView &mesajlar, qint64 id, const QString &answer, Prompter &prompter);

// The recipients that a sending of today reached or may have reached: every entry of the `kime`
// of today's rows (entries split at ";" and "#", as every sending writes them) whose state is
// neither a refusal nor "not sent", made into keys by `key` (the entry itself when empty); with
// `mesaj`, only the rows that logged that text. Read apart from the shared log view, so no window's
// current row moves. A log that cannot be read gives none.
using RecipientKey = std::function<QString(const QString &entry)>;
QSet<QString> reachedToday(Store &store, const Clock &clock, const RecipientKey &key = {},
                           const std::optional<QString> &mesaj = {});
// A recipient by its number alone, whatever its form ("0532…", "+90532…", a tag after it).
QString numberKey(const QString &entry);
// Before `recipients` (entries of any list form) get `mesaj` again: when today's log shows that
// some of them had it (accepted or unclear), asks the repeat question with "Hayır" as the
// default. True when the sending may go.
bool askBeforeRepeat(Store &store, const Clock &clock, Prompter &prompter, const QString &mesaj,
                     const QStringList &recipients);
// The entries of a recipient list ("n1;n2;" or "#n1#n2"), empty ones left out.
QStringList listEntries(const QString &list);

// The resend list: every `kime`, each preceded by ";".
QString resendList(const QStringList &kimeValues);

// The four delivery-state checks.
enum class DeliveryCheck { Delivered, Waiting, Closed, Failed };
struct DeliveryCheckDef {
    QString durum;      // the request's code
    QString statusLine; // shown while asking
    QString countField; // column of `mesajlar` that takes the count
};
const DeliveryCheckDef &deliveryCheckDef(DeliveryCheck which);

struct PendingResult {
    int pending = 0;
    QString label; // pending + " adet bekleyen SMS var..."
    bool showLabel = false;
    bool stopTimer = true; // no waiting row is left
};

// Whether today's rows of the sent log hold one still waiting for its delivery state
// ("Beklemede"), as one left by an earlier run: the delivery-state timer then has work to do.
bool waitingToday(Database &contacts, const Clock &clock);

// Delivery-state checks on the shared `mesajlar` view, one at a time. A window holds one.
// A check asked for while another runs further down the call stack (a timer tick inside a
// request's event loop) cannot wait there without blocking the running one: `whenFree` queues
// it to run after the running check has finished.
class DeliveryChecks : public QObject {
    Q_OBJECT
public:
    DeliveryChecks(Gateway &gateway, TableView &mesajlar, QObject *parent = nullptr);

    void setAccount(const QString &user, const QString &password);
    // The window's status line ("" clears it) and its table refresh after a row was saved.
    std::function<void(const QString &)> onStatus;
    std::function<void()> onRowSaved;

    bool busy() const { return m_busy; }
    // Runs `job` now when no check runs, else right after the running one finishes.
    void whenFree(std::function<void()> job);

    // One check of the current row: asks the gateway with the row's pus_id; unless the answer
    // starts with "3442" stores the count (1 + ";" count) and "Kapandı" when delivered + failed +
    // closed > 0. Returns the answer. Throws TransportError (and when a check is running).
    QString check(DeliveryCheck which);
    QString iletildimi() { return check(DeliveryCheck::Delivered); }
    QString bekliyormu() { return check(DeliveryCheck::Waiting); }
    QString kapalimi() { return check(DeliveryCheck::Closed); }
    QString gecersizmi() { return check(DeliveryCheck::Failed); }
    const QString &lastAnswer() const { return m_lastAnswer; }

    // `durumuYenile`: reopens the view filtered to today's rows and checks every row in the
    // state "Beklemede" (delivered, closed, failed). The view stays filtered. On a school's server
    // only the PC that leads the checks asks the gateway; the others count the waiting rows.
    PendingResult durumuYenile(const Clock &clock);
    // True on a database of this PC alone; on a server, true for the one PC whose connection
    // holds the checks' session lock (taken here when free, kept until that PC disconnects).
    bool leadsChecks();

    // The window's buttons: "cevap :OLUMSUZ" or "cevap:OLUMLU\r" + the answer.
    static QString answerText(const QString &answer);

Q_SIGNALS:
    void finished();

private:
    void release();

    Gateway &m_gateway;
    TableView &m_mesajlar;
    QString m_user, m_password;
    bool m_busy = false;
    QString m_lastAnswer;
    QList<std::function<void()>> m_queue;
};

} // namespace lumo
