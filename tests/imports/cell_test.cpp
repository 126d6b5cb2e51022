// Reading one cell as a whole number, a number, a day or text; names compared as Excel does.

#include "imports/sheetreader.h"

#include <gtest/gtest.h>

#include <optional>

using namespace lumo;

namespace {

// Rows of the whole-number table. The label goes into the trace so that a failure names its row,
// and an empty `expected` means the read must refuse. Refusal and zero are different answers here:
// an empty cell reads as 0, while a text of blanks gives nothing.
struct WholeCase {
    const char *label;
    Cell cell;
    std::optional<qint64> expected;
};

// Callers switch columns when this fails, so failure matters as much as success.
TEST(SheetCellRead, WholeNumberSucceedsOnlyForIntegralNumbersAndDigitTexts)
{
    // Text has to be digits with at most a sign once the blanks around it are gone, no-break
    // spaces included, so "12.0" is refused although a numeric cell holding 123 passes. 1e20 and
    // the text of twenty nines exceed the 64-bit limit of about 9.22e18 and must fail, not wrap.
    // The smallest int64 lies one further from zero than the largest, so reading its digits as a
    // positive qint64 and negating them afterwards would overflow.
    const WholeCase cases[] = {
        {"empty", Cell(), 0},
        {"integral number", Cell::number(123), 123},
        {"negative number", Cell::number(-7), -7},
        {"big phone number", Cell::number(5321234567.0), 5321234567LL},
        {"fraction", Cell::number(12.5), std::nullopt},
        {"too big for 64 bits", Cell::number(1e20), std::nullopt},
        {"digit text", Cell::text(QStringLiteral("215")), 215},
        {"blanks around", Cell::text(QStringLiteral("  102 ")), 102},
        {"no-break space around", Cell::text(QStringLiteral("\u00A0 42\u00A0")), 42},
        {"plus sign", Cell::text(QStringLiteral("+5")), 5},
        {"minus sign", Cell::text(QStringLiteral("-5")), -5},
        {"leading zeros", Cell::text(QStringLiteral("0042")), 42},
        {"blank text", Cell::text(QStringLiteral("   ")), std::nullopt},
        {"sign alone", Cell::text(QStringLiteral("-")), std::nullopt},
        {"decimal text", Cell::text(QStringLiteral("12.0")), std::nullopt},
        {"comma text", Cell::text(QStringLiteral("12,5")), std::nullopt},
        {"inner blank", Cell::text(QStringLiteral("1 2")), std::nullopt},
        {"class text", Cell::text(QStringLiteral("9. Sınıf / A Şubesi")), std::nullopt},
        {"digits then letters", Cell::text(QStringLiteral("12a")), std::nullopt},
        {"overflow text", Cell::text(QStringLiteral("99999999999999999999")), std::nullopt},
        {"smallest int64", Cell::text(QStringLiteral("-9223372036854775808")), std::numeric_limits<qint64>::min()},
        {"date", Cell::date(QDate(2024, 3, 11)), std::nullopt},
        {"boolean", Cell::boolean(true), std::nullopt},
    };
    for (const WholeCase &c : cases) {
        SCOPED_TRACE(c.label);
        // Compares optionals, so a refused read cannot pass for a 0.
        EXPECT_EQ(c.cell.toWholeNumber(), c.expected);
    }
}

struct NumberCase {
    const char *label;
    Cell cell;
    std::optional<double> expected;
};

TEST(SheetCellRead, NumberReadsNumbersBooleansDatesAndNumericTexts)
{
    // In "1.234,5" the dot groups thousands and the comma starts the decimals, giving 1234.5; in
    // "2.25", without a comma, the dot is the decimal sign. Dates become Excel's day serial: 11
    // March 2024 is 45362, and 18:00 adds 18/24 = 0.75.
    const NumberCase cases[] = {
        {"empty", Cell(), 0.0},
        {"number", Cell::number(0.5), 0.5},
        {"decimal comma text", Cell::text(QStringLiteral("0,5")), 0.5},
        {"decimal point text", Cell::text(QStringLiteral(" 2.25 ")), 2.25},
        {"grouped Turkish text", Cell::text(QStringLiteral("1.234,5")), 1234.5},
        {"true", Cell::boolean(true), 1.0},
        {"false", Cell::boolean(false), 0.0},
        {"date serial", Cell::date(QDate(2024, 3, 11)), 45362.0},
        {"date-time serial", Cell::dateTime(QDateTime(QDate(2024, 3, 11), QTime(18, 0))), 45362.75},
        {"word", Cell::text(QStringLiteral("bir")), std::nullopt},
        {"blank text", Cell::text(QStringLiteral(" ")), std::nullopt},
    };
    for (const NumberCase &c : cases) {
        SCOPED_TRACE(c.label);
        // Exact comparison of doubles works because the expected values, such as 0.5 and 45362.75,
        // have exact binary forms. New rows with values like 0.1 may need a tolerance.
        EXPECT_EQ(c.cell.toNumber(), c.expected);
    }
}

struct DayCase {
    const char *label;
    Cell cell;
    std::optional<QDate> expected;
};

TEST(SheetCellRead, DayComesFromDateCellsAndDateTexts)
{
    const QDate day(2024, 3, 11);
    // Both separators must be the same and the year needs four digits. A time after the day is
    // dropped, and 31 February is refused, not rolled over into March. The serial 45362 gives no
    // day although toNumber() turns this very day into it, so a caller cannot go back from the
    // number through toDay().
    const DayCase cases[] = {
        {"date cell", Cell::date(day), day},
        {"date-time cell", Cell::dateTime(QDateTime(day, QTime(8, 30))), day},
        {"dd.mm.yyyy", Cell::text(QStringLiteral("11.03.2024")), day},
        {"d.m.yyyy", Cell::text(QStringLiteral("11.3.2024")), day},
        {"with a time", Cell::text(QStringLiteral("11.03.2024 08:40")), day},
        {"with seconds", Cell::text(QStringLiteral(" 11.03.2024 08:40:15 ")), day},
        {"slashes", Cell::text(QStringLiteral("11/03/2024")), day},
        {"ISO", Cell::text(QStringLiteral("2024-03-11")), day},
        {"ISO with time", Cell::text(QStringLiteral("2024-03-11T08:40:00")), day},
        {"no such day", Cell::text(QStringLiteral("31.02.2024")), std::nullopt},
        {"two-digit year", Cell::text(QStringLiteral("11.03.24")), std::nullopt},
        {"mixed separators", Cell::text(QStringLiteral("11.03/2024")), std::nullopt},
        {"words", Cell::text(QStringLiteral("11 Mart 2024")), std::nullopt},
        {"serial as number", Cell::number(45362), std::nullopt},
        {"empty", Cell(), std::nullopt},
    };
    for (const DayCase &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.cell.toDay(), c.expected);
    }
}

TEST(SheetCellRead, TextIsWhatTheProgramShows)
{
    EXPECT_EQ(Cell().toText(), QString());
    EXPECT_EQ(Cell::number(123).toText(), QStringLiteral("123"));
    EXPECT_EQ(Cell::number(0.5).toText(), QStringLiteral("0,5"));
    // Ten digits must come out in full; a general format with six significant digits would show
    // 5.32123e+09 and spoil a phone number.
    EXPECT_EQ(Cell::number(5321234567.0).toText(), QStringLiteral("5321234567"));
    EXPECT_EQ(Cell::date(QDate(2024, 3, 11)).toText(), QStringLiteral("11.03.2024"));
    EXPECT_EQ(Cell::boolean(true).toText(), QStringLiteral("True"));
    // Emptiness goes by content too: a text cell built from a null string counts as empty.
    EXPECT_TRUE(Cell::text(QString()).isEmpty());
}

TEST(SheetNameKey, MatchesWithoutRegardToCaseTurkishLettersIncluded)
{
    // SINIFI has to match both "sınıfı" and "Sinifi", so dotted and dotless i share one key. Plain
    // case folding keeps ı and i apart and would fail these pairs.
    const std::pair<const char16_t *, const char16_t *> same[] = {
        {u"Sayfa1", u"SAYFA1"},         {u"ÖĞRENCİ LİSTESİ", u"öğrenci listesi"},
        {u"TARİHİ", u"Tarihi"},         {u"SINIFI", u"sınıfı"},
        {u"SINIFI", u"Sinifi"},         {u"Şube", u"ŞUBE"},
        {u"GÜN SAYISI", u"gün sayısı"},
    };
    for (const auto &[a, b] : same) {
        SCOPED_TRACE(QString::fromUtf16(a).toStdString());
        EXPECT_EQ(sheetNameKey(QString::fromUtf16(a)), sheetNameKey(QString::fromUtf16(b)));
    }
    EXPECT_NE(sheetNameKey(QStringLiteral("Sayfa1")), sheetNameKey(QStringLiteral("Sayfa2")));
    // The folding stops at the letter i: Ö and ğ stay different from O and g, so a name typed
    // without Turkish letters is another name.
    EXPECT_NE(sheetNameKey(QStringLiteral("Ogrenci")), sheetNameKey(QStringLiteral("Öğrenci")));
}

} // namespace
