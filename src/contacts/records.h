#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace lumo {

class Database;
class Prompter;
class Store;
class TableView;

// Record editing: the phone-box cleaning of the four forms and the bulk fixes of the main
// window (delete the marked rows, class change, number fixes, new group from the marked
// students, the pending-change check, repeated numbers).
namespace kayit {

inline const QString TitleWarning = QStringLiteral("UYARI...");
inline const QString MsgSaveFailed = QStringLiteral(
    "Kayıt sırasında bir hata oluştu, Lütfen ogrencinin kayıtlı olmadığından emin olunuz....");
inline const QString MsgNotMobile = QStringLiteral("yazdığınız geçerli bir cep telefonu değil, lütfen kontrol ediniz.");
inline const QString MsgNumbersDropped = QStringLiteral(
    "Geçersiz numarlar çıkarıldı, liste değişti, lütfen kontrol edinz...");
inline const QString MsgListUpdated = QStringLiteral(
    "Telefon listesi güncellendi, lütfen kontrol ederek tekrar deneyiniz...");
inline const QString MsgSelectFirst = QStringLiteral("lütfen önce silmek istediğiniz kaydı seçiniz...");
inline const QString AskDeleteStudents = QStringLiteral("Seçilen %1 adet kaydı silmek istediğinizden eminmisiniz?");
inline const QString AskDeleteStaff = QStringLiteral("Seçilen kayıtlar silinecek, silmek istediğinizden eminmisiniz?");
inline const QString AskDeleteCurrent = QStringLiteral("\"%1\" kaydı silinecek, silmek istediğinizden eminmisiniz?");
inline const QString ClassChangeTitle = QStringLiteral("Değiştirme");
inline const QString ClassChangePrompt = QStringLiteral("Seçilen %1 öğrencinin yeni sınıf ve şube adını giriniz?");
inline const QString MsgStaffBadNumber = QStringLiteral("%1 isimli kişinin telefon numarası geÇERSİZ:%2");
inline const QString AskPending = QStringLiteral("Tabloda değişiklik yaptınız, değişiklikleri kaydetmek istiyormusunuz?");
inline const QString MsgNoRepeats = QStringLiteral("Birden fazla öğrenci kaydında geçen telefon numarası bulunamadı.");
// A save that finds the row changed or deleted on another PC since the form read it. "%1":
// the fields the other PC changed (FieldsChangedThere), or nothing when it wrote the same values.
inline const QString AskChangedElsewhere = QStringLiteral(
    "Bu kayıt, siz formu açtıktan sonra başka bir bilgisayarda değiştirildi%1.\r"
    "\"Evet\": sizin değiştirdiğiniz alanlar kaydedilir; öteki bilgisayar aynı alanları değiştirdiyse onun "
    "yazdıklarının üzerine yazılır.\r"
    "\"Hayır\": sizin değişiklikleriniz bırakılır, kaydın öteki bilgisayarda kaydedilen son hali forma yüklenir.\r"
    "Sizin yazdıklarınız kaydedilsin mi?");
inline const QString FieldsChangedThere = QStringLiteral(" (orada değişen alanlar: %1)");
inline const QString AskDeletedElsewhere = QStringLiteral(
    "Bu kayıt, siz formu açtıktan sonra başka bir bilgisayarda silindi.\r"
    "\"Evet\": kayıt sizin yazdıklarınızla yeniden eklenir.\r"
    "\"Hayır\": sizin değişiklikleriniz bırakılır, kayıt silinmiş olarak kalır.\r"
    "Kayıt yeniden eklensin mi?");
inline const QString MsgDeletedElsewhere = QStringLiteral(
    "Bu kayıt başka bir bilgisayarda silinmiş; değiştirilemez. Liste yenilendi.");

// Student phone box on leaving it: spaces removed, separators made ";".
struct CleanedNumber {
    QString text;
    bool valid = false; // a mobile number by `gecerlimi`
};
CleanedNumber ogrenciTelefonu(const QString &box);
// Staff "Telefonlar" box on leaving it: spaces removed, separators made ";"; never refused.
QString personelTelefonlari(const QString &box);
// Other-contact and group "Telefonlar" box: separators made ";", invalid numbers dropped (each
// told through the prompter as the compose window tells it).
struct CleanedList {
    QString text;
    bool dropped = false;
};
CleanedList telefonListesi(const QString &box, Prompter &prompter);

// A form box's text into a column of the row being edited: a text equal to what the column
// shows leaves the value as stored, an empty text empties it. Throws DataError for a value
// the column cannot take.
void setFromText(TableView &view, const QString &column, const QString &text);

// "Değiştir" of a form: the current row read anew (what another PC saved shows) and put into
// edit state; its version is the one the save checks. False, and told, when another PC
// deleted it. A row already in edit or insert state stays as it is.
bool duzenlemeyeBasla(TableView &view, Prompter &prompter);

// How a form's save ended.
enum class SaveOutcome {
    Saved,
    // The row changed on another PC and the user kept that: the view edits the row anew as it
    // is now, for the form to show.
    TheirsKept,
    // The row was deleted on another PC and the user let it go: the view is in browse state.
    Dropped,
};
// Posts the row of a form. When another PC changed or deleted it since it was read, asks
// ("Hayır", keeping the other PC's work, the default) and does what the answer says. Other
// refusals throw DataError as post() does, the view left in its edit or insert state.
SaveOutcome kaydet(TableView &view, Prompter &prompter);

// The marked rows among the rows that the view shows.
int markedInView(TableView &view);

// "Seçilenleri Sil" of the students: asks, then deletes the marked rows of the view in one
// statement. Returns the rows deleted.
int seciliOgrencileriSil(TableView &teldefteri, Prompter &prompter);
// The staff tab's delete button: the same over the staff view, with its own question.
int seciliPersoneliSil(TableView &personel, Prompter &prompter);
// The delete button of the groups and others tabs: the current row, after asking. `nameColumn`
// names the row in the question.
bool aktifKaydiSil(TableView &view, const QString &nameColumn, Prompter &prompter);

// "Seçilen öğrencilerin sınıfını değiştir": asks for the new class and gives it to every
// marked row of the view; the student filter is off afterwards. Returns the rows changed, -1
// when cancelled.
int sinifDegistir(TableView &teldefteri, Prompter &prompter);

// "Numara Düzenle(...)": a row whose Telefon1 is not a mobile number takes Telefon2 or else
// Telefon3 in its place when that one is (the two swap). Every row of the table, whatever the
// filter, which is put back afterwards. Returns the rows changed.
int ogrenciNumaralariniDuzenle(TableView &teldefteri);
// "Numaraları düzenle" of the staff: spaces out of every `Telefonlar` of the view, then one
// message per row whose `Telefonlar` is not one mobile number. Returns the rows told.
int personelNumaralariniDuzenle(TableView &personel, Prompter &prompter);

// "Seçilen Öğrencilerden yeni Grup oluştur": each marked student of the view gives its
// Telefon1 and ";" (an empty one ";" alone).
QString seciliOgrencilerinTelefonlari(TableView &teldefteri);
// Opens the groups view and starts a new group holding those numbers.
void yeniGrupBaslat(Store &store);

// Leaving the student grid with a change pending: asks whether to keep it (saved as kaydet
// saves).
void bekleyenDegisiklik(TableView &view, Prompter &prompter);

// Mobile numbers that stand on more than one student record.
struct NumberHolder {
    qint64 key = 0; // the row's key in the table
    qint64 ogrencino = 0;
    QString adiSoyadi;
    QString sinifi;
    QString column;  // Telefon1, Telefon2 or Telefon3
    QString written; // the number as the record holds it
};
struct RepeatedNumber {
    QString number; // the ten digits after the leading 0 or 90
    QList<NumberHolder> holders;
};
// In number order; holders in school-number order.
QList<RepeatedNumber> telefonTekrarlari(Database &contacts);
// Clears every student mark and marks the holders of these numbers. Returns the rows marked.
int tekrarlananlariIsaretle(TableView &teldefteri, const QList<RepeatedNumber> &repeats);

} // namespace kayit
} // namespace lumo
