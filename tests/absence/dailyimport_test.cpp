/*
 * Imports the daily absence reports, detailed and in-day, from fixture workbooks and checks what
 * lands in the absence list, what the user is told and which input stops an import. Each test
 * opens a sheet, runs an import with the fixture's list, directory and prompter, then compares
 * lines(), the counts or the recorded messages. The list keeps its rows and filter between imports
 * within a test, and several checks rest on that.
 */
#include "absencefixture.h"

#include "absence/dailyimport.h"
#include "core/errors.h"
#include "imports/sheetreader.h"

#include <QFile>

using namespace lumo;
using lumo::test::AbsenceTest;
using lumo::test::fixture;

namespace {
const QDate Day(2026, 12, 15);

// Runs the detailed import as the window does; the error of a row that stops it, if any.
QString importDetailed(const QString &file, AbsenceList &list, const StudentDirectory &students, Prompter &prompter,
                       ImportCounts *counts = nullptr)
{
    // The sheet is opened outside the try block, so the returned text tells of a failing row and
    // not of a file that could not be opened; an opening error leaves this function as an
    // exception.
    auto sheet = openReportSheet(fixture(file));
    try {
        const ImportCounts c = importDetailedReport(*sheet, Day, list, students, prompter);
        if (counts)
            *counts = c;
    } catch (const DataError &e) {
        return e.message();
    }
    return {};
}
} // namespace

TEST_F(AbsenceTest, DetailedReportOfOneDayInBothFormats)
{
    // The list is not emptied between the three formats. The second and third pass meet five rows
    // from the pass before, so finding the same five again also shows that an import replaces the
    // list and does not add to it.
    for (const char *file : {"gunluk_ayrintili.xls", "gunluk_ayrintili.xlsx", "gunluk_ayrintili.ods"}) {
        SCOPED_TRACE(file);
        fx.prompter.clear();
        ImportCounts counts;
        EXPECT_EQ(importDetailed(QString::fromLatin1(file), list, students_, fx.prompter, &counts), QString());
        EXPECT_EQ(lines(),
                  (QStringList{
                      QStringLiteral("101|Ali Yılmaz|9A|15.12.2026|D|1"),
                      QStringLiteral("102|Ayşe Kaya|9A|15.12.2026|ÖY|0,5"),
                      QStringLiteral("104|Mehmet Öz|10B|15.12.2026|D|1"),
                      QStringLiteral("999|Kayıtsız Öğrenci||15.12.2026|SY|0,5"),
                      QStringLiteral("105|Elif Çelik|11C|15.12.2026|G|1"),
                  }));
        // The message and sheetRows count the rows found in the sheet, stored counts those that
        // reached the list; here one of the six did not.
        EXPECT_EQ(fx.prompter.infos(), QStringList{QStringLiteral("6 adet kayıt bulundu")});
        EXPECT_EQ(counts.sheetRows, 6);
        EXPECT_EQ(counts.stored, 5);
        // Every new row is ticked, and the shared view shows them.
        EXPECT_EQ(list.view().rowCount(), 5);
        EXPECT_EQ(fx.store->absence().scalar(QStringLiteral("SELECT count(*) FROM devamBuffer WHERE sec=1")).toInt(), 5);
    }
}

TEST_F(AbsenceTest, NumberMovesToTheThirdColumnThenAnUnreadableNumberStops)
{
    for (const char *file : {"gunluk_ayrintili_hatali.xls", "gunluk_ayrintili_hatali.xlsx"}) {
        SCOPED_TRACE(file);
        // Messages pile up in the prompter, so without this the second format would be compared
        // with those of both.
        fx.prompter.clear();
        const QString error = importDetailed(QString::fromLatin1(file), list, students_, fx.prompter);
        EXPECT_TRUE(error.contains(QStringLiteral("A-103"))) << error.toStdString();
        // Rows stored before the stop stay; the same student twice on one day is refused and told.
        EXPECT_EQ(lines(),
                  (QStringList{
                      QStringLiteral("101|Ali Yılmaz|9A|15.12.2026|D|1"),
                      QStringLiteral("102|Ayşe Kaya|9A|15.12.2026|ÖY|0,5"),
                      QStringLiteral("106|Ömer Işık|9A|15.12.2026|D|1"),
                  }));
        // The row count is told before the rows are stored, so it says 6 although the import stops
        // part of the way and keeps three.
        EXPECT_EQ(fx.prompter.infos(),
                  (QStringList{QStringLiteral("6 adet kayıt bulundu"),
                               QStringLiteral("Sayın kullanıcı;\r102 numaralı öğrenci aktarılırken bir hata oluştu ve "
                                              "listeye aktarılamadı\rBu durum genellikle aynı numarada ve günde iki "
                                              "kaydın bulunması durumunda görülmektedir,\rLütfen gösterdiğiniz "
                                              "dosyadaki 102 numaralı öğrencinin kaydını gözden geçiriniz.")}));
        EXPECT_EQ(list.view().rowCount(), 3);
    }
}

TEST_F(AbsenceTest, ImportEmptiesTheWholeListWhateverItsFilter)
{
    importDetailed(QStringLiteral("gunluk_ayrintili.xlsx"), list, students_, fx.prompter);
    // Of the five imported rows just 104 is in a class starting with 10.
    EXPECT_EQ(list.filterByClassPrefix(QStringLiteral("10")), 1);
    fx.prompter.clear();
    importDetailed(QStringLiteral("gunluk_ayrintili_hatali.xlsx"), list, students_, fx.prompter);
    // The new rows outside the filter stay hidden until the filter changes.
    EXPECT_EQ(list.visibleCount(), 0);
    list.clearFilter();
    EXPECT_EQ(list.visibleCount(), 3);
}

TEST_F(AbsenceTest, ListFiltersTicksAndClasses)
{
    importDetailed(QStringLiteral("gunluk_ayrintili.xls"), list, students_, fx.prompter);
    // The empty class belongs to 999, whom the phone book lacks. Sorting keeps the check free of
    // the order in which classes() returns them.
    QStringList classes = list.classes();
    classes.sort();
    EXPECT_EQ(classes, (QStringList{QString(), QStringLiteral("10B"), QStringLiteral("11C"), QStringLiteral("9A")}));
    // The match is on the start of the text: 9 finds the two 9A rows and not 10B or 11C.
    EXPECT_EQ(list.filterByClassPrefix(QStringLiteral("9")), 2);
    EXPECT_EQ(list.view().filter(), QStringLiteral("sinifi like '9%'"));
    EXPECT_EQ(list.filterByClassPrefix(QStringLiteral("O'")), 0); // a quote stays inside the value
    EXPECT_EQ(list.hideUnknownClass(), 4);
    EXPECT_EQ(list.view().filter(), QStringLiteral("sinifi<>''"));
    EXPECT_EQ(AbsenceList::rowsLeftText(4), QStringLiteral("4 adet kayıt kaldı..."));
    // Two rows of 9A and one of 11C. An empty selection, tried below, means no filter and not an
    // empty list.
    EXPECT_EQ(list.filterByClasses({QStringLiteral("9A"), QStringLiteral("11C")}), 3);
    EXPECT_EQ(list.view().filter(), QStringLiteral("((sinifi='9A') or (sinifi='11C'))"));
    EXPECT_EQ(list.filterByClasses({}), 5);
    EXPECT_FALSE(list.view().isFiltered());

    // A tick is stored at once and the row stays where it is.
    list.toggle(1);
    // Positions count from zero, so toggle(1) reached the second row, 102. The second toggle below
    // ticks it again and leaves no row with sec=0.
    EXPECT_EQ(fx.store->absence().firstColumn(QStringLiteral("SELECT ogrencino FROM devamBuffer WHERE sec=0")),
              QVariantList{102});
    EXPECT_EQ(list.view().currentIndex(), 1);
    list.toggle(1);
    EXPECT_EQ(fx.store->absence().scalar(QStringLiteral("SELECT count(*) FROM devamBuffer WHERE sec=0")).toInt(), 0);
}

TEST_F(AbsenceTest, InDayReportIntoTheListAndItsFirstDay)
{
    for (const char *file : {"gunluk_gun_ici.xls", "gunluk_gun_ici.xlsx", "gunluk_gun_ici.ods"}) {
        SCOPED_TRACE(file);
        auto sheet = openReportSheet(fixture(QString::fromLatin1(file)));
        EXPECT_TRUE(isInDayReport(*sheet));
        EXPECT_EQ(firstRowDay(*sheet), Day);
        // Without a day the whole sheet is taken, five rows. With Day the list is filled anew and
        // the row of another date is left out, which gives four and not nine.
        importInDayReport(*sheet, std::nullopt, list, students_, fx.prompter);
        EXPECT_EQ(lines().size(), 5);
        EXPECT_EQ(lines().first(), QStringLiteral("101|Ali Yılmaz|9A|15.12.2026|D|1"));
        importInDayReport(*sheet, Day, list, students_, fx.prompter);
        EXPECT_EQ(lines().size(), 4);
        EXPECT_EQ(lines().at(1), QStringLiteral("102|Ayşe Kaya|9A|15.12.2026|ÖY|0,5"));
    }
}

TEST_F(AbsenceTest, ReportsThatAreNotTheRightOne)
{
    // No "Sheet1", not a workbook at all, a missing file: the reader's messages, never a crash.
    auto openError = [](const QString &path) -> QString {
        try {
            openReportSheet(path);
        } catch (const DataError &e) {
            return e.message();
        } catch (const FileError &e) {
            return e.message();
        }
        return {};
    };
    EXPECT_TRUE(openError(fixture(QStringLiteral("devamsizlik_toplam.xlsx"))).contains(QStringLiteral("Sheet1")));
    // A plain text file under a workbook's name. The inner block closes it, and so flushes it,
    // before it is opened as a report.
    const QString notBook = fx.path(QStringLiteral("rapor.xls"));
    {
        QFile f(notBook);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Bu bir Excel dosyası değil.\n");
    }
    EXPECT_FALSE(openError(notBook).isEmpty());
    EXPECT_FALSE(openError(fx.path(QStringLiteral("yok.xlsx"))).isEmpty());

    // A sheet without "TARİHİ": the detailed window's day restriction fails, and its import then
    // stops with the reader's message, leaving the list as it was.
    importDetailed(QStringLiteral("gunluk_ayrintili.xlsx"), list, students_, fx.prompter);
    for (const char *file : {"bos_rapor.xls", "bos_rapor.xlsx"}) {
        SCOPED_TRACE(file);
        // Five rows from the import above are in the list. The missing heading is noticed before
        // the list is emptied, so all five are still there after the exception.
        auto sheet = openReportSheet(fixture(QString::fromLatin1(file)));
        EXPECT_FALSE(restrictToDay(*sheet, Day));
        EXPECT_FALSE(isInDayReport(*sheet));
        EXPECT_THROW(importDetailedReport(*sheet, Day, list, students_, fx.prompter), DataError);
        EXPECT_EQ(list.visibleCount(), 5);
    }
    // The in-day report read as a detailed one: its names and classes are no school numbers.
    EXPECT_TRUE(
        importDetailed(QStringLiteral("gunluk_gun_ici.xlsx"), list, students_, fx.prompter).contains(QStringLiteral("9/A")));
    // Here the headings were good enough to begin, so the old five rows were already removed when
    // the first unreadable number stopped the import.
    EXPECT_EQ(list.visibleCount(), 0);
}
