/*
 * Tests TableView, the view through which rows of one table are walked, filtered, sorted and
 * edited, along with the bulk statements, value conversions and text orders that work beside it.
 * The fixture stores six students and opens the view on them; tests then change the view and
 * compare the student numbers it walks through. Some write to the table by direct statements
 * instead, and the view shows such changes once it reads its rows again. An edit runs from edit,
 * insert or append through setValue to post or cancel, and a refused post leaves it pending. Tests
 * that depend on the engine ask for its dialect or text rule first.
 */
#include "core/errors.h"
#include "core/installation.h"
#include "core/serverdb.h"
#include "core/store.h"
#include "core/tableview.h"
#include "core/values.h"
#include "support/programfixture.h"
#include "support/marking.h"

#include <gtest/gtest.h>

using namespace lumo;
using lumo::test::ProgramFixture;

namespace {
// One row of sample data in UTF-8. An empty phone stands for no phone at all and is stored as
// NULL.
struct Student {
    int no;
    const char *name;
    const char *cls;
    const char *phone;
};

class TableViewTest : public ::testing::Test {
protected:
    // The rows are stored before the view is opened, so it reads all six without a refresh.
    // Expected results throughout the tests rest on these numbers, names and classes.
    void SetUp() override
    {
        fx.openContacts();
        const Student students[] = {
            {101, "Ali Yılmaz", "9A", "05321112233"},   {102, "Ayşe Kaya", "9A", ""},
            {103, "Zeynep Şahin", "10B", "5441112233"}, {104, "Mehmet Öz", "10B", "05051112233"},
            {105, "Elif Çelik", "11C", "905551112233"}, {106, "İsmail Işık", "9A", "05331112233"},
        };
        // The empty phone of 102 is bound as a null QVariant, not as an empty text; the isNull
        // check and the telefon1=NULL filters count on it.
        for (const auto &s : students)
            fx.exec(QStringLiteral(
                        "INSERT INTO teldefteri (ogrencino, \"AdiSoyadi\", \"Sinifi\", \"Telefon1\") VALUES (?,?,?,?)"),
                    {s.no, QString::fromUtf8(s.name), QString::fromUtf8(s.cls),
                     *s.phone ? QVariant(QString::fromUtf8(s.phone)) : QVariant()});
        view().open();
    }
    TableView &view() { return fx.store->teldefteri(); }
    // Collects the student numbers in the view's current order. The walk ends at eof, so a test
    // that needs a current row has to check it before or move to one afterwards.
    QList<qint64> numbers()
    {
        QList<qint64> out;
        for (view().first(); !view().eof(); view().next())
            out << view().integer(u"ogrencino");
        return out;
    }
    ProgramFixture fx;
};
} // namespace

TEST_F(TableViewTest, OpenWalksInTableOrderAndReadsTypedValues)
{
    EXPECT_EQ(view().rowCount(), 6);
    EXPECT_EQ(numbers(), (QList<qint64>{101, 102, 103, 104, 105, 106}));
    view().first();
    EXPECT_EQ(view().text(u"adisoyadi"), QStringLiteral("Ali Yılmaz")); // any case
    EXPECT_EQ(view().value(u"sec").toBool(), false);
    view().next();
    EXPECT_TRUE(view().isNull(u"Telefon1"));
    EXPECT_EQ(view().text(u"Telefon1"), QString());
    // SetUp gives this column no value, and it has to read as 0 without an error.
    EXPECT_EQ(view().integer(u"toplamDevamsizlik"), 0);
    EXPECT_EQ(view().columnNames().first(), QStringLiteral("ogrencino"));
    EXPECT_EQ(view().columnNames().last(), QStringLiteral("sec"));
}

TEST_F(TableViewTest, FilterMatchingNothingIsAtItsEndAtOnce)
{
    view().applyFilter(QStringLiteral("(sinifi='12Z')"));
    EXPECT_EQ(view().rowCount(), 0);
    // first has no row to go to, so eof holds at once and a loop of the form used in numbers runs
    // zero times.
    view().first();
    EXPECT_TRUE(view().eof());
}

TEST_F(TableViewTest, FilterOffShowsAllAndKeepsTheText)
{
    view().applyFilter(QStringLiteral("(sinifi='9A')"));
    EXPECT_EQ(numbers(), (QList<qint64>{101, 102, 106}));
    // Switching the filter off keeps its text, so it can be switched on again without being set
    // anew: 3 rows, then 6, then 3.
    view().setFiltered(false);
    EXPECT_EQ(view().rowCount(), 6);
    EXPECT_EQ(view().filter(), QStringLiteral("(sinifi='9A')"));
    view().setFiltered(true);
    EXPECT_EQ(view().rowCount(), 3);
}

TEST_F(TableViewTest, BadFilterKeepsTheViewAsItWas)
{
    view().applyFilter(QStringLiteral("(sinifi='10B')"));
    // The left side of the second comparison is a literal instead of a column. The whole text is
    // refused, even though its first half is a valid filter.
    EXPECT_THROW(view().setFilter(QStringLiteral("sinifi='x' or '1'='1'")), DataError);
    // A column the table does not have is refused when the filter is set, before rows are read.
    EXPECT_THROW(view().setFilter(QStringLiteral("yok=1")), DataError);
    EXPECT_EQ(view().filter(), QStringLiteral("(sinifi='10B')"));
    EXPECT_EQ(numbers(), (QList<qint64>{103, 104}));
    EXPECT_EQ(fx.store->contacts().scalar(QStringLiteral("SELECT count(*) FROM teldefteri")).toInt(), 6);
}

TEST_F(TableViewTest, DeletingEveryMarkedRowInOnePassLeavesTheUnmarked)
{
    test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true,
                   QStringLiteral("ogrencino IN (101,102,104,106)"));
    // The marks were written to the table past the view, which still holds the old values until it
    // reads its rows again.
    view().refresh();
    view().first();
    // remove makes the following row current, so next is called only for a row that stays. With
    // 101 deleted the view stands on 102; another step would skip it. Deleting 106, the last row,
    // has to end the loop.
    while (!view().eof()) {
        if (view().boolean(u"sec"))
            view().remove();
        else
            view().next();
    }
    EXPECT_EQ(numbers(), (QList<qint64>{103, 105}));
}

TEST_F(TableViewTest, PostedRowThatLeavesTheFilterMakesTheNextCurrent)
{
    view().applyFilter(QStringLiteral("(sinifi='9A')"));
    view().first(); // 101
    view().edit();
    view().setValue(u"Sinifi", QStringLiteral("12A"));
    view().post();
    // 101 now has class 12A and no longer matches, so the three rows of 9A become two and 102
    // moves up as the current one.
    EXPECT_EQ(view().rowCount(), 2);
    EXPECT_EQ(view().integer(u"ogrencino"), 102);
    // Moving posts a pending change.
    view().edit();
    view().setValue(u"Aciklama", QStringLiteral("not"));
    view().next();
    EXPECT_EQ(view().state(), TableView::State::Browse);
    // Read by a statement of its own, not through the view, to prove that next wrote the change to
    // the table.
    EXPECT_EQ(
        fx.store->contacts().scalar(QStringLiteral("SELECT \"Aciklama\" FROM teldefteri WHERE ogrencino=102")).toString(),
        QStringLiteral("not"));
}

TEST_F(TableViewTest, CancelDropsThePendingChange)
{
    view().first();
    view().edit();
    view().setValue(u"AdiSoyadi", QStringLiteral("Değişti"));
    // A pending value is readable before it is posted; cancel then has to bring back the stored
    // one.
    EXPECT_EQ(view().text(u"AdiSoyadi"), QStringLiteral("Değişti"));
    view().cancel();
    EXPECT_EQ(view().text(u"AdiSoyadi"), QStringLiteral("Ali Yılmaz"));
}

TEST_F(TableViewTest, InsertAndAppendPlaceTheNewRow)
{
    view().first();
    view().next(); // 102
    // insert places the row before the current one: 101 keeps index 0, the new row takes 1 and 102
    // moves to 2.
    view().insert();
    view().setValue(u"ogrencino", 200);
    view().post();
    EXPECT_EQ(view().currentIndex(), 1);
    EXPECT_EQ(view().integer(u"ogrencino"), 200);
    view().append();
    // The number is given as text here and has to be converted for the column.
    view().setValue(u"ogrencino", QStringLiteral("201"));
    view().post();
    // Eight rows in all, so the appended one is at index 7.
    EXPECT_EQ(view().currentIndex(), 7);
    EXPECT_EQ(numbers(), (QList<qint64>{101, 200, 102, 103, 104, 105, 106, 201}));
    // Re-read, the rows come in table order.
    view().refresh();
    EXPECT_EQ(numbers(), (QList<qint64>{101, 102, 103, 104, 105, 106, 200, 201}));
}

TEST_F(TableViewTest, EngineRefusesWhatTheColumnCannotTake)
{
    // A value of the wrong kind is refused by setValue at once, while a clash with another row can
    // only show when the row is posted. The tries share one pending row, which a refused setValue
    // must not end.
    view().append();
    EXPECT_THROW(view().setValue(u"ogrencino", QStringLiteral("abc")), DataError);
    EXPECT_THROW(view().setValue(u"dogumgunu", QStringLiteral("otuz şubat")), DataError);
    EXPECT_THROW(view().setValue(u"toplamDevamsizlik", QStringLiteral("çok")), DataError);
    // The decimal comma is accepted: "2,5" is stored as 2.5.
    view().setValue(u"toplamDevamsizlik", QStringLiteral("2,5"));
    EXPECT_DOUBLE_EQ(view().number(u"toplamDevamsizlik"), 2.5);
    // A second student with the same number is refused; the view stays in insert state.
    view().setValue(u"ogrencino", 101);
    EXPECT_THROW(view().post(), DataError);
    EXPECT_EQ(view().state(), TableView::State::Insert);
    view().cancel();
    EXPECT_EQ(view().rowCount(), 6);
    // Raw statements meet the same checks in the engine.
    EXPECT_THROW(fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino) VALUES ('abc')")), DataError);
    EXPECT_THROW(fx.exec(QStringLiteral("INSERT INTO teldefteri (dogumgunu) VALUES ('abc')")), DataError);
    EXPECT_THROW(fx.exec(QStringLiteral("INSERT INTO gruplar (\"telAdedi\") VALUES (40000)")), DataError);
}

TEST_F(TableViewTest, ARefusedStatementSaysSoInTurkishOnEveryEngine)
{
    // With and without parameters (PostgreSQL runs the latter unprepared).
    for (const QVariantList &params : {QVariantList{}, QVariantList{1}}) {
        // The statement is sent once with the number written into it and once with it bound as a
        // parameter. Both fail on the date 'abc', so no row is left for the other to clash with.
        try {
            fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, dogumgunu) VALUES (") +
                        (params.isEmpty() ? QStringLiteral("1") : QStringLiteral("?")) + QStringLiteral(", 'abc')"),
                    params);
            // ADD_FAILURE notes the error and goes on, where FAIL would return and leave the
            // second form untried.
            ADD_FAILURE() << "accepted";
        } catch (const DataError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Veri tabanı işlemi yapılamadı.\r")))
                << e.message().toStdString();
        }
    }
}

TEST_F(TableViewTest, LocateIsCaseInsensitiveWholeValueInViewOrder)
{
    EXPECT_TRUE(view().locate(QStringLiteral("AdiSoyadi"), QStringLiteral("zeynep şahin")));
    EXPECT_EQ(view().integer(u"ogrencino"), 103);
    EXPECT_TRUE(view().locate(QStringLiteral("adisoyadi"), QStringLiteral("İSMAİL IŞIK")));
    EXPECT_EQ(view().integer(u"ogrencino"), 106);
    // The beginning of a name is not enough; the whole value has to match.
    EXPECT_FALSE(view().locate(QStringLiteral("AdiSoyadi"), QStringLiteral("Zeynep")));
    EXPECT_TRUE(view().locate(QStringLiteral("OgrenciNo"), QStringLiteral("105")));
    EXPECT_EQ(view().text(u"Sinifi"), QStringLiteral("11C"));
    // A text that is no number cannot match a number column. The answer is false, not an
    // exception.
    EXPECT_FALSE(view().locate(QStringLiteral("ogrencino"), QStringLiteral("yüz")));
    // Descending by class puts the three 9A rows first, and locate has to stop at the first of
    // them in the view's order, index 0.
    view().setSort(QStringLiteral("Sinifi DESC"));
    EXPECT_TRUE(view().locate(QStringLiteral("Sinifi"), QStringLiteral("9a")));
    EXPECT_EQ(view().currentIndex(), 0);
}

TEST_F(TableViewTest, SortTextReadsBackAndOrdersRows)
{
    view().setSort(QStringLiteral("Sinifi, ogrencino DESC"));
    EXPECT_EQ(view().sort(), QStringLiteral("Sinifi, ogrencino DESC"));
    // Classes sort here as text, so 10B and 11C come before 9A, unlike in sortSchoolOrder. Within
    // a class the numbers fall: 104, 103, then 105, then 106, 102, 101.
    EXPECT_EQ(numbers(), (QList<qint64>{104, 103, 105, 106, 102, 101}));
    EXPECT_THROW(view().setSort(QStringLiteral("yok")), DataError);
}

TEST_F(TableViewTest, RefreshKeepsFilterSortAndCurrentRow)
{
    view().applyFilter(QStringLiteral("(sinifi='9A')"));
    // 102 is the middle one of three rows, so a refresh that simply went to the first or the last
    // would be noticed.
    view().locate(QStringLiteral("ogrencino"), 102);
    test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true);
    view().refresh();
    EXPECT_EQ(view().integer(u"ogrencino"), 102);
    // Shows that the rows really were read again: the mark was set past the view.
    EXPECT_TRUE(view().boolean(u"sec"));
    EXPECT_EQ(view().rowCount(), 3);
}

TEST_F(TableViewTest, YesNoStoredAsOneSoSecEqualsOneHolds)
{
    statements::markAll(fx.store->contacts(), schema::teldefteri);
    EXPECT_EQ(statements::countMarked(fx.store->contacts(), schema::teldefteri), 6);
    view().applyFilter(QStringLiteral("sec=1"));
    EXPECT_EQ(view().rowCount(), 6);
    view().first();
    view().edit();
    // Taking the mark off makes the row leave the sec=1 filter on post, so five rows remain and
    // clearMarks reports five changed.
    view().setValue(u"sec", false);
    view().post();
    EXPECT_EQ(view().rowCount(), 5);
    EXPECT_EQ(statements::clearMarks(fx.store->contacts(), schema::teldefteri), 5);
}

TEST_F(TableViewTest, MarkViewUsesTheFilterOnlyWhenOn)
{
    Database &db = fx.store->contacts();
    // 105 is marked beforehand and lies outside the filter. Its absence from the result shows that
    // clearMarks reaches beyond the view while markView stays within it.
    test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino=105"));
    view().applyFilter(QStringLiteral("((sinifi='9A') or (sinifi='10B'))"));
    statements::clearMarks(db, schema::teldefteri);
    statements::markView(view());
    EXPECT_EQ(db.firstColumn(QStringLiteral("SELECT ogrencino FROM teldefteri WHERE ") +
                             test::markedHere(db, QStringLiteral("teldefteri")) + QStringLiteral(" ORDER BY 1")),
              (QVariantList{101, 102, 103, 104, 106}));
    // The filter's text is still there but switched off, so markView has to take all six rows.
    view().setFiltered(false);
    statements::markView(view());
    EXPECT_EQ(statements::countMarked(db, schema::teldefteri), 6);
}

TEST_F(TableViewTest, DistinctValuesListOneEmptyValue)
{
    // One row gets an empty class and the next none at all; the list must show the two as one
    // empty entry.
    fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, \"Sinifi\") VALUES (107, '')"));
    fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino) VALUES (108)"));
    fx.exec(QStringLiteral("UPDATE teldefteri SET \"ozursuzDevamsizlik\"=2.5 WHERE ogrencino=101"));
    // Classes in the order a school reads them.
    EXPECT_EQ(statements::distinctValues(fx.store->contacts(), schema::teldefteri, QStringLiteral("sinifi")),
              (QStringList{"", "9A", "10B", "11C"}));
    // Numbers are listed with a decimal comma, and the rows without a value share the single empty
    // entry.
    EXPECT_EQ(statements::distinctValues(fx.store->contacts(), schema::teldefteri, QStringLiteral("ozursuzdevamsizlik")),
              (QStringList{"", "2,5"}));
}

TEST_F(TableViewTest, LongMessageKeepsItsWholeText)
{
    TableView &m = fx.store->mesajlar();
    m.open();
    m.append();
    const QString longText(700, u'ş');
    m.setValue(u"mesaj", longText);
    m.setValue(u"kime", QString(5000, u'5'));
    m.post();
    // The number the engine assigned is readable right after post, without reading the rows again.
    EXPECT_GT(m.integer(u"id"), 0);
    EXPECT_EQ(m.text(u"mesaj"), longText);
    EXPECT_THROW(m.setValue(u"id", 5), DataError); // not in edit state
    m.edit();
    EXPECT_THROW(m.setValue(u"id", 5), DataError); // auto-number
    m.cancel();
}

TEST_F(TableViewTest, AbsenceListRefusesTheSameStudentTwiceADay)
{
    // The absence list is in a database of its own, which the fixture has not opened yet; without
    // it the rest of the test would have nothing to work on.
    ASSERT_NO_THROW(fx.store->absence().open(
        ConnectionSettings::parse(QStringLiteral("Driver=QSQLITE;Database=") + fx.folder().absenceDatabase() + u';')));
    TableView &d = fx.store->devamBuffer();
    d.open();
    // If post throws, the appended row is still pending, which is why the refused third call is
    // followed by a cancel.
    auto add = [&](int no, const QString &day) {
        d.append();
        d.setValue(u"ogrencino", no);
        d.setValue(u"tarihi", day);
        d.post();
    };
    add(101, QStringLiteral("15.12.2026"));
    add(101, QStringLiteral("16.12.2026"));
    // The same student on another day was accepted just above, so the clash is on number and day
    // together.
    EXPECT_THROW(add(101, QStringLiteral("15.12.2026")), DataError);
    d.cancel();
    EXPECT_EQ(d.rowCount(), 2);
    EXPECT_TRUE(d.boolean(u"sec") == false);
}

// Every form of the filter grammar, run by the engine (SQLite here, PostgreSQL in the
// "_postgres" run): the same rows on both.
TEST_F(TableViewTest, EveryFilterFormSelectsTheSameRowsOnEveryEngine)
{
    // Gives 101 and 102 the dates and numbers that the cases need, and 101 a note with an
    // apostrophe, doubled as SQL asks. The view needs no refresh, since applying a filter reads
    // the rows anew.
    fx.exec(QStringLiteral("UPDATE teldefteri SET dogumgunu='2010-12-15 00:00:00', \"ozursuzDevamsizlik\"=2.5, "
                           "\"Aciklama\"='Ali''nin velisi' WHERE ogrencino=101"));
    test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino=101"));
    fx.exec(QStringLiteral(
        "UPDATE teldefteri SET dogumgunu='2011-03-01 00:00:00', \"ozursuzDevamsizlik\"=1 WHERE ogrencino=102"));
    test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino=105"));
    // In this grammar =NULL finds the rows without a value, where plain SQL would find none; =''
    // finds them as well. In the other comparisons an empty value does not match: telefon1 like
    // '%2233' leaves out 102, and the birthday filters leave out the students without a date.
    struct Case {
        const char *filter;
        QList<qint64> rows;
    } cases[] = {
        {"(sinifi='9A')", {101, 102, 106}},
        {"sinifi<>'9A'", {103, 104, 105}},
        {"ogrencino>=104", {104, 105, 106}},
        {"ogrencino<103", {101, 102}},
        {"ogrencino<=102", {101, 102}},
        {"ogrencino>105", {106}},
        {"telefon1=NULL", {102}},
        {"telefon1=''", {102}},
        {"AdiSoyadi like 'A%'", {101, 102}},
        {"adisoyadi like '%k'", {105, 106}},
        {"adisoyadi like '%ey%'", {103}},
        {"adisoyadi like 'ali yılmaz'", {101}},
        {"adisoyadi like 'İsmail%'", {106}},
        {"aciklama like '%Ali''nin%'", {101}},
        {"telefon1 like '%2233'", {101, 103, 104, 105, 106}},
        {"dogumgunu=#15.12.2010#", {101}},
        {"dogumgunu>=#01.01.2011#", {102}},
        {"ozursuzDevamsizlik>2", {101}},
        {"ozursuzDevamsizlik=1", {102}},
        {"sec=1", {101, 105}},
        {"sec=0", {102, 103, 104, 106}},
        {"((sinifi='9A') or (sinifi='10B')) and (ogrencino>101)", {102, 103, 104, 106}},
        {"(sinifi='11C') or (telefon1=NULL) or (adisoyadi like 'Z%')", {102, 103, 105}},
    };
    for (const auto &c : cases) {
        view().applyFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(numbers(), c.rows) << c.filter;
        // The bulk statements put the same filter into their where clause (rolled back, so the
        // marks stay as the cases expect them).
        if (QByteArray(c.filter).startsWith("sec"))
            continue;
        Database::Transaction tx(fx.store->contacts());
        // With the marks cleared first, the count markView returns is the number of rows its
        // filter selects. That is also why the sec filters are skipped: sec=1 would then match
        // nothing and give 0 instead of 2.
        statements::clearMarks(fx.store->contacts(), schema::teldefteri);
        EXPECT_EQ(statements::markView(view()), int(c.rows.size())) << c.filter;
    }
}

TEST(SchoolOrder, ClassesAsASchoolReadsThem)
{
    QStringList classes = {"12F", "10A",     "9B",   "",   "Hazırlık", "9A",  "11C", "ANA",
                           "10a", "Çalışma", "Cuma", "9İ", "9I",       "9-A", "09A", "100A"};
    sortSchoolOrder(classes);
    EXPECT_EQ(classes,
              (QStringList{"", "9-A", "09A", "9A", "9B", "9I", "9İ", "10A", "10a", "11C", "12F", "100A", "ANA", "Cuma",
                           "Çalışma", "Hazırlık"}));
    // As plain text "10A" would come first, because 1 sorts before 9.
    EXPECT_TRUE(schoolOrderLess(QStringLiteral("9A"), QStringLiteral("10A")));
    EXPECT_FALSE(schoolOrderLess(QStringLiteral("10A"), QStringLiteral("9A")));
}

TEST(TelAdedi, CountsEntries)
{
    // Entries are split at semicolons, and one at the end closes the last entry without adding
    // another, so a lone ";" is one entry. Quotes protect nothing: a"x;y";b is split at both
    // semicolons and gives 3.
    struct Case {
        const char *list;
        int count;
    } cases[] = {
        {"", 0},  {"05321112233", 1}, {"05321112233;", 1}, {"05321112233;05441112233", 2}, {"05321112233;05441112233;", 2},
        {";", 1}, {"a\"x;y\";b", 3}};
    for (const auto &c : cases)
        EXPECT_EQ(telAdedi(QString::fromUtf8(c.list)), c.count) << c.list;
}

TEST_F(TableViewTest, LocateFindsARowInsertedBeforeOthers)
{
    view().first();
    view().insert(); // at the first position, with the highest key
    view().setValue(u"ogrencino", 300);
    view().post();
    // Moves away from the new row so that locate has to find it again.
    view().last();
    EXPECT_TRUE(view().locate(QStringLiteral("ogrencino"), 300));
    // The row is where insert put it, though a re-read in table order would place 300 last.
    // Finding it by assuming rising keys would fail.
    EXPECT_EQ(view().currentIndex(), 0);
    EXPECT_TRUE(view().locate(QStringLiteral("ogrencino"), 104));
    EXPECT_EQ(view().integer(u"ogrencino"), 104);
}

TEST_F(TableViewTest, FiltersIgnoreLetterCaseTheTurkishWay)
{
    // SQLite folds with the program's own functions, PostgreSQL in the statement itself.
    ASSERT_EQ(fx.store->contacts().textRule(),
              fx.store->contacts().dialect() == Dialect::Sqlite ? Database::TextRule::Turkish
                                                                : Database::TextRule::FoldInSql);
    // The digits alone are 905051112233, which contain 5051112233; the digits(telefon1) filter has
    // to find the number through the signs and spaces.
    fx.exec(QStringLiteral("UPDATE teldefteri SET \"Telefon1\"='+90 (505) 111-22-33' WHERE ogrencino=104"));
    // The name holds a real underscore and percent sign, and the class is in lower case, so that
    // '9B' has to find '9b'.
    fx.exec(
        QStringLiteral("INSERT INTO teldefteri (ogrencino, \"AdiSoyadi\", \"Sinifi\") VALUES (107, 'Yüzde_50% Test', '9b')"));
    // In like, % stands for any run of characters and _ for a single one; in square brackets a
    // sign stands for itself. '%_50[%]%' thus finds "_50%" in 107, while '%[[]%' looks for a real
    // bracket and finds none. 'i%' finds İsmail, as İ is the capital of i.
    struct Case {
        const char *filter;
        QList<qint64> rows;
    } cases[] = {
        {"(sinifi='9a')", {101, 102, 106}},
        {"(sinifi='9A') or (sinifi='9B')", {101, 102, 106, 107}},
        {"sinifi<>'9A'", {103, 104, 105, 107}},
        {"adisoyadi like '%ışık%'", {106}},
        {"adisoyadi like '%IŞIK'", {106}},
        {"adisoyadi like 'İSMAİL%'", {106}},
        {"adisoyadi like 'i%'", {106}},
        {"adisoyadi like '%ÇELİK'", {105}},
        {"adisoyadi like '%_50[%]%'", {107}},
        {"adisoyadi like '%[%]%'", {107}},
        {"adisoyadi like '%[[]%'", {}},
        {"adisoyadi='ayşe kaya'", {102}},
        {"digits(telefon1) like '%5051112233%'", {104}},
    };
    for (const auto &c : cases) {
        view().applyFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(numbers(), c.rows) << c.filter;
    }
}

TEST_F(TableViewTest, SortIsAlphabeticalAndOneStepSetsFilterAndSort)
{
    view().setSort(QStringLiteral("AdiSoyadi"));
    // Ali, Ayşe, Elif, İsmail, Mehmet, Zeynep. By character code İ would come after Z and put 106
    // last.
    EXPECT_EQ(numbers(), (QList<qint64>{101, 102, 105, 106, 104, 103}));
    view().setSort(QStringLiteral("AdiSoyadi DESC"));
    EXPECT_EQ(numbers().first(), 103);

    view().applyFilterAndSort(QStringLiteral("sinifi like '9%'"), QStringLiteral("ogrencino DESC"));
    EXPECT_EQ(view().currentIndex(), 0);
    EXPECT_EQ(numbers(), (QList<qint64>{106, 102, 101}));
    // A bad text changes nothing.
    EXPECT_THROW(view().applyFilterAndSort(QStringLiteral("sinifi like"), QStringLiteral("ogrencino")), DataError);
    // Here the filter is valid and only the sort is wrong. The filter must not be taken over on
    // its own, as the two checks below show.
    EXPECT_THROW(view().applyFilterAndSort(QStringLiteral("sec=1"), QStringLiteral("yok")), DataError);
    EXPECT_EQ(view().filter(), QStringLiteral("sinifi like '9%'"));
    EXPECT_EQ(view().sort(), QStringLiteral("ogrencino DESC"));
}

TEST_F(TableViewTest, DateTextsInEveryFormTheProgramWritesAreStoredAlike)
{
    const ColumnDef &born = *schema::teldefteri.column(u"dogumgunu");
    Database &db = fx.store->contacts();
    // Both day-first and year-first texts are accepted, with spaces around them and with a T
    // before the time; a missing time becomes midnight. Refused are a day the month does not have,
    // a two-digit year, an hour of 25, slashes and words.
    struct Case {
        const char *text;
        const char *stored; // nullptr: refused
    } cases[] = {
        {"15.12.2010", "2010-12-15 00:00:00"},
        {"5.1.2010", "2010-01-05 00:00:00"},
        {"29.02.2012 08:30", "2012-02-29 08:30:00"},
        {" 01.03.2011 07:45:09 ", "2011-03-01 07:45:09"},
        {"2010-12-15 10:00:00", "2010-12-15 10:00:00"},
        {"2010-12-15", "2010-12-15 00:00:00"},
        {"2010-12-15T10:00:00", "2010-12-15 10:00:00"},
        {"31.02.2010", nullptr},
        {"15.12.10", nullptr},
        {"15.12.2010 25:00", nullptr},
        {"15/12/2010", nullptr},
        {"yarın", nullptr},
    };
    for (const Case &c : cases) {
        if (!c.stored) {
            EXPECT_THROW(db.toStorage(born, QString::fromUtf8(c.text)), DataError) << c.text;
            continue;
        }
        // SQLite keeps the text form; PostgreSQL gets a date-time value.
        const QVariant stored = db.toStorage(born, QString::fromUtf8(c.text));
        if (stored.typeId() == QMetaType::QString)
            EXPECT_EQ(stored.toString(), QString::fromLatin1(c.stored)) << c.text;
        else
            EXPECT_EQ(stored.toDateTime(),
                      QDateTime::fromString(QString::fromLatin1(c.stored), QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                << c.text;
    }
}

TEST_F(TableViewTest, ScanReadsTheViewsRowsInItsOrderAndLocateKeyFindsOne)
{
    view().setSort(QStringLiteral("AdiSoyadi DESC"));
    // The filter leaves the sort set before it in place, so the scan gives İsmail, Ayşe, Ali.
    view().applyFilter(QStringLiteral("(sinifi='9A')"));
    QList<qint64> seen;
    view().scan([&](const SqlRow &r) {
        seen << r.int64(0);
        // Returning true lets the scan go on to the next row.
        return true;
    });
    EXPECT_EQ(seen, (QList<qint64>{106, 102, 101}));
    view().first();
    const qint64 key = view().currentKey();
    view().last();
    EXPECT_TRUE(view().locateKey(key));
    EXPECT_EQ(view().integer(u"ogrencino"), 106);
    // A key that no row has gives false, not an exception.
    EXPECT_FALSE(view().locateKey(-1));
}

// Both engines keep a text to its column's width: a longer one fails the save, naming the field.
TEST_F(TableViewTest, TextLongerThanItsColumnIsRefusedWithTheFieldNamed)
{
    // One value for one column of one table, with the exact message its post must give.
    struct Case {
        const char *what;
        TableView *table;
        const char16_t *column;
        QString value;
        const char *refusal; // empty: stored whole
    };
    Store &s = *fx.store;
    // Widths are tried at the limit and one beyond: 36 characters are stored, 37 refused. The
    // count is of characters, not bytes: 36 times Ş fits, although each takes two bytes in UTF-8.
    const Case cases[] = {
        {"name at its width", &s.teldefteri(), u"AdiSoyadi", QString(36, u'a'), ""},
        {"name one over", &s.teldefteri(), u"AdiSoyadi", QString(37, u'a'),
         "AdiSoyadi alanına en çok 36 karakter yazılabilir; yazılmak istenen değer 37 karakter."},
        {"Turkish letters count as one", &s.teldefteri(), u"AdiSoyadi", QString(36, u'Ş'), ""},
        {"a re-imported giant", &s.teldefteri(), u"AdiSoyadi", QString(1000000, u'x'),
         "AdiSoyadi alanına en çok 36 karakter yazılabilir; yazılmak istenen değer 1000000 karakter."},
        {"gender", &s.teldefteri(), u"Cinsiyeti", QStringLiteral("ERKEK1"),
         "Cinsiyeti alanına en çok 5 karakter yazılabilir; yazılmak istenen değer 6 karakter."},
        {"phone", &s.teldefteri(), u"Telefon1", QString(256, u'5'),
         "Telefon1 alanına en çok 255 karakter yazılabilir; yazılmak istenen değer 256 karakter."},
        {"staff class", &s.personel(), u"Sinifi", QStringLiteral("10-A Şubesi"),
         "Sinifi alanına en çok 10 karakter yazılabilir; yazılmak istenen değer 11 karakter."},
        {"group numbers are long text", &s.gruplar(), u"Telefonlar", QString(100000, u'5'), ""},
        {"the sent log keeps a whole message", &s.mesajlar(), u"mesaj", QString(700, u'm'), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TableView &t = *c.table;
        // SetUp opened only teldefteri; the other tables are opened when a case first uses them.
        if (!t.isOpen())
            t.open();
        const int before = t.rowCount();
        t.append();
        // Unlike a value of the wrong kind, a text that is too long is taken by setValue and
        // refused only when the row is posted.
        t.setValue(c.column, c.value);
        if (*c.refusal) {
            try {
                t.post();
                ADD_FAILURE() << "stored";
            } catch (const DataError &e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.refusal));
                EXPECT_FALSE(e.stopsRun());
            }
            // The refused row is still pending and has to be dropped before the count can be back
            // at its old value.
            t.cancel();
            EXPECT_EQ(t.rowCount(), before);
        } else {
            t.post();
            EXPECT_EQ(t.text(c.column), c.value);
        }
    }

    // A change to another field of a row stored before the widths held leaves that row as it is.
    const QString older(60, u'o');
    // A direct statement can store 60 characters where post allows 36. The post below changes only
    // the class, so the long name, untouched, must neither be refused nor cut.
    fx.exec(QStringLiteral("UPDATE teldefteri SET \"AdiSoyadi\" = ? WHERE ogrencino = 101"), {older});
    view().refresh();
    ASSERT_TRUE(view().locate(QStringLiteral("ogrencino"), 101));
    view().edit();
    view().setValue(u"Sinifi", QStringLiteral("9B"));
    EXPECT_NO_THROW(view().post());
    EXPECT_EQ(view().text(u"AdiSoyadi"), older);
}

TEST_F(TableViewTest, AnEarlierProgramsTablesTakeRowVersionsWhenOpened)
{
    Database &db = fx.store->contacts();
    if (db.dialect() == Dialect::Postgres)
        createMissingTables(db, true); // the server holds the absence list too
    // The view is closed while its table changes and opened again afterwards, which is when it
    // finds out whether surum is there.
    view().close();
    db.exec(QStringLiteral("ALTER TABLE teldefteri DROP COLUMN surum"));
    // Opening the database does not add the column by itself: the view opened next still reports
    // no version.
    db.open(ConnectionSettings(db.settings()));
    if (db.dialect() == Dialect::Postgres) {
        EXPECT_EQ(serverdb::schemaDifferences(db), QStringList{QStringLiteral("teldefteri tablosunda surum alanı yok.")});
    }
    // Without the column the view edits as before.
    view().open();
    // -1 stands for a table without row versions; with the column, counting starts at 0.
    EXPECT_EQ(view().currentVersion(), -1);
    view().edit();
    view().setValue(u"Sinifi", QStringLiteral("9B"));
    view().post();
    view().close();

    // Adds the missing column to a table that already holds rows. They start at version 0 and keep
    // their data, here the class 9B saved just before.
    createMissingTables(db, false);
    view().open();
    EXPECT_EQ(view().currentVersion(), 0);
    EXPECT_EQ(view().text(u"Sinifi"), QStringLiteral("9B"));
    if (db.dialect() == Dialect::Postgres) {
        EXPECT_EQ(serverdb::schemaDifferences(db), QStringList());
    }
    view().edit();
    view().setValue(u"Sinifi", QStringLiteral("9C"));
    view().post();
    // A posted change to the class raises the version from 0 to 1; the mark posted next must leave
    // it at 1.
    EXPECT_EQ(view().currentVersion(), 1);
    // The marks stay out of it; the column is no column of the view.
    view().edit();
    view().setValue(u"sec", true);
    view().post();
    EXPECT_EQ(view().currentVersion(), 1);
    EXPECT_EQ(view().columnNames().size(), qsizetype(schema::teldefteri.columns.size()));
}

TEST_F(TableViewTest, SortKeysOrderEveryKindOfValueAsTheAlphabetCollation)
{
    Database &db = fx.store->contacts();
    if (db.textRule() != Database::TextRule::Turkish)
        GTEST_SKIP() << "the sort key is the embedded engine's";
    // A text column may hold numbers and bytes too; the key must keep their places.
    db.exec(QStringLiteral("CREATE TEMP TABLE mixed (v)"));
    // The column has no type, so SQLite keeps the number 12 and the text "12" as different kinds.
    // The list mixes empty values, numbers, texts and bytes, with pairs that differ only in letter
    // case or in how İ is written, and bytes that begin with a zero.
    const QVariantList values = {QStringLiteral("şule"),
                                 QStringLiteral("Sude"),
                                 QVariant(),
                                 12,
                                 3.5,
                                 QByteArray("\x00\xff", 2),
                                 QByteArray("a"),
                                 QByteArray(),
                                 QString(""),
                                 QStringLiteral("İsmail"),
                                 QStringLiteral("ismail"),
                                 QStringLiteral("Işık"),
                                 QStringLiteral("I\u0307şık"),
                                 -7,
                                 QStringLiteral("çağla"),
                                 QStringLiteral("12")};
    for (const QVariant &v : values)
        db.exec(QStringLiteral("INSERT INTO mixed (v) VALUES (?)"), {v});
    // Returns the row ids in the asked order. The id as last term gives ties a fixed order, so a
    // key that parts two values the collation holds equal, or the reverse, can show up as a
    // difference.
    auto order = [&](const QString &by) {
        QList<qint64> rows;
        db.query(QStringLiteral("SELECT rowid FROM mixed ORDER BY %1, rowid").arg(by), {}, [&](const SqlRow &r) {
            rows << r.int64(0);
            return true;
        });
        return rows;
    };
    // The collation is the measure: sorting by the key has to give the same rows in the same
    // order, rising here and falling below.
    EXPECT_EQ(order(db.sortKeySql(QStringLiteral("v"))), order(QStringLiteral("v COLLATE LUMO_TR")));
    EXPECT_EQ(order(db.sortKeySql(QStringLiteral("v")) + QStringLiteral(" DESC")),
              order(QStringLiteral("v COLLATE LUMO_TR DESC")));
}

TEST_F(TableViewTest, TextsReadStraightIntoALineAreTheValuesTexts)
{
    // Whole-table exports read texts without QVariant; broken bytes a file may hold must read
    // as the engine's QVariant reads them.
    Database &db = fx.store->contacts();
    if (db.dialect() != Dialect::Sqlite)
        GTEST_SKIP() << "bytes of every kind are the embedded engine's";
    db.exec(QStringLiteral("CREATE TEMP TABLE texts (v)"));
    // Written in hex and cast to TEXT, the bytes reach the table exactly as given; a QString
    // parameter could not carry the broken ones.
    const char *const hex[] = {"",         "61",     "c59f",   "c4b0",   "e282ac", "f09f9880", "efbbbf61",
                               "61efbbbf", "ff",     "c3",     "e282",   "eda080", "c0af",     "f4908080",
                               "f5808080", "e0808f", "610062", "efbfbf", "80",     "c59fff61", "f09f98"};
    for (const char *h : hex)
        db.exec(QStringLiteral("INSERT INTO texts (v) VALUES (CAST(x'%1' AS TEXT))").arg(QLatin1String(h)));
    // Four values that are not stored as text, a whole number, a fraction, a NULL and raw bytes,
    // have to read like their QVariant too.
    db.exec(QStringLiteral("INSERT INTO texts (v) VALUES (12), (2.5), (NULL), (x'4142')"));
    int rows = 0;
    db.query(QStringLiteral("SELECT v FROM texts ORDER BY rowid"), {}, [&](const SqlRow &r) {
        // The line already has content, which shows that appendText adds to it and does not
        // replace it.
        QString line = QStringLiteral("x;");
        r.appendText(0, line);
        EXPECT_EQ(line, QStringLiteral("x;") + r.value(0).toString()) << rows;
        EXPECT_EQ(r.isNull(0), r.value(0).isNull()) << rows;
        ++rows;
        return true;
    });
    // The comparisons sit inside the callback and would pass unnoticed if it were not called, so
    // the rows are counted: the hex texts and the four values added after them.
    EXPECT_EQ(rows, int(std::size(hex)) + 4);
}
