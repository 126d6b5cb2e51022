// Number formats and date serials: which formats show dates, and which day a serial is.

#include "imports/numberformat.h"

#include <gtest/gtest.h>

using namespace lumo;
using sheetformat::DateKind;

namespace {

// The code is a UTF-16 literal, so a QStringView can wrap it without conversion and the quoted
// Turkish and Japanese text reaches the classifier as written.
struct FormatCase {
    const char16_t *code;
    DateKind kind;
};

TEST(SheetNumberFormat, CustomCodesTellDatesFromNumbers)
{
    const FormatCase cases[] = {
        {u"dd.mm.yyyy", DateKind::Date},
        {u"d.m.yy", DateKind::Date},
        {u"mmm-yy", DateKind::Date}, // "m" alone is a month
        {u"mmmm", DateKind::Date},
        {u"dd.mm.yyyy hh:mm", DateKind::DateTime}, // the second "m" follows an hour
        {u"yyyy-mm-dd\\Thh:mm:ss", DateKind::DateTime},
        {u"h:mm", DateKind::Time},
        {u"mm:ss", DateKind::Time},         // minutes before seconds
        {u"[h]:mm:ss", DateKind::Duration}, // elapsed hours
        {u"[hh]:mm:ss", DateKind::Duration},
        {u"[mm]:ss", DateKind::Duration},
        {u"d \\d\\a\\y\\s [h]", DateKind::DateTime},          // a day code with elapsed hours: a date
        {u"[$-411]ggge\"年\"m\"月\"d\"日\"", DateKind::Date}, // Japanese era: 平成30年3月11日
        {u"[$-411]ge.m.d", DateKind::Date},
        {u"[$-404]e/m/d", DateKind::Date},      // Taiwanese year
        {u"[$-411]ggge\"年\"", DateKind::Date}, // the era year alone: 平成30年
        {u"0.00e+00", DateKind::None},
        {u"h:mm AM/PM", DateKind::Time},
        {u"[$-41F]d mmmm yyyy dddd", DateKind::Date}, // locale section ignored
        {u"[Red]dd.mm.yyyy;@", DateKind::Date},
        {u"yyyy\"年\"m\"月\"d\"日\"", DateKind::Date},
        {u"General", DateKind::None},
        {u"0", DateKind::None},
        {u"#,##0.00", DateKind::None},
        {u"0.00E+00", DateKind::None},
        {u"#,##0 \"gün\"", DateKind::None},      // quoted text holds letters only
        {u"0\\d", DateKind::None},               // escaped character
        {u"0_s", DateKind::None},                // "_" pads with the width of the next character
        {u"[Blue]0;[Red]-0", DateKind::None},    // colour sections
        {u"[$TL-41F] #,##0.00", DateKind::None}, // currency section
        {u"@", DateKind::None},
    };
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.code).toStdString());
        EXPECT_EQ(sheetformat::classifyFormatCode(QStringView(c.code)), c.kind);
    }
}

TEST(SheetNumberFormat, BuiltInIdsOfDatesAndTimes)
{
    for (int id = 0; id < 200; ++id) {
        SCOPED_TRACE(id);
        const bool dateOrTime = (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
            (id >= 50 && id <= 58);
        EXPECT_EQ(sheetformat::builtinKind(id) != DateKind::None, dateOrTime);
    }
    EXPECT_EQ(sheetformat::builtinKind(14), DateKind::Date);
    EXPECT_EQ(sheetformat::builtinKind(22), DateKind::DateTime);
    EXPECT_EQ(sheetformat::builtinKind(20), DateKind::Time);
}

// The flag is part of the case because a serial alone names no day: 1 is 1 January 1900 without
// date1904 and 2 January 1904 with it.
struct SerialCase {
    qint64 serial;
    bool date1904;
    QDate day;
};

TEST(SheetNumberFormat, SerialDaysInBothDateSystems)
{
    const SerialCase cases[] = {
        {1, false, QDate(1900, 1, 1)},         {59, false, QDate(1900, 2, 28)},
        {60, false, QDate(1900, 2, 28)}, // Excel's 29 February 1900
        {61, false, QDate(1900, 3, 1)},        {45362, false, QDate(2024, 3, 11)},
        {2958465, false, QDate(9999, 12, 31)}, {0, true, QDate(1904, 1, 1)},
        {1, true, QDate(1904, 1, 2)},          {43900, true, QDate(2024, 3, 11)},
    };
    for (const SerialCase &c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(sheetformat::serialDay(c.serial, c.date1904), c.day);
    }
    EXPECT_FALSE(sheetformat::serialDay(-1, false));
    EXPECT_FALSE(sheetformat::serialDay(2958466, false));
}

TEST(SheetNumberFormat, SerialBecomesTheCellOfItsFormat)
{
    EXPECT_EQ(sheetformat::serialToCell(45362.75, DateKind::Date, false), Cell::date(QDate(2024, 3, 11)));
    EXPECT_EQ(sheetformat::serialToCell(45362.75, DateKind::DateTime, false),
              Cell::dateTime(QDateTime(QDate(2024, 3, 11), QTime(18, 0))));
    EXPECT_EQ(sheetformat::serialToCell(0.5, DateKind::Time, false),
              Cell::dateTime(QDateTime(QDate(1899, 12, 30), QTime(12, 0))));
    // a time that rounds up to midnight moves to the next day
    EXPECT_EQ(sheetformat::serialToCell(45362.9999999, DateKind::DateTime, false),
              Cell::dateTime(QDateTime(QDate(2024, 3, 12), QTime(0, 0))));
    // outside the date range a number stays a number
    EXPECT_EQ(sheetformat::serialToCell(-3, DateKind::Date, false), Cell::number(-3));
    EXPECT_EQ(sheetformat::serialToCell(-0.5, DateKind::DateTime, true), Cell::number(-0.5));
    EXPECT_EQ(sheetformat::serialToCell(-0.5, DateKind::Time, false), Cell::number(-0.5));
    // a serial below 1 shown as a date is the time it holds, in both date systems
    for (bool date1904 : {false, true}) {
        EXPECT_EQ(sheetformat::serialToCell(0, DateKind::Date, date1904),
                  Cell::dateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0))));
        EXPECT_EQ(sheetformat::serialToCell(0.75, DateKind::DateTime, date1904),
                  Cell::dateTime(QDateTime(QDate(1899, 12, 30), QTime(18, 0))));
    }
    // a duration keeps its days: 255:10:10, in either date system
    for (bool date1904 : {false, true})
        EXPECT_EQ(sheetformat::serialToCell((255 * 3600 + 610) / 86400.0, DateKind::Duration, date1904),
                  Cell::dateTime(QDateTime(QDate(1900, 1, 9), QTime(15, 10, 10))));
    EXPECT_EQ(sheetformat::serialToCell(45362, DateKind::None, false), Cell::number(45362));
    const QDateTime dt(QDate(2024, 3, 11), QTime(8, 30));
    for (bool date1904 : {false, true})
        EXPECT_EQ(sheetformat::serialToCell(sheetformat::dateTimeToSerial(dt, date1904), DateKind::DateTime, date1904),
                  Cell::dateTime(dt));
}

} // namespace
