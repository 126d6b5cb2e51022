#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace lumo {

class Clock;
class Prompter;
class Store;
class TableView;
struct TableDef;

// The three contact tabs that carry marks.
enum class ContactTab { Students = 0, Staff = 1, Groups = 2, Others = 3 };

// The check-list panel's six openers.
enum class CheckListKind { StudentClass, StudentAbsence, StaffBranch, StaffDuty, StaffClass, OthersGroup };

struct CheckListOpener {
    CheckListKind kind;
    const TableDef *table;
    QString query; // the distinct-value statement it runs
    QString column;
    QString purpose; // the compose window's description of the sending
};
const CheckListOpener &checkListOpener(CheckListKind kind);

// The main window's marking, counting and recipient-list operations. Every mark is written to
// the database at once; nothing here holds a selection in memory.
class Secim : public QObject {
    Q_OBJECT
public:
    Secim(Store &store, Prompter &prompter, Clock &clock, QObject *parent = nullptr);

    int secilenAdet = 0;
    QString aktiftelefon = QStringLiteral("telefon1");
    bool detayliRapor = true;
    // When the chosen column of a marked student holds no valid mobile, take the first valid one
    // of Telefon1..Telefon3 instead (the setting `ilkGecerliTelefon`, kept by the main window).
    bool ilkGecerliTelefon = false;

    // Counts: run the count statement, store it in secilenAdet, tell the tab's label.
    void label1iYenile();
    void label8iYenile();
    void label9uYenile();
    static QString countLabel(int marked, int rows);

    // A click on a row's `sec` cell.
    void toggleMark(ContactTab tab, int row);

    void hicbiriClick();
    void butonHepsiClick();
    void tumunuTemizle(const QString &table, bool refresh);
    void tumunuSec(TableView &view);
    // The staff and others select-all boxes.
    void staffSelectAll(bool ticked);
    void othersSelectAll(bool ticked);
    // "Seçili kayıtları göster".
    void showSelected(bool pressed);

    void filtreyiSakla();
    void filtreyiGeriGetir();

    // Check-list panel: the items of an opener, and the handler of a tick change.
    QStringList checkListItems(CheckListKind kind);
    void checkListChanged(CheckListKind kind, const QStringList &items, const QList<bool> &ticked);

    // "D.Olmynları seçme"
    void unmarkWithoutAbsence();
    // Birthday and missing-number views.
    int markTodaysBirthdays();
    void showComingBirthdays();
    void showMissingNumbers();

    // Recipient lists. `openCompose` shows the compose window modally with the list; the views'
    // filters are put back afterwards, also when something fails on the way.
    using ComposeOpener = std::function<void(const QString &list)>;
    void dizeyiHazirla(const QString &column, const ComposeOpener &openCompose);
    void dizeyiHazirla2(const QString &column, const ComposeOpener &openCompose);
    void dizeyiHazirla3(const QString &column, const ComposeOpener &openCompose);

    // One line of the skipped-students list: number, name, class and what each phone column holds.
    static QString skippedLine(const QString &ogrencino, const QString &adiSoyadi, const QString &sinifi,
                               const QStringList &phones);

    // The entry tags.
    static QString studentTag(const QString &ogrencino, const QString &adiSoyadi);
    static QString staffTag(const QString &adiSoyadi);
    static QString othersTag(const QString &adiSoyadi);

Q_SIGNALS:
    void countChanged(lumo::ContactTab tab, const QString &label);
    // The student / staff select-all boxes were ticked by an operation (without their action).
    void studentSelectAllTicked();
    void staffSelectAllTicked();
    // `tumunuTemizle` asks the window to redraw the student select-all picture from its box.
    void syncSelectAllPicture();

private:
    TableView *viewOf(const QString &table);
    void count(ContactTab tab);

    Store &m_store;
    Prompter &m_prompter;
    Clock &m_clock;
    QString m_savedFilter;
    bool m_savedFiltered = false;
};

namespace secim {
inline const QString MsgBadNumbers = QStringLiteral(
    "Seçilen kayıtlardaki, %1 adet geçersiz yada olmayan numaraya sms gitmeyecek, isterseniz seçilen kayıtları kontrol "
    "edebilirsiniz.");
// The list of the students a student list left out, shown after MsgBadNumbers.
inline const QString SkippedTitle = QStringLiteral("SMS Gitmeyecek Öğrenciler");
inline const QString SkippedHeading = QStringLiteral(
    "Şu %1 öğrencinin %2 sütununda geçerli bir cep telefonu numarası yok, bu öğrencilere SMS gitmeyecek:");
inline const QString SkippedHeadingFallback = QStringLiteral(
    "Şu %1 öğrencinin Telefon1, Telefon2 ve Telefon3 sütunlarının hiçbirinde geçerli bir cep telefonu numarası yok, bu "
    "öğrencilere SMS gitmeyecek:");
inline const QString SkippedHint = QStringLiteral(
    "İpucu: \"SMS Gönder(F12)\" düğmesinin yanındaki menüden \"%1\" seçeneği işaretlenirse, seçilen sütunda geçerli "
    "numarası olmayan öğrenciye Telefon1-Telefon3 içindeki ilk geçerli cep telefonu numarasından gönderilir.");
inline const QString FallbackCaption = QStringLiteral("Numarası geçersizse diğer telefonların ilk geçerlisine gönder");
inline const QString EmptyPhone = QStringLiteral("(boş)");
inline const QString MsgInternal78542 = QStringLiteral("içsel hata:78542");
inline const QString MsgInternal456673 = QStringLiteral("içsel hata:456673");
inline const QString MsgNoBirthdayToday = QStringLiteral("Bu gün doğum günü olan öğrenci bulunamadı, Seçili kayıt yok");
inline const QString MsgListed = QStringLiteral(" adet kayıt listelendi");
} // namespace secim

} // namespace lumo
