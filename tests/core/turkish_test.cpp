/*
 * Checks the Turkish letter rules at three levels: folding a text, matching LIKE patterns, and
 * comparing for equality or for sorting. Folding treats I, ı, İ and i as one letter but keeps
 * pairs such as ş and s apart. Sorting must still tell apart what folding makes equal.
 */
#include "core/turkish.h"
#include "core/values.h"

#include <gtest/gtest.h>

using namespace lumo;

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
    // Folding is not accent removal: only the four forms of i fall together.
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
        // Backslash is passed as the escape sign, so a\_e asks for a real underscore and matches
        // "A_E" but not "Ahe". Parts between percent signs must come in order: %a%b% fails on
        // "xxbxxaxx".
        const turkish::LikePattern p(c.pattern, U'\\');
        EXPECT_EQ(p.matches(c.text), c.match) << c.pattern << " ~ " << c.text;
    }
}

TEST(TurkishText, SortFollowsTheAlphabetAndComparisonsIgnoreCase)
{
    // c < ç < d, g < ğ < h, ı < i, o < ö < p, s < ş < t, u < ü < v; capitals with small letters.
    const char *ordered[] = {"ali", "Ayşe", "Cem", "Çağla", "deniz", "Gül", "Ğ", "hakan", "Işık",
                             "İbrahim", "Osman", "Ömer", "Sude", "Şule", "Uğur", "Ümit", "zeki"};
    // Comparing neighbours is enough to prove the whole row if the order is consistent. The bound
    // i + 1 keeps the last pair inside the array.
    for (size_t i = 0; i + 1 < std::size(ordered); ++i)
        EXPECT_LT(turkish::compareForSort(utf8(ordered[i]), utf8(ordered[i + 1])), 0)
            << ordered[i] << " < " << ordered[i + 1];
    EXPECT_EQ(turkish::compareFolded("IŞIK", "ışık"), 0);
    EXPECT_EQ(turkish::compareFolded("9a", "9A"), 0);
    EXPECT_LT(turkish::compareFolded("9A", "9B"), 0);
    // compareFolded would give 0 for this pair; sorting needs a fixed order for it.
    EXPECT_NE(turkish::compareForSort("ali", "Ali"), 0); // total order
}
