#pragma once

// Pasted report text stored: one day's absences into the absence list, class lists and the
// parents report into the phone book, absence totals onto the students. The window and
// `lumosms-cli paste` both run these; the readers themselves are in pastedtext.h.

#include "pastedtext.h"

#include "core/database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace lumo {

class AbsenceList;
class Database;
class Prompter;
class Store;

namespace pasted {
inline const QString MsgNotCopied = QStringLiteral("Yapıştırılacak bilgiler KOPYLANMAMIŞ");
inline const QString MsgTooShort = QStringLiteral(
    "Veri yeterince uzun değil, lütfen doğru bilgi yapıştırdığınızdan emin olunuz");
inline const QString MsgPasteFirst = QStringLiteral("Lütfen önce verileri yan taraftaki kutuya yapıştırınız");
// The headings of the lists that gather many lines' messages of one kind ("%1": how many).
inline const QString MsgUnreadList = QStringLiteral(
    "%1 satır okunamadı ve listeye alınmadı; her biri aşağıda listelenmiştir. Yapıştırdığınız metnin ve seçtiğiniz "
    "biçimin doğru olduğunu kontrol ediniz.");
inline const QString MsgRefusedList = QStringLiteral("%1 satır listeye aktarılamadı; her biri aşağıda listelenmiştir.");
inline const QString MsgNotAddedList = QStringLiteral(
    "%1 öğrenci telefon rehberine eklenemedi; her biri aşağıda listelenmiştir.");
inline const QString MsgTotalsUnreadableList = QStringLiteral(
    "%1 öğrencinin devamsızlık toplamları okunamadı ve güncellenemedi; her biri aşağıda listelenmiştir.");
inline const QString MsgTotalsNotFoundList = QStringLiteral(
    "%1 öğrencinin devamsızlık toplamları kaydedilemedi (öğrenci bulunamadı); her biri aşağıda listelenmiştir.");
inline const QString MsgNoEntries = QStringLiteral(
    "Seçilen TARİHTE Hiç devamsızlık bulunamadı!!!\rSeçtiğiniz tarihte devamsızlık girişinin "
    "girildiğinden\rSeçilen tarihte devamsızlık girişi yapılmış ise Diğer düğmeleri deneyiniz.");
inline const QString MsgListed = QStringLiteral(" adet öğrenci listelendi...");
inline const QString MsgPickNotGreen = QStringLiteral("Yukarı aşağı tuşlarını kullanarak üstteki üç etiketi yeşil yapınız.");
inline const QString MsgTooManyFailures = QStringLiteral("5 ten fazla hata oluştu, işlemi iptal etmek istiyormusunuz?");
inline const QString TooManyFailuresTitle = QStringLiteral("İLETİ");
inline const QString DeleteTitle = QStringLiteral(" U Y A R I . . .");
inline const QString MsgClassListsSaved = QStringLiteral(
    "Öğrenci Bilgileri kaydedildi. İlk ekrandan,Kişi öğrenci listesini gör diyerek, öğrencilerinizi görebilirsiniz. "
    "Listeyi gördüğünüz yerin sağ üstünden, telefon bilgilerini de alabilirsiniz");
inline const QString ManualTitle = QStringLiteral("BİLGİ");
inline const QString ManualPrompt = QStringLiteral("Yandaki listenin hangi sınıfın öğrencileri olduğunu giriniz");
inline const QString ManualPreset = QStringLiteral("örneğin \"1A\" gibi");
inline constexpr int MinimumLines = 6;

// The question before a parents import (or, `manual`, a manual class list).
QString deleteQuestion(int count, bool manual);
QString notAddedText(const QString &ogrencino, const QString &name);
// The parents import's closing message: none processed, or the rows stored.
QString parentsDoneText(int processed);
QString manualDoneText(int counted);
QString totalsNotFoundText(const TotalsLine &t, TotalsKind kind);
QString totalsUnreadableText(const TotalsLine &t);
} // namespace pasted

// What an import stored and what it could not read, for the command line's report.
struct PasteOutcome {
    int stored = 0;                      // rows or records written
    int counted = 0;                     // lines the import counted (processed records, numbered lines, totals lines)
    bool stopped = false;                // an error or the user ended it early
    bool notFound = false;               // totals: some students were not in the phone book
    QList<pasted::LineProblem> problems; // every line it could not read or store, with its message
    QStringList storedLines;             // each row stored, one line each (absenceRowLine, studentText, totals)
};

namespace pasted {
// "ogrencino|AdiSoyadi|Sinifi|Cinsiyeti|Aciklama|Telefon1|Telefon2|Telefon3" as stored.
QString studentText(const StudentLine &s);
// A text file read as if its text had been pasted: a byte-order mark, else UTF-8 when the bytes
// are valid UTF-8, else the Turkish Windows code page. Throws FileError.
QString readPastedFile(const QString &path);
} // namespace pasted

// "Devamsızlıkları Aktar" (layouts A, B, C): the box text is normalised, the list emptied
// (whatever its filter) and filled with the entries of `day`, each ticked; the messages of the
// layout are told as they happen, then the no-entries message when the list stays empty.
PasteOutcome importPastedAbsences(const QString &boxText, pasted::Layout layout, const QDate &day,
                                  const pasted::Markers &markers, AbsenceList &list, Prompter &prompter);

// Phone-book records of an import, in one transaction; the student view is read anew at the end.
class PhoneBookWriter {
public:
    explicit PhoneBookWriter(Store &store);
    ~PhoneBookWriter(); // finishes when not finished
    PhoneBookWriter(const PhoneBookWriter &) = delete;
    PhoneBookWriter &operator=(const PhoneBookWriter &) = delete;

    // False when the phone book refuses the record: a school number that is taken, or (with
    // `needNumber`) missing or not a whole number. Without `needNumber` such a number is left empty.
    bool add(const pasted::StudentLine &s, bool needNumber);
    // Sets the three totals of the student with that school number; false when there is none.
    bool setTotals(qint64 ogrencino, double excused, double unexcused, double overall);
    void finish();

private:
    Store &m_store;
    std::unique_ptr<Database::Transaction> m_tx;
    std::unique_ptr<Database::Repeated> m_insert;
};

// The students the phone book shows (its view, as filtered), or all of them when it is not open.
int shownStudents(Store &store);
// Deletes the students the phone book shows.
void deleteShownStudents(Store &store);

// "Sınıf listelerini(Tüm okul) yapıtırdım, Ogrencileri Aktar".
PasteOutcome importClassLists(const QString &boxText, Store &store, Prompter &prompter);

// The parents report with one of the methods: the delete question, the walk, the closing message.
// `stored` tells whether the records went in (the window then closes and shows the students).
PasteOutcome importParents(const QString &boxText, pasted::ParentMethod method, const pasted::ParentMarks &marks,
                           Store &store, Prompter &prompter);

// "Sınıf Listesi Aktar(Manuel liste)".
PasteOutcome importManualList(const QString &boxText, Store &store, Prompter &prompter);

// "Toplam Devamsızlıkları Güncelle >> >" and "2014 >>".
PasteOutcome importTotals(const QString &boxText, pasted::TotalsKind kind, int year, Store &store, Prompter &prompter);

} // namespace lumo
