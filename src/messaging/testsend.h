#pragma once

// "Önce bana gönder": the first recipient's message, as the sending would bring it, goes to the
// school's own mobile before the whole list, so the text is read on a real phone. It goes through
// the sending run like every sending (its checks included) and its sent-log row's `mesaj` starts
// with `LogMark`: the state column is rewritten by the delivery checks, the text is not. So the
// repeat question, which compares texts, never counts a test row, and the absence windows keep
// no record of told absences for it.

#include "gateway.h"
#include "textrules.h"

#include <QString>
#include <optional>

namespace lumo {

class DegerDeposu;
class Prompter;
class SendRun;
struct ListSending;
struct SendResult;

namespace testsend {
inline const QString Caption = QStringLiteral("Önce bana gönder");
inline const QString LogMark = QStringLiteral("[DENEME] ");
inline const QString Title = QStringLiteral("Deneme mesajı");
inline const QString MsgNoNumber = QStringLiteral(
    "Deneme mesajının gideceği okulun kendi cep telefonu numarası henüz yazılmamış.");
inline const QString MsgTypeNumber = QStringLiteral(
    "\rNumarayı yazınız (program hatırlar; sonra \"lumosms-cli settings set testNumarasi NUMARA\" ile de "
    "değiştirilebilir):");
inline const QString MsgBadNumber = QStringLiteral(
    "Deneme numarası \"%1\" geçerli bir cep telefonu numarası değil (05XX XXX XX XX biçiminde yazınız).");
inline const QString MsgNotSent = QStringLiteral(
    "\rDeneme mesajı gönderilmedi; numarayı \"lumosms-cli settings set testNumarasi NUMARA\" ile düzeltebilirsiniz.");
inline const QString MsgNothing = QStringLiteral("Deneme için gönderilecek bir mesaj yok.");

// True for the sent-log text of a test message.
bool isTest(const QString &mesaj);

// The test number (setting `testNumarasi`). When none is written, or the one written breaks the
// number rules, it is asked for and kept if valid; none when the user gave nothing or an invalid
// number (told).
std::optional<QString> number(DegerDeposu &settings, Prompter &prompter);
// The problem of a number given for the setting, empty when it is a valid mobile.
QString numberProblem(const QString &value);

// A personalised text with recipient `index`'s values in its "#aN#" tokens, as the gateway fills it.
QString filledFor(const QString &coded, const AlanDegerleri &values, qsizetype index);

// The compose window's plain form: `request` as the window built it (its text the first
// recipient's), sent to `to` alone and at once; the log keeps LogMark + `logMessage`.
SendResult plain(SendRun &run, gateway::PlainSend request, const QString &to, const QString &logMessage);
// The list forms: only the first entry's message goes, to `to`, at once. No entry: MsgNothing.
SendResult firstOfList(SendRun &run, ListSending sending, const QString &to, Prompter &prompter);
} // namespace testsend

} // namespace lumo
