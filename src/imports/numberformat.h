#pragma once

// Excel number formats and date serials, shared by both readers.

#include "sheetreader.h"

#include <QStringView>

#include <optional>

namespace lumo::sheetformat {

// Duration: elapsed hours, minutes or seconds ([h]:mm:ss) without a date, a length of time that
// may pass 24 hours.
enum class DateKind { None, Date, DateTime, Time, Duration };

// Kind of a built-in number format id (14-22, 27-36, 45-47 and 50-58 show dates or times).
DateKind builtinKind(int id);
// Kind of a custom format code: day, month, year, hour or second codes make it a date or time
// format; quoted text, [colour]/[$-locale] sections and escaped characters do not count, and "m"
// is minutes only next to an hour or second code. The East Asian era codes "g" and "e" count as
// date codes (outside "General" and the exponent "E+").
DateKind classifyFormatCode(QStringView code);

// The day of a serial day number in the 1900 date system (with its fictitious 29 February 1900)
// or the 1904 one; empty outside Excel's range (0..9999-12-31).
std::optional<QDate> serialDay(qint64 days, bool date1904);
// A number shown with a date or time format as the cell it stands for; a number outside the
// date range stays a number. A serial below 1 shown as a date is the time of day it holds (as
// Excel shows 0 as 00.01.1900, a day that does not exist); a negative one stays a number. A
// duration counts from 30.12.1899 00:00 in both date systems.
Cell serialToCell(double serial, DateKind kind, bool date1904);
// The serial of a date and time, the inverse of serialToCell.
double dateTimeToSerial(const QDateTime &dateTime, bool date1904);

} // namespace lumo::sheetformat
