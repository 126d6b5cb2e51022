/*
 * Checks Turkish case folding, LIKE matching and sorting, and the text form of dates. Sorting is
 * tested in layers: a list of names fixes the order of the direct comparison, that comparison then
 * serves as the reference for the byte order of the sort keys, and a run over all code points
 * checks the weight ranges on which the keys rely. A change to the weights or to the comparison
 * therefore has to be matched in the key code.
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
    // The combining dot must disappear in folding, so that the two-character form equals the
    // single letter.
    EXPECT_EQ(foldCase(QStringLiteral("I\u0307L")), QStringLiteral("il")); // decomposed İ
    // Folding removes case, not the marks that tell letters apart: Ş stays different from S.
    EXPECT_NE(foldCase(QStringLiteral("Şule")), foldCase(QStringLiteral("Sule")));
}

TEST(TurkishText, LikeMatchesWithFoldedLetters)
{
    // The backslash is doubled for C++, so "a\\_e" reaches the matcher as a\_e and wants a real
    // underscore: "Ahe" fails, "A_E" passes through folding. The pattern must cover the whole
    // text, so "a%n" rejects "Aytenler", which ends in r. In "xxbxxaxx" the only b stands before
    // the a, so "%a%b%" finds nothing left to match.
    struct Case {
        const char *pattern;
        const char *text;
        bool match;
    } cases[] = {
        {"ış%", "IŞIK", true},
        {"%şık", "Ömer Işık", true},
        {"%ISMAIL%", "İsmail Işık", true},
        {"i%", "İbrahim", true},
        {"ç%", "Çelik", true},
        {"c%", "Çelik", false},
        {"a%n", "Ayten", true},
        {"a%n", "Aytenler", false},
        {"a_e", "Ahe", true},
        {"a\\_e", "Ahe", false},
        {"a\\_e", "A_E", true},
        {"%\\%%", "yüzde 50%", true},
        {"%\\%%", "yüzde elli", false},
        {"%", "", true},
        {"", "", true},
        {"%a%b%", "xxaxxbxx", true},
        {"%a%b%", "xxbxxaxx", false},
        {"%ay%", "Kaya", true},
    };
    for (const auto &c : cases) {
        const turkish::LikePattern p(c.pattern, U'\\');
        EXPECT_EQ(p.matches(c.text), c.match) << c.pattern << " ~ " << c.text;
    }
}

TEST(TurkishText, SortFollowsTheAlphabetAndComparisonsIgnoreCase)
{
    // c < ç < d, g < ğ < h, ı < i, o < ö < p, s < ş < t, u < ü < v; capitals with small letters.
    const char *ordered[] = {"ali",     "Ayşe",  "Cem",  "Çağla", "deniz", "Gül",  "Ğ",    "hakan", "Işık",
                             "İbrahim", "Osman", "Ömer", "Sude",  "Şule",  "Uğur", "Ümit", "zeki"};
    // Only neighbours are compared, 16 pairs for 17 names; the rest of the order follows if the
    // comparison is transitive. Plain UTF-8 byte order would fail here, since Ç starts with 0xC3
    // and would land after "zeki", whose z is 0x7A.
    for (size_t i = 0; i + 1 < std::size(ordered); ++i)
        EXPECT_LT(turkish::compareForSort(utf8(ordered[i]), utf8(ordered[i + 1])), 0)
            << ordered[i] << " < " << ordered[i + 1];
    EXPECT_EQ(turkish::compareFolded("IŞIK", "ışık"), 0);
    EXPECT_EQ(turkish::compareFolded("9a", "9A"), 0);
    EXPECT_LT(turkish::compareFolded("9A", "9B"), 0);
    // compareFolded may call two spellings equal, but the sort comparison must still tell them
    // apart. Which one comes first is not fixed here.
    EXPECT_NE(turkish::compareForSort("ali", "Ali"), 0); // total order
}

namespace {
std::string keyOf(std::string_view text)
{
    // appendSortKey adds to the string it is given, so each key starts from an empty one.
    std::string key;
    turkish::appendSortKey(text, key);
    return key;
}

// Comparisons promise only the sign of their result, not its size. This brings it to -1, 0 or 1,
// so 5 gives 1 - 0 = 1 and -3 gives 0 - 1 = -1.
int sign(int v)
{
    return (v > 0) - (v < 0);
}
} // namespace

TEST(TurkishText, SortKeysOrderAsTheComparisonDoes)
{
    // Neighbours that part in the alphabet, in letter case only, in a combining dot, in length,
    // in signs before letters, and in letters of other alphabets.
    std::vector<std::string> texts = {"",
                                      " ",
                                      "0",
                                      "9",
                                      "a",
                                      "A",
                                      "â",
                                      "Â",
                                      "ab",
                                      "aB",
                                      "abc",
                                      "b",
                                      "c",
                                      "ç",
                                      "Ç",
                                      "d",
                                      "ğ",
                                      "Ğ",
                                      "h",
                                      "ı",
                                      "I",
                                      "i",
                                      "İ",
                                      "I\u0307",
                                      "i\u0307",
                                      "o",
                                      "ö",
                                      "Ö",
                                      "s",
                                      "ş",
                                      "Ş",
                                      "u",
                                      "ü",
                                      "z",
                                      "Ayşe Yılmaz 12",
                                      "Ayşe Yılmaz 120",
                                      "AYŞE YILMAZ 12",
                                      "Ayşe  Yılmaz",
                                      "Ayse Yilmaz",
                                      "ÇAĞRI",
                                      "Çağrı",
                                      "é",
                                      "ß",
                                      "Ω",
                                      "ω",
                                      "Ж",
                                      "ж",
                                      "中",
                                      "😀",
                                      "a\u0307b",
                                      "ab\u0307",
                                      "-",
                                      "~",
                                      "\x7f",
                                      "ä",
                                      "ǅ",
                                      "ǆ",
                                      "K",
                                      "\u212a",
                                      "ŉ",
                                      "ſ"};
    // Every pair of those joined, so that keys part after a shared beginning too.
    const size_t singles = texts.size();
    // Every third text is joined with every fifth: 61 singles give 21 × 13 = 273 joined texts, 334
    // in all. Joining with the empty first entry repeats some singles, so equal texts at different
    // places are compared too and must give 0.
    for (size_t i = 0; i < singles; i += 3)
        for (size_t j = 0; j < singles; j += 5)
            texts.push_back(texts[i] + texts[j]);
    // Both orders of each pair are tried, and each text against itself, so a key that differs
    // between two calls would show as well.
    for (const std::string &a : texts)
        for (const std::string &b : texts)
            ASSERT_EQ(sign(keyOf(a).compare(keyOf(b))), sign(turkish::compareForSort(a, b))) << a << " | " << b;
}

TEST(TurkishText, EveryCharacterWeighsWhereTheSortKeyCodeExpectsIt)
{
    // The key's code leaves out the weights between signs and the alphabet and between the
    // alphabet and the other letters; no character may weigh there.
    for (char32_t c = 0; c < 0x110000; ++c) {
        // With the 1 added, the allowed weights are up to 0x7F, 0x100 to 0x11F, and 0x400 upwards.
        // A weight of 0x80 would give 0x81 and fail. Surrogate values are included in this loop.
        const char32_t v = turkish::sortWeightOf(c) + 1;
        ASSERT_TRUE(v <= 0x80 || (v >= 0x101 && v <= 0x120) || v >= 0x401) << std::hex << unsigned(c);
    }
}

TEST(ShownValues, DaysAreWrittenAsQtWritesThem)
{
    // Days are written by hand for four-digit years; the rest go through Qt.
    const QDate days[] = {QDate(2026, 12, 15), QDate(2026, 1, 5), QDate(1000, 1, 1), QDate(9999, 12, 31), QDate(999, 12, 31),
                          QDate(10000, 1, 1),  QDate(-5, 3, 4),   QDate(),           QDate(2024, 2, 29)};
    for (const QDate &d : days)
        EXPECT_EQ(shortDate(d), d.toString(QStringLiteral("dd.MM.yyyy"))) << d.year();
    // A date and time at midnight is shown as the day alone.
    EXPECT_EQ(displayText(QDateTime(QDate(2026, 12, 15), QTime(0, 0))), QStringLiteral("15.12.2026"));
}
