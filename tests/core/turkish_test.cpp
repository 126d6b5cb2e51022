#include "core/errors.h"
#include "core/store.h"
#include "core/tableview.h"
#include "core/turkish.h"
#include "core/values.h"
#include "support/programfixture.h"

#include <gtest/gtest.h>

using namespace lumo;
using lumo::test::ProgramFixture;

namespace {
std::string utf8(const char *s)
{
    return std::string(s);
}
} // namespace

TEST(TurkishText, FoldTakesTheFourIsAsOneAndKeepsOtherLetters)
{
    EXPECT_EQ(foldCase(QStringLiteral("IŞIK")), foldCase(QStringLiteral("ışık")));
    EXPECT_EQ(foldCase(QStringLiteral("İSMAİL")), QStringLiteral("ismail"));
    EXPECT_EQ(foldCase(QStringLiteral("ÇĞÖŞÜ")), QStringLiteral("çğöşü"));
    EXPECT_EQ(foldCase(QStringLiteral("I\u0307L")), QStringLiteral("il")); // decomposed İ
    EXPECT_NE(foldCase(QStringLiteral("Şule")), foldCase(QStringLiteral("Sule")));
}

TEST(TurkishText, LikeMatchesWithFoldedLetters)
{
    struct Case {
        const char *pattern;
        const char *text;
        bool match;
    } cases[] = {
        {"ış%", "IŞIK", true},          {"%şık", "Ömer Işık", true},    {"%ISMAIL%", "İsmail Işık", true},
        {"i%", "İbrahim", true},        {"ç%", "Çelik", true},          {"c%", "Çelik", false},
        {"a%n", "Ayten", true},         {"a%n", "Aytenler", false},     {"a_e", "Ahe", true},
        {"a\\_e", "Ahe", false},        {"a\\_e", "A_E", true},         {"%\\%%", "yüzde 50%", true},
        {"%\\%%", "yüzde elli", false}, {"%", "", true},                {"", "", true},
        {"%a%b%", "xxaxxbxx", true},    {"%a%b%", "xxbxxaxx", false},   {"%ay%", "Kaya", true},
    };
    for (const auto &c : cases) {
        const turkish::LikePattern p(c.pattern, U'\\');
        EXPECT_EQ(p.matches(c.text), c.match) << c.pattern << " ~ " << c.text;
    }
}

TEST(TurkishText, SortFollowsTheAlphabetAndComparisonsIgnoreCase)
{
    // c < ç < d, g < ğ < h, ı < i, o < ö < p, s < ş < t, u < ü < v; capitals with small letters.
    const char *ordered[] = {"ali", "Ayşe", "Cem", "Çağla", "deniz", "Gül", "Ğ", "hakan", "Işık",
                             "İbrahim", "Osman", "Ömer", "Sude", "Şule", "Uğur", "Ümit", "zeki"};
    for (size_t i = 0; i + 1 < std::size(ordered); ++i)
        EXPECT_LT(turkish::compareForSort(utf8(ordered[i]), utf8(ordered[i + 1])), 0)
            << ordered[i] << " < " << ordered[i + 1];
    EXPECT_EQ(turkish::compareFolded("IŞIK", "ışık"), 0);
    EXPECT_EQ(turkish::compareFolded("9a", "9A"), 0);
    EXPECT_LT(turkish::compareFolded("9A", "9B"), 0);
    EXPECT_NE(turkish::compareForSort("ali", "Ali"), 0); // total order
}

namespace {
class TurkishViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx.openContacts();
        const char *rows[][3] = {
            {"101", "ÖMER IŞIK", "9A"},  {"102", "ismail çelik", "9a"}, {"103", "Ayşe Kaya", "10B"},
            {"104", "İbrahim Şahin", "9B"}, {"105", "Cem Ak", "10b"},  {"106", "yüzde_50% Test", "11C"},
        };
        for (const auto &r : rows)
            fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Sinifi, Telefon2) VALUES (?,?,?,?)"),
                    {QString::fromUtf8(r[0]).toInt(), QString::fromUtf8(r[1]), QString::fromUtf8(r[2]),
                     QStringLiteral("+90 (5%1) 111-22-33").arg(r[0])});
        view().open();
    }
    TableView &view() { return fx.store->teldefteri(); }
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

TEST_F(TurkishViewTest, FiltersIgnoreLetterCaseTheTurkishWay)
{
    ASSERT_EQ(fx.store->contacts().textRule(), Database::TextRule::Turkish);
    struct Case {
        const char *filter;
        QList<qint64> rows;
    } cases[] = {
        {"(sinifi='9A')", {101, 102}},
        {"(sinifi='9a') or (sinifi='10B')", {101, 102, 103, 105}},
        {"sinifi<>'9A'", {103, 104, 105, 106}},
        {"adisoyadi like '%ışık%'", {101}},
        {"adisoyadi like 'İSMAİL%'", {102}},
        {"adisoyadi like 'i%'", {102, 104}},
        {"adisoyadi like '%ÇELİK'", {102}},
        {"adisoyadi like '%_50[%]%'", {106}},
        {"adisoyadi like '%[%]%'", {106}},
        {"adisoyadi like '%[[]%'", {}},
        {"digits(telefon2) like '%5103111%'", {103}},
        {"adisoyadi='ayşe kaya'", {103}},
    };
    for (const auto &c : cases) {
        view().applyFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(numbers(), c.rows) << c.filter;
    }
}

TEST_F(TurkishViewTest, SortIsAlphabeticalAndOneStepSetsFilterAndSort)
{
    view().setSort(QStringLiteral("AdiSoyadi"));
    EXPECT_EQ(numbers(), (QList<qint64>{103, 105, 104, 102, 101, 106}));
    view().setSort(QStringLiteral("AdiSoyadi DESC"));
    EXPECT_EQ(numbers().first(), 106);

    view().applyFilterAndSort(QStringLiteral("sinifi like '9%'"), QStringLiteral("ogrencino DESC"));
    EXPECT_EQ(view().currentIndex(), 0);
    EXPECT_EQ(numbers(), (QList<qint64>{104, 102, 101}));
    // A bad text changes nothing.
    EXPECT_THROW(view().applyFilterAndSort(QStringLiteral("sinifi like"), QStringLiteral("ogrencino")), DataError);
    EXPECT_THROW(view().applyFilterAndSort(QStringLiteral("sec=1"), QStringLiteral("yok")), DataError);
    EXPECT_EQ(view().filter(), QStringLiteral("sinifi like '9%'"));
    EXPECT_EQ(view().sort(), QStringLiteral("ogrencino DESC"));
}
