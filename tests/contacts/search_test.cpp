/*
 * Checks the ways of finding students: condition rows, quick search boxes, the advanced search,
 * phone search and sorting by a column title. User input becomes a filter or sort text, the text
 * is applied to the shared student view, and the numbers of the rows then shown are compared with
 * those expected. Refused input must leave the earlier filter in force, so tests set a known
 * filter before trying bad values. Expected lists rest on the fixture's students 101 to 105 plus
 * the ones added in SetUp, and a view's filter and sort stay on until the next step replaces them.
 */
#include "contacts/filterbuilder.h"
#include "contacts/search.h"
#include "contactsfixture.h"
#include "core/errors.h"
#include "core/schema.h"
#include "core/tableview.h"
#include "core/values.h"

using namespace lumo;
using namespace lumo::test;

namespace {
// More names for the hostile searches: quotes, wildcards, brackets and Turkish capitals.
const char *const kExtraNames[] = {"O'Neil Şen",  "Yüzde %50 İndirim", "Alt_Çizgi",       "[Köşeli] Ad",
                                   "İLKNUR IŞIK", "ismail ışık",       "Drop Table Kaya", "Ters\\Bölü"};

// Adds students with awkward names to the fixture's five and offers two readings of the table:
// numbers() through the view, plainReading() past it. A search is right when both agree.
class SearchTest : public ContactsTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, as the inserts need the contacts store it prepares.
        ContactsTest::SetUp();
        // Numbers go on from the fixture's last, 105, so the eight names become 106 to 113 in
        // array order. Inserting a name in the middle would shift the numbers in the expected
        // lists below.
        int no = 106;
        for (const char *name : kExtraNames)
            fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, \"AdiSoyadi\", \"Sinifi\") VALUES (?,?,'12D')"),
                    {no++, QString::fromUtf8(name)});
        // The rows were inserted by SQL, so the view has to read the table again to show them.
        students().refresh();
    }
    TableView &students() { return fx.store->teldefteri(); }
    // Gives the rows in the view's own order, so it checks the sort as well as the filter. It
    // leaves the cursor past the last row; a test that needs a position must set it again.
    QList<qint64> numbers()
    {
        QList<qint64> out;
        for (students().first(); !students().eof(); students().next())
            out << students().integer(u"ogrencino");
        return out;
    }
    QList<qint64> sorted(QList<qint64> l)
    {
        std::sort(l.begin(), l.end());
        return l;
    }
    // What a plain reading finds: the names that hold (or start with) the text, letter case
    // ignored the Turkish way.
    QList<qint64> plainReading(const QString &text, bool startsOnly)
    {
        QList<qint64> out;
        // Reads the table directly, so no filter or sort of the view affects the reference answer.
        fx.store->contacts().query(QStringLiteral("SELECT ogrencino, \"AdiSoyadi\" FROM teldefteri ORDER BY ogrencino"), {},
                                   [&](const SqlRow &r) {
                                       const QString name = foldCase(r.value(1).toString());
                                       const QString t = foldCase(text);
                                       if (startsOnly ? name.startsWith(t) : name.contains(t))
                                           out << r.value(0).toLongLong();
                                       return true;
                                   });
        return out;
    }
};

using filterbuilder::Join;
using filterbuilder::Row;
} // namespace

TEST_F(SearchTest, BuilderWritesTheRowsConditions)
{
    // The same position means different things by row: index 6 is "İçeren" in later rows but
    // "Başlayan" in the first.
    const QString contains = filterbuilder::laterRowCaptions().at(6);
    EXPECT_EQ(contains, QStringLiteral("İçeren"));
    EXPECT_EQ(filterbuilder::firstRowCaptions().at(6), QStringLiteral("Başlayan"));
    // A # in a value separates alternatives, so 101#103 gives two conditions joined by or. Rows
    // without a stated Join are joined by or as well. The number column stays unquoted, a quote
    // inside a name is doubled, and a typed % becomes [%], so "%50" finds only 107, the name that
    // really holds it. The text is compared exactly, down to the two spaces after the or between
    // rows.
    struct Case {
        std::vector<Row> rows;
        QString text;
        QList<qint64> found;
    } cases[] = {
        {{{"ogrencino", "=.Eşittir", "101#103"}}, QStringLiteral("((ogrencino=101) or (ogrencino=103))"), {101, 103}},
        {{{"Sinifi", "=.Eşittir", "9A", Join::Ve}, {"AdiSoyadi", contains, "kaya"}},
         QStringLiteral("((Sinifi='9A')) and ((AdiSoyadi like '%kaya%'))"),
         {102}},
        {{{"Sinifi", "=.Eşittir", "9A"}, {"Sinifi", "=.Eşittir", "11C"}},
         QStringLiteral("((Sinifi='9A')) or  ((Sinifi='11C'))"),
         {101, 102, 105}},
        // "VE" on the last row taken changes nothing.
        {{{"Sinifi", "Başlayan", "1", Join::Ve}},
         QStringLiteral("((Sinifi like '1%'))"),
         {103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113}},
        {{{"toplamDevamsizlik", ">=.Büyük Eşittir", "2"}}, QStringLiteral("((toplamDevamsizlik>='2'))"), {101, 103}},
        {{{"AdiSoyadi", "Biten", "ŞEN"}}, QStringLiteral("((AdiSoyadi like '%ŞEN'))"), {106}},
        {{{"AdiSoyadi", "=.Eşittir", "o'neil şen"}}, QStringLiteral("((AdiSoyadi='o''neil şen'))"), {106}},
        {{{"AdiSoyadi", "İçeren", "%50"}}, QStringLiteral("((AdiSoyadi like '%[%]50%'))"), {107}},
    };
    for (auto &c : cases) {
        const QString text = filterbuilder::buildFilterText(c.rows, schema::teldefteri);
        EXPECT_EQ(text, c.text);
        // Applying replaces the filter of the case before, so the cases don't depend on each
        // other.
        filterbuilder::apply(students(), text);
        EXPECT_EQ(numbers(), c.found) << text.toStdString();
    }
}

TEST_F(SearchTest, BuilderRefusesWhatTheGrammarCannotUse)
{
    const std::vector<Row> bad[] = {
        {{"Seçiniz...", "=.Eşittir", "1"}},
        {{"ogrencino", "Başlayan", "10"}},            // like on a number column
        {{"ogrencino", "=.Eşittir", "abc"}},          // letters for a number
        {{"ogrencino", "=.Eşittir", "1) or (sec=0"}}, // can never become a second condition
        {{"sec=1) or (AdiSoyadi", "=.Eşittir", "x"}}, // the editable field box
        {{"yokalan", "=.Eşittir", "x"}},
    };
    // Gives the refusals something to preserve: after each bad entry the view must still show 101
    // and 102.
    students().applyFilter(QStringLiteral("(sinifi='9A')"));
    for (const auto &rows : bad) {
        // A plain EXPECT_THROW wouldn't let the message be checked, hence the try with an explicit
        // failure when nothing is thrown.
        try {
            filterbuilder::apply(students(), filterbuilder::buildFilterText(rows, schema::teldefteri));
            ADD_FAILURE() << "applied: " << rows.front().field.toStdString() << " " << rows.front().value.toStdString();
        } catch (const DataError &e) {
            EXPECT_EQ(e.message(), filterbuilder::MsgApplyError);
        }
        EXPECT_EQ(numbers(), (QList<qint64>{101, 102}));
    }
    // The builder does write this text; the refusal seen above for the same row comes from
    // apply().
    EXPECT_EQ(filterbuilder::buildFilterText({{"ogrencino", "Başlayan", "10"}}, schema::teldefteri),
              QStringLiteral("((ogrencino like 10%))"));
    EXPECT_EQ(filterbuilder::quoteFor(schema::teldefteri, QStringLiteral("ogrencino")), QString());
    // Quotes are the default: number-like, date and even unknown columns get them, and of the
    // names tried here only ogrencino goes without.
    for (const char *quoted : {"AdiSoyadi", "toplamDevamsizlik", "dogumgunu", "sec", "yok"})
        EXPECT_EQ(filterbuilder::quoteFor(schema::teldefteri, QString::fromUtf8(quoted)), QStringLiteral("'")) << quoted;
}

TEST_F(SearchTest, QuickSearchesRewriteTheBoxAndFilter)
{
    using K = quicksearch::Kind;
    // box is what the user typed, boxAfter what the box shows afterwards: commas turn into
    // semicolons. A separator at the end adds no condition, so "101,103," gives two. An empty box
    // gives an empty filter and all 13 rows. A grade matches by prefix, so "1," brings the classes
    // 10B, 11C and 12D.
    struct Case {
        K kind;
        const char *box;
        const char *boxAfter;
        const char *filter;
        QList<qint64> found;
    } cases[] = {
        {K::Number, "101,103,", "101;103;", "(ogrencino=101) or (ogrencino=103)", {101, 103}},
        {K::Number, "104", "104", "(ogrencino=104)", {104}},
        {K::Number, "", "", "", {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113}},
        {K::Name, "AYŞE", "AYŞE", "adisoyadi like '%AYŞE%'", {102}},
        {K::Branch, "9a,11C", "9a;11C", "(sinifi='9a') or (sinifi='11C')", {101, 102, 105}},
        {K::Grade, "1,", "1;", "(sinifi like '1%')", {103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113}},
        {K::Phone,
         "1112233",
         "1112233",
         "((telefon1 like '%1112233%') or (telefon2 like '%1112233%') or (telefon3 like '%1112233%'))",
         {101, 102, 104, 105}},
    };
    for (const auto &c : cases) {
        const quicksearch::Result r = quicksearch::run(students(), c.kind, QString::fromUtf8(c.box));
        EXPECT_EQ(r.boxText, QString::fromUtf8(c.boxAfter));
        EXPECT_EQ(r.filter, QString::fromUtf8(c.filter));
        EXPECT_EQ(numbers(), c.found) << c.filter;
    }
    // A part that is no number: the view's error, nothing changes.
    students().applyFilter(QStringLiteral("(sinifi='9A')"));
    // 101 alone would be usable, but one bad part refuses the whole box.
    EXPECT_THROW(quicksearch::run(students(), K::Number, QStringLiteral("101,abc")), DataError);
    // An empty part between two numbers is an error, unlike the comma at the end accepted above.
    EXPECT_THROW(quicksearch::run(students(), K::Number, QStringLiteral("101,,102")), DataError);
    EXPECT_EQ(numbers(), (QList<qint64>{101, 102}));
    EXPECT_EQ(quicksearch::leaveHint(K::Branch), QStringLiteral("Şube(ler)9A;9B;..."));
    EXPECT_EQ(quicksearch::initialHint(K::Number), QStringLiteral("ÖğrenciNO(lar)128,210,"));
}

TEST_F(SearchTest, TitleClicksTurnTheSortAround)
{
    using titlesort::siralamayiTersCevir;
    // A click on a column already in the sort flips just that column and keeps the others; a click
    // on a new column replaces the whole sort. Turning back to ascending removes the word DESC but
    // not the space before it, which is why "AdiSoyadi " is expected with its trailing space. desc
    // is the direction after the click.
    struct Case {
        const char *sort, *column, *after;
        bool wasThere, desc;
    } cases[] = {
        {"", "AdiSoyadi", "AdiSoyadi", false, false},
        {"AdiSoyadi", "AdiSoyadi", "AdiSoyadi DESC", true, true},
        {"AdiSoyadi DESC", "AdiSoyadi", "AdiSoyadi ", true, false},
        {"AdiSoyadi DESC", "Sinifi", "Sinifi", false, false},
        {"Sinifi,AdiSoyadi DESC", "AdiSoyadi", "Sinifi,AdiSoyadi ", true, false},
        {"Sinifi,AdiSoyadi", "Sinifi", "Sinifi DESC,AdiSoyadi", true, true},
    };
    for (const auto &c : cases) {
        const auto t = siralamayiTersCevir(QString::fromUtf8(c.sort), QString::fromUtf8(c.column));
        EXPECT_EQ(t.sortText, QString::fromUtf8(c.after)) << c.sort << " + " << c.column;
        EXPECT_EQ(t.wasInSort, c.wasThere) << c.sort;
        EXPECT_EQ(t.descending, c.desc) << c.sort;
    }
    // Three clicks on the name title: ascending, descending, ascending.
    students().applyFilter(QStringLiteral("sinifi like '1%' and sinifi<>'12D'"));
    // The filter leaves 103, 104 and 105, whose names run opposite to their numbers, so the order
    // shown tells the direction.
    titlesort::titleClick(students(), QStringLiteral("AdiSoyadi"));
    EXPECT_EQ(numbers(), (QList<qint64>{105, 104, 103}));
    titlesort::titleClick(students(), QStringLiteral("AdiSoyadi"));
    EXPECT_EQ(numbers(), (QList<qint64>{103, 104, 105}));
    titlesort::titleClick(students(), QStringLiteral("AdiSoyadi"));
    EXPECT_EQ(numbers(), (QList<qint64>{105, 104, 103}));
    // A click on the mark column's title must not touch the sort, so the text left by the third
    // name click is still there.
    titlesort::titleClick(students(), QStringLiteral("sec"));
    EXPECT_EQ(students().sort(), QStringLiteral("AdiSoyadi "));
}

TEST_F(SearchTest, AdvancedSearchOperatorsAndOutcomes)
{
    AdvancedSearch s;
    students().applyFilter(QStringLiteral("(sinifi='9A')"));
    // The field name is found whatever its letter case, and the list's own spelling is returned.
    // The operator offered follows the column: = for the number, "Başlayan" for a name.
    s.ara(&students(), QStringLiteral("OgrenciNo"), 1);
    EXPECT_EQ(s.field(), QStringLiteral("ogrencino"));
    EXPECT_EQ(s.op(), QStringLiteral("="));
    EXPECT_EQ(students().rowCount(), 13); // the previous filter is gone
    EXPECT_EQ(s.fields().last(), AdvancedSearch::PhoneEntry);
    s.ara(&students(), QStringLiteral("AdiSoyadi"), 1);
    EXPECT_EQ(s.op(), QStringLiteral("Başlayan"));
    // No such field exists, so the index passed along decides; it counts from 0.
    s.ara(&students(), QStringLiteral("MusteriNo"), 1);
    EXPECT_EQ(s.field(), QStringLiteral("AdiSoyadi")); // the second entry

    // Values are written to suit the column: "2,5" becomes 2.5, a date goes between # signs, and
    // the phone entry spreads into one condition for each of the three phone columns. With
    // "Benzer" the typed % stays a wildcard, so "A%z" finds 101. Order counts too: for ogrencino,
    // <> and <= list from the highest number down, > and "Başlayan" from the lowest up.
    struct Case {
        const char *field, *op, *value, *filter;
        QList<qint64> found; // in the order shown
    } cases[] = {
        {"AdiSoyadi", "Başlayan", "Ay", "AdiSoyadi like 'Ay%'", {102}},
        {"AdiSoyadi", "İçeren", "ay", "AdiSoyadi like '%ay%'", {102, 112}},
        {"AdiSoyadi", "Benzer", "A%z", "AdiSoyadi like 'A%z'", {101}},
        {"AdiSoyadi", "=", "ayşe kaya", "AdiSoyadi = 'ayşe kaya'", {102}},
        {"ogrencino", "<>", "105", "ogrencino <> 105", {113, 112, 111, 110, 109, 108, 107, 106, 104, 103, 102, 101}},
        {"ogrencino", ">", "110", "ogrencino > 110", {111, 112, 113}},
        {"ogrencino", "<=", "102", "ogrencino <= 102", {102, 101}},
        {"ogrencino", "Başlayan", "11", "ogrencino like '11%'", {110, 111, 112, 113}},
        {"toplamDevamsizlik", ">=", "2,5", "toplamDevamsizlik >= 2.5", {103, 101}},
        {"dogumgunu", "=", "15.12.2010", "dogumgunu = #15.12.2010#", {101}},
        {"#TELEFON NUMARALARI",
         "Başlayan",
         "0505",
         "(Telefon1 like '0505%') or (Telefon2 like '0505%') or (Telefon3 like '0505%')",
         {102}},
    };
    for (const auto &c : cases) {
        // Stops the test if the field isn't found, as the checks below would otherwise run on the
        // previous field.
        ASSERT_TRUE(s.chooseFieldNamed(QString::fromUtf8(c.field))) << c.field;
        s.setOperator(QString::fromUtf8(c.op));
        // filterText() only writes the condition; it is search() that puts it on the view.
        EXPECT_EQ(s.filterText(QString::fromUtf8(c.value)), QString::fromUtf8(c.filter));
        s.search(QString::fromUtf8(c.value));
        EXPECT_EQ(numbers(), c.found) << c.filter;
    }
    // Left from the last case: a search over all three phone columns sorts by the first of them.
    EXPECT_EQ(s.sortText(), QStringLiteral("Telefon1"));

    // A value the filter cannot use: the data layer's error, the rows stay.
    s.chooseFieldNamed(QStringLiteral("ogrencino"));
    // Leaves one known row in the view, so the failed search after it has something to keep.
    s.search(QStringLiteral("103"));
    EXPECT_THROW(s.search(QStringLiteral("10a")), DataError);
    EXPECT_EQ(numbers(), (QList<qint64>{103}));

    // Confirmation positions the view; nothing to confirm keeps the value.
    students().first();
    EXPECT_EQ(s.confirm(QStringLiteral("103")), std::optional<QString>(QStringLiteral("103")));
    // Two separate results: bulunan takes a confirmed value, bulunamayan one that no row matched,
    // in which case confirm() returns nullopt.
    EXPECT_EQ(s.bulunan, QStringLiteral("103"));
    EXPECT_EQ(students().integer(u"ogrencino"), 103);
    s.search(QStringLiteral("999"));
    EXPECT_EQ(s.confirm(QStringLiteral("999")), std::nullopt);
    EXPECT_EQ(s.bulunamayan, QStringLiteral("999"));
    EXPECT_EQ(s.previous().value, QStringLiteral("999"));

    // An empty value shows every student again, filter off.
    s.search(QString());
    EXPECT_EQ(students().rowCount(), 13);
    EXPECT_FALSE(students().isFiltered());
    // A failed choice doesn't fall back to the previous field: the index becomes -1 and no field
    // is selected.
    EXPECT_FALSE(s.chooseFieldNamed(QStringLiteral("SoyadiAdi")));
    EXPECT_EQ(s.fieldIndex(), -1);
    AdvancedSearch none;
    try {
        // A missing view is reported as a DataError with a fixed message instead of being used.
        none.ara(nullptr, QStringLiteral("AdiSoyadi"), 0);
        ADD_FAILURE();
    } catch (const DataError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Icsel hata..12453"));
    }
}

// Whatever a user types finds exactly the names a plain reading would: quotes, wildcards,
// brackets and SQL words stay part of the value; letter case is ignored the Turkish way.
TEST_F(SearchTest, HostileTextsFindWhatAPlainReadingFinds)
{
    // Some of these differ only in how they must be read. "ışık" and "IŞIK" have to find the same
    // names, while "ISIK" must not find them, since S isn't Ş. "a%z" would match 101 as a pattern,
    // as with "Benzer" above, but here only a name holding those three characters in a row may be
    // found.
    const char *texts[] = {"'",
                           "O'Neil",
                           "o'neil ş",
                           "%",
                           "%50",
                           "_",
                           "t_ç",
                           "[",
                           "]",
                           "[%]",
                           "[Köş",
                           "\\",
                           "\"",
                           "%'",
                           "' or '1'='1",
                           "x') or (sec=0",
                           "İLKNUR",
                           "ilknur",
                           "ışık",
                           "IŞIK",
                           "ISIK",
                           "Ç",
                           "ş",
                           "drop table",
                           "'; drop table teldefteri; --",
                           "Kaya' or AdiSoyadi like '%",
                           "select",
                           "*",
                           "a%z"};
    AdvancedSearch s;
    s.ara(&students(), QStringLiteral("AdiSoyadi"), 1);
    // Each text goes through four routes on the same view: advanced search by content and by
    // beginning, the quick name box and the builder. Results are sorted because the view may be in
    // another order, while the plain reading goes by number.
    for (const char *raw : texts) {
        const QString text = QString::fromUtf8(raw);
        // The operator stays set between searches, so it has to be put back after the previous
        // round ended with the other one.
        s.setOperator(AdvancedSearch::OpContains);
        s.search(text);
        EXPECT_EQ(sorted(numbers()), plainReading(text, false)) << "İçeren " << raw;
        s.setOperator(AdvancedSearch::OpStartsWith);
        s.search(text);
        EXPECT_EQ(sorted(numbers()), plainReading(text, true)) << "Başlayan " << raw;
        quicksearch::run(students(), quicksearch::Kind::Name, text);
        EXPECT_EQ(sorted(numbers()), plainReading(text, false)) << "Ad: " << raw;
        filterbuilder::apply(students(), filterbuilder::buildFilterText({{"AdiSoyadi", "İçeren", text}}, schema::teldefteri));
        EXPECT_EQ(sorted(numbers()), plainReading(text, false)) << "builder " << raw;
    }
    // After the texts that look like SQL commands the table must still exist with its 5 + 8 rows.
    EXPECT_EQ(fx.store->contacts().scalar(QStringLiteral("SELECT count(*) FROM teldefteri")).toInt(), 13);
}

TEST_F(SearchTest, PhoneSearchFindsANumberHoweverItIsWritten)
{
    // digits is the typed text without signs, spaces and the leading 0, 90 or 0090: "0090 (532)
    // 111-22-33" comes down to 5321112233. Shorter pieces work the same way, so "0312 444"
    // searches for 312444, and a part without a prefix, such as 1112233, matches anywhere in a
    // number.
    struct Case {
        const char *typed;
        const char *digits;
        int found;
        QList<qint64> rows;
    } cases[] = {
        {"0532 111 22 33", "5321112233", 1, {101}},
        {"+90 532 111 22 33", "5321112233", 1, {101}},
        {"905321112233", "5321112233", 1, {101}},
        {"0090 (532) 111-22-33", "5321112233", 1, {101}},
        {"5321112233", "5321112233", 1, {101}},
        {"555 111", "555111", 1, {105}},
        {"0312 444", "312444", 1, {103}},
        {"444 55 66", "4445566", 1, {103}},
        {"533", "533", 1, {104}},
        {"1112233", "1112233", 4, {101, 102, 104, 105}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(search::phoneDigits(QString::fromUtf8(c.typed)), QString::fromUtf8(c.digits)) << c.typed;
        EXPECT_EQ(search::phoneSearch(students(), QString::fromUtf8(c.typed)), c.found) << c.typed;
        EXPECT_EQ(numbers(), c.rows) << c.typed;
    }
    // Nothing found, or no digit: the previous filter stays.
    students().applyFilter(QStringLiteral("(sinifi='9A')"));
    // 0 means digits were searched and nobody has them, -1 that the text held no digit to search
    // for.
    EXPECT_EQ(search::phoneSearch(students(), QStringLiteral("0599 999")), 0);
    EXPECT_EQ(search::phoneSearch(students(), QStringLiteral("abc")), -1);
    EXPECT_EQ(numbers(), (QList<qint64>{101, 102}));
    // The rows could agree by chance, so the filter text is checked as well.
    EXPECT_EQ(students().filter(), QStringLiteral("(sinifi='9A')"));
}
