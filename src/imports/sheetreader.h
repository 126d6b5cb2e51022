#pragma once

// Workbook reader: every import reads spreadsheets through these classes.
//
// A workbook is Excel 97-2003 (BIFF8, also Excel 5.0/95's BIFF5, read record by record from the
// compound file), Excel 2007 and later (.xlsx, read through QuaZip and QXmlStreamReader) or an
// OpenDocument spreadsheet (.ods through QuaZip, the flat .fods as it stands, both through the
// strict XML scanner of fastxml.h); the file's content chooses the reader, never its name.
// A sheet is a row set whose first row holds the column names. Cells keep the type the sheet
// gives them: no column type is guessed, so a column mixing numbers and text reads both.
//
// Errors are thrown as lumo::FileError (missing or unreadable file) or lumo::DataError
// (everything else); their Turkish messages name the file or the sheet and are shown as they stand.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace lumo {

// Caps that keep a hostile or broken file from exhausting memory or time. A file over a cap is
// refused with a message; nothing is read partially.
struct SheetLimits {
    // Cells held for one sheet of an .xlsx or .ods (gaps inside a row count, whole empty rows do
    // not, an .ods row repeated with its values is held once); for an .xls, whose sheets are read
    // all at once, the cells of all its sheets.
    // Every reader walks a sheet's used range (first to last row and column holding a value) row by
    // row and column by column, so that range may span no more cells either: one stray value at
    // XFD1048576 is refused before any walk.
    qint64 maxCells = 2'000'000;
    // Uncompressed bytes of one .xlsx part or of an .ods file's content.xml (the declared size is
    // checked before inflating, the inflated bytes are counted as well), the size of an .xls file's
    // workbook stream and of a .fods file.
    qint64 maxPartBytes = 256LL * 1024 * 1024;
    // Uncompressed bytes of the .xlsx parts read for the workbook and one of its sheets.
    qint64 maxTotalBytes = 512LL * 1024 * 1024;
    // Characters of text held for the workbook's shared strings plus one sheet's own texts.
    qint64 maxTextChars = 128LL * 1024 * 1024;
    // Element nesting of any XML part (a worksheet needs fewer than ten levels).
    int maxXmlDepth = 100;
};

// One cell as the sheet types it.
struct Cell {
    enum Type { Empty, Number, Text, Date, DateTime, Boolean };

    Type type = Empty;
    // Null, double, QString, QDate, QDateTime or bool, by type. A time without a date is a
    // date-time on 30.12.1899.
    QVariant value;

    static Cell number(double v);
    static Cell text(const QString &v); // an empty text is an empty cell
    static Cell date(const QDate &v);
    static Cell dateTime(const QDateTime &v);
    static Cell boolean(bool v);

    bool isEmpty() const { return type == Empty; }
    // The text the program shows: "" for empty, whole numbers without a fraction, other numbers
    // with the decimal comma, dates dd.mm.yyyy (lumo::displayText).
    QString toText() const;
    // A whole number: an integral number, or a text of an optional sign and digits with blanks
    // around it. Empty reads as 0. Anything else (fractions, other text, dates, booleans) fails.
    std::optional<qint64> toWholeNumber() const;
    // A number: numbers, booleans (1/0), date serials, texts that read as a number with the
    // decimal comma or point. Empty reads as 0. Other text fails.
    std::optional<double> toNumber() const;
    // The day of a date or date-time cell, or of a text "d.m.yyyy" (also "dd.mm.yyyy", with "/" or
    // "-" between the parts, or "yyyy-mm-dd"), a time after the date allowed.
    std::optional<QDate> toDay() const;

    bool operator==(const Cell &other) const { return type == other.type && value == other.value; }
};

class SheetSource;

// The rows of one sheet, below its heading row (the sheet's first row unless another is chosen).
// Positioned on the first row when opened.
class SheetRows {
public:
    ~SheetRows();
    SheetRows(const SheetRows &) = delete;
    SheetRows &operator=(const SheetRows &) = delete;

    QString sheetName() const { return m_sheetName; }

    // The heading text of each column with every "." replaced by "#"; "F" + position for a
    // column without heading text.
    QStringList columnNames() const { return m_columnNames; }
    int columnCount() const { return int(m_columnNames.size()); }
    // Position (from 1) of the column with that name, compared without regard to case (Turkish
    // letters included; surrounding blanks are ignored when nothing matches exactly); 0 if none.
    int columnIndex(const QString &name) const;
    bool hasColumn(const QString &name) const { return columnIndex(name) > 0; }

    // Reports saved with their formatting have title rows above the headings: the row-th row of
    // the sheet (from 0) becomes the heading row, the rows below it the data; any restriction is
    // lifted and the first data row is current. -1: no heading row, every row is data and the
    // columns are named "F" + position (a report of many blocks, each under headings of its own).
    void useHeadingRow(int row);
    int headingRow() const { return m_headingRow; }
    // The first of the sheet's first `withinRows` rows that has a text cell for every one of the
    // headings (compared as column names are); empty when none has.
    std::optional<int> findHeadingRow(const QStringList &headings, int withinRows) const;
    // The current row repeats the heading row in these columns (a report's headings printed again
    // on every page); false when one of them is no column.
    bool isHeadingRepeat(const QStringList &columns) const;

    // Rows below the heading row (only the kept ones while a restriction is on).
    int rowCount() const;
    void first();
    void next();
    bool eof() const;
    // The sheet's own row number (as Excel shows it) of the current row, for messages.
    int sheetRowNumber() const;

    // The cell of the index-th row (from 0, as rowCount counts) without moving, for grids and
    // previews; an empty cell outside the sheet, where cell() would throw.
    Cell cellAtRow(int index, int position) const;

    // Cells of the current row. An unknown column or a read past the last row throws DataError.
    Cell cell(const QString &column) const;
    Cell cell(int position) const;
    QString text(const QString &column) const { return cell(column).toText(); }
    QString text(int position) const { return cell(position).toText(); }
    QVariant value(const QString &column) const { return cell(column).value; }
    QVariant value(int position) const { return cell(position).value; }
    // Empty optional when the cell is not a whole number (see Cell::toWholeNumber).
    std::optional<qint64> wholeNumber(const QString &column) const { return cell(column).toWholeNumber(); }
    std::optional<qint64> wholeNumber(int position) const { return cell(position).toWholeNumber(); }
    // Integer and floating-point reads: empty gives 0, a value that does not convert throws
    // DataError naming the value, the sheet, the row and the column.
    qint64 integer(const QString &column) const;
    qint64 integer(int position) const;
    double number(const QString &column) const;
    double number(int position) const;

    // Keeps the rows whose column holds the given day (a date cell or a date text); replaces any
    // earlier restriction and moves to the first kept row. A missing column throws DataError.
    void restrictToDay(const QString &column, const QDate &day);
    void clearRestriction();
    bool isRestricted() const { return m_restricted; }

private:
    friend class Workbook;
    SheetRows(QString sheetName, std::unique_ptr<SheetSource> source);
    int dataRowAt(int index) const; // source row of the index-th visible row
    Cell cellAt(int column, const QString &label) const;
    Cell checkedCell(int position) const;
    [[noreturn]] void throwConversion(const Cell &c, int position, bool integral) const;

    QString m_sheetName;
    std::unique_ptr<SheetSource> m_source;
    QStringList m_columnNames;
    QStringList m_columnKeys;          // folded names for lookup
    mutable QStringList m_repeatNames; // isHeadingRepeat's last names and their places
    mutable std::vector<int> m_repeatPositions;
    int m_headingRow = 0; // source row of the headings
    int m_dataRows = 0;
    int m_current = 0;
    bool m_restricted = false;
    std::vector<int> m_kept; // source rows kept by the restriction
};

class WorkbookBackend;

class Workbook {
public:
    enum class Format { Xls, Xlsx, Ods, Fods };

    // Opens read-only; throws FileError or DataError (see the top of this file).
    static std::unique_ptr<Workbook> open(const QString &path, const SheetLimits &limits = {});
    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    QString path() const { return m_path; }
    Format format() const { return m_format; }
    // Worksheet names in workbook order (chart sheets are left out).
    QStringList sheetNames() const;
    // The sheet name as the workbook spells it, matched as Excel does (without regard to case,
    // Turkish letters included); empty when there is none.
    QString findSheet(const QString &name) const;
    // Throws DataError naming the file and the sheet when there is no such sheet or it cannot be
    // read. The rows stay valid after the workbook is destroyed.
    std::unique_ptr<SheetRows> sheet(const QString &name) const;

private:
    Workbook(QString path, Format format, std::unique_ptr<WorkbookBackend> backend, const SheetLimits &limits);
    QString m_path;
    Format m_format;
    std::unique_ptr<WorkbookBackend> m_backend;
    SheetLimits m_limits;
};

// Sheet and column names compare equal when their keys are equal: case-folded, with the Turkish
// dotted and dotless i and I all taken as one letter.
QString sheetNameKey(const QString &name);

} // namespace lumo
