#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace lumo {

class AbsenceList;
class Prompter;
class SheetRows;
class StudentDirectory;

namespace absence {
inline const QString ReportSheet = QStringLiteral("Sheet1");
inline const QString InDayFirstHeading = QStringLiteral("Öğr# No");

// Detailed report headings.
inline const QString DateColumn = QStringLiteral("TARİHİ");
inline const QString NameColumn = QStringLiteral("ADI SOYADI");
inline const QString TypeColumn = QStringLiteral("TÜRÜ");
inline const QString DaysColumn = QStringLiteral("GÜN SAYISI");
// The report saved with its formatting: title rows above the headings, which are looked for
// among this many first rows; the number column, when it has one, under one of these headings.
inline constexpr int HeadingSearchRows = 30;
inline const QStringList NumberColumns = {QStringLiteral("Öğrenci No"), QStringLiteral("Okul No"), QStringLiteral("Öğr. No"),
                                          QStringLiteral("Öğrenci Numarası")};
// In-day report headings.
inline const QString InDayDate = QStringLiteral("Tarihi");
inline const QString InDayReason = QStringLiteral("Nedeni");
inline const QString InDayName = QStringLiteral("Adı Soyadı");
inline const QString InDayAmount = QStringLiteral("Miktarı");

inline const QString ExcelFilterDetailed = QStringLiteral(
    "Excel ve Calc dosyaları|*.xls;*.xlsx;*.ods;*.fods|Tüm dosyalar|*.*");
inline const QString ExcelFilterInDay = QStringLiteral("Excel ve Calc Dosyaları|*.xls;*.xlsx;*.ods;*.fods|Tüm Dosyalar|*.*");

inline const QString MsgFileMissing = QStringLiteral(
    "Dosya Bulunamadı, Lütfen önce yandaki düğmeden devamsızlık dosyasını seçiniz.");
inline const QString MsgNoDateColumn = QStringLiteral(
    "Seçtiğiniz dosyada TARİHİ diye bir alan(başlık yok) yada tarih formatınızla ilgili bir problem varLütfen doğru "
    "dosyayı(RAPORU) seçtiğinizden emin olunuz");
inline const QString MsgRowsFound = QStringLiteral(" adet kayıt bulundu");
inline const QString MsgRowsTaken = QStringLiteral(" adet kayıt alındı...");
// The heading of the list of the rows the list refused, when they are many ("%1": how many).
inline const QString MsgRefusedRowsList = QStringLiteral("%1 öğrenci listeye aktarılamadı; her biri aşağıda listelenmiştir.");
// A dated row of the day that belongs to no student the report names ("%1": how many).
inline const QString MsgUnknownStudentList = QStringLiteral(
    "%1 devamsızlık satırının öğrencisi belirlenemedi, listeye aktarılmadı; her biri aşağıda listelenmiştir.");
inline const QString MsgWrongInDaySheet = QStringLiteral(
    "İlk alan Öğr# No olmalıdır, lütfen doğru raporu ve dosyayı seçtiğinizden emin olunuz...");

QString todayHeader(int count); // "BUGÜN Devamsız öğrenciler(" + count + ")"
QString inDayHeader(int count); // "Devam etmeyen öğrenciler(" + count + ")"
// A dated row whose student cannot be told: its sheet row, date, type and days.
QString unknownStudentMessage(int sheetRow, const QString &date, const QString &type, const QString &days);
} // namespace absence

// Opens "Sheet1" of a report workbook read-only. When its first row holds neither the detailed
// nor the in-day headings, the heading row is looked for among the first rows (a report saved
// with its formatting). Throws FileError or DataError with the reader's
// message (no such file, not a workbook, no such sheet).
std::unique_ptr<SheetRows> openReportSheet(const QString &path);

// Keeps the detailed report's rows of one day; false when the sheet has no "TARİHİ" column.
bool restrictToDay(SheetRows &sheet, const QDate &day);

struct ImportCounts {
    int sheetRows = 0; // the rows read (the day's rows of a detailed report)
    int stored = 0;
    int refused = 0;        // reported (many of them as one list)
    int unknownStudent = 0; // day's rows of no student the report names, reported and not stored
};

// Progress while rows are stored: rows done, rows in all.
using DayImportProgress = std::function<void(int, int)>;

// The detailed report of one day into the absence list: the day's rows are told as a count,
// the list is emptied whatever its filter, and each row with a school number above 0 is stored
// ticked, with the class from the phone book. The number is read from the second column until a
// row's second column is not a whole number; from then on the third column is used, and a value
// there that is not a whole number stops the import with the reader's message (DataError); the
// rows stored before stay. A refused row is told and skipped.
// A report saved with its formatting (headings below title rows, repeated on every page, each
// student's number and name on a row of their own or on the first of the student's dated rows
// only) is walked whole instead: heading repeats and title rows are passed over, each dated row
// of the day takes the student of its group, and one whose student cannot be told (no student
// met yet, or a name other than the group's without a number) is reported, never stored.
ImportCounts importDetailedReport(SheetRows &sheet, const QDate &day, AbsenceList &list, const StudentDirectory &students,
                                  Prompter &prompter, const DayImportProgress &progress = {});

// The in-day report's first column heading is "Öğr# No".
bool isInDayReport(const SheetRows &sheet);
// The "Tarihi" of the sheet's first row (whatever the others hold); empty when it has none.
std::optional<QDate> firstRowDay(SheetRows &sheet);

// The in-day report's rows into the absence list in the same form (the command line's check of
// that report): number from the first column, "Adı Soyadı", "Tarihi", "Nedeni", "Miktarı". With
// `day`, only the rows of that day. Refused rows are told and skipped.
ImportCounts importInDayReport(SheetRows &sheet, const std::optional<QDate> &day, AbsenceList &list,
                               const StudentDirectory &students, Prompter &prompter, const DayImportProgress &progress = {});

} // namespace lumo
