#include "dailyimport.h"

#include "absencelist.h"
#include "students.h"

#include "core/seams.h"
#include "core/tableview.h"
#include "core/values.h"
#include "imports/sheetreader.h"

#include <QRegularExpression>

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

QString unknownStudentMessage(int sheetRow, const QString &date, const QString &type, const QString &days)
{
    return QStringLiteral("Dosyanın %1. satırındaki %2 tarihli devamsızlığın (%3, %4 gün) hangi öğrenciye ait olduğu "
                          "belirlenemedi, listeye aktarılmadı. Lütfen bu satırı gözden geçiriniz.")
        .arg(sheetRow)
        .arg(date, type, days);
}
} // namespace absence

std::unique_ptr<SheetRows> openReportSheet(const QString &path)
{
    const auto book = Workbook::open(path);
    auto sheet = book->sheet(absence::ReportSheet);
    if (!sheet->hasColumn(absence::DateColumn) && !isInDayReport(*sheet)) {
        if (const auto row = sheet->findHeadingRow({absence::DateColumn, absence::NameColumn}, absence::HeadingSearchRows))
            sheet->useHeadingRow(*row);
    }
    return sheet;
}

// Checks the column before touching the sheet, so a false result leaves its restriction as it was.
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

namespace {
// "i", "ı", "I" and "İ" as one letter in a case-insensitive pattern.
QRegularExpression turkishPattern(QString pattern)
{
    pattern.replace(u'İ', QStringLiteral("[iıIİ]"));
    return QRegularExpression(pattern,
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

struct GroupStudent {
    qint64 no = 0;
    QString name;
};

// The current row's texts joined, as a student row reads when its labels and values stand in
// cells of their own.
QString rowText(const SheetRows &sheet)
{
    QStringList parts;
    for (int c = 1; c <= sheet.columnCount(); ++c) {
        const QString t = sheet.cell(c).toText().trimmed();
        if (!t.isEmpty())
            parts.append(t);
    }
    return parts.join(QStringLiteral("  "));
}

// A row of its own naming the student of the dated rows below it:
// "Öğrenci No: 501  Adı Soyadı: Ali Yılmaz" (other labelled values may follow).
std::optional<GroupStudent> studentRow(const QString &text)
{
    static const QRegularExpression number = turkishPattern(
        QStringLiteral("(?:ÖĞRENCİ|OKUL)\\s*(?:NO|NUMARASİ)\\s*:?\\s*(\\d+)"));
    static const QRegularExpression name = turkishPattern(
        QStringLiteral("ADİ\\s*SOYADİ\\s*:?\\s*([^:]*?)\\s*(?=\\s\\S+\\s*:|$)"));
    const auto n = number.match(text);
    if (!n.hasMatch())
        return std::nullopt;
    GroupStudent s;
    s.no = n.captured(1).toLongLong();
    if (const auto m = name.match(text); m.hasMatch())
        s.name = m.captured(1).simplified();
    return s;
}

bool sameName(const QString &a, const QString &b)
{
    return sheetNameKey(a.simplified()) == sheetNameKey(b.simplified());
}

struct GroupedColumns {
    int date = 0, name = 0, type = 0, days = 0, number = 0;
};

GroupedColumns groupedColumns(const SheetRows &sheet)
{
    GroupedColumns c;
    c.date = position(sheet, absence::DateColumn);
    c.name = position(sheet, absence::NameColumn);
    c.type = position(sheet, absence::TypeColumn);
    c.days = position(sheet, absence::DaysColumn);
    for (const QString &h : absence::NumberColumns)
        if ((c.number = sheet.columnIndex(QString(h).replace(u'.', u'#'))) > 0)
            break;
    return c;
}

// The school number a row itself carries: under its number heading, else (as the data-only
// export) a whole number above 0 in the second or the third column.
std::optional<qint64> ownNumber(const SheetRows &sheet, const GroupedColumns &c)
{
    const auto positive = [](std::optional<qint64> v) { return v && *v > 0 ? v : std::nullopt; };
    if (c.number > 0)
        return positive(sheet.wholeNumber(c.number));
    static const QRegularExpression sequence = turkishPattern(QStringLiteral("^\\s*(S#|SİRA)"));
    for (int p : {2, 3}) {
        if (p > sheet.columnCount() || p == c.name || p == c.date || sequence.match(sheet.columnNames()[p - 1]).hasMatch())
            continue; // a row's sequence number is no school number
        if (const auto v = positive(sheet.wholeNumber(p)))
            return v;
    }
    return std::nullopt;
}

// The report as saved with its formatting, or the data-only export whose every row names its
// student: title rows above the headings, a heading row repeated, a student row of its own, or
// a dated row without a name tell the former.
bool isGroupedReport(SheetRows &sheet)
{
    if (sheet.headingRow() > 0)
        return true;
    const int date = sheet.columnIndex(absence::DateColumn);
    const int name = sheet.columnIndex(absence::NameColumn);
    if (date <= 0 || name <= 0)
        return false;
    const QStringList headings{absence::DateColumn, absence::NameColumn};
    for (sheet.first(); !sheet.eof(); sheet.next()) {
        if (sheet.isHeadingRepeat(headings))
            return true;
        if (sheet.cell(date).toDay()) {
            if (sheet.cell(name).toText().trimmed().isEmpty())
                return true;
        } else if (studentRow(rowText(sheet))) {
            return true;
        }
    }
    return false;
}

ImportCounts importGroupedReport(SheetRows &sheet, const QDate &day, AbsenceList &list, const StudentDirectory &students,
                                 Prompter &prompter, const DayImportProgress &progress)
{
    const GroupedColumns col = groupedColumns(sheet);
    sheet.restrictToDay(absence::DateColumn, day);
    ImportCounts counts;
    counts.sheetRows = sheet.rowCount();
    prompter.info(QString::number(counts.sheetRows) + absence::MsgRowsFound);
    sheet.clearRestriction();
    const QString dayText = shortDate(day);
    const QStringList headings{absence::DateColumn, absence::NameColumn};
    RunMessages told(prompter);
    AbsenceList::Batch batch(list);
    list.clear();
    std::optional<GroupStudent> student; // empty: no student can be told for the rows that follow
    const int all = sheet.rowCount();
    int done = 0;
    for (sheet.first(); !sheet.eof(); sheet.next()) {
        if (progress && (++done % 256 == 0))
            progress(done, all);
        if (sheet.isHeadingRepeat(headings))
            continue; // a page's headings; the group goes on across the page
        const auto date = sheet.cell(col.date).toDay();
        const QString name = sheet.cell(col.name).toText().simplified();
        if (!date) {
            if (const auto s = studentRow(rowText(sheet)))
                student = *s;
            else if (const auto no = ownNumber(sheet, col); no && !name.isEmpty())
                student = GroupStudent{*no, name}; // number and name on an undated row
            continue;                              // titles, counters and blank rows leave the group as it is
        }
        if (const auto no = ownNumber(sheet, col))
            student = GroupStudent{*no, name.isEmpty() && student && student->no == *no ? student->name : name};
        else if (!name.isEmpty() && !(student && (student->name.isEmpty() || sameName(name, student->name))))
            student.reset(); // another name without its number: whose it is cannot be told
        else if (!name.isEmpty() && student && student->name.isEmpty())
            student->name = name;
        if (*date != day)
            continue;
        const QString type = sheet.text(col.type);
        const QString days = displayText(sheet.number(col.days));
        if (!student) {
            ++counts.unknownStudent;
            told.add(absence::MsgUnknownStudentList,
                     absence::unknownStudentMessage(sheet.sheetRowNumber(), dayText, type, days));
            continue;
        }
        AbsenceRow row;
        row.ogrencino = student->no;
        row.adisoyadi = student->name;
        row.tarihi = dayText;
        row.turu = type;
        row.miktari = days;
        store(batch, row, students, told, counts);
    }
    batch.finish();
    told.show();
    if (progress)
        progress(all, all);
    return counts;
}
} // namespace

ImportCounts importDetailedReport(SheetRows &sheet, const QDate &day, AbsenceList &list, const StudentDirectory &students,
                                  Prompter &prompter, const DayImportProgress &progress)
{
    if (isGroupedReport(sheet))
        return importGroupedReport(sheet, day, list, students, prompter, progress);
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
    // Without a day, a restriction left from earlier use has to go, or walk() would count and read
    // only part of the sheet.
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
