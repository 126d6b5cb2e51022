// What the sent-messages window shows of a log row beyond its stored columns: who got it, how
// many are in each delivery state, and the search over the log.
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace lumo {
class Prompter;
}

namespace lumo::sentlog {

struct LoggedRecipient {
    QString number;
    QString tag; // the name tag the list carried, without its quotes; may be empty
};

// The entries of a row's `kime`: ";"-separated (compose and spreadsheet windows) or "#"-joined
// (notices), each a number with an optional name tag in double quotes.
QList<LoggedRecipient> loggedRecipients(const QString &kime);
// How many entries loggedRecipients finds, without building them (the grid counts every row it
// paints).
int loggedRecipientCount(QStringView kime);

// "8 alıcı: 1 iletildi, 7 bekliyor" for an accepted row from its check counts; the states with no
// recipient are left out, and a row that was not accepted reads "8 alıcı".
QString stateCounts(const QString &durumu, int recipients, int iletilen, int hatali, int kapali);

// A delivery check's answer as the window shows it ("cevap:OLUMLU\r" + the numbers), each number
// followed by the name tag the row's list gave it.
QString answerWithNames(const QString &answer, const QString &kime);

// The log filter for a typed search: a day ("29.12.2026") gives that day's rows, any other text
// the rows whose message or recipients hold it; empty text, no filter.
QString searchFilter(const QString &typed);

// "İletilmeyenlere tekrar gönder": what a new sending takes from a log row.
inline const QString ResendUndeliveredCaption = QStringLiteral("İletilmeyenlere tekrar gönder");
inline const QString MsgAllDelivered = QStringLiteral(
    "Bu gönderimin %1 alıcısının hepsine iletildi, tekrar gönderilecek kimse yok.");
inline const QString MsgUndeliveredTaken = QStringLiteral(
    "%1 alıcıdan %2 tanesine iletildi; iletilmeyen (hatalı, kapalı ya da durumu bilinmeyen) %3 alıcı yeni gönderime "
    "alındı.");
inline const QString MsgNothingLogged = QStringLiteral("Bu kayıtta alıcı yok, tekrar gönderilecek kimse yok.");
inline const QString MsgOptedOutRow = QStringLiteral(
    "Bu kayıt mesaj almak istemeyenlerin kaydıdır; bu numaralara tekrar gönderilmez.");
inline const QString MsgDeliveredUnreadable = QStringLiteral(
    "İletilen numaralar sunucudan alınamadı, tekrar gönderim yapılmadı:\r%1");
inline const QString MsgPlainOnly = QStringLiteral(
    "Bu gönderimin mesajları kişiye özeldi (alanlı ya da liste biçiminde); her alıcının kendi metni gönderim "
    "kaydında yok.\rİletilmeyenlere yalnız tek bir düz metin gönderilebilir: mesaj kutusundaki <# ... #> alanlarını "
    "düz metinle değiştirip gönderiniz.\rDevam edilsin mi?");

struct UndeliveredResend {
    QString numbers;    // the compose window's numbers box: entries with their name tags, each ended by ";"
    QString message;    // the log row's text
    int recipients = 0; // in the row
    int delivered = 0;
};
// The recipients of a log row that the gateway did not report delivered, for a new sending.
// `deliveredAnswer` asks the gateway for the row's delivered numbers (state "3491"; throws the
// transport error). A row whose outcome is unclear is asked about first (it may have gone), a row
// never accepted gives every recipient, and a row of personalised or list-form texts is offered
// in the plain form only. None when nothing is to go (told through `prompter`).
std::optional<UndeliveredResend> undelivered(const QString &kime, const QString &mesaj, const QString &durumu,
                                             const QString &pusId, const std::function<QString()> &deliveredAnswer,
                                             Prompter &prompter);

} // namespace lumo::sentlog
