#pragma once

// Imports of sheet rows into the phone book: e-Okul absence totals, the registration form, the
// free import into students or staff, the update of students by name, and the zero-fill of
// empty absence counts. The import window and lumosms-cli both run this code.
//
// Rows are written straight to the database inside one transaction and the shared views are
// re-read at the end. A row whose saving fails is reported and dropped and the import goes on
// (more than a few such rows are told as one list); an error that stops the import (a missing
// column, a school number that is not a whole number, a database that cannot be written, a full
// disk, a lost server) is thrown once and keeps the rows saved before it.

#include "sheetreader.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace lumo {

class Clock;
class DegerDeposu;
class Prompter;
class Store;
class TableView;

namespace importmsg {
inline const QString Done = QStringLiteral("Aktarım Tamamlandı...");
// The heading of the list that gathers the rows that could not be saved, when they are many.
inline const QString FailedList = QStringLiteral("%1 adet kayıt aktarılamadı; her biri aşağıda listelenmiştir.");
inline const QString NoStudentNumber = QStringLiteral(
    "Öğrenci No boş bırakılamaz, excel belgesinde yok ise bu alan otomatik sayıyı seçiniz");
// Said after a missing key column: the workbook is most likely another report, so the user is
// told which file each import wants.
inline const QString NotTotalsReport = QStringLiteral(
    "\rSeçilen dosya e-Okul'un \"Öğrenci Devamsızlık Toplamları\" raporu değil. Lütfen bu raporu e-Okul'dan Excel "
    "olarak alıp kaydettiğiniz dosyayı seçiniz.");
inline const QString NotRegistrationForm = QStringLiteral(
    "\rSeçilen dosya programın kayıt formu (SMSKayit.xls) değil. Lütfen \"Öğrenci/Kişi Kayıtlarını Excel dosyasına "
    "girerek içeri aktarmak istiyorum\" ile açılan formu doldurup kaydettiğiniz dosyayı seçiniz; başka bir listeyi "
    "\"Herhangi bir excel dosyasından\" seçeneği ile aktarabilirsiniz.");
inline const QString NameListColumns = QStringLiteral(
    "\rBu aktarım için sayfanın ilk satırında \"Adı Soyadı\", \"Cep tel\", \"EV Tel\" ve \"Baba Adı\" başlıklı "
    "sütunlar olmalıdır.");
QString willImport(int rows);   // rows + " adet kayıt aktarılACAK..."
QString rowsRead(int rows);     // rows + " adet kayıt alındı..."
QString absenceDone(int saved); // "Aktarım Tamamlandı, " + saved + " adet kayıt güncellendi, ..."
QString unmatched(int count);
QString rowFailed(const QString &firstColumn);        // "Birinci alanı " + ... + " olan kayıt aktarılamadı..."
QString registrationRowFailed(const QString &second); // "Numarası " + ... + " olan kayıt aktarılamadı..."
QString transferred(int saved);                       // saved + " adet kayıt aktarıldı..."
QString missingDataFile(const QString &code);         // "aktarım ile ilgili veri dosyası bulunamadı..." + code
QString cancelled(int saved);
QString emptySheet(const QString &sheet);
inline const QString NotClassList = QStringLiteral(
    "Seçilen dosyada \"Öğrenci No\", \"Adı\" ve \"Soyadı\" başlıklı bir sınıf listesi bulunamadı. Lütfen e-Okul'un "
    "\"Sınıf Listesi\" raporunu Excel olarak alıp kaydettiğiniz dosyayı seçiniz.");
// The heading of the list of class-list rows that could not be read, when they are many.
inline const QString UnreadList = QStringLiteral("%1 satır okunamadı; her biri aşağıda listelenmiştir.");
QString classListDone(int saved,
                      int added); // "Aktarım Tamamlandı, " + saved + " öğrenci aktarıldı (" + added + " yeni kayıt)."
// A class-list row that has a number but no name, or a name but no number (row as Excel shows it).
QString classListRowUnread(int sheetRow, const QString &text);
// "... 10. Sınıf / A Şubesi ... Sınıf Listesi" as the program writes the class: "10A"; empty
// when the text names no class.
QString classFromTitle(const QString &text);
inline const QString SheetNameTitle = QStringLiteral("Bilgi İsteği");
inline const QString SheetNamePrompt = QStringLiteral(
    "Sayın kullanıcımız, excel bağlantısı sağlanamadı, Lütfen seçtiğiniz excel belgesini dışardan açarak verilerin "
    "alınacağı sayfanın adını giriniz(örn: Sayfa1, Sayfa2, Sheet1, Sheet2 vs..)");
} // namespace importmsg

// The sheet an import reads: "Sayfa1"; when the workbook has none, the name the user gives
// ("Sheet1" when the box is cancelled). A second failure throws the reader's error.
std::unique_ptr<SheetRows> openImportSheet(const Workbook &workbook, Prompter &prompter);

// The class list's sheet: e-Okul exports it as the workbook's one sheet, so the first is taken.
// It is read whole (no heading row: every block has its own). Throws DataError when the
// workbook has no worksheet.
std::unique_ptr<SheetRows> openClassListSheet(const Workbook &workbook);

// The three ways of the absence-totals import.
enum class AbsenceVariant {
    FirstTerm,  // primary school, first term: the totals replace the stored ones
    SecondTerm, // primary school, second term: the totals are added to the first term's
    HighSchool, // consecutive rows of one student add their excused and unexcused absences
};

enum class FreeTarget { Students, Staff };

// Told how far an import is after every sheet row; answering false stops it after the row in
// hand (the rows saved so far stay).
using ImportProgress = std::function<bool(int done, int total)>;

struct ImportResult {
    int saved = 0;  // rows stored (updated or added)
    int added = 0;  // new rows among the handled ones
    int failed = 0; // rows whose saving failed (reported and dropped)
    bool cancelled = false;
    QStringList mapping; // the mapping lines used
};

class PhoneBookImport {
public:
    PhoneBookImport(Store &store, DegerDeposu &settings, Prompter &prompter, const Clock &clock);

    void setProgress(ImportProgress progress) { m_progress = std::move(progress); }

    // e-Okul "Öğrenci Devamsızlık Toplamları": the number column picks the mapping file
    // ("devam" + column + ".esl" in the data folder). With `replaceNames` off, students already
    // in the phone book keep their names. Ends with "sondevam" and the zero-fill.
    ImportResult absenceTotals(SheetRows &sheet, AbsenceVariant variant, bool replaceNames);
    // The filled registration form, through its mapping list: finds students by "OgrenciNo",
    // adds the missing ones; an empty cell never clears a field.
    ImportResult registration(SheetRows &sheet, const QStringList &mapping);
    // Any sheet into new student or staff rows, through a mapping list whose consecutive lines
    // with one target form a fallback chain. With `replaceSame`, a student whose number (a staff
    // member whose name) is in the table already gets the row's values instead of a second row.
    ImportResult freeTransfer(SheetRows &sheet, const QStringList &mapping, FreeTarget target, bool replaceSame = false);
    // Fixed columns "Adı Soyadı", "Cep tel", "EV Tel", "Baba Adı": a student found by name (rule
    // `bul`) gets the mobile number, a missing one is added with the numbers 6001, 6002, ...
    ImportResult updateByName(SheetRows &sheet);
    // e-Okul's "Sınıf Listesi" exported to Excel: one sheet of class blocks, each under a title
    // naming its class ("10. Sınıf / A Şubesi"), with its own headings (S.No, Öğrenci No, Adı,
    // Soyadı, Cinsiyeti, ...) and counter rows after it. The sheet is read whole, heading row
    // or not. Each numbered row gives a student: found by `ogrencino` and updated, or added, with
    // `AdiSoyadi` = Adı + " " + Soyadı, `Sinifi` from the block's title and `Cinsiyeti`; phones and
    // every other field are left as they are, an empty cell changes nothing. A row with a number
    // but no name (or a name but no number) is reported, never stored. A sheet without such
    // headings throws DataError (NotClassList).
    ImportResult classList(SheetRows &sheet);

private:
    // Runs `row` on every sheet row in order, telling the progress; false when stopped.
    bool eachRow(SheetRows &sheet, const std::function<void()> &row);

    Store &m_store;
    DegerDeposu &m_settings;
    Prompter &m_prompter;
    const Clock &m_clock;
    ImportProgress m_progress;
};

// "DEvamsızlığı olmayanları SIFIR yap": the student filter is switched off and every empty
// `ozurluDevamsizlik`, `ozursuzDevamsizlik` or `toplamDevamsizlik` becomes 0 (each on its own).
// Returns the number of rows changed.
int zeroFillAbsences(Store &store);

// The name rule of the update by name: a-z become A-Z (no other letter changes case), then the
// first "Ş", "İ", "Ö", "Ğ", "Ü", "Ç" each become S, I, O, G, U, C and the first two blanks one.
QString bulForm(const QString &name);
inline bool bul(const QString &a, const QString &b)
{
    return bulForm(a) == bulForm(b);
}

namespace freeimport {
// The fields the selectors of the free import feed, in selector order.
const QStringList &studentTargets(); // the first twelve fields of teldefteri
const QStringList &staffTargets();   // the first five fields of personel
// One line choice + " -> " + target for every selector with a choice (`choices` in selector
// order; an empty text is no choice).
QStringList buildList(const QStringList &choices, const QStringList &targets);
// The first twelve values of a column as text, each followed by ", ", for the preview line; ""
// for "Otomatik Sayı".
QString preview(SheetRows &sheet, const QString &column);
} // namespace freeimport

} // namespace lumo
