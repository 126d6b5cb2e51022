// OpenDocument spreadsheet reader: .ods (content.xml inside the zip, through QuaZip) and the flat
// .fods (one XML document), both through a namespace-aware QXmlStreamReader. Cells carry their own
// value types, so no style is read. DTDs are refused outright, so no entity is ever declared or
// resolved. Repeated rows and columns cost only what holds a value: an empty row repeated a
// million times advances a counter, a repeated row with values shares one copy of its cells.

#include "core/errors.h"
#include "sheetinternal.h"

#include <QFile>
#include <QIODevice>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace lumo {
// Its own namespace: the fuzz build compiles every reader as one translation unit.
namespace odf {
namespace {

constexpr QStringView kOffice = u"urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr QStringView kTable = u"urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr QStringView kText = u"urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr QStringView kDraw = u"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
constexpr QStringView kCalcExt = u"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

// LibreOffice's grid; anything beyond it is dropped, as LibreOffice does.
constexpr qint64 kMaxRows = 1048576;
constexpr qint64 kMaxColumns = 16384;

enum class Failure { Damaged, TooLarge, UnsafeXml, TooDeep, NotWorkbook, Encrypted };

struct ReadFailure {
    Failure kind;
};

[[noreturn]] void fail(Failure kind)
{
    throw ReadFailure{kind};
}

// The stream over content.xml (or the flat file); fails once the inflated bytes pass the cap, so a
// zip whose declared size lies cannot inflate beyond it.
class CappedDevice : public QIODevice {
public:
    CappedDevice(QIODevice *source, qint64 cap) : m_source(source), m_cap(cap) { open(QIODevice::ReadOnly); }
    bool exceeded() const { return m_exceeded; }
    bool failed() const { return m_failed; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_exceeded || m_failed)
            return -1;
        const qint64 n = m_source->read(data, maxSize);
        if (n < 0) {
            m_failed = true;
            return -1;
        }
        m_read += n;
        if (m_read > m_cap) {
            m_exceeded = true;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice *m_source;
    qint64 m_cap;
    qint64 m_read = 0;
    bool m_exceeded = false;
    bool m_failed = false;
};

QStringView attributeOf(const QXmlStreamAttributes &attrs, QStringView ns, QStringView name)
{
    for (const QXmlStreamAttribute &a : attrs)
        if (a.name() == name && a.namespaceUri() == ns)
            return a.value();
    return {};
}

bool hasAttribute(const QXmlStreamAttributes &attrs, QStringView ns, QStringView name)
{
    for (const QXmlStreamAttribute &a : attrs)
        if (a.name() == name && a.namespaceUri() == ns)
            return true;
    return false;
}

// A repeat count: at least 1, malformed as 1, huge ones held to the cap.
qint64 repeatCount(QStringView v, qint64 cap = kMaxRows * 2)
{
    if (v.isEmpty())
        return 1;
    qint64 n = 0;
    for (QChar c : v.trimmed()) {
        if (c < u'0' || c > u'9')
            return 1;
        n = std::min<qint64>(n * 10 + (c.unicode() - u'0'), cap);
    }
    return std::max<qint64>(n, 1);
}

std::optional<QDateTime> parseDateValue(QStringView s)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4,})-(\d{1,2})-(\d{1,2})(?:[T ](\d{1,2}):(\d{2})(?::(\d{2})(\.\d+)?)?)?\s*(?:Z|[+-]\d{2}:?\d{2})?\s*$)"));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt());
    const QTime time(m.capturedView(4).toInt(), m.capturedView(5).toInt(), m.capturedView(6).toInt());
    if (!day.isValid() || day.year() > 9999 || !time.isValid())
        return std::nullopt;
    QDateTime dt(day, time);
    if (m.hasCaptured(7))
        dt = dt.addMSecs(std::llround(m.capturedView(7).toDouble() * 1000.0));
    return dt;
}

// An ISO 8601 duration ("PT07H30M00S", "P1DT2H") or "hh:mm[:ss]" as seconds.
std::optional<double> parseDuration(QStringView s)
{
    static const QRegularExpression iso(QStringLiteral(
        R"(^\s*(-)?P(?:(\d+(?:\.\d+)?)Y)?(?:(\d+(?:\.\d+)?)M)?(?:(\d+(?:\.\d+)?)D)?(?:T(?:(\d+(?:\.\d+)?)H)?(?:(\d+(?:\.\d+)?)M)?(?:(\d+(?:\.\d+)?)S)?)?\s*$)"));
    static const QRegularExpression hms(QStringLiteral(R"(^\s*(\d+):(\d{2})(?::(\d{2})(\.\d+)?)?\s*$)"));
    auto m = iso.match(s);
    if (m.hasMatch()) {
        double part[6];
        bool any = false;
        for (int i = 0; i < 6; ++i) {
            any = any || m.hasCaptured(i + 2);
            part[i] = m.hasCaptured(i + 2) ? m.capturedView(i + 2).toDouble() : 0.0;
        }
        if (!any)
            return std::nullopt;
        const double seconds =
            ((part[0] * 365 + part[1] * 30 + part[2]) * 24 + part[3]) * 3600 + part[4] * 60 + part[5];
        return m.hasCaptured(1) ? -seconds : seconds;
    }
    m = hms.match(s);
    if (m.hasMatch())
        return m.capturedView(1).toDouble() * 3600 + m.capturedView(2).toDouble() * 60
               + (m.hasCaptured(3) ? m.capturedView(3).toDouble() : 0.0)
               + (m.hasCaptured(4) ? m.capturedView(4).toDouble() : 0.0);
    return std::nullopt;
}

// The text a formula shows for an error, as Excel and LibreOffice (in several languages) write it.
bool isErrorLiteral(QStringView text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^(#(NULL!|DIV/0!|VALUE!|WERT!|REF!|BEZUG!|NAME\?|NUM!|ZAHL!|N/A|NV|SPILL!|CALC!|GETTING_DATA)|Err:\d{3})$)"));
    return re.match(text.trimmed()).hasMatch();
}

// The attributes of one table:table-cell that decide its value.
struct CellAttributes {
    QString valueType;
    QString calcValueType;
    QString value;
    QString dateValue;
    QString timeValue;
    QString booleanValue;
    QString stringValue;
    bool hasValue = false;
    bool hasStringValue = false;
    bool hasFormula = false;
};

Cell makeCell(const CellAttributes &a, const std::optional<QString> &text)
{
    const auto textCell = [&] { return text ? Cell::text(*text) : Cell{}; };
    if (a.calcValueType == u"error")
        return {};
    const QString &vt = a.valueType;
    if (a.hasFormula && (vt.isEmpty() || vt == u"float" || vt == u"string") && text && isErrorLiteral(*text))
        return {};
    if (vt.isEmpty() || vt == u"void")
        return textCell();
    if (vt == u"float" || vt == u"percentage" || vt == u"currency") {
        bool ok = false;
        const double d = a.value.trimmed().toDouble(&ok);
        return Cell::number(ok ? d : 0.0); // LibreOffice reads a missing value as 0
    }
    if (vt == u"date") {
        const auto dt = parseDateValue(a.dateValue);
        if (!dt)
            return textCell();
        if (dt->time() == QTime(0, 0))
            return Cell::date(dt->date());
        return Cell::dateTime(*dt);
    }
    if (vt == u"time") {
        const auto seconds = parseDuration(a.timeValue);
        if (!seconds || !std::isfinite(*seconds) || std::fabs(*seconds) > 86400.0 * 3e6)
            return textCell();
        // A time of day on 30.12.1899, as the other readers give it; a longer duration counts days on.
        const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
        return Cell::dateTime(base.addMSecs(std::llround(*seconds * 1000.0)));
    }
    if (vt == u"boolean") {
        const QString b = a.booleanValue.trimmed().toLower();
        if (b == u"true" || b == u"1")
            return Cell::boolean(true);
        if (b == u"false" || b == u"0" || b.isEmpty())
            return Cell::boolean(false);
        bool ok = false;
        const double d = b.toDouble(&ok); // LibreOffice takes a number here, non-zero for TRUE
        return Cell::boolean(ok && d != 0);
    }
    if (vt == u"string")
        return a.hasStringValue ? Cell::text(a.stringValue) : textCell();
    return textCell();
}

// One table:table-row element's cells: columns [firstColumn, firstColumn + count) of rows
// [firstRow, firstRow + repeat), the cells shared by every repeated row.
struct RowRun {
    qint32 firstRow;
    qint32 repeat;
    qint32 firstColumn;
    qint32 count;
    quint32 start;
};

class OdsSheetSource : public SheetSource {
public:
    std::vector<Cell> cells;
    std::vector<RowRun> runs; // in row order
    int firstRow = 0;
    int firstColumn = 0;
    int rows = 0;
    int columns = 0;

    int rowCount() const override { return rows; }
    int columnCount() const override { return columns; }
    int firstSheetRow() const override { return firstRow + 1; }

    Cell cell(int row, int column) const override
    {
        if (row < 0 || row >= rows || column < 0 || column >= columns)
            return {};
        const int r = firstRow + row;
        auto it = std::upper_bound(runs.begin(), runs.end(), r,
                                   [](int value, const RowRun &run) { return value < run.firstRow; });
        if (it == runs.begin())
            return {};
        const RowRun &run = *(it - 1);
        if (r >= run.firstRow + run.repeat)
            return {};
        const int c = firstColumn + column - run.firstColumn;
        if (c < 0 || c >= run.count)
            return {};
        return cells[run.start + quint32(c)];
    }
};

class OdsBackend : public WorkbookBackend {
public:
    OdsBackend(const QString &path, const SheetLimits &limits, bool flat);
    QStringList sheetNames() const override;
    std::unique_ptr<SheetSource> openSheet(int index) override;

private:
    struct Sheet {
        QString name;
        int table; // position among the document's table:table elements
    };
    // Walks the document's XML; the handler sees every token, false stops the walk.
    template <typename Handler>
    void walk(Handler &&handler);
    void readSheet(int table, OdsSheetSource &source);
    [[noreturn]] void raise(Failure kind) const;

    QString m_path;
    SheetLimits m_limits;
    bool m_flat;
    std::vector<Sheet> m_sheets;
};

void OdsBackend::raise(Failure kind) const
{
    switch (kind) {
    case Failure::Damaged:
        throw DataError(sheetmsg::damaged(m_path));
    case Failure::TooLarge:
        throw DataError(sheetmsg::tooLarge(m_path, m_limits));
    case Failure::UnsafeXml:
        throw DataError(sheetmsg::unsafeXml(m_path));
    case Failure::TooDeep:
        throw DataError(sheetmsg::tooDeep(m_path));
    case Failure::NotWorkbook:
        throw DataError(sheetmsg::notWorkbook(m_path));
    case Failure::Encrypted:
        throw DataError(sheetmsg::passwordProtectedOds(m_path));
    }
    throw DataError(sheetmsg::damaged(m_path));
}

template <typename Handler>
void OdsBackend::walk(Handler &&handler)
{
    std::unique_ptr<QIODevice> source;
    QuaZip zip(m_path);
    if (m_flat) {
        auto file = std::make_unique<QFile>(m_path);
        if (!file->open(QIODevice::ReadOnly))
            fail(Failure::Damaged);
        if (file->size() > m_limits.maxPartBytes)
            fail(Failure::TooLarge);
        source = std::move(file);
    } else {
        if (!zip.open(QuaZip::mdUnzip))
            fail(Failure::Damaged);
        if (zip.setCurrentFile(QStringLiteral("META-INF/manifest.xml"))) {
            // An encrypted package keeps its parts unreadable; its manifest says so.
            QuaZipFileInfo64 info;
            if (zip.getCurrentFileInfo(&info) && info.uncompressedSize <= 16 * 1024 * 1024) {
                QuaZipFile manifest(&zip);
                if (manifest.open(QIODevice::ReadOnly)) {
                    CappedDevice capped(&manifest, 16 * 1024 * 1024);
                    if (capped.readAll().contains("encryption-data"))
                        fail(Failure::Encrypted);
                }
            }
        }
        if (!zip.setCurrentFile(QStringLiteral("content.xml")))
            fail(Failure::NotWorkbook);
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            fail(Failure::Damaged);
        if (info.uncompressedSize > quint64(std::min(m_limits.maxPartBytes, m_limits.maxTotalBytes)))
            fail(Failure::TooLarge);
        auto file = std::make_unique<QuaZipFile>(&zip);
        if (!file->open(QIODevice::ReadOnly))
            fail(Failure::Damaged);
        source = std::move(file);
    }

    CappedDevice device(source.get(), std::min(m_limits.maxPartBytes, m_limits.maxTotalBytes));
    QXmlStreamReader xml(&device);
    int depth = 0;
    bool sawRoot = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        switch (token) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            fail(Failure::UnsafeXml);
        case QXmlStreamReader::StartElement:
            if (++depth > m_limits.maxXmlDepth)
                fail(Failure::TooDeep);
            if (!sawRoot) {
                sawRoot = true;
                if (xml.namespaceUri() != kOffice)
                    fail(Failure::NotWorkbook);
            }
            break;
        case QXmlStreamReader::Invalid:
            if (device.exceeded())
                fail(Failure::TooLarge);
            fail(sawRoot ? Failure::Damaged : Failure::NotWorkbook);
        default:
            break;
        }
        if (!handler(xml, depth))
            return;
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    if (xml.hasError()) {
        if (device.exceeded())
            fail(Failure::TooLarge);
        fail(Failure::Damaged);
    }
    if (!m_flat) {
        auto *file = static_cast<QuaZipFile *>(source.get());
        file->close();
        if (file->getZipError() != UNZ_OK)
            fail(Failure::Damaged);
    }
}

OdsBackend::OdsBackend(const QString &path, const SheetLimits &limits, bool flat)
    : m_path(path), m_limits(limits), m_flat(flat)
{
    try {
        // The sheet names: every table:table of office:spreadsheet, in order. LibreOffice keeps the
        // cached copy of another file's sheet as a table named "'file:///…'#Sheet" holding a
        // table:table-source: that is no sheet of this workbook.
        bool inSpreadsheet = false;
        int spreadsheetDepth = 0;
        int tables = 0;
        int tableDepth = 0;
        bool sawSpreadsheet = false;
        walk([&](QXmlStreamReader &xml, int depth) {
            if (xml.isStartElement()) {
                if (!inSpreadsheet) {
                    if (xml.name() == u"spreadsheet" && xml.namespaceUri() == kOffice) {
                        inSpreadsheet = sawSpreadsheet = true;
                        spreadsheetDepth = depth;
                    }
                } else if (tableDepth == 0 && depth == spreadsheetDepth + 1 && xml.name() == u"table"
                           && xml.namespaceUri() == kTable) {
                    tableDepth = depth;
                    const QXmlStreamAttributes a = xml.attributes();
                    m_sheets.push_back({attributeOf(a, kTable, u"name").toString(), tables++});
                    if (qint64(m_sheets.size()) > m_limits.maxCells)
                        fail(Failure::TooLarge);
                } else if (tableDepth > 0 && depth == tableDepth + 1 && xml.name() == u"table-source"
                           && xml.namespaceUri() == kTable) {
                    const QString &name = m_sheets.back().name;
                    if (name.startsWith(u'\'') && name.contains(QStringLiteral("'#")))
                        m_sheets.pop_back();
                }
            } else if (xml.isEndElement()) {
                if (tableDepth > 0 && depth == tableDepth)
                    tableDepth = 0;
                else if (inSpreadsheet && depth == spreadsheetDepth)
                    return false; // the spreadsheet body is complete
            }
            return true;
        });
        if (!sawSpreadsheet)
            fail(Failure::NotWorkbook);
        // A repeated name becomes "Name_2", as LibreOffice shows it.
        QStringList seen;
        for (Sheet &s : m_sheets) {
            if (seen.contains(s.name)) {
                int i = 2;
                while (seen.contains(s.name + u'_' + QString::number(i)))
                    ++i;
                s.name += u'_' + QString::number(i);
            }
            seen.append(s.name);
        }
    } catch (const ReadFailure &f) {
        raise(f.kind);
    }
}

QStringList OdsBackend::sheetNames() const
{
    QStringList names;
    for (const Sheet &s : m_sheets)
        names.append(s.name);
    return names;
}

void OdsBackend::readSheet(int table, OdsSheetSource &source)
{
    bool inSpreadsheet = false;
    int spreadsheetDepth = 0;
    int tables = 0;
    int tableDepth = 0; // of the sheet being read, 0 outside it

    qint64 row = 0;
    int rowDepth = 0;
    std::vector<int> groupDepths; // of the row groups the walk is in
    qint64 rowRepeat = 1;
    qint64 column = 0;
    std::vector<std::pair<qint32, Cell>> rowCells;

    int cellDepth = 0;
    bool covered = false;
    qint64 columnRepeat = 1;
    CellAttributes attrs;
    QStringList paragraphs;
    int paragraphDepth = 0; // of the open text:p / text:h
    int listDepth = 0;      // of a text:list directly in the cell
    int skipDepth = 0;      // of an annotation, note, drawing … whose text is no part of the cell
    qint64 textChars = 0;

    auto addText = [&](QStringView s) {
        textChars += s.size();
        if (textChars > m_limits.maxTextChars)
            fail(Failure::TooLarge);
        paragraphs.back().append(s);
    };

    auto finishCell = [&]() {
        if (covered) // hidden by a merge: the merged cell's value stands at its top left
            return;
        const std::optional<QString> text =
            paragraphs.isEmpty() ? std::nullopt : std::optional<QString>(paragraphs.join(u'\n'));
        const Cell cell = makeCell(attrs, text);
        if (cell.isEmpty() || column >= kMaxColumns)
            return;
        const qint64 last = std::min(column + columnRepeat, kMaxColumns);
        if (qint64(source.cells.size() + rowCells.size()) + (last - column) > m_limits.maxCells)
            fail(Failure::TooLarge);
        for (qint64 c = column; c < last; ++c)
            rowCells.emplace_back(qint32(c), cell);
    };

    auto finishRow = [&]() {
        if (rowCells.empty() || row >= kMaxRows)
            return;
        // Cells come in column order; the row's run holds its used columns without gaps.
        const qint32 first = rowCells.front().first;
        const qint32 count = rowCells.back().first - first + 1;
        if (qint64(source.cells.size()) + count > m_limits.maxCells)
            fail(Failure::TooLarge);
        const auto start = quint32(source.cells.size());
        source.cells.resize(source.cells.size() + size_t(count));
        for (auto &[c, cell] : rowCells)
            source.cells[start + quint32(c - first)] = std::move(cell);
        source.runs.push_back({qint32(row), qint32(std::min(rowRepeat, kMaxRows - row)), first, count, start});
        rowCells.clear();
    };

    walk([&](QXmlStreamReader &xml, int depth) {
        const auto token = xml.tokenType();
        if (tableDepth == 0) {
            if (token != QXmlStreamReader::StartElement)
                return !(token == QXmlStreamReader::EndElement && inSpreadsheet && depth == spreadsheetDepth);
            if (!inSpreadsheet) {
                if (xml.name() == u"spreadsheet" && xml.namespaceUri() == kOffice) {
                    inSpreadsheet = true;
                    spreadsheetDepth = depth;
                }
            } else if (depth == spreadsheetDepth + 1 && xml.name() == u"table" && xml.namespaceUri() == kTable) {
                if (tables++ == table)
                    tableDepth = depth;
            }
            return true;
        }

        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            const QStringView ns = xml.namespaceUri();
            if (cellDepth == 0) {
                if (rowDepth == 0) {
                    // Rows stand in the table or in row groups, header rows and table:table-rows; the
                    // rows of a chart's own table in table:shapes are none of the sheet's.
                    const int parent = groupDepths.empty() ? tableDepth : groupDepths.back();
                    if (ns != kTable || depth != parent + 1)
                        return true;
                    if (name == u"table-row-group" || name == u"table-header-rows" || name == u"table-rows") {
                        groupDepths.push_back(depth);
                    } else if (name == u"table-row") {
                        rowDepth = depth;
                        const QXmlStreamAttributes a = xml.attributes();
                        rowRepeat = repeatCount(attributeOf(a, kTable, u"number-rows-repeated"));
                        column = 0;
                    }
                } else if (ns == kTable && (name == u"table-cell" || name == u"covered-table-cell")) {
                    cellDepth = depth;
                    covered = name == u"covered-table-cell";
                    const QXmlStreamAttributes a = xml.attributes();
                    columnRepeat = repeatCount(attributeOf(a, kTable, u"number-columns-repeated"));
                    attrs = CellAttributes{};
                    attrs.valueType = attributeOf(a, kOffice, u"value-type").toString();
                    attrs.calcValueType = attributeOf(a, kCalcExt, u"value-type").toString();
                    attrs.value = attributeOf(a, kOffice, u"value").toString();
                    attrs.dateValue = attributeOf(a, kOffice, u"date-value").toString();
                    attrs.timeValue = attributeOf(a, kOffice, u"time-value").toString();
                    attrs.booleanValue = attributeOf(a, kOffice, u"boolean-value").toString();
                    attrs.hasStringValue = hasAttribute(a, kOffice, u"string-value");
                    attrs.stringValue = attributeOf(a, kOffice, u"string-value").toString();
                    attrs.hasFormula = hasAttribute(a, kTable, u"formula");
                    textChars += attrs.stringValue.size();
                    if (textChars > m_limits.maxTextChars)
                        fail(Failure::TooLarge);
                    paragraphs.clear();
                    paragraphDepth = listDepth = skipDepth = 0;
                }
                return true;
            }
            if (skipDepth > 0)
                return true;
            if ((ns == kOffice && name == u"annotation") || ns == kDraw
                || (ns == kText && (name == u"note" || name == u"ruby-text" || name == u"tracked-changes"))) {
                skipDepth = depth;
                return true;
            }
            if (paragraphDepth == 0) {
                if (ns == kText && (name == u"p" || name == u"h") && (depth == cellDepth + 1 || listDepth > 0)) {
                    paragraphDepth = depth;
                    paragraphs.append(QString());
                } else if (ns == kText && name == u"list" && depth == cellDepth + 1) {
                    listDepth = depth;
                }
                return true;
            }
            if (ns == kText) {
                if (name == u"s") {
                    const QXmlStreamAttributes a = xml.attributes();
                    const qint64 n = repeatCount(attributeOf(a, kText, u"c"), m_limits.maxTextChars + 1);
                    textChars += n;
                    if (textChars > m_limits.maxTextChars)
                        fail(Failure::TooLarge);
                    paragraphs.back().append(QString(qsizetype(n), u' '));
                } else if (name == u"tab") {
                    addText(u"\t");
                } else if (name == u"line-break") {
                    addText(u"\n");
                }
            }
            return true;
        }

        if (token == QXmlStreamReader::Characters) {
            if (paragraphDepth > 0 && skipDepth == 0)
                addText(xml.text());
            return true;
        }

        if (token == QXmlStreamReader::EndElement) {
            if (cellDepth > 0) {
                if (depth == skipDepth)
                    skipDepth = 0;
                else if (depth == paragraphDepth)
                    paragraphDepth = 0;
                else if (depth == listDepth)
                    listDepth = 0;
                else if (depth == cellDepth) {
                    finishCell();
                    column = std::min(column + columnRepeat, kMaxColumns * 2);
                    cellDepth = 0;
                }
                return true;
            }
            if (!groupDepths.empty() && depth == groupDepths.back()) {
                groupDepths.pop_back();
                return true;
            }
            if (rowDepth > 0 && depth == rowDepth) {
                finishRow();
                row = std::min(row + rowRepeat, kMaxRows * 2);
                rowDepth = 0;
                return true;
            }
            if (depth == tableDepth)
                return false; // the sheet is complete
        }
        return true;
    });

    if (source.runs.empty())
        return;
    int minColumn = int(kMaxColumns);
    int maxColumn = -1;
    for (const RowRun &run : source.runs) {
        minColumn = std::min(minColumn, run.firstColumn);
        maxColumn = std::max(maxColumn, run.firstColumn + run.count - 1);
    }
    const RowRun &last = source.runs.back();
    source.firstRow = source.runs.front().firstRow;
    source.firstColumn = minColumn;
    source.rows = last.firstRow + last.repeat - source.firstRow;
    source.columns = maxColumn - minColumn + 1;
}

std::unique_ptr<SheetSource> OdsBackend::openSheet(int index)
{
    try {
        auto source = std::make_unique<OdsSheetSource>();
        readSheet(m_sheets.at(size_t(index)).table, *source);
        return source;
    } catch (const ReadFailure &f) {
        raise(f.kind);
    }
}

} // namespace
} // namespace odf

bool isOpenDocumentPackage(const QString &path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return false;
    // An .xlsx names its parts' types in [Content_Types].xml; an OpenDocument package has none.
    return zip.setCurrentFile(QStringLiteral("content.xml"))
           && !zip.setCurrentFile(QStringLiteral("[Content_Types].xml"), QuaZip::csInsensitive);
}

std::unique_ptr<WorkbookBackend> openOdsBackend(const QString &path, const SheetLimits &limits, bool flat)
{
    return std::make_unique<odf::OdsBackend>(path, limits, flat);
}

} // namespace lumo
