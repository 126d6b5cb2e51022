// e-Okul's class list ("Sınıf Listesi") exported to Excel, into the phone book.

#include "imports/phonebookimport.h"
#include "imports/sheetreader.h"
#include "tablesheet.h"

#include "core/database.h"
#include "core/errors.h"
#include "core/store.h"
#include "core/tableview.h"
#include "support/programfixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumo;
using lumo::test::ProgramFixture;

namespace {

// Two class blocks, each under its title, with its headings and the counters after it.
QList<QStringList> classListSheet()
{
    // Shared by the three blocks below, since each block repeats its headings under its own title.
    const QStringList headings{QStringLiteral("S.No"),   QStringLiteral("Öğrenci No"), QStringLiteral("Adı"),
                               QStringLiteral("Soyadı"), QStringLiteral("Cinsiyeti"),  QStringLiteral("Pansiyon Durum")};
    // Rows may be shorter than the headings, as the title and counter rows are, and no padding is
    // added.
    const auto r = [](std::initializer_list<const char *> cells) {
        QStringList row;
        for (const char *c : cells)
            row << QString::fromUtf8(c);
        return row;
    };
    // Positions matter: the student without a name stands in the sixth row, counted from 1, and
    // the test expects that number in the message. Counter rows hold a figure in the second
    // column, where student rows hold the school number, so the import must not take "Kız Öğrenci
    // Sayısı : 1" for student 1. The titles vary in column and in letter case.
    return {r({"T.C. ÖRNEK KAYMAKAMLIĞI"}),
            r({"", "", "Örnek Anadolu Lisesi 10. Sınıf / A Şubesi Sınıf Listesi"}),
            headings,
            r({"1", "101", "Ali", "YILMAZ", "Erkek", "Gündüzlü"}),
            r({"2", "102", "Ayşe Nur", "KAYA", "Kız", "Gündüzlü"}),
            r({"3", "103", "", "", "Erkek", "Gündüzlü"}), // a number without a name
            {},
            r({"Kız Öğrenci Sayısı :", "1"}),
            r({"Erkek Öğrenci Sayısı :", "2"}),
            r({"Toplam Öğrenci Sayısı :", "3"}),
            r({"ÖRNEK ANADOLU LİSESİ 9. SINIF / B ŞUBESİ SINIF LİSTESİ"}),
            headings,
            r({"1", "201", "Can", "ÖZ", "Erkek", "Yatılı"}),
            r({"2", "104", "Mehmet", "ÖZTÜRK", "Erkek", ""}),
            r({"Kız Öğrenci Sayısı :", "0"}),
            r({"Hazırlık Sınıfı Listesi"}), // a block whose title names no class
            headings,
            r({"1", "501", "Ece", "SU", "Kız", ""})};
}

class ClassListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx.openContacts();
        // Opened before the rows below are inserted by plain SQL, so the view does not know them
        // yet. That lets the row count at the end of the import test show that the view was read
        // again.
        fx.store->teldefteri().open();
        // Both students start in 9A, with phones that the sheet has no column for. The import
        // moves 101 to 10A and 104 to 9B and must leave those phones alone.
        fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Sinifi, Telefon1, Aciklama) VALUES "
                               "(101, 'Ali Yılmaz', '9A', '05321112233', 'Veli Yılmaz'), "
                               "(104, 'Mehmet Öztürk', '9A', '05441112233', NULL)"));
    }

    // Goes through a real workbook on disk, so the tests cover the file reader as well as the
    // import. A second call in one test would write to the same path.
    std::unique_ptr<SheetRows> write(const QList<QStringList> &rows)
    {
        const QString path = dir.filePath(QStringLiteral("sinif_listesi.xlsx"));
        lumo::test::writeTableSheet(path, rows, QStringLiteral("Sheet1"));
        return openClassListSheet(*Workbook::open(path));
    }

    // "name|class|phone1|remark|gender", or "<none>".
    QString row(int no)
    {
        // Stays as it is when the query finds no row, which keeps a missing student apart from one
        // whose columns are all empty ("||||"). A NULL column reads as empty text.
        QString out = QStringLiteral("<none>");
        fx.store->contacts().query(
            QStringLiteral("SELECT AdiSoyadi, Sinifi, Telefon1, Aciklama, Cinsiyeti FROM teldefteri WHERE ogrencino = ?"),
            {no}, [&](const SqlRow &r) {
                QStringList f;
                for (int c = 0; c < r.count(); ++c)
                    f << r.value(c).toString();
                out = f.join(u'|');
                return false;
            });
        return out;
    }

    QTemporaryDir dir;
    ProgramFixture fx;
    // Declared after fx because members are built in order of declaration and this one takes
    // references into it.
    PhoneBookImport import{*fx.store, *fx.settings, fx.prompter, fx.clock};
};

TEST(ClassListTitle, ClassAsTheProgramWritesIt)
{
    // The class is the grade's digits followed by the section in capitals, with no regard to the
    // school name before it, to blanks or to case: "12.Sınıf/c Şubesi" gives 12C. A title without
    // a grade and section gives an empty text.
    const struct {
        const char *title, *cls;
    } cases[] = {
        {"Örnek Lisesi 10. Sınıf / A Şubesi Sınıf Listesi", "10A"},
        {"ÖRNEK LİSESİ 9. SINIF / B ŞUBESİ SINIF LİSTESİ", "9B"},
        {"12.Sınıf/c Şubesi", "12C"},
        {"Sınıf Listesi", ""},
        {"Kız Öğrenci Sayısı :", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(importmsg::classFromTitle(QString::fromUtf8(c.title)), QString::fromUtf8(c.cls)) << c.title;
}

TEST_F(ClassListTest, BlocksGiveClassesStudentsAreUpdatedOrAddedPhonesKept)
{
    auto sheet = write(classListSheet());
    const ImportResult r = import.classList(*sheet);
    // Name, class and gender come from the sheet; phone and remark stay as they were.
    EXPECT_EQ(row(101), QStringLiteral("Ali YILMAZ|10A|05321112233|Veli Yılmaz|Erkek"));
    EXPECT_EQ(row(102), QStringLiteral("Ayşe Nur KAYA|10A|||Kız"));
    EXPECT_EQ(row(103), QStringLiteral("<none>")); // never stored half
    EXPECT_EQ(row(201), QStringLiteral("Can ÖZ|9B|||Erkek"));
    EXPECT_EQ(row(104), QStringLiteral("Mehmet ÖZTÜRK|9B|05441112233||Erkek"));
    EXPECT_EQ(row(501), QStringLiteral("Ece SU||||Kız")); // not given the class of the block before
    // Saved are 101, 102, 201, 104 and 501. Three of them, 102, 201 and 501, are new, and 103 is
    // the one failure.
    EXPECT_EQ(r.saved, 5);
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(r.failed, 1);
    // The unread row is quoted by its filled cells alone, so the two missing names leave no gap
    // between 103 and Erkek.
    EXPECT_EQ(fx.prompter.infos(),
              (QStringList{importmsg::classListRowUnread(6, QStringLiteral("3 103 Erkek Gündüzlü")),
                           importmsg::classListDone(5, 3)}));
    EXPECT_EQ(fx.prompter.infos().last(), QStringLiteral("Aktarım Tamamlandı, 5 öğrenci aktarıldı (3 yeni kayıt)."));
    EXPECT_EQ(fx.store->teldefteri().rowCount(), 5); // the shared view re-read
}

TEST_F(ClassListTest, AnotherWorkbookIsRefusedBeforeAnythingIsWritten)
{
    // Has a school number heading and a row that could pass for a student, yet lacks the class
    // title and the separate name columns of the class list.
    auto sheet = write(
        {{QStringLiteral("Öğrenci No"), QStringLiteral("Adı Soyadı")}, {QStringLiteral("301"), QStringLiteral("Ece")}});
    try {
        import.classList(*sheet);
        // Without this the test would pass when nothing is thrown, as the check of the message
        // sits in the catch block.
        ADD_FAILURE() << "no error";
    } catch (const DataError &e) {
        EXPECT_EQ(e.message(), importmsg::NotClassList);
    }
    EXPECT_EQ(row(301), QStringLiteral("<none>"));
}

} // namespace
