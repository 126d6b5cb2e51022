#pragma once

// The checks every sending meets before its first request, whatever window or command starts
// it: numbers that asked not to be messaged are left out, a number that appears more than once
// is told (and, for one text to all, offered once), and one question tells what the sending
// will cost against the credit the program last heard of. `SendRun` runs them on the request's
// real texts, so there is one place for them.

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace lumo {

class DegerDeposu;
class Prompter;
class Store;

namespace sendchecks {
inline const QString Title = QStringLiteral("Gönderim özeti");
inline const QString RepeatTitle = QStringLiteral("Aynı numara birden fazla");
// recipients, SMS, units, credit
inline const QString MsgCost = QStringLiteral("%1 alıcı, %2 SMS (%3), kalan kontör %4. Gönderilsin mi?");
inline const QString CreditUnknown = QStringLiteral("bilinmiyor");
inline const QString MsgCreditShort = QStringLiteral(
    "Kalan kontör bu gönderime yetmiyor: %1 SMS eksik, mesajların bir kısmı gitmeyebilir.");
inline const QString MsgOptedOut = QStringLiteral(
    "%1 numara mesaj almak istemeyenler listesinde olduğu için gönderimden çıkarıldı: %2");
inline const QString MsgAllOptedOut = QStringLiteral(
    "Listedeki numaraların hepsi mesaj almak istemeyenler listesinde, hiçbir mesaj gönderilmedi.\r%1");
inline const QString MsgRepeatOffer = QStringLiteral(
    "Listede %1 numara birden fazla geçiyor (%2 kayıt, %3 ayrı numara); kardeşler aynı numarayı paylaşıyor "
    "olabilir.\rHer numaraya bir kez gönderilsin mi?\r(Hayır: listedeki her kayda ayrı mesaj gider.)");
inline const QString MsgRepeatKept = QStringLiteral(
    "Listede %1 numara birden fazla geçiyor; mesajları farklı olduğu için her biri kendi mesajını ayrı alacak.");
inline const QString MsgStopListUnreadable = QStringLiteral(
    "Mesaj almak istemeyenler listesi okunamadı, hiçbir mesaj gönderilmedi:\r");
// The setting's value when it is never written: the question is always asked.
inline constexpr qint64 AlwaysAsk = 0;

// The credit as a number, from the credit text the program keeps (labels, "buff.txt"): its
// leading digits; none when the text holds no figure.
std::optional<qint64> creditNumber(const QString &creditText);
// The name tag of an entry (the text between its double quotes), else its number.
QString whoOf(const QString &entry);
} // namespace sendchecks

// What a sending will take: SMS units of each message by the unit rule, summed.
struct SendCost {
    int recipients = 0;
    qint64 sms = 0;
    QMap<int, int> byUnits; // units of one message -> messages of that length
    // "1 birim", or "40 mesaj 1 birim, 7 mesaj 2 birim" for mixed lengths.
    QString unitsText() const;
};
SendCost costOf(const QStringList &texts);
// The question's line: "47 alıcı, 47 SMS (1 birim), kalan kontör 4953. Gönderilsin mi?".
QString costLine(const SendCost &cost, std::optional<qint64> credit);

// One recipient of a sending: its list entry (number and tag) and the text it will get.
struct Outgoing {
    QString entry;
    QString text;
};

// What the checks leave of a sending.
struct CheckedSending {
    bool go = true;
    QList<int> kept;                 // the recipients that get a message, in list order
    QHash<int, QStringList> alsoFor; // once per number: kept index -> the repeated entries it stands for
    QStringList optedOut;            // the entries left out, with their tags
};

class SendChecks {
public:
    // `creditText` gives the credit text the program last heard of.
    SendChecks(Store &store, DegerDeposu &settings, Prompter &prompter, std::function<QString()> creditText);

    // Plain: one text to all, so a repeated number may get it once. Differing: personalised and
    // list forms, where every entry keeps its own message.
    enum class Form { Plain, Differing };
    CheckedSending check(const QList<Outgoing> &recipients, Form form) const;

    // A script has nobody to read the question: every question it would ask needs `--yes`
    // (asked with "Hayır" as the default).
    void setScripted(bool on) { m_scripted = on; }
    // A script's answer to the once-per-number offer (`--once`): told with the offer, not asked.
    void setOncePerNumber(std::optional<bool> once) { m_once = once; }

private:
    Store &m_store;
    DegerDeposu &m_settings;
    Prompter &m_prompter;
    std::function<QString()> m_creditText;
    bool m_scripted = false;
    std::optional<bool> m_once;
};

} // namespace lumo
