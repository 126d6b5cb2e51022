#pragma once

#include "pieces.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>

namespace lumo {

class Clock;
class TableView;

namespace textrules {
inline constexpr int UnitLength = 153; // one SMS unit per started block
inline constexpr int LongLimit = 612;  // "Uzun Sms gönder(155+)" ticked; the message box's maximum
inline constexpr int ShortLimit = 155; // not ticked
inline constexpr int StudentCut = 155; // personalised send to students
inline constexpr int StaffCut = 153;   // personalised send to staff
inline constexpr int SlotCount = 16;

inline const QString OptOutMarker = QStringLiteral(" [[|SMS IPTAL LINKI eklenecek -45 karakter|]]");
inline const QString PlaceholderOpen = QStringLiteral("<# ");
inline const QString PlaceholderClose = QStringLiteral(" #>");
inline const QString Today = QStringLiteral("<# BUGÜN #>");
inline const QString Yesterday = QStringLiteral("<# DÜN #>");

inline const QString MsgOverLength = QStringLiteral(
    "Mesajınız 1 SMS uzunluğunu geçiyor, bu durumda BİRDEN FAZLA SMS ile UCRETLENDİRİLECEKTİR.\rDevam etmek için UZUN "
    "SMS GÖNDER kutusunuz İŞARETLEYİNİZ.");
inline const QString MsgLettersReplaced = QStringLiteral(
    "Mesajdaki türkçe karakterleri değiştirdik, lütfen kontrol ediniz\rTürkçe karakterli mesaj gondermek "
    "istiyorsanız, sol alttaki check kutusunu işaretleyerek tekrar mesajı yazıp gönderiniz\r1 Sms MAX:151 karakter "
    "olacaktır.\r\rMesaj metnini kontrol ederek, TEKRAR GÖNDERİNiz.");
inline const QString MsgHashValue = QStringLiteral(
    " değeri geçersiz karakter içeriyor, lütfen ;(noktalı virgül) karakterini siliniz.(");
// Refusals of `hitapKodla`.
inline const QString MsgTooManyPlaceholders = QStringLiteral(
    "Mesajda 16'dan fazla farklı hitap alanı var, en fazla 16 farklı alan kullanılabilir.\rMesaj gönderilmedi, "
    "lütfen hitap alanlarının sayısını azaltınız...");
inline const QString MsgBadPlaceholder = QStringLiteral(
    "Mesajdaki hitap alanları hatalı yazılmış: her alan \"<# \" ile başlayıp \" #>\" ile bitmeli ve arada bir alan "
    "adı bulunmalıdır.\rMesaj gönderilmedi, lütfen hitap alanlarını düzeltiniz...");
} // namespace textrules

// SMS units of a text of `length` characters: length / 153 + 1.
int smsUnits(int length);

// The text sent: the message, and when `add` and the sender definition is not empty, the message,
// a space and the definition, or (`before`) the definition, a CR and the message.
QString withSenderDefinition(const QString &message, const QString &senderDefinition, bool add, bool before);

// What the count display shows after a change of the message box.
struct CountDisplay {
    int length = 0; // measured text: the text sent, with the sender definition when it is added
    int units = 1;
    int remaining = 0;      // 612 or 155 less the length; may be negative
    bool highlight = false; // 2 units or more
    QString label;          // remaining + " karakter kaldı, ücret: " + units + " SMS"
    QString warning;        // the over-length message when remaining < 0, else empty
    bool optOut = false;    // the opt-out box's tick: the message holds the marker
};
// The window also forgets the log row of the previous send on every change.
CountDisplay countDisplay(const QString &message, const QString &senderDefinition, bool addSender, bool longSms);

bool hasOptOut(const QString &message);
// Ticked: appends the marker unless it is there; unticked: removes every occurrence.
QString setOptOut(const QString &message, bool on);

// The twelve Turkish letters replaced by their plain forms; nothing else is touched, and the
// name inside each "<# " ... " #>" keeps its letters.
QString degis(const QString &k);

// "<# BUGÜN #>" and "<# DÜN #>" (letter case ignored) replaced by today's and yesterday's date.
QString fillDateWords(const QString &message, const Clock &clock);

// The message with "<# field #>" (letter case ignored) replaced by the current row's values,
// field by field in the table's order, and the date words filled. No current row: empty values.
QString hitapDoldur(const QString &message, const TableView &row, const Clock &clock);

using Slots = std::array<QString, textrules::SlotCount>;

struct CodedMessage {
    bool ok = false;
    QString text;     // the message with "#aN#" tokens (ok only)
    Slots alanAdlari; // field name of each slot in order of first appearance; empty slots ""
    QString error;    // the refusal, when not ok
    // The 16 slots joined by "#": the request's `a`.
    QString nameList() const;
    int slotsUsed() const;
};
// Dates filled, then each distinct placeholder (letter case respected) becomes the token of
// its slot. More than 16, an opener without a closer after it, or an empty name: refused whole.
CodedMessage hitapKodla(const QString &message, const Clock &clock);

// `alanDegerleri`: for each slot, the recipients' values joined by "#".
class AlanDegerleri {
public:
    // Appends "#" + value to the slot (0-based). A value holding "#" cannot travel: the
    // refusal message (the slot's text so far, then the fixed words and `name`) is returned.
    std::optional<QString> append(int slot, const QString &value, const QString &name);
    const QString &slot(int i) const { return m_values[size_t(i)]; }
    void clear();
    // "aN" = the slot's list without its leading "#", for every slot with values.
    Pieces pieces() const;

private:
    Slots m_values;
};

} // namespace lumo
