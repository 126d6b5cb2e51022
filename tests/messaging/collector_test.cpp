#include "messaging/collector.h"

#include "core/tableview.h"
#include "support/programfixture.h"

#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::test;

namespace {

// The view is opened after the students are inserted, and the row positions used in the tests
// follow that order. The school numbers have three, four and five digits because their length
// decides how a line is read.
class CollectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx.openContacts();
        struct S {
            int no;
            const char *name, *t1;
        } students[] = {
            {101, "Ali Yılmaz", "05321112233"},
            {1234, "Ayşe Kaya", "5441112233"},
            {12345, "Zeynep Şahin", "05051112200"},
            {103, "Mehmet Öz", ""},
        };
        for (const auto &s : students)
            fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Telefon1) VALUES (?,?,?)"),
                    {s.no, QString::fromUtf8(s.name), QString::fromUtf8(s.t1)});
        v().open();
    }
    TableView &v() { return fx.store->teldefteri(); }

    ProgramFixture fx;
};

TEST_F(CollectorTest, AddingStudentsKeepsEachLineOnceInTheOrderGiven)
{
    QStringList box{QStringLiteral("05441112233")};
    EXPECT_EQ(addStudents(box, v(), {2, 0, 2}, fx.prompter), 2);
    EXPECT_EQ(box,
              (QStringList{QStringLiteral("05441112233"), QStringLiteral("05051112200 // Zeynep Şahin"),
                           QStringLiteral("05321112233 // Ali Yılmaz")}));
    EXPECT_EQ(fx.prompter.infos(), QStringList{collector::MsgAlreadyListed});

    fx.prompter.clear();
    EXPECT_EQ(addStudents(box, v(), {0}, fx.prompter), 0);
    EXPECT_EQ(box.size(), 3);
    EXPECT_EQ(fx.prompter.infos(), QStringList{collector::MsgAlreadyListed});
}

TEST(CollectorLines, SplitAtEveryKindOfLineBreak)
{
    // A carriage return with a newline counts as one break. The empty line in the middle is kept,
    // but the break at the end adds no further line.
    EXPECT_EQ(collector::lines(QStringLiteral("101\r\n102\r103\n\n104\n")),
              (QStringList{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103"), QString(),
                           QStringLiteral("104")}));
    EXPECT_TRUE(collector::lines(QString()).isEmpty());
}

TEST_F(CollectorTest, SendingToAllTurnsSchoolNumbersIntoPhonesAndRestoresTheFilter)
{
    v().applyFilter(QStringLiteral("ogrencino=103"));
    QString handed = QStringLiteral("<not opened>");
    QString filterWhileOpen;
    const QStringList box{QStringLiteral("101"),   QStringLiteral("05441112233 // Ayşe Kaya"),
                          QStringLiteral("  "),    QStringLiteral(" 1234 "),
                          QStringLiteral("12345"), QStringLiteral("0505 111 22 00")};
    const CollectorSend s = tumuneGonder(box, v(), fx.prompter, [&](const QString &list) {
        handed = list;
        filterWhileOpen = v().isFiltered() ? v().filter() : QStringLiteral("<off>");
    });
    EXPECT_FALSE(s.changed);
    // Four characters are a school number; five are a phone number whatever student has them.
    EXPECT_EQ(handed, QStringLiteral("05321112233;05441112233;5441112233;12345;0505 111 22 00;"));
    EXPECT_EQ(s.box[0], QStringLiteral("05321112233 // 101,Ali Yılmaz"));
    EXPECT_EQ(s.box[3], QStringLiteral("5441112233 // 1234,Ayşe Kaya"));
    EXPECT_EQ(filterWhileOpen, QStringLiteral("<off>"));
    EXPECT_TRUE(v().isFiltered());
    EXPECT_EQ(v().filter(), QStringLiteral("ogrencino=103"));
    EXPECT_EQ(v().rowCount(), 1);
    EXPECT_TRUE(fx.prompter.infos().isEmpty());
}

TEST_F(CollectorTest, AnUnknownSchoolNumberIsMarkedAndStopsEveryPressUntilRemoved)
{
    v().applyFilter(QStringLiteral("ogrencino=103"));
    int opened = 0;
    auto press = [&](const QStringList &box) {
        return tumuneGonder(box, v(), fx.prompter, [&](const QString &) { ++opened; });
    };
    const CollectorSend first = press({QStringLiteral("101"), QStringLiteral("999"), QStringLiteral("ab")});
    EXPECT_TRUE(first.changed);
    EXPECT_EQ(first.box,
              (QStringList{QStringLiteral("05321112233 // 101,Ali Yılmaz"), QStringLiteral(" // kayıtlı değil? OgrNo:999"),
                           QStringLiteral(" // kayıtlı değil? OgrNo:ab")}));
    EXPECT_EQ(fx.prompter.infos(), QStringList{collector::MsgListChanged});
    EXPECT_FALSE(v().isFiltered()); // stays off after a change

    fx.prompter.clear();
    const CollectorSend second = press(first.box);
    EXPECT_TRUE(second.changed);
    EXPECT_EQ(second.box, first.box);
    EXPECT_EQ(fx.prompter.infos(), QStringList{collector::MsgListChanged});

    fx.prompter.clear();
    const CollectorSend third = press({first.box[0]});
    EXPECT_FALSE(third.changed);
    EXPECT_EQ(third.list, QStringLiteral("05321112233;"));
    EXPECT_EQ(opened, 1);
}

TEST_F(CollectorTest, SchoolNumberSearchFiltersToTheFoundAndNamesTheMissing)
{
    const NumberSearch r = numaralaribul({QStringLiteral("101"), QStringLiteral("Ali"), QString(), QStringLiteral("9999"),
                                          QStringLiteral(" 1234\t"), QStringLiteral("77"), QStringLiteral("1.5")},
                                         v(), fx.prompter);
    // Only whole numbers are searched for: 101 and 1234 are found, 9999 and 77 are missing. "Ali",
    // the empty line and "1.5" count as neither.
    EXPECT_EQ(r.found, 2);
    EXPECT_EQ(r.missing, 2);
    EXPECT_EQ(fx.prompter.infos(),
              QStringList{QStringLiteral("\r9999\r77 numaralı öğrenciler bulunamadı(2 öge), lütfen öğrenci listesinde var "
                                         "olduğundan emin olunuz.\r2 numara, eşleştirildi ve seçildi.")});
    EXPECT_TRUE(v().isFiltered());
    // The conditions follow the order of the input, one for each student found.
    EXPECT_EQ(v().filter(), QStringLiteral("(ogrencino=101) or (ogrencino=1234)"));
    EXPECT_EQ(v().rowCount(), 2);
}

TEST_F(CollectorTest, SchoolNumberSearchWithNothingFoundLeavesTheViewUnfiltered)
{
    // This earlier filter must be gone afterwards: unlike sending, the search does not put it
    // back, even when no line holds a school number.
    v().applyFilter(QStringLiteral("ogrencino=103"));
    const NumberSearch r = numaralaribul({QStringLiteral("abc"), QStringLiteral("05321112233 // Ali")}, v(), fx.prompter);
    EXPECT_EQ(r.found, 0);
    EXPECT_EQ(r.missing, 0);
    EXPECT_TRUE(fx.prompter.infos().isEmpty());
    EXPECT_FALSE(v().isFiltered());
}

} // namespace
