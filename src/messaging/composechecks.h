#pragma once

// The compose window's checks before a sending, with their messages: the window `TsmsForm` and
// `lumosms-cli send` both run them, so both stop at the same place with the same words.

#include <QString>

namespace lumo {

class Clock;
class Prompter;
class SendRun;
class Store;
struct AccountValues;

namespace compose {
inline const QString MsgNoSettings = QStringLiteral(
    "Sms gönderim ayarlarınız yapılmamış!!!\rLütfen ana ekran menüsünden SMS GÖNDERİM AYARLARINA girerek önce "
    "ayarlarınızı yapınız.\rAyarlarınız yapıldıktan sonra deneme kontorleri ile sms göndermeye başlayabileceksiniz");
inline const QString MsgNoPassword = QStringLiteral(
    "Kullanıcı şifresi girilmemiş, lütfen Ayarlar menüsünden sms ayarlarını düzenleyiniz...");
inline const QString MsgNoValidNumber = QStringLiteral("Geçerli numara kalmadı...");
inline const QString MsgListChanged = QStringLiteral(
    "Gönderilecek listesi değişti, geçersiz numaralar çıkartıldı\rLütfen kontrol edip gönder butonuna basınız...");
inline const QString MsgNumbersDropped = QStringLiteral(
    "Geçersiz numarlar çıkarıldı, liste değişti, lütfen kontrol edinz...");
} // namespace compose

// What a check of the numbers made of them.
struct NumbersCheck {
    QString list;         // what the numbers box gets
    QString label;        // the count label's new text (empty: it stays as it is)
    bool dropped = false; // invalid entries were removed
    bool ok = true;       // the sending may go on
};

class ComposeChecks {
public:
    ComposeChecks(Store &store, const Clock &clock, Prompter &prompter);

    // A click while a sending is under way starts none: the running one's message.
    bool idle(const SendRun &run) const;
    // The account's user name, then (before the request) its password.
    bool account(const AccountValues &account) const;
    bool password(const AccountValues &account) const;
    // The numbers-box check (on leaving the box and at each send): ";" at the end, normalised,
    // validated, one message per dropped entry and "Geçersiz numarlar çıkarıldı..." after them
    // when `tell`. Never stops a sending by itself.
    NumbersCheck numbersBox(const QString &text, int secilenAdet, bool tell = true) const;
    // The last check of the list before the request: no valid number left, or entries dropped
    // now, stops with its message.
    NumbersCheck beforeSend(const QString &box, int secilenAdet) const;
    // Before `to` gets `logMessage` again when an accepted or unclear sending of the same text
    // reached some of them today: asked, "Hayır" the default. True when the sending may go.
    bool notRepeated(const QString &logMessage, const QString &to) const;

private:
    Store &m_store;
    const Clock &m_clock;
    Prompter &m_prompter;
};

} // namespace lumo
