/*
 * Detects the format of a workbook from its first bytes, hands it to the matching backend and
 * presents a sheet as headed rows with a forward cursor. Opening yields a Workbook, which finds a
 * sheet by a loosely compared name, checks the size of its used range and wraps the source in a
 * SheetRows. SheetRows maps column names to 1-based positions and cursor steps to source rows,
 * then converts cells on request. Heading row, day filter and cursor are shared state: changing
 * the heading row drops the filter, and either change rewinds the cursor. Failures leave as
 * FileError or DataError carrying the Turkish texts built here.
 */
#include "sheetreader.h"

#include "core/errors.h"
#include "core/values.h"
#include "numberformat.h"
#include "sheetinternal.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

#include <cmath>
#include <limits>

namespace lumo {

// ---------------------------------------------------------------------------------------------
// Cell

Cell Cell::number(double v)
{
    return Cell{Number, QVariant(v)};
}

// An empty string becomes an Empty cell, which later converts to 0, while a text of blanks stays
// Text and does not convert to a number.
Cell Cell::text(const QString &v)
{
    if (v.isEmpty())
        return Cell{};
    return Cell{Text, QVariant(v)};
}

Cell Cell::date(const QDate &v)
{
    return Cell{Date, QVariant(v)};
}

Cell Cell::dateTime(const QDateTime &v)
{
    return Cell{DateTime, QVariant(v)};
}

Cell Cell::boolean(bool v)
{
    return Cell{Boolean, QVariant(v)};
}

QString Cell::toText() const
{
    return displayText(value);
}

namespace {

bool isBlank(QChar c)
{
    return c.isSpace();
}

// The result points into the storage of s, so the string behind it must outlive the view.
QStringView trimmedView(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// Accepts one optional sign and then digits only, with blanks allowed around the whole but not
// after the sign. Decimal marks, grouping and a lone sign give nullopt.
std::optional<qint64> parseWholeText(QStringView s)
{
    s = trimmedView(s);
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'+' || s.front() == u'-')) {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    if (s.isEmpty())
        return std::nullopt;
    quint64 v = 0;
    // The negative side reaches one further, since qint64 runs from -9223372036854775808 to
    // 9223372036854775807.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c.unicode() - u'0';
        // Tests for overflow before multiplying. With the positive limit and v =
        // 922337203685477580, digit 7 gives a bound equal to v and passes, while digit 8 gives a
        // bound one lower and is refused.
        if (v > (limit - digit) / 10)
            return std::nullopt;
        v = v * 10 + digit;
    }
    // The magnitude of the smallest qint64 does not fit in a positive qint64, so that value is
    // returned directly instead of being negated.
    if (negative)
        return v == quint64(std::numeric_limits<qint64>::max()) + 1 ? std::numeric_limits<qint64>::min() : -qint64(v);
    return qint64(v);
}

// "d.m.yyyy" (separators . / -) or "yyyy-mm-dd", optionally followed by a time.
std::optional<QDate> parseDayText(QStringView s)
{
    s = trimmedView(s);
    qsizetype cut = 0;
    // Whatever follows the first blank or "T" is dropped without being checked, so a malformed
    // time does not spoil the day.
    while (cut < s.size() && !isBlank(s[cut]) && s[cut] != u'T')
        ++cut;
    const QStringView d = s.left(cut);
    int parts[3] = {0, 0, 0};
    int widths[3] = {0, 0, 0};
    int part = 0;
    QChar separator;
    for (QChar c : d) {
        if (c >= u'0' && c <= u'9') {
            // Four digits at most per part keeps the sums small. The part < 2 test below keeps the
            // index inside the arrays, and the separator must stay the same, so "5.3/2024" is
            // refused.
            if (widths[part] >= 4)
                return std::nullopt;
            parts[part] = parts[part] * 10 + (c.unicode() - u'0');
            ++widths[part];
        } else if ((c == u'.' || c == u'/' || c == u'-') && part < 2 && widths[part] > 0 &&
                   (separator.isNull() || separator == c)) {
            separator = c;
            ++part;
        } else {
            return std::nullopt;
        }
    }
    if (part != 2 || widths[2] == 0)
        return std::nullopt;
    QDate date;
    // The four-digit part marks the year and so the order: "2024-03-05" has widths 4, 2, 2 and
    // "5.3.2024" has 1, 1, 4, and both give 5 March 2024. A two-digit year fits neither branch and
    // leaves the date invalid, as does a day such as 31.2.2024.
    if (widths[0] == 4 && widths[1] <= 2 && widths[2] <= 2)
        date = QDate(parts[0], parts[1], parts[2]);
    else if (widths[0] <= 2 && widths[1] <= 2 && widths[2] == 4)
        date = QDate(parts[2], parts[1], parts[0]);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

std::optional<qint64> Cell::toWholeNumber() const
{
    switch (type) {
    case Empty:
        return 0;
    case Number: {
        const double d = value.toDouble();
        // The bound lies just under the qint64 maximum of about 9.22e18, because converting a
        // double outside the range is undefined. 12.0 gives 12; 12.5, infinity and NaN give
        // nullopt.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18)
            return qint64(d);
        return std::nullopt;
    }
    case Text: {
        const QString s = value.toString();
        return parseWholeText(s);
    }
    // Dates and booleans are no whole numbers here, although toNumber() does convert them.
    default:
        return std::nullopt;
    }
}

std::optional<double> Cell::toNumber() const
{
    switch (type) {
    case Empty:
        return 0.0;
    case Number:
        return value.toDouble();
    case Boolean:
        return value.toBool() ? 1.0 : 0.0;
    case Date:
        return sheetformat::dateTimeToSerial(QDateTime(value.toDate(), QTime(0, 0)), false);
    case DateTime:
        return sheetformat::dateTimeToSerial(value.toDateTime(), false);
    case Text: {
        const QString s = trimmedView(value.toString()).toString();
        if (s.isEmpty())
            return std::nullopt;
        bool ok = false;
        // Turkish rules go first and settle texts that both locales accept: "1.234" is 1234, with
        // the dot as grouping. Only what they refuse is tried with the C rules.
        double d = QLocale(QLocale::Turkish).toDouble(s, &ok);
        if (!ok)
            d = QLocale::c().toDouble(s, &ok);
        // The locale parser can accept words such as "inf" and "nan", so a successful parse alone
        // does not prove a usable number.
        if (!ok || !std::isfinite(d))
            return std::nullopt;
        return d;
    }
    }
    return std::nullopt;
}

// A Number cell gives no day, even if its value could be read as a date serial; the backend must
// already have typed it as a date.
std::optional<QDate> Cell::toDay() const
{
    switch (type) {
    case Date:
        return value.toDate();
    case DateTime:
        return value.toDateTime().date();
    case Text:
        return parseDayText(value.toString());
    default:
        return std::nullopt;
    }
}

// Builds the comparison key for sheet and column names alike. The four Turkish forms of i become
// one letter before case folding, so "KAYIT", "Kayıt" and "kayit" share the key "kayit". Outer
// blanks are kept; callers trim where they want to ignore them.
QString sheetNameKey(const QString &name)
{
    QString key;
    key.reserve(name.size());
    for (QChar c : name) {
        if (c == u'\u0130' || c == u'I' || c == u'\u0131')
            key.append(u'i');
        else if (c != u'\u0307') // the combining dot some lower-casings leave after "i"
            key.append(c);
    }
    return key.toCaseFolded();
}

QString cellReference(int row, int column)
{
    QString letters;
    int c = column + 1;
    while (c > 0) {
        // Column letters have no zero digit, hence the c - 1 in both steps. Column 27 starts as c
        // = 28: remainder 1 gives "B", then c = 1 gives "A", so the result is "AB".
        const int rem = (c - 1) % 26;
        letters.prepend(QChar(u'A' + rem));
        c = (c - 1) / 26;
    }
    return letters + QString::number(row + 1);
}

// ---------------------------------------------------------------------------------------------
// Messages

namespace sheetmsg {

QString fileLabel(const QString &path)
{
    return QFileInfo(path).fileName();
}

QString notFound(const QString &path)
{
    return QStringLiteral("\"%1\" dosyası bulunamadı.").arg(fileLabel(path));
}

QString unreadable(const QString &path)
{
    return QStringLiteral("\"%1\" dosyası okunamadı.").arg(fileLabel(path));
}

QString notWorkbook(const QString &path)
{
    return QStringLiteral("\"%1\" okunabilen bir çalışma kitabı değil. Excel 97-2003 (.xls), Excel (.xlsx) ve "
                          "OpenDocument (.ods, .fods) çalışma kitapları okunabilir: dosyayı Excel'de ya da LibreOffice "
                          "Calc'ta açıp bu türlerden biriyle kaydediniz.")
        .arg(fileLabel(path));
}

QString oldFormat(const QString &path)
{
    return QStringLiteral("\"%1\" Excel 5.0/95 ya da daha eski bir biçimde kaydedilmiş. Dosyayı Excel'de ya da "
                          "LibreOffice Calc'ta açıp Excel 97-2003 (.xls), Excel (.xlsx) ya da OpenDocument (.ods) "
                          "çalışma kitabı olarak kaydediniz.")
        .arg(fileLabel(path));
}

QString damaged(const QString &path)
{
    return QStringLiteral("\"%1\" dosyası bozuk ya da eksik olduğundan okunamadı.").arg(fileLabel(path));
}

QString passwordProtected(const QString &path)
{
    return QStringLiteral("\"%1\" dosyası parola ile korunuyor. Parolayı Excel'de kaldırıp dosyayı yeniden "
                          "kaydediniz.")
        .arg(fileLabel(path));
}

QString passwordProtectedOds(const QString &path)
{
    return QStringLiteral("\"%1\" dosyası parola ile korunuyor. Parolayı LibreOffice Calc'ta kaldırıp dosyayı "
                          "yeniden kaydediniz.")
        .arg(fileLabel(path));
}

QString tooLarge(const QString &path, const SheetLimits &limits)
{
    const QLocale tr(QLocale::Turkish);
    const qint64 mib = 1024 * 1024;
    // Whole-number division rounds down, so a cap of 1.5 MiB is shown as 1 MB. Caps under 1 MiB
    // are given in KB, as they would otherwise read 0 MB.
    const QString size = limits.maxPartBytes >= mib ? tr.toString(limits.maxPartBytes / mib) + QStringLiteral(" MB")
                                                    : tr.toString(limits.maxPartBytes / 1024) + QStringLiteral(" KB");
    return QStringLiteral("\"%1\" dosyası okunamayacak kadar büyük (en çok %2 hücre ve %3 veri okunabilir).")
        .arg(fileLabel(path), tr.toString(limits.maxCells), size);
}

QString rangeTooWide(const QString &path, const QString &sheet, int rows, int columns, const SheetLimits &limits)
{
    const QLocale tr(QLocale::Turkish);
    // The carriage return in this text is a line break, so code that prints it to a terminal has
    // to convert it first.
    return QStringLiteral("\"%1\" dosyasının \"%2\" sayfası okunamayacak kadar geniş: dolu hücreler %3 satır ve %4 "
                          "sütunluk bir alana yayılıyor (en çok %5 hücrelik bir alan okunabilir).\rVerilerin dışında "
                          "kalan dolu hücreleri silip dosyayı yeniden kaydediniz ya da verileri yeni bir sayfaya "
                          "kopyalayınız.")
        .arg(fileLabel(path), sheet, tr.toString(rows), tr.toString(columns), tr.toString(limits.maxCells));
}

QString unsafeXml(const QString &path)
{
    return QStringLiteral("\"%1\" dosyası izin verilmeyen XML içeriği (DOCTYPE ya da varlık tanımı) taşıdığından "
                          "okunmadı.")
        .arg(fileLabel(path));
}

QString tooDeep(const QString &path)
{
    return QStringLiteral("\"%1\" dosyasının XML yapısı çok derin iç içe geçmiş olduğundan okunmadı.").arg(fileLabel(path));
}

QString noSheet(const QString &path, const QString &sheet, const QStringList &names)
{
    // One arg call with all values substitutes in a single pass, so a "%2" inside a file or sheet
    // name stays plain text.
    return QStringLiteral("\"%1\" dosyasında \"%2\" adlı bir sayfa yok. Dosyadaki sayfalar: %3")
        .arg(fileLabel(path), sheet, names.join(QStringLiteral(", ")));
}

QString noSheets(const QString &path)
{
    return QStringLiteral("\"%1\" dosyasında okunabilecek bir sayfa yok.").arg(fileLabel(path));
}

QString noColumn(const QString &sheet, const QString &column)
{
    return QStringLiteral("\"%1\" sayfasında \"%2\" adlı bir sütun yok.").arg(sheet, column);
}

QString noPosition(const QString &sheet, int position)
{
    return QStringLiteral("\"%1\" sayfasında %2. sütun yok.").arg(sheet).arg(position);
}

QString noRow(const QString &sheet)
{
    return QStringLiteral("\"%1\" sayfasında okunacak satır kalmadı.").arg(sheet);
}

QString notInteger(const QString &value, const QString &sheet, int row, const QString &column)
{
    return QStringLiteral("\"%1\" değeri tam sayıya çevrilemedi (\"%2\" sayfası, %3. satır, \"%4\" sütunu).")
        .arg(value, sheet, QString::number(row), column);
}

QString notNumber(const QString &value, const QString &sheet, int row, const QString &column)
{
    return QStringLiteral("\"%1\" değeri sayıya çevrilemedi (\"%2\" sayfası, %3. satır, \"%4\" sütunu).")
        .arg(value, sheet, QString::number(row), column);
}

} // namespace sheetmsg

void throwZipFailure(ZipFailure kind, const QString &path, const SheetLimits &limits)
{
    switch (kind) {
    // Leaves the switch for the throw at the end, which also catches a value outside the
    // enumeration; a noreturn function must not fall off its end.
    case ZipFailure::Damaged:
        break;
    case ZipFailure::TooLarge:
        throw DataError(sheetmsg::tooLarge(path, limits));
    case ZipFailure::UnsafeXml:
        throw DataError(sheetmsg::unsafeXml(path));
    case ZipFailure::TooDeep:
        throw DataError(sheetmsg::tooDeep(path));
    case ZipFailure::NotWorkbook:
        throw DataError(sheetmsg::notWorkbook(path));
    case ZipFailure::Encrypted:
        throw DataError(sheetmsg::passwordProtectedOds(path));
    }
    throw DataError(sheetmsg::damaged(path));
}

// ---------------------------------------------------------------------------------------------
// SheetRows

SheetRows::SheetRows(QString sheetName, std::unique_ptr<SheetSource> source)
    : m_sheetName(std::move(sheetName)), m_source(std::move(source))
{
    useHeadingRow(0);
}

// Makes a source row the heading and the rows after it the data. Row -1 means no heading: the
// columns are named F1, F2 and so on, and data starts at row 0. Other values are clamped to the
// sheet. With 10 rows and heading row 2, rows 3 to 9 remain, which is 7 data rows.
void SheetRows::useHeadingRow(int row)
{
    const int columns = m_source->columnCount();
    const int rows = m_source->rowCount();
    row = std::clamp(row, -1, std::max(rows - 1, 0));
    m_columnNames.clear();
    m_columnKeys.clear();
    // These cached positions belong to the old headings and would point at wrong columns.
    m_repeatNames.clear();
    m_repeatPositions.clear();
    for (int c = 0; c < columns; ++c) {
        QString name = rows > 0 && row >= 0 ? m_source->cell(row, c).toText() : QString();
        // A blank heading gets its 1-based position as a name, so the third column becomes "F3".
        // Dots in a real heading become "#", and columnIndex() does not do this to the name it is
        // given, so "No." has to be asked for as "No#".
        if (trimmedView(name).isEmpty())
            name = QStringLiteral("F%1").arg(c + 1);
        else
            name.replace(u'.', u'#');
        m_columnKeys.append(sheetNameKey(name));
        m_columnNames.append(std::move(name));
    }
    m_headingRow = row;
    m_dataRows = rows > row + 1 ? rows - row - 1 : 0;
    // The kept rows were picked from the data under the previous heading row, so they cannot
    // outlive it.
    clearRestriction();
}

// Only searches: the result is a source row meant for useHeadingRow(), and nothing in the object
// changes. A row matches when its text cells include each wanted heading, in any order and among
// others. An empty list matches the first row searched.
std::optional<int> SheetRows::findHeadingRow(const QStringList &headings, int withinRows) const
{
    const int rows = std::min(m_source->rowCount(), withinRows);
    const int columns = m_source->columnCount();
    QStringList keys;
    for (const QString &h : headings)
        keys.append(trimmedView(sheetNameKey(QString(h).replace(u'.', u'#'))).toString());
    for (int r = 0; r < rows; ++r) {
        QStringList found;
        for (int c = 0; c < columns; ++c) {
            const Cell cell = m_source->cell(r, c);
            if (cell.type == Cell::Text)
                found.append(trimmedView(sheetNameKey(cell.toText().replace(u'.', u'#'))).toString());
        }
        if (std::all_of(keys.cbegin(), keys.cend(), [&](const QString &k) { return found.contains(k); }))
            return r;
    }
    return std::nullopt;
}

// Tells whether the cursor stands on a row that repeats the headings, as when a printed page
// header recurs in the data. It compares only the named columns, and an unknown name makes the
// answer false.
bool SheetRows::isHeadingRepeat(const QStringList &columns) const
{
    if (eof() || columns.isEmpty())
        return false;
    // Asked for every row with the same names: their places are looked up once.
    if (m_repeatNames != columns) {
        m_repeatPositions.clear();
        for (const QString &column : columns)
            m_repeatPositions.push_back(columnIndex(column));
        m_repeatNames = columns;
    }
    for (const int position : m_repeatPositions) {
        if (position <= 0)
            return false;
        // Dots are replaced as in useHeadingRow(), or a repeated "No." would not equal the stored
        // "No#".
        const QString text = checkedCell(position).toText().replace(u'.', u'#');
        if (trimmedView(sheetNameKey(text)) != trimmedView(m_columnKeys[position - 1]))
            return false;
    }
    return true;
}

SheetRows::~SheetRows() = default;

// Returns a 1-based position, or 0 when the name is unknown. An exact key wins over one that
// differs in outer blanks: with headings "Ad " and "Ad", asking for "Ad" gives 2. Among equal keys
// the leftmost column wins.
int SheetRows::columnIndex(const QString &name) const
{
    const QString key = sheetNameKey(name);
    const int exact = int(m_columnKeys.indexOf(key));
    if (exact >= 0)
        return exact + 1;
    const QStringView trimmedKey = trimmedView(key);
    for (int i = 0; i < m_columnKeys.size(); ++i)
        if (trimmedView(m_columnKeys[i]) == trimmedKey)
            return i + 1;
    return 0;
}

int SheetRows::rowCount() const
{
    return m_restricted ? int(m_kept.size()) : m_dataRows;
}

void SheetRows::first()
{
    m_current = 0;
}

void SheetRows::next()
{
    // The cursor stops at rowCount(), so further calls past the end leave eof() true.
    if (m_current < rowCount())
        ++m_current;
}

bool SheetRows::eof() const
{
    return m_current >= rowCount();
}

// Maps a row index to a source row: through the kept list under a filter, otherwise by skipping
// the heading. With heading row 2, index 0 is source row 3. The index is not checked here, so
// callers first make sure it is below rowCount().
int SheetRows::dataRowAt(int index) const
{
    return m_restricted ? m_kept[size_t(index)] : m_headingRow + index + 1;
}

int SheetRows::sheetRowNumber() const
{
    if (eof())
        return 0;
    // firstSheetRow() already counts from 1. If the used range starts on sheet row 5 and the
    // heading is row 0, the first data row is 5 + 1 = 6.
    return m_source->firstSheetRow() + dataRowAt(m_current);
}

// Reads at the cursor for the cell, integer and number accessors. The position is tested before
// the end of rows, so a wrong column is reported even when no row is left.
Cell SheetRows::checkedCell(int position) const
{
    if (position < 1 || position > columnCount())
        throw DataError(sheetmsg::noPosition(m_sheetName, position));
    if (eof())
        throw DataError(sheetmsg::noRow(m_sheetName));
    return m_source->cell(dataRowAt(m_current), position - 1);
}

// Looks at a row without moving the cursor and answers with an empty cell where checkedCell()
// would throw. Under a day filter the index counts kept rows only.
Cell SheetRows::cellAtRow(int index, int position) const
{
    if (index < 0 || index >= rowCount() || position < 1 || position > columnCount())
        return {};
    return m_source->cell(dataRowAt(index), position - 1);
}

Cell SheetRows::cellAt(int column, const QString &label) const
{
    // Catches the 0 from columnIndex() here so that the message names the column asked for instead
    // of position 0.
    if (column <= 0)
        throw DataError(sheetmsg::noColumn(m_sheetName, label));
    return checkedCell(column);
}

Cell SheetRows::cell(const QString &column) const
{
    return cellAt(columnIndex(column), column);
}

Cell SheetRows::cell(int position) const
{
    return checkedCell(position);
}

void SheetRows::throwConversion(const Cell &c, int position, bool integral) const
{
    const QString column = m_columnNames.value(position - 1);
    const QString value = c.toText();
    if (integral)
        throw DataError(sheetmsg::notInteger(value, m_sheetName, sheetRowNumber(), column));
    throw DataError(sheetmsg::notNumber(value, m_sheetName, sheetRowNumber(), column));
}

// An empty cell reads as 0 and does not throw. Text such as "12" is accepted, while 12.5, a date
// or a boolean ends in the conversion error.
qint64 SheetRows::integer(int position) const
{
    const Cell c = checkedCell(position);
    const auto v = c.toWholeNumber();
    if (!v)
        throwConversion(c, position, true);
    return *v;
}

qint64 SheetRows::integer(const QString &column) const
{
    const int position = columnIndex(column);
    if (position <= 0)
        throw DataError(sheetmsg::noColumn(m_sheetName, column));
    return integer(position);
}

double SheetRows::number(int position) const
{
    const Cell c = checkedCell(position);
    const auto v = c.toNumber();
    if (!v)
        throwConversion(c, position, false);
    return *v;
}

double SheetRows::number(const QString &column) const
{
    const int position = columnIndex(column);
    if (position <= 0)
        throw DataError(sheetmsg::noColumn(m_sheetName, column));
    return number(position);
}

// The column is looked up before any state changes, so an unknown name leaves the current filter
// and cursor as they were.
void SheetRows::restrictToDay(const QString &column, const QDate &day)
{
    const int position = columnIndex(column);
    if (position <= 0)
        throw DataError(sheetmsg::noColumn(m_sheetName, column));
    std::vector<int> kept;
    // Walks the full data range rather than the rows kept so far, so a second call replaces the
    // first filter instead of narrowing it. Cells that give no day are left out.
    for (int r = m_headingRow + 1; r <= m_headingRow + m_dataRows; ++r) {
        const auto d = m_source->cell(r, position - 1).toDay();
        if (d && *d == day)
            kept.push_back(r);
    }
    m_kept = std::move(kept);
    m_restricted = true;
    m_current = 0;
}

void SheetRows::clearRestriction()
{
    m_restricted = false;
    m_kept.clear();
    m_current = 0;
}

// ---------------------------------------------------------------------------------------------
// Workbook

Workbook::Workbook(QString path, Format format, std::unique_ptr<WorkbookBackend> backend, const SheetLimits &limits)
    : m_path(std::move(path)), m_format(format), m_backend(std::move(backend)), m_limits(limits)
{}

Workbook::~Workbook() = default;

// The content decides the format and the file extension plays no part. A path that is missing, a
// directory or unopenable throws FileError; content that fits no format throws DataError.
std::unique_ptr<Workbook> Workbook::open(const QString &path, const SheetLimits &limits)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        throw FileError(sheetmsg::notFound(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(sheetmsg::unreadable(path));
    const QByteArray head = file.read(8);
    static const char ole2[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    // The length is given because the literal carries a closing null as a ninth byte. A file
    // shorter than 8 bytes yields a shorter head and cannot match.
    if (head == QByteArray::fromRawData(ole2, 8)) {
        // The workbook stream cannot be larger than the file; a few sectors of container overhead
        // are allowed on top of the cap.
        if (file.size() > limits.maxPartBytes + 4 * 1024 * 1024)
            throw DataError(sheetmsg::tooLarge(path, limits));
        file.close();
        auto backend = openXlsBackend(path, limits);
        return std::unique_ptr<Workbook>(new Workbook(path, Format::Xls, std::move(backend), limits));
    }
    if (head.startsWith(QByteArrayLiteral("PK\x03\x04"))) {
        file.close();
        // Both package formats begin with the same zip signature, so only the parts inside can
        // tell them apart.
        if (isOpenDocumentPackage(path)) {
            auto backend = openOdsBackend(path, limits, false);
            return std::unique_ptr<Workbook>(new Workbook(path, Format::Ods, std::move(backend), limits));
        }
        auto backend = openXlsxBackend(path, limits);
        return std::unique_ptr<Workbook>(new Workbook(path, Format::Xlsx, std::move(backend), limits));
    }
    // A flat OpenDocument file is XML from its first byte (after a byte-order mark and blanks, or in
    // UTF-16 with its mark); the reader refuses any other XML as no workbook.
    file.seek(0);
    // Reads again from the start, as the signature test consumed 8 bytes. The "<" must appear
    // within these 512 bytes, after the three-byte UTF-8 mark if there is one.
    const QByteArray start = file.read(512);
    qsizetype at = start.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < start.size() && (start[at] == ' ' || start[at] == '\t' || start[at] == '\r' || start[at] == '\n'))
        ++at;
    const bool utf16 = start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF");
    if (utf16 || (at < start.size() && start[at] == '<')) {
        file.close();
        auto backend = openOdsBackend(path, limits, true);
        return std::unique_ptr<Workbook>(new Workbook(path, Format::Fods, std::move(backend), limits));
    }
    throw DataError(sheetmsg::notWorkbook(path));
}

QStringList Workbook::sheetNames() const
{
    return m_backend->sheetNames();
}

// Returns the name as the workbook spells it, or an empty string if none fits. Keys are compared
// whole first and trimmed only in a second pass, so a closer match later in the list beats a
// looser one before it.
QString Workbook::findSheet(const QString &name) const
{
    const QStringList names = sheetNames();
    const QString key = sheetNameKey(name);
    for (const QString &n : names)
        if (sheetNameKey(n) == key)
            return n;
    const QString trimmedKey = trimmedView(key).toString();
    for (const QString &n : names)
        if (trimmedView(sheetNameKey(n)) == trimmedKey)
            return n;
    return {};
}

std::unique_ptr<SheetRows> Workbook::sheet(const QString &name) const
{
    const QStringList names = sheetNames();
    const QString found = findSheet(name);
    // The position is looked up with the workbook's own spelling, since indexOf compares exactly
    // and the caller's spelling may differ in case or blanks.
    const int index = found.isEmpty() ? -1 : int(names.indexOf(found));
    if (index < 0)
        throw DataError(sheetmsg::noSheet(m_path, name, names));
    auto source = m_backend->openSheet(index);
    // Every reader walks rows times columns: the used range, not the stored cells, sets that cost.
    if (qint64(source->rowCount()) * source->columnCount() > m_limits.maxCells)
        throw DataError(sheetmsg::rangeTooWide(m_path, found, source->rowCount(), source->columnCount(), m_limits));
    return std::unique_ptr<SheetRows>(new SheetRows(found, std::move(source)));
}

} // namespace lumo
