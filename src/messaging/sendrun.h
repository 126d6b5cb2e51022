#pragma once

#include "batches.h"
#include "gateway.h"
#include "sendchecks.h"
#include "sentlog.h"
#include "textrules.h"

#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

namespace lumo {

class Clock;
class Prompter;
class TableView;

namespace sendrun {
// Each request waits this long per recipient of its part, never less than the HTTP client's
// own time-out (the `zamanAsimi` setting).
inline constexpr std::chrono::milliseconds PerRecipient{6000};

inline const QString MsgComposeNotSent = QStringLiteral(
    "Bu mesaj zaman aşımından dolayı gönderilemedi....\rtelefon menüsündeki Gönderilemeyem SMSler bölümünden tekrar "
    "gonderebilirsiniz...internet bağlantınızın çalışır durumda oldugundan emin olunuz...");
inline const QString MsgOutcomeUnknown = QStringLiteral(
    "Sunucunun cevabı alınamadı: mesaj(lar) sunucuya ulaşmış ve gönderilmiş olabilir.\rTekrar göndermeden önce "
    "Gönderilen Mesajlar bölümünden ya da web raporundan mesajın durumuna bakınız; gönderim kaydı \"Zaman aşımı: "
    "durumu belirsiz\" olarak işaretlendi...");
inline const QString MsgSkipped = QStringLiteral(
    "Önceki parça gönderilemediği için bu parça gönderilmedi; numaralarını Gönderilen Mesajlar bölümünden tekrar "
    "gönderebilirsiniz...");
inline const QString MsgStopped = QStringLiteral(
    "Gönderim durdurulduğu için bu parça gönderilmedi; numaralarını Gönderilen Mesajlar bölümünden tekrar "
    "gönderebilirsiniz...");
inline const QString MsgInParts = QStringLiteral(
    "Liste, sunucunun bir seferde kabul ettiğinden uzun olduğu için %1 parça halinde gönderildi:\r\r");
inline const QString MsgPartsFailedHint = QStringLiteral(
    "\rGönderilen parçaları tekrar göndermeyiniz; gönderilemeyenlerin numaralarını Gönderilen Mesajlar bölümünden "
    "seçerek tekrar gönderebilirsiniz.\r\r");
inline const QString MsgPartLine = QStringLiteral("%1. parça (%2 numara): ");
// A part whose log row could not be written because the database connection dropped: it is not
// posted, since no record would then stand between it and a second sending.
inline const QString MsgNotSentNoLog = QStringLiteral(
    "Veri tabanı bağlantısı koptuğu için bu parçanın gönderim kaydı yazılamadı ve parça gönderilmedi.");
// After a part of the sending met the dropped connection, the rest is not posted either.
inline const QString MsgSkippedLost = QStringLiteral("Veri tabanı bağlantısı koptuğu için bu parça gönderilmedi.");
// The accepted (or unclear) part whose state could not be written into its row.
inline const QString MsgStateHeld = QStringLiteral(
    "Veri tabanı bağlantısı koptuğu için bu parçanın sonucu gönderim kaydına yazılamadı: kayıt Gönderilen Mesajlar "
    "bölümünde şimdilik \"durumu belirsiz\" görünür. Bu parçayı tekrar göndermeyiniz.");
// Told after a part whose row or state waits: when it is written.
inline const QString MsgHeldUntilBack = QStringLiteral(
    " Kayıt, bağlantı geri geldiğinde aynı pencereden yapılan ilk gönderimle yazılır; program ondan önce "
    "kapatılırsa yazılmaz.");
inline const QString MsgBusy = QStringLiteral("Bir gönderim sürüyor, lütfen bitmesini bekleyiniz...");
inline const QString MsgSeparatorInEntry = QStringLiteral(
    "%1 alıcısının numarasında ya da mesajında \"%2\" karakteri var. Bu karakter listeleri ayırdığı için hiçbir mesaj "
    "gönderilmedi, lütfen düzeltip tekrar gönderiniz...");

// A count with its accusative ending, as in "1'i", "2'si", "40'ı".
QString accusative(qint64 n);
} // namespace sendrun

// How one request of a sending ended.
enum class PartState {
    Accepted, // the gateway accepted it
    Refused,  // the gateway answered with a refusal
    NotSent,  // it certainly did not reach the gateway (or was not tried after an earlier failure)
    Unknown,  // it went out but its answer never came: the gateway may have accepted it
};

struct PartResult {
    PartState state = PartState::NotSent;
    int recipients = 0;
    qint64 logId = 0; // its sent-log row (0: the row could not be written)
    QString answer;   // the gateway's answer, when one came
    QString gatewayId;
    std::optional<QString> credit; // the credit left, when the answer carried it
    QString shown;                 // what this part tells the user
    bool stopped = false;          // not tried because the user stopped the sending (state NotSent)
};

struct SendResult {
    QList<PartResult> parts;
    // The checks before the sending stopped it (the user said no, or nobody was left): nothing
    // went out and nothing more is told.
    bool declined = false;
    QStringList optedOut; // entries left out as numbers that asked not to be messaged
    // When the checks left some out: the position in the request's list of each recipient the
    // parts went to, in order. Empty: every recipient, in order.
    QList<int> sent;
    int inputIndex(int position) const { return sent.isEmpty() ? position : sent.value(position, -1); }
    std::optional<QString> credit; // the credit left, from the last answer that carried it
    QString summary;               // the one text told to the user
    int stopped = 0;               // parts not tried because the user stopped the sending
    // The sent log's database connection dropped during the sending: its message (it leads the
    // summary), and how many log rows or states wait to be written once it is back.
    QString connectionLost;
    int heldLogRows = 0;
    int count(PartState state) const;
    int recipients(PartState state) const;
    bool allAccepted() const { return !parts.isEmpty() && count(PartState::Accepted) == parts.size(); }
    bool anyAccepted() const { return count(PartState::Accepted) > 0; }
    qint64 lastLogId() const { return parts.isEmpty() ? 0 : parts.last().logId; }
};

// The list form of the absence, letter and spreadsheet windows: message i goes to number i.
struct ListSending {
    enum class Form {
        // Absence and letter windows: messages "m1|m2|", numbers "#n1#n2"; the log row's `kime` is
        // that number list and `mesajadedi` its ";" count plus one.
        Notices,
        // Spreadsheet window: messages "|m1|m2", numbers "#n1#n2"; `kime` the numbers joined by
        // ";" and `mesajadedi` the recipients.
        Spreadsheet,
    };
    gateway::ListSend request; // account, gonderen, ack, tur, ilktarih; msjj and to are built per part
    QList<ListEntry> entries;
    QString logMessage; // `mesaj` of the log rows: the template text
    Form form = Form::Notices;
};

// One sending, whatever window starts it: the recipients go out in parts of whole recipients
// (one request per part, each within the gateway's field length), each part gets its sent-log
// row before its request and its state from the answer, each request waits with a time-out that
// grows with its recipients and is aborted before a time-out is reported, so an answer can never
// arrive after its outcome was told. Reports progress, the credit and one outcome; tells the user
// one summary through the prompter (unless switched off). Runs on the calling thread and blocks
// it like every gateway request (the HTTP client runs a local event loop in which only a
// sending's stop button takes user input).
class SendRun : public QObject {
    Q_OBJECT
public:
    SendRun(Gateway &gateway, TableView &mesajlar, const Clock &clock, Prompter &prompter, QObject *parent = nullptr);

    // The compose window's plain send: `request.to` is the validated list (entries ended by ";").
    // `logMessage` is the message box text the log rows keep.
    SendResult plain(const gateway::PlainSend &request, const QString &logMessage);
    // The compose window's personalised send: `request.to` the list, `values` one value per entry
    // for every used slot (request.slots is built per part).
    SendResult personalised(const gateway::PersonalisedSend &request, const AlanDegerleri &values, const QString &logMessage);
    // The absence, letter and spreadsheet windows' send in list form. No entry: one request with
    // empty lists, as those windows send it. A "|" in a message or a "#" or "|" in a number
    // would shift every later message to the wrong number: nothing is sent then.
    SendResult list(const ListSending &sending);

    bool running() const { return m_running; }
    // Asked while a sending runs (its stop button): the part under way ends as it ends, the
    // parts after it are not sent but logged with the not-sent word, so they can be sent again
    // from the sent log. Nothing when no sending runs.
    void stop();
    // The time-out of a request to `recipients` recipients.
    std::chrono::milliseconds timeoutFor(int recipients) const;
    void setPerRecipient(std::chrono::milliseconds t) { m_perRecipient = t; }
    // The longest field value of one request (the gateway's 32000 characters).
    void setFieldLimit(qsizetype limit) { m_fieldLimit = limit; }
    // Off: the summary is only returned, for a caller that shows it itself.
    void setTellUser(bool on) { m_tell = on; }
    // The checks every sending meets before its first request (opt-out list, repeated numbers,
    // the cost question), run on the request's real texts. Null: none (the class's own tests).
    void setChecks(const SendChecks *checks) { m_checks = checks; }
    // Writes the log rows and states that a dropped database connection held back (each run
    // does it first). True when none is left waiting.
    bool writeHeldRows();
    int heldRows() const { return int(m_held.size()); }

Q_SIGNALS:
    // Recipients whose part has ended (any state), out of all.
    void progress(int done, int total);
    void creditChanged(const QString &credit);
    void finished(const lumo::SendResult &result);

private:
    struct Part {
        int recipients = 0;
        QString kime;       // the log row's recipient text
        int mesajadedi = 0; // the log row's count
        QString to;         // the request's `to`
        QString msjj;       // list form: the part's messages
        Pieces slots;       // personalised: the part's "aN" values
    };
    using Post = std::function<QString(const Part &)>;
    SendResult run(const QList<Part> &parts, const QString &logMessage, AnswerStyle style, const Post &post);
    PartResult sendPart(const Part &part, const QString &logMessage, AnswerStyle style, const Post &post);
    PartResult skipPart(const Part &part, const QString &logMessage, AnswerStyle style, const QString &shown);
    static QString summarise(const SendResult &r);
    // Runs the checks; false when the sending must not go (then `declined` is set in `out`).
    bool checked(const QList<Outgoing> &recipients, SendChecks::Form form, const QString &logMessage, CheckedSending &checks,
                 SendResult &out);

    Gateway &m_gateway;
    TableView &m_mesajlar;
    const Clock &m_clock;
    Prompter &m_prompter;
    std::chrono::milliseconds m_perRecipient = sendrun::PerRecipient;
    qsizetype m_fieldLimit = gateway::MaxValueLength;
    bool m_tell = true;
    bool m_running = false;
    bool m_stopAsked = false;
    const SendChecks *m_checks = nullptr;
    QStringList m_optedOut; // of the sending being made, for its result
    QList<int> m_sent;
    // A log row (id 0: a new row) or a row's state that the dropped connection kept from the log.
    struct HeldRow {
        qint64 id = 0;
        QDateTime when;
        QString mesaj, kime;
        int mesajadedi = 0;
        QString durumu;
        bool accepted = false;
        QString pusId;
        AnswerStates states;
    };
    QList<HeldRow> m_held;
    QString m_lost; // the message of the connection dropped during this run
    // The row's state written from the answer; a dropped connection holds it back (then false).
    bool markPart(PartResult &r, bool accepted, const QString &pusId, const AnswerStates &states);
};

} // namespace lumo
