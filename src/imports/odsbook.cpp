// OpenDocument spreadsheet reader: .ods (content.xml inside the zip, through QuaZip) and the flat
// .fods (one XML document), both through the strict scanner of the .xlsx bulk parts (FastXml;
// QXmlStreamReader took four times as long). Elements and attributes are matched by the prefixes
// the root element declares for the OpenDocument namespaces. Cells carry their own value types,
// so no style is read. DTDs are refused outright, so no entity is ever declared or resolved. Repeated rows and columns cost only what holds a value: an empty row repeated a
// million times advances a counter, a repeated row with values shares one copy of its cells.

#include "core/errors.h"
#include "fastxml.h"
#include "sheetinternal.h"

#include <QFile>
#include <QIODevice>
#include <QRegularExpression>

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

constexpr QByteArrayView kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr QByteArrayView kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr QByteArrayView kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr QByteArrayView kDraw = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
constexpr QByteArrayView kCalcExt = "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

// LibreOffice's grid; anything beyond it is dropped, as LibreOffice does.
constexpr qint64 kMaxRows = 1048576;
constexpr qint64 kMaxColumns = 16384;

using Failure = ZipFailure;
using ReadFailure = ZipReadFailure;

[[noreturn]] void fail(Failure kind)
{
    failZip(kind);
}

// A repeat count: at least 1, malformed as 1, huge ones held to the cap.
qint64 repeatCount(QByteArrayView v, qint64 cap = kMaxRows * 2)
{
    if (v.isEmpty())
        return 1;
    qint64 n = 0;
    for (char c : v.trimmed()) {
        if (c < '0' || c > '9')
            return 1;
        n = std::min<qint64>(n * 10 + (c - '0'), cap);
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
        const double seconds = ((part[0] * 365 + part[1] * 30 + part[2]) * 24 + part[3]) * 3600 + part[4] * 60 + part[5];
        return m.hasCaptured(1) ? -seconds : seconds;
    }
    m = hms.match(s);
    if (m.hasMatch())
        return m.capturedView(1).toDouble() * 3600 + m.capturedView(2).toDouble() * 60 +
            (m.hasCaptured(3) ? m.capturedView(3).toDouble() : 0.0) + (m.hasCaptured(4) ? m.capturedView(4).toDouble() : 0.0);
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

// The cells of one sheet, shared by every SheetRows opened on it.
struct SheetData {
    std::vector<Cell> cells;
    std::vector<RowRun> runs; // in row order
    int firstRow = 0;
    int firstColumn = 0;
    int rows = 0;
    int columns = 0;
};

class OdsSheetSource : public SheetSource {
public:
    explicit OdsSheetSource(std::shared_ptr<const SheetData> data) : d(std::move(data)) {}
    int rowCount() const override { return d->rows; }
    int columnCount() const override { return d->columns; }
    int firstSheetRow() const override { return d->firstRow + 1; }

    Cell cell(int row, int column) const override
    {
        if (row < 0 || row >= d->rows || column < 0 || column >= d->columns)
            return {};
        const int r = d->firstRow + row;
        auto it = std::upper_bound(d->runs.begin(), d->runs.end(), r,
                                   [](int value, const RowRun &run) { return value < run.firstRow; });
        if (it == d->runs.begin())
            return {};
        const RowRun &run = *(it - 1);
        if (r >= run.firstRow + run.repeat)
            return {};
        const int c = d->firstColumn + column - run.firstColumn;
        if (c < 0 || c >= run.count)
            return {};
        return d->cells[run.start + quint32(c)];
    }

private:
    std::shared_ptr<const SheetData> d;
};

// An element's name as the document may write it: with the prefix of its namespace, or bare where
// that namespace is also the default one (as odftoolkit writes office elements).
struct ElementName {
    QByteArray prefixed;
    QByteArray bare;
};

bool operator==(QByteArrayView q, const ElementName &n)
{
    return q == n.prefixed || (!n.bare.isEmpty() && q == n.bare);
}

// The qualified names the reader matches, made of the prefixes the root element declares for the
// OpenDocument namespaces (the usual ones where it declares none).
struct Names {
    ElementName spreadsheet, annotation, tableElement, tableSource, tableRow, rowGroup, headerRows, tableRows, cell,
        coveredCell, note, rubyText, trackedChanges, p, h, list, s, tab, lineBreak;
    QByteArray drawPrefix;
    QByteArray name, rowsRepeated, columnsRepeated, formula, valueType, calcValueType, value, dateValue, timeValue,
        booleanValue, stringValue, c;
    // False when the root is no OpenDocument element.
    bool resolve(const FastXml &root);
};

// Builds one sheet's cells from the tokens of its table:table element.
class SheetBuilder {
public:
    SheetBuilder(const Names &names, const SheetLimits &limits, int tableDepth, SheetData &data)
        : m_names(names), m_limits(limits), tableDepth(tableDepth), m_data(data)
    {}

    // One token inside the table (depth below its element); false at the table's end.
    bool feed(FastXml &xml, FastXml::Token token, int depth)
    {
        const Names &n = m_names;
        if (token == FastXml::StartElement) {
            const QByteArrayView q = xml.qualifiedName();
            if (cellDepth == 0) {
                if (rowDepth == 0) {
                    // Rows stand in the table or in row groups, header rows and table:table-rows; the
                    // rows of a chart's own table in table:shapes are none of the sheet's.
                    const int parent = groupDepths.empty() ? tableDepth : groupDepths.back();
                    if (depth != parent + 1)
                        return true;
                    if (q == n.rowGroup || q == n.headerRows || q == n.tableRows) {
                        groupDepths.push_back(depth);
                    } else if (q == n.tableRow) {
                        rowDepth = depth;
                        rowRepeat = repeatCount(xml.qualifiedAttribute(n.rowsRepeated));
                        column = 0;
                    }
                } else if (q == n.cell || q == n.coveredCell) {
                    cellDepth = depth;
                    covered = q == n.coveredCell;
                    columnRepeat = repeatCount(xml.qualifiedAttribute(n.columnsRepeated));
                    attrs.valueType = QString::fromLatin1(xml.qualifiedAttribute(n.valueType));
                    attrs.calcValueType = QString::fromLatin1(xml.qualifiedAttribute(n.calcValueType));
                    attrs.value = QString::fromLatin1(xml.qualifiedAttribute(n.value));
                    attrs.dateValue = QString::fromLatin1(xml.qualifiedAttribute(n.dateValue));
                    attrs.timeValue = QString::fromLatin1(xml.qualifiedAttribute(n.timeValue));
                    attrs.booleanValue = QString::fromLatin1(xml.qualifiedAttribute(n.booleanValue));
                    const QByteArrayView stringValue = xml.qualifiedAttribute(n.stringValue);
                    attrs.hasStringValue = !stringValue.isNull();
                    attrs.stringValue = QString::fromUtf8(stringValue);
                    attrs.hasFormula = !xml.qualifiedAttribute(n.formula).isNull();
                    countText(stringValue.size());
                    cellText.resize(0);
                    paragraphs = paragraphDepth = listDepth = skipDepth = 0;
                }
                return true;
            }
            if (skipDepth > 0)
                return true;
            if (q == n.annotation || q == n.note || q == n.rubyText || q == n.trackedChanges || q.startsWith(n.drawPrefix)) {
                skipDepth = depth;
                return true;
            }
            if (paragraphDepth == 0) {
                if ((q == n.p || q == n.h) && (depth == cellDepth + 1 || listDepth > 0)) {
                    paragraphDepth = depth;
                    if (paragraphs++ > 0)
                        cellText.append('\n');
                } else if (q == n.list && depth == cellDepth + 1) {
                    listDepth = depth;
                }
                return true;
            }
            if (q == n.s) {
                const qint64 count = repeatCount(xml.qualifiedAttribute(n.c), m_limits.maxTextChars + 1);
                countText(count);
                cellText.append(qsizetype(count), ' ');
            } else if (q == n.tab) {
                countText(1);
                cellText.append('\t');
            } else if (q == n.lineBreak) {
                countText(1);
                cellText.append('\n');
            }
            return true;
        }

        if (token == FastXml::Text) {
            if (paragraphDepth > 0 && skipDepth == 0) {
                countText(xml.text().size());
                cellText.append(xml.text());
            }
            return true;
        }

        // EndElement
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
        return depth != tableDepth; // at its end the sheet is complete
    }

    // The used range, once the table is read.
    void finish()
    {
        if (m_data.runs.empty())
            return;
        int minColumn = int(kMaxColumns);
        int maxColumn = -1;
        for (const RowRun &run : m_data.runs) {
            minColumn = std::min(minColumn, run.firstColumn);
            maxColumn = std::max(maxColumn, run.firstColumn + run.count - 1);
        }
        const RowRun &last = m_data.runs.back();
        m_data.firstRow = m_data.runs.front().firstRow;
        m_data.firstColumn = minColumn;
        m_data.rows = last.firstRow + last.repeat - m_data.firstRow;
        m_data.columns = maxColumn - minColumn + 1;
    }

private:
    void countText(qint64 bytes)
    {
        textBytes += bytes;
        if (textBytes > m_limits.maxTextChars)
            fail(Failure::TooLarge);
    }

    void finishCell()
    {
        if (covered) // hidden by a merge: the merged cell's value stands at its top left
            return;
        const std::optional<QString> text = paragraphs == 0 ? std::nullopt
                                                            : std::optional<QString>(QString::fromUtf8(cellText));
        const Cell cell = makeCell(attrs, text);
        if (cell.isEmpty() || column >= kMaxColumns)
            return;
        const qint64 last = std::min(column + columnRepeat, kMaxColumns);
        if (qint64(m_data.cells.size() + rowCells.size()) + (last - column) > m_limits.maxCells)
            fail(Failure::TooLarge);
        for (qint64 c = column; c < last; ++c)
            rowCells.emplace_back(qint32(c), cell);
    }

    void finishRow()
    {
        if (rowCells.empty() || row >= kMaxRows)
            return;
        // Cells come in column order; the row's run holds its used columns without gaps.
        const qint32 first = rowCells.front().first;
        const qint32 count = rowCells.back().first - first + 1;
        if (qint64(m_data.cells.size()) + count > m_limits.maxCells)
            fail(Failure::TooLarge);
        const auto start = quint32(m_data.cells.size());
        m_data.cells.resize(m_data.cells.size() + size_t(count));
        for (auto &[c, cell] : rowCells)
            m_data.cells[start + quint32(c - first)] = std::move(cell);
        m_data.runs.push_back({qint32(row), qint32(std::min(rowRepeat, kMaxRows - row)), first, count, start});
        rowCells.clear();
    }

    const Names &m_names;
    const SheetLimits &m_limits;
    int tableDepth;
    SheetData &m_data;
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
    QByteArray cellText; // the cell's paragraphs, joined by line breaks
    int paragraphs = 0;
    int paragraphDepth = 0; // of the open text:p / text:h
    int listDepth = 0;      // of a text:list directly in the cell
    int skipDepth = 0;      // of an annotation, note, drawing … whose text is no part of the cell
    qint64 textBytes = 0;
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
        // Read along with the names while the cells of all sheets stay within the cell cap, so that
        // opening a sheet costs no second pass over the document.
        std::shared_ptr<const SheetData> cached;
    };
    // Walks the document's XML; the handler sees every token, false stops the walk.
    template <typename Handler>
    void walk(Handler &&handler);
    void readSheet(int table, SheetData &data);
    [[noreturn]] void raise(Failure kind) const;

    QString m_path;
    SheetLimits m_limits;
    bool m_flat;
    std::vector<Sheet> m_sheets;
    Names m_names;
};

void OdsBackend::raise(Failure kind) const
{
    throwZipFailure(kind, m_path, m_limits);
}

// The prefix the element declares for the namespace; null when it declares none.
QByteArray declaredPrefix(const FastXml &xml, QByteArrayView uri)
{
    for (int i = 0; i < xml.attributeCount(); ++i) {
        const QByteArrayView name = xml.attributeName(i);
        if (name.startsWith("xmlns:") && xml.attributeValue(i) == uri)
            return name.sliced(6).toByteArray();
    }
    return {};
}

bool isDefaultNamespace(const FastXml &xml, QByteArrayView uri)
{
    return xml.qualifiedAttribute("xmlns") == uri;
}

bool Names::resolve(const FastXml &root)
{
    const auto prefix = [&](QByteArrayView uri, const char *usual) {
        const QByteArray p = declaredPrefix(root, uri);
        return p.isNull() ? QByteArray(usual) : p;
    };
    const QByteArray office = prefix(kOffice, "office");
    const QByteArray table = prefix(kTable, "table");
    const QByteArray text = prefix(kText, "text");
    const QByteArray calcext = prefix(kCalcExt, "calcext");
    const auto element = [&](QByteArrayView uri, const QByteArray &p, const char *local) {
        return ElementName{p + ':' + local, isDefaultNamespace(root, uri) ? QByteArray(local) : QByteArray()};
    };
    const auto attribute = [](const QByteArray &p, const char *local) { return p + ':' + local; };

    // The root must be an OpenDocument element: office:document or office:document-content.
    const QByteArrayView rootName = root.qualifiedName();
    const bool officeRoot = rootName.contains(':') ? declaredPrefix(root, kOffice) == rootName.first(rootName.indexOf(':'))
                                                   : isDefaultNamespace(root, kOffice);
    if (!officeRoot)
        return false;

    spreadsheet = element(kOffice, office, "spreadsheet");
    annotation = element(kOffice, office, "annotation");
    tableElement = element(kTable, table, "table");
    tableSource = element(kTable, table, "table-source");
    tableRow = element(kTable, table, "table-row");
    rowGroup = element(kTable, table, "table-row-group");
    headerRows = element(kTable, table, "table-header-rows");
    tableRows = element(kTable, table, "table-rows");
    cell = element(kTable, table, "table-cell");
    coveredCell = element(kTable, table, "covered-table-cell");
    note = element(kText, text, "note");
    rubyText = element(kText, text, "ruby-text");
    trackedChanges = element(kText, text, "tracked-changes");
    p = element(kText, text, "p");
    h = element(kText, text, "h");
    list = element(kText, text, "list");
    s = element(kText, text, "s");
    tab = element(kText, text, "tab");
    lineBreak = element(kText, text, "line-break");
    drawPrefix = prefix(kDraw, "draw") + ':';
    name = attribute(table, "name");
    rowsRepeated = attribute(table, "number-rows-repeated");
    columnsRepeated = attribute(table, "number-columns-repeated");
    formula = attribute(table, "formula");
    valueType = attribute(office, "value-type");
    calcValueType = attribute(calcext, "value-type");
    value = attribute(office, "value");
    dateValue = attribute(office, "date-value");
    timeValue = attribute(office, "time-value");
    booleanValue = attribute(office, "boolean-value");
    stringValue = attribute(office, "string-value");
    c = attribute(text, "c");
    return true;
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
    bool sawRoot = false;
    bool stopped = false;
    try {
        FastXml xml(&device, m_limits.maxXmlDepth, std::min(m_limits.maxTextChars * 4, m_limits.maxPartBytes));
        int depth = 0;
        for (;;) {
            const FastXml::Token token = xml.next();
            if (token == FastXml::EndOfDocument)
                break;
            if (token == FastXml::StartElement) {
                ++depth;
                if (!sawRoot) {
                    sawRoot = true;
                    if (!m_names.resolve(xml))
                        fail(Failure::NotWorkbook);
                }
            }
            if (!handler(xml, token, depth)) {
                stopped = true;
                break;
            }
            if (token == FastXml::EndElement)
                --depth;
        }
    } catch (const FastXml::Failure &f) {
        if (device.exceeded())
            fail(Failure::TooLarge);
        switch (f.error) {
        case FastXml::Error::UnsafeXml:
            fail(Failure::UnsafeXml);
        case FastXml::Error::TooDeep:
            fail(Failure::TooDeep);
        case FastXml::Error::TooLarge:
            fail(Failure::TooLarge);
        case FastXml::Error::Damaged:
            break;
        }
        fail(sawRoot ? Failure::Damaged : Failure::NotWorkbook);
    }
    if (device.exceeded())
        fail(Failure::TooLarge);
    if (!m_flat && !stopped) {
        auto *file = static_cast<QuaZipFile *>(source.get());
        file->close();
        if (device.failed() || file->getZipError() != UNZ_OK)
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
        bool caching = true;
        qint64 cachedCells = 0;
        std::shared_ptr<SheetData> data;
        std::optional<SheetBuilder> builder;
        walk([&](FastXml &xml, FastXml::Token token, int depth) {
            const Names &n = m_names;
            if (builder && depth > tableDepth) {
                try {
                    builder->feed(xml, token, depth);
                } catch (const ReadFailure &) {
                    builder.reset(); // over a cap: read again, and refused, when it is opened
                    data.reset();
                }
            }
            if (token == FastXml::StartElement) {
                const QByteArrayView q = xml.qualifiedName();
                if (!inSpreadsheet) {
                    if (q == n.spreadsheet) {
                        inSpreadsheet = sawSpreadsheet = true;
                        spreadsheetDepth = depth;
                    }
                } else if (tableDepth == 0 && depth == spreadsheetDepth + 1 && q == n.tableElement) {
                    tableDepth = depth;
                    m_sheets.push_back({QString::fromUtf8(xml.qualifiedAttribute(n.name)), tables++, {}});
                    if (qint64(m_sheets.size()) > m_limits.maxCells)
                        fail(Failure::TooLarge);
                    if (caching) {
                        data = std::make_shared<SheetData>();
                        builder.emplace(m_names, m_limits, depth, *data);
                    }
                } else if (tableDepth > 0 && depth == tableDepth + 1 && q == n.tableSource) {
                    const QString &name = m_sheets.back().name;
                    if (name.startsWith(u'\'') && name.contains(QStringLiteral("'#"))) {
                        m_sheets.pop_back();
                        builder.reset();
                        data.reset();
                    }
                }
            } else if (token == FastXml::EndElement) {
                if (tableDepth > 0 && depth == tableDepth) {
                    tableDepth = 0;
                    if (builder) {
                        builder->finish();
                        builder.reset();
                        cachedCells += qint64(data->cells.size());
                        caching = cachedCells <= m_limits.maxCells;
                        if (caching)
                            m_sheets.back().cached = std::move(data);
                    }
                    data.reset();
                } else if (inSpreadsheet && depth == spreadsheetDepth)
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

void OdsBackend::readSheet(int table, SheetData &data)
{
    bool inSpreadsheet = false;
    int spreadsheetDepth = 0;
    int tables = 0;
    std::optional<SheetBuilder> builder;
    walk([&](FastXml &xml, FastXml::Token token, int depth) {
        if (builder)
            return builder->feed(xml, token, depth);
        if (token != FastXml::StartElement)
            return !(token == FastXml::EndElement && inSpreadsheet && depth == spreadsheetDepth);
        const QByteArrayView q = xml.qualifiedName();
        if (!inSpreadsheet) {
            if (q == m_names.spreadsheet) {
                inSpreadsheet = true;
                spreadsheetDepth = depth;
            }
        } else if (depth == spreadsheetDepth + 1 && q == m_names.tableElement && tables++ == table) {
            builder.emplace(m_names, m_limits, depth, data);
        }
        return true;
    });
    if (builder)
        builder->finish();
}

std::unique_ptr<SheetSource> OdsBackend::openSheet(int index)
{
    try {
        const Sheet &sheet = m_sheets.at(size_t(index));
        if (sheet.cached)
            return std::make_unique<OdsSheetSource>(sheet.cached);
        auto data = std::make_shared<SheetData>();
        readSheet(sheet.table, *data);
        return std::make_unique<OdsSheetSource>(std::move(data));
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
    return zip.setCurrentFile(QStringLiteral("content.xml")) &&
        !zip.setCurrentFile(QStringLiteral("[Content_Types].xml"), QuaZip::csInsensitive);
}

std::unique_ptr<WorkbookBackend> openOdsBackend(const QString &path, const SheetLimits &limits, bool flat)
{
    return std::make_unique<odf::OdsBackend>(path, limits, flat);
}

} // namespace lumo
