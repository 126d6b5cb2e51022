/*
 * Checks how marking contacts, filtering the views that show them and composing the recipient text
 * depend on one another. Calls go to secim, which works on the views and database of fx.store.
 * Results are read back from stored marks, the view's filter and row count, the labels and the
 * messages fx.prompter recorded. Marks and filters are independent: a row can stay marked while it
 * is hidden, and a label gives the marked rows first and the shown rows in brackets. Preparation
 * has to come before a spy is made or a label cleared, or it would be counted too.
 */
#include "contactsfixture.h"

#include "core/tableview.h"
#include "support/marking.h"

using namespace lumo;
using lumo::test::ContactsTest;

TEST_F(ContactsTest, SelectAllOfTwoClassesMarksExactlyThoseRows)
{
    // Student 105 is in 11C, the class left unticked below. The mark shows that the check list
    // clears rows outside the new filter as well.
    test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino=105"));
    // Items and ticks pair by position, so 11C goes with false and drops out of the condition.
    secim.checkListChanged(CheckListKind::StudentClass, {"10B", "11C", "9A"}, {true, false, true});
    EXPECT_EQ(fx.store->teldefteri().filter(), QStringLiteral("((sinifi='10B') or (sinifi='9A'))"));
    EXPECT_EQ(marked(QStringLiteral("teldefteri")), QVariantList{}); // the check list clears, never marks
    QSignalSpy ticked(&secim, &Secim::studentSelectAllTicked);
    // Marking follows the rows shown: two of 9A and two of 10B give 101 to 104, and 105 stays
    // unmarked.
    secim.tumunuSec(fx.store->teldefteri());
    EXPECT_EQ(marked(QStringLiteral("teldefteri")), (QVariantList{101, 102, 103, 104}));
    EXPECT_EQ(ticked.count(), 1);
    secim.label1iYenile();
    EXPECT_EQ(labels[0], QStringLiteral("4 adet kayıt seçildi(4)..."));
    EXPECT_EQ(secim.secilenAdet, 4);
}

TEST_F(ContactsTest, UntickingTheLastClassShowsAllAndKeepsTheLabel)
{
    // One ticked class shows two of the five students and clears the marks, hence 0 and (2) in the
    // label.
    secim.checkListChanged(CheckListKind::StudentClass, {"10B", "9A"}, {true, false});
    EXPECT_EQ(labels[0], QStringLiteral("0 adet kayıt seçildi(2)..."));
    // Emptying the captured text exposes a later write: if the next call sent a label, even the
    // same one, the last check would fail.
    labels[0].clear();
    secim.checkListChanged(CheckListKind::StudentClass, {"10B", "9A"}, {false, false});
    EXPECT_FALSE(fx.store->teldefteri().isFiltered());
    EXPECT_EQ(fx.store->teldefteri().rowCount(), 5);
    EXPECT_TRUE(labels[0].isEmpty());
}

// Each tick in the class list reads the student view once: on a school's server a read of
// every key of 50,000 students is a large part of the click.
TEST_F(ContactsTest, ATickInTheClassListReadsTheViewOnce)
{
    struct Case {
        const char *what;
        QString filterBefore; // empty: all students shown
        QList<bool> ticks;    // of 10B and 9A
        int rows;
    } cases[] = {
        {"two classes ticked, all shown before", {}, {true, true}, 4},
        {"one class ticked, another shown before", QStringLiteral("(sinifi='11C')"), {true, false}, 2},
        {"nothing ticked, one class shown before", QStringLiteral("(sinifi='10B')"), {false, false}, 5},
        {"nothing ticked, all shown before", {}, {false, false}, 5},
    };
    TableView &v = fx.store->teldefteri();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the state before the click. It runs before the spy exists, so its own reads are not
        // counted.
        if (c.filterBefore.isEmpty())
            v.setFiltered(false);
        else
            v.applyFilter(c.filterBefore);
        // Marks all students, also those hidden by the filter, so a click that cleared the shown
        // rows alone would fail below.
        test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true);
        QSignalSpy reads(&v, &TableView::rowsReset);
        secim.checkListChanged(CheckListKind::StudentClass, {"10B", "9A"}, c.ticks);
        // Clearing the marks and changing the filter must share one reset. Two separate refreshes
        // would give 2 here.
        EXPECT_EQ(reads.count(), 1);
        EXPECT_EQ(v.rowCount(), c.rows);
        EXPECT_EQ(marked(QStringLiteral("teldefteri")), QVariantList{});
        // The view shows what is stored: no row keeps the mark it had before the tick.
        for (int r = 0; r < v.rowCount(); ++r)
            EXPECT_FALSE(v.valueAt(r, v.columnIndex(u"sec")).toBool());
    }
}

TEST_F(ContactsTest, CheckListConditionsPerOpener)
{
    struct Case {
        CheckListKind kind;
        QStringList items;
        QString filter;
        QString purpose;
    } cases[] = {
        {CheckListKind::StudentAbsence,
         {"2,5", "3"},
         "((ozursuzDevamsizlik=2.5) or (ozursuzDevamsizlik=3))",
         "Devama göre sms"},
        {CheckListKind::StaffBranch,
         {"Fizik", "O'Brien"},
         "(bransi='Fizik') or (bransi='O''Brien')",
         "Personel, Branşa göre sms"},
        {CheckListKind::StaffDuty, {"Müdür"}, "(gorevi='Müdür')", "Personel, Göreve göre sms"},
        {CheckListKind::StaffClass, {"9A"}, "(sinifi='9A')", "Personel, sınıfa göre sms"},
        {CheckListKind::OthersGroup, {"Servis"}, "(grubu='Servis')", "Özel, Gruba göre sms"},
    };
    // Absence values are numbers: the comma of "2,5" becomes a point and no quotes are added.
    // Texts are quoted and an apostrophe is doubled, so it cannot end the SQL literal. The student
    // condition has one more pair of brackets round the whole; the staff and others conditions
    // have none.
    for (const auto &c : cases) {
        QList<bool> all(c.items.size(), true);
        secim.checkListChanged(c.kind, c.items, all);
        // The opener names the table its kind filters, which lets one loop check students, staff
        // and others.
        const CheckListOpener &o = checkListOpener(c.kind);
        EXPECT_EQ(fx.store->view(*o.table).filter(), c.filter);
        EXPECT_TRUE(fx.store->view(*o.table).isFiltered());
        EXPECT_EQ(o.purpose, c.purpose);
    }
    // Staff and others with nothing ticked: an empty filter, switched on, shows every row.
    secim.checkListChanged(CheckListKind::StaffBranch, {"Fizik"}, {false});
    EXPECT_EQ(fx.store->personel().rowCount(), 3);
}

TEST_F(ContactsTest, StaffSelectAllKeepsMarksOutsideTheFilter)
{
    // The one marked teacher is hidden by the filter set next, which shows two others. Selecting
    // all adds those 2 to the hidden 1: 3 marked, 2 shown.
    test::setMarks(fx.store->contacts(), QStringLiteral("personel"), true, QStringLiteral("\"Bransi\"='Matematik'"));
    fx.store->personel().applyFilter(QStringLiteral("(bransi='Fizik')"));
    secim.staffSelectAll(true);
    EXPECT_EQ(statements::countMarked(fx.store->contacts(), schema::personel), 3);
    EXPECT_EQ(labels[1], QStringLiteral("3 adet kayıt seçildi(2)..."));
    // Unmarking is not limited to the filter: the hidden mark goes too, so the count falls to 0
    // and not to 1.
    secim.staffSelectAll(false);
    EXPECT_EQ(statements::countMarked(fx.store->contacts(), schema::personel), 0);
}

TEST_F(ContactsTest, TumunuSecOnAnotherViewIsAnInternalError)
{
    // The rows are marked for this view as well; the message comes in addition to the work, not in
    // place of it.
    secim.tumunuSec(fx.store->diger());
    EXPECT_EQ(statements::countMarked(fx.store->contacts(), schema::diger), 2);
    EXPECT_EQ(fx.prompter.infos(), QStringList{secim::MsgInternal78542});
}

TEST_F(ContactsTest, ToggleMarkWritesAtOnceAndCounts)
{
    // The second argument is a row position counted from 0, so 2 means student 103 in the
    // unfiltered view.
    secim.toggleMark(ContactTab::Students, 2);
    EXPECT_EQ(marked(QStringLiteral("teldefteri")), QVariantList{103});
    EXPECT_EQ(labels[0], QStringLiteral("1 adet kayıt seçildi(5)..."));
    secim.toggleMark(ContactTab::Students, 2);
    EXPECT_EQ(marked(QStringLiteral("teldefteri")), QVariantList{});
    secim.toggleMark(ContactTab::Others, 0);
    // Labels are indexed by tab: students use 0, staff 1 and others 3.
    EXPECT_EQ(labels[3], QStringLiteral("1 adet kayıt seçildi(2)..."));
}

TEST_F(ContactsTest, ShowSelectedSavesAndRestoresTheFilter)
{
    fx.store->teldefteri().applyFilter(QStringLiteral("(sinifi='9A')"));
    // Student 105 is outside the 9A filter. Showing the selected rows replaces that filter;
    // narrowing it would leave 101 alone, one row instead of two.
    test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino IN (101, 105)"));
    secim.showSelected(true);
    EXPECT_EQ(fx.store->teldefteri().filter(), QStringLiteral("(sec=1)"));
    EXPECT_EQ(fx.store->teldefteri().rowCount(), 2);
    secim.showSelected(false);
    EXPECT_EQ(fx.store->teldefteri().filter(), QStringLiteral("(sinifi='9A')"));
    // Two rows again, but now 101 and 102 instead of 101 and 105. The filter text above is what
    // proves the restore.
    EXPECT_EQ(fx.store->teldefteri().rowCount(), 2);
    EXPECT_TRUE(fx.store->teldefteri().isFiltered());
}

TEST_F(ContactsTest, StudentListTagsValidNumbersAndCountsTheBadOnes)
{
    test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true);
    fx.store->teldefteri().applyFilter(QStringLiteral("(sinifi='9A') or (sinifi='10B') or (sinifi='11C')"));
    // Marked students without a valid mobile in the chosen column are left out and counted: 103
    // has another kind of number and 104 has none, hence 2. Valid numbers are written as stored,
    // with a leading 0, with 90 or with neither.
    const QString list1 = composeList([&](auto open) { secim.dizeyiHazirla(QStringLiteral("telefon1"), open); });
    EXPECT_EQ(list1,
              QStringLiteral("05321112233\"101_Ali Yılmaz\";5441112233\"102_Ayşe Kaya\";"
                             "905551112233\"105_Elif Çelik\";"));
    EXPECT_EQ(fx.prompter.infos(), QStringList{secim::MsgBadNumbers.arg(2)});
    EXPECT_EQ(secim.aktiftelefon, QStringLiteral("telefon1"));
    // The filter of before comes back.
    EXPECT_EQ(fx.store->teldefteri().filter(), QStringLiteral("(sinifi='9A') or (sinifi='10B') or (sinifi='11C')"));
    // Without this the first list's message would still be in infos, and the comparison with a
    // single message would fail.
    fx.prompter.clear();
    const QString list2 = composeList([&](auto open) { secim.dizeyiHazirla(QStringLiteral("telefon2"), open); });
    EXPECT_EQ(list2, QStringLiteral("05051112233\"102_Ayşe Kaya\";05331112233\"104_Mehmet Öz\";"));
    EXPECT_EQ(fx.prompter.infos(), QStringList{secim::MsgBadNumbers.arg(3)});
}

TEST_F(ContactsTest, SkippedStudentsAreListedAndTheFallbackTakesTheFirstValidMobile)
{
    test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino IN (102, 103, 104)"));
    // Student 102 now has a different valid mobile in all three columns, so the list shows which
    // column was used.
    fx.exec(QStringLiteral("UPDATE teldefteri SET \"Telefon3\"='05421112299' WHERE ogrencino=102"));
    const QString zeynep = QStringLiteral(
        "103 Zeynep Şahin (10B): Telefon1: 0312 444 55 66, Telefon2: (boş), Telefon3: (boş)");
    const QString mehmet = QStringLiteral("104 Mehmet Öz (10B): Telefon1: (boş), Telefon2: 05331112233, Telefon3: (boş)");
    struct Case {
        const char *column;
        // Student 104 has a mobile in Telefon2 alone, so this flag decides whether 104 is listed
        // or skipped. Student 103 has none in any column and is skipped either way.
        bool fallback;
        QString list;
        QStringList skipped;
    } cases[] = {
        {"telefon1", false, QStringLiteral("5441112233\"102_Ayşe Kaya\";"), {zeynep, mehmet}},
        {"telefon3", false, QStringLiteral("05421112299\"102_Ayşe Kaya\";"), {zeynep, mehmet}},
        // The fallback keeps a valid number of the chosen column and walks Telefon1..3 in order.
        {"telefon1", true, QStringLiteral("5441112233\"102_Ayşe Kaya\";05331112233\"104_Mehmet Öz\";"), {zeynep}},
        {"telefon3", true, QStringLiteral("05421112299\"102_Ayşe Kaya\";05331112233\"104_Mehmet Öz\";"), {zeynep}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + (c.fallback ? " fallback" : ""));
        fx.prompter.clear();
        // The choice is kept on the object and not passed with the call, so it must be set before
        // each list is composed.
        secim.ilkGecerliTelefon = c.fallback;
        const QString column = QString::fromLatin1(c.column);
        EXPECT_EQ(composeList([&](auto open) { secim.dizeyiHazirla(column, open); }), c.list);
        EXPECT_EQ(fx.prompter.infos(), QStringList{secim::MsgBadNumbers.arg(c.skipped.size())});
        const auto reports = fx.prompter.reports();
        // ASSERT ends the test here if no report came, before reports[0] is read from an empty
        // list.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].title, secim::SkippedTitle);
        EXPECT_EQ(reports[0].lines, c.skipped);
        // The conditional binds more loosely than +, so the hint belongs to the heading without
        // fallback alone. Replacing the first letter turns telefon1 into Telefon1. The counts are
        // fixed because the cases skip two students without the fallback and one with it.
        const QString heading = c.fallback
            ? secim::SkippedHeadingFallback.arg(1)
            : secim::SkippedHeading.arg(QStringLiteral("2"), QStringLiteral("T") + column.mid(1)) + QStringLiteral("\n") +
                secim::SkippedHint.arg(secim::FallbackCaption);
        EXPECT_EQ(reports[0].text, heading);
    }
    // Nobody left out: no message and no list.
    fx.prompter.clear();
    // Unmarks 103, whom no column can help. For 102 and 104 a number is found, so nobody is
    // skipped.
    test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), false, QStringLiteral("ogrencino=103"));
    secim.ilkGecerliTelefon = true;
    composeList([&](auto open) { secim.dizeyiHazirla(QStringLiteral("telefon1"), open); });
    EXPECT_TRUE(fx.prompter.records().empty());
}

TEST_F(ContactsTest, AfterAStudentSendingTheLabelCountsTheRowsShownAgain)
{
    test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino IN (101, 105)"));
    composeList([&](auto open) { secim.dizeyiHazirla(QStringLiteral("telefon1"), open); });
    EXPECT_EQ(fx.store->teldefteri().rowCount(), 5);
    // Two are marked and five are shown. The label has to be counted after the view is back to all
    // students; counted over the marked rows alone it would end in (2).
    EXPECT_EQ(labels[int(ContactTab::Students)], Secim::countLabel(2, 5));
}

TEST_F(ContactsTest, StudentListWithoutMarksIsEmptyAndRestoresAfterAFailure)
{
    EXPECT_EQ(composeList([&](auto open) { secim.dizeyiHazirla(QStringLiteral("telefon1"), open); }), QString());
    test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true);
    // The callback that receives the text throws. The exception must reach the caller, and the
    // view must still go back to showing all students, so the restore has to run on the error path
    // too.
    EXPECT_THROW(secim.dizeyiHazirla(QStringLiteral("telefon1"),
                                     [](const QString &) { throw std::runtime_error("kapandı"); }),
                 std::runtime_error);
    EXPECT_FALSE(fx.store->teldefteri().isFiltered());
}

TEST_F(ContactsTest, StaffListSplitsNumbersAndTagsEach)
{
    test::setMarks(fx.store->contacts(), QStringLiteral("personel"), true);
    fx.store->personel().applyFilter(QStringLiteral("(bransi='Matematik') or (bransi='Fizik')"));
    const QString list = composeList([&](auto open) { secim.dizeyiHazirla2(QStringLiteral("telefonlar"), open); });
    // A field may hold several numbers separated by semicolons. The first person has two and gets
    // two entries with the same tag. The semicolon after the second person's number adds no empty
    // entry, and the third has no number.
    EXPECT_EQ(list, QStringLiteral("05321110000\"Per:Veli Hoca\";05441110000\"Per:Veli Hoca\";05051110000\"Per:Nur Hoca\";"));
    EXPECT_EQ(secim.secilenAdet, 3);
    EXPECT_EQ(fx.store->personel().filter(), QStringLiteral("(bransi='Matematik') or (bransi='Fizik')"));
}

TEST_F(ContactsTest, OthersListCarriesTheNameTag)
{
    test::setMarks(fx.store->contacts(), QStringLiteral("diger"), true);
    const QString list = composeList([&](auto open) { secim.dizeyiHazirla3(QStringLiteral("telefonlar"), open); });
    // Both rows of diger are marked but one entry results. Here a space stands between number and
    // tag, unlike in the student and staff lists.
    EXPECT_EQ(list, QStringLiteral("05321119999 \"Servisçi Ahmet\";"));
}

TEST_F(ContactsTest, TodaysBirthdaysClearEarlierMarksFirst)
{
    // The filter set next hides 102 and shows 105; both marks have to go.
    test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino IN (102, 105)"));
    fx.store->teldefteri().applyFilter(QStringLiteral("(sinifi='11C')"));
    EXPECT_EQ(secim.markTodaysBirthdays(), 2); // 15 December; the student without a date is not marked
    // Day and month decide, not the year: 101 was born in 2010.
    EXPECT_EQ(marked(QStringLiteral("teldefteri")), (QVariantList{101, 104}));
    // The 5 in brackets shows that the class filter no longer applies after the marking.
    EXPECT_EQ(labels[0], QStringLiteral("2 adet kayıt seçildi(5)..."));
}

TEST_F(ContactsTest, ComingBirthdaysAndMissingNumbersViews)
{
    secim.showComingBirthdays();
    EXPECT_EQ(fx.store->teldefteri().filter(), QStringLiteral("dogumgunu>=#15.12.2026#"));
    secim.showMissingNumbers();
    EXPECT_EQ(fx.store->teldefteri().rowCount(), 1);
    EXPECT_EQ(fx.prompter.infos(), QStringList{QStringLiteral("1 adet kayıt listelendi")});
}

TEST_F(ContactsTest, UnmarkingStudentsWithoutAbsence)
{
    test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true);
    // Under this filter a row stops matching once it is unmarked, so the walk over the rows has to
    // allow for that. Students 102 and 104 lose their marks.
    fx.store->teldefteri().applyFilter(QStringLiteral("sec=1"));
    secim.unmarkWithoutAbsence();
    EXPECT_EQ(marked(QStringLiteral("teldefteri")), (QVariantList{101, 103, 105}));
}
