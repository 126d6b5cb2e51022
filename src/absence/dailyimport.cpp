#include "dailyimport.h"

#include "absencelist.h"
#include "students.h"

#include "core/seams.h"
#include "core/tableview.h"
#include "core/values.h"
#include "imports/sheetreader.h"

namespace lumo {

namespace absence {
QString todayHeader(int count)
{
    return QStringLiteral("BUGÜN Devamsız öğrenciler(") + QString::number(count) + u')';
}

QString inDayHeader(int count)
{
    return QStringLiteral("Devam etmeyen öğrenciler(") + QString::number(count) + u')';
}
} // namespace absence

std::unique_ptr<SheetRows> openReportSheet(const QString &path)
{
    const auto book = Workbook::open(path);
    return book->sheet(absence::ReportSheet);
}

bool restrictToDay(SheetRows &sheet, const QDate &day)
{
    if (!sheet.hasColumn(absence::DateColumn))
        return false;
    sheet.restrictToDay(absence::DateColumn, day);
    return true;
}

namespace {
// A day cell as the list keeps it: the short date form.
QString dayCellText(const Cell &c)
{
    const auto d = c.toDay();
    return d ? shortDate(*d) : c.toText();
}

// Stores one row; a refused row is told. Returns true when stored.
bool store(AbsenceList::Batch &batch, AbsenceRow &row, const StudentDirectory &students, RunMessages &told,
           ImportCounts &counts)
{
    if (const auto *s = students.find(row.ogrencino))
        row.sinifi = s->sinifi;
    if (batch.add(row)) {
        ++counts.stored;
        return true;
    }
    ++counts.refused;
    told.add(absence::MsgRefusedRowsList, absence::refusedRowMessage(row.ogrencino));
    return false;
}

// The position of a heading; a missing one is the reader's error naming it.
int position(const SheetRows &sheet, const QString &heading)
{
    const int p = sheet.columnIndex(heading);
    if (p <= 0)
        sheet.cell(heading); // throws DataError with the reader's message
    return p;
}

template <typename ReadRow>
ImportCounts walk(SheetRows &sheet, AbsenceList &list, const StudentDirectory &students, Prompter &prompter,
                  const DayImportProgress &progress, ReadRow readRow)
{
    ImportCounts counts;
    counts.sheetRows = sheet.rowCount();
    list.view().database().beforeBulkChange(QStringLiteral("e-Okul günlük devamsızlık raporunu aktarma"));
    RunMessages told(prompter);
    AbsenceList::Batch batch(list);
    list.clear();
    int done = 0;
    for (sheet.first(); !sheet.eof(); sheet.next()) {
        AbsenceRow row;
        if (readRow(row))
            store(batch, row, students, told, counts);
        if (progress && (++done % 256 == 0))
            progress(done, counts.sheetRows);
    }
    batch.finish();
    told.show();
    if (progress)
        progress(counts.sheetRows, counts.sheetRows);
    return counts;
}
} // namespace

ImportCounts importDetailedReport(SheetRows &sheet, const QDate &day, AbsenceList &list,
                                  const StudentDirectory &students, Prompter &prompter, const DayImportProgress &progress)
{
    sheet.restrictToDay(absence::DateColumn, day);
    prompter.info(QString::number(sheet.rowCount()) + absence::MsgRowsFound);
    // Every row kept holds the day, in a date cell or a date text.
    const QString dayText = shortDate(day);
    int numberColumn = 2;
    int name = 0, type = 0, days = 0;
    return walk(sheet, list, students, prompter, progress, [&](AbsenceRow &row) {
        std::optional<qint64> no;
        if (numberColumn == 2) {
            no = sheet.wholeNumber(2);
            if (!no)
                numberColumn = 3;
        }
        if (numberColumn == 3)
            no = sheet.integer(3);
        if (*no <= 0)
            return false;
        if (!name) {
            name = position(sheet, absence::NameColumn);
            type = position(sheet, absence::TypeColumn);
            days = position(sheet, absence::DaysColumn);
        }
        row.ogrencino = *no;
        row.tarihi = dayText;
        row.adisoyadi = sheet.text(name);
        row.turu = sheet.text(type);
        row.miktari = displayText(sheet.number(days));
        return true;
    });
}

bool isInDayReport(const SheetRows &sheet)
{
    return !sheet.columnNames().isEmpty() && sheet.columnNames().front() == absence::InDayFirstHeading;
}

std::optional<QDate> firstRowDay(SheetRows &sheet)
{
    sheet.first();
    if (sheet.eof() || !sheet.hasColumn(absence::InDayDate))
        return std::nullopt;
    return sheet.cell(absence::InDayDate).toDay();
}

ImportCounts importInDayReport(SheetRows &sheet, const std::optional<QDate> &day, AbsenceList &list,
                               const StudentDirectory &students, Prompter &prompter, const DayImportProgress &progress)
{
    if (day)
        sheet.restrictToDay(absence::InDayDate, *day);
    else
        sheet.clearRestriction();
    return walk(sheet, list, students, prompter, progress, [&](AbsenceRow &row) {
        const qint64 no = sheet.integer(1);
        if (no <= 0)
            return false;
        row.ogrencino = no;
        row.tarihi = dayCellText(sheet.cell(absence::InDayDate));
        row.adisoyadi = sheet.text(absence::InDayName);
        row.turu = sheet.text(absence::InDayReason);
        row.miktari = sheet.text(absence::InDayAmount);
        return true;
    });
}

} // namespace lumo
