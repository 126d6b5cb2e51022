// Excel 2007+ (.xlsx) reader: the zip container through QuaZip, every part through a streaming
// QXmlStreamReader. DTDs are refused outright, so no entity is ever declared or resolved.

#include "core/errors.h"
#include "fastxml.h"
#include "numberformat.h"
#include "sheetinternal.h"

#include <QHash>
#include <QIODevice>
#include <QUrl>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <vector>

namespace lumo {
namespace {

using sheetformat::DateKind;

using Failure = ZipFailure;
using ReadFailure = ZipReadFailure;

// Leaves by exception, so a switch case that ends in fail() needs no break. The backend's
// constructor and openSheet catch ReadFailure and hand its kind to raise, which adds the path and
// the limits.
[[noreturn]] void fail(Failure kind)
{
    failZip(kind);
}

// The trailing slash stays, so a name can be appended directly: "xl/workbook.xml" gives "xl/". A
// name without a slash, such as the empty name that stands for the package itself, gives an empty
// folder.
QString partDirectory(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship target as a part name: relative to the source part's folder, or absolute.
QString resolvePart(const QString &baseDir, const QString &target)
{
    // Decoding comes before the split, so an escaped dot or slash is treated like a plain one.
    // With base "xl/", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", and
    // "/xl/styles.xml" becomes "xl/styles.xml".
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    const QString joined = decoded.startsWith(u'/') ? decoded.mid(1) : baseDir + decoded;
    QStringList out;
    for (const QString &segment : joined.split(u'/')) {
        if (segment.isEmpty() || segment == u".")
            continue;
        if (segment == u"..") {
            // A ".." at the root is dropped, so the result cannot climb out of the package: "xl/"
            // with "../../a.xml" gives "a.xml".
            if (!out.isEmpty())
                out.removeLast();
            continue;
        }
        out.append(segment);
    }
    return out.join(u'/');
}

// Matches attributes without a prefix, so asking for "id" does not find "r:id". A missing
// attribute gives a null view, which compares equal to an empty one.
QStringView attribute(const QXmlStreamAttributes &attrs, QStringView localName)
{
    for (const QXmlStreamAttribute &a : attrs)
        if (a.name() == localName && a.prefix().isEmpty())
            return a.value();
    return {};
}

// "C5" as zero-based (row 4, column 2); a reference without digits gives row -1. False when
// malformed or beyond Excel's grid.
bool parseCellRef(QByteArrayView ref, int *row, int *column)
{
    qsizetype i = 0;
    int col = 0;
    while (i < ref.size()) {
        char c = ref[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            break;
        // Letters are base-26 digits running from 1 to 26, with no zero: "AA" is 1 * 26 + 1 = 27,
        // stored as column 26. The last column, "XFD", comes to exactly 16384. Testing after each
        // letter also keeps a long run of letters from overflowing.
        col = col * 26 + (c - 'A' + 1);
        if (col > 16384)
            return false;
        ++i;
    }
    if (i == 0)
        return false;
    *column = col - 1;
    // Letters alone are valid, as in the range "A:C"; callers must be ready for row -1. From here
    // on *column is already set, even if the digits then turn out to be bad.
    if (i == ref.size()) {
        *row = -1;
        return true;
    }
    int r = 0;
    for (; i < ref.size(); ++i) {
        const char c = ref[i];
        if (c < '0' || c > '9')
            return false;
        r = r * 10 + (c - '0');
        // Tested digit by digit, so r stays far below the int range however long the reference is.
        if (r > 1048576)
            return false;
    }
    // Rows count from 1 in a reference, so "A0" is malformed.
    if (r == 0)
        return false;
    *row = r - 1;
    return true;
}

// A decimal number without sign; false for anything else or above the limit.
bool parseIndex(QByteArrayView s, quint32 limit, quint32 *out)
{
    s = s.trimmed();
    if (s.isEmpty())
        return false;
    quint64 v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + quint64(c - '0');
        // v is at most a 32-bit limit before each step, so the multiplication cannot overflow 64
        // bits. *out is written on success only, and callers can rely on a default they put there.
        if (v > limit)
            return false;
    }
    *out = quint32(v);
    return true;
}

// Takes both letter cases; -1 marks a character that is not a hex digit.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Texts are ST_Xstring: a character XML cannot carry stands as _xHHHH_ (hex of its UTF-16 unit),
// and a literal "_x" that would read as one is written with its "_" as _x005F_.
QString decodeXstring(const QString &s)
{
    if (!s.contains(u"_x"))
        return s;
    QString out;
    out.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        // An escape is seven characters long, and the test on i + 6 makes sure the closing "_" is
        // still inside the string.
        if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_') {
            int v = 0;
            bool hex = true;
            for (int k = 2; k < 6 && hex; ++k) {
                const int d = hexDigit(s[i + k]);
                hex = d >= 0;
                // A bad digit adds -1 here, but it also clears hex, so the spoilt v is dropped and
                // the "_" is copied as plain text.
                v = v * 16 + d;
            }
            if (hex) {
                out.append(QChar(char16_t(v)));
                // Skipping the whole escape keeps its result from being read again:
                // "_x005F_x0041_" yields "_" for the first seven characters, then "x0041_" is
                // copied as it stands, giving the literal "_x0041_".
                i += 7;
                continue;
            }
        }
        out.append(s[i]);
        ++i;
    }
    return out;
}

// The whole trimmed text must be a number: "1.5E3" gives 1500, "12abc" is refused. from_chars
// ignores the locale, so the decimal point is a dot on each system. *out may have been changed
// even when the result is false.
bool parseNumber(QByteArrayView s, double *out)
{
    s = s.trimmed();
    if (s.isEmpty())
        return false;
    const char *end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, *out);
    // from_chars also accepts "inf" and "nan", which no cell number may be; an out-of-range value
    // such as "1e999" fails on r.ec.
    return r.ec == std::errc() && r.ptr == end && std::isfinite(*out);
}

// A cell while a sheet is read: a number (or a date serial) or the index of a text.
struct Slot {
    // What `value` means depends on the kind: the number itself, an index into the shared or the
    // sheet's own text table, or a date serial. For Empty, False and True it carries nothing.
    enum Kind : quint8 { Empty, Number, SharedText, LocalText, Date, DateTime, Time, Duration, False, True };
    double value = 0;
    Kind kind = Empty;
};

// The cells of a sheet as two arrays, 9 bytes a cell: values (text indexes stored as doubles,
// exact far beyond any cap) and kinds.
struct Slots {
    // Both arrays have the same length and the same index means the same cell, so each change
    // below touches the two together.
    std::vector<double> values;
    std::vector<Slot::Kind> kinds;

    size_t size() const { return kinds.size(); }
    void reserve(size_t n)
    {
        values.reserve(n);
        kinds.reserve(n);
    }
    void push(const Slot &s)
    {
        values.push_back(s.value);
        kinds.push_back(s.kind);
    }
    void pushEmpty(size_t n)
    {
        values.insert(values.end(), n, 0.0);
        kinds.insert(kinds.end(), n, Slot::Empty);
    }
    // Moves everything from `at` onwards, which would spoil the `start` of later runs. It is
    // therefore fit only for the last run, which is how the sheet walk uses it.
    void insertEmpty(size_t at, size_t n)
    {
        values.insert(values.begin() + qsizetype(at), n, 0.0);
        kinds.insert(kinds.begin() + qsizetype(at), n, Slot::Empty);
    }
    void set(size_t at, const Slot &s)
    {
        values[at] = s.value;
        kinds[at] = s.kind;
    }
};

// Texts back to back in one buffer: 2 bytes a character and 4 bytes a text.
struct RowRun {
    // One row's cells from its first filled column to its last, with holes kept as Empty slots.
    // `row` and `firstColumn` are zero-based, and `start` is the index of the first slot in Slots.
    // `count` is at most 16384, the width of the grid, and so fits 16 bits.
    quint32 row;
    quint32 start;
    quint16 firstColumn;
    quint16 count;
};

// Running totals held against maxTotalBytes and maxTextChars. What styles, shared strings and the
// workbook's own parts took stays in them, while openSheet takes a finished sheet's share out
// again.
struct Budget {
    qint64 totalBytes = 0;
    qint64 textChars = 0;
};

// The finished sheet: XlsxSheetWalk fills the fields, and cell() then looks values up without
// touching the zip. Coordinates passed in are relative to the frame (firstRow, firstColumn), not
// to the sheet's A1.
class XlsxSheetSource : public SheetSource {
public:
    // Shared ownership lets sheets of one workbook use a single table and keeps its texts alive
    // for as long as a sheet needs them.
    std::shared_ptr<const TextTable> shared;
    TextTable local;
    Slots slots;
    std::vector<RowRun> runs;
    std::vector<qint32> rowIndex; // row - firstRow -> index into runs, -1 for none
    bool date1904 = false;
    int firstRow = 0;
    int firstColumn = 0;
    int rows = 0;
    int columns = 0;

    int rowCount() const override { return rows; }
    int columnCount() const override { return columns; }
    // firstRow is zero-based inside, while the sheet row given out counts from 1 as in cell
    // references.
    int firstSheetRow() const override { return firstRow + 1; }

    Cell cell(int row, int column) const override
    {
        if (row < 0 || row >= rows || column < 0 || column >= columns)
            return {};
        // Example: with firstColumn 1 and a run that starts at column 3 with start 10, asking for
        // column 3 means sheet column 4 and so slot 11. Asking for column 1 means sheet column 2,
        // left of the run, and gives an empty cell.
        const qint32 runIndex = rowIndex[size_t(row)];
        if (runIndex < 0)
            return {};
        const RowRun &run = runs[size_t(runIndex)];
        const int c = firstColumn + column;
        if (c < run.firstColumn || c >= run.firstColumn + run.count)
            return {};
        const size_t at = run.start + quint32(c - run.firstColumn);
        const double v = slots.values[at];
        // Dates are kept as raw serials and converted at each lookup, so date1904 must match the
        // workbook the serials came from.
        switch (slots.kinds[at]) {
        case Slot::Empty:
            return {};
        case Slot::Number:
            return Cell::number(v);
        case Slot::SharedText:
            return Cell::text(shared->at(size_t(v)));
        case Slot::LocalText:
            return Cell::text(local.at(size_t(v)));
        case Slot::Date:
            return sheetformat::serialToCell(v, DateKind::Date, date1904);
        case Slot::DateTime:
            return sheetformat::serialToCell(v, DateKind::DateTime, date1904);
        case Slot::Time:
            return sheetformat::serialToCell(v, DateKind::Time, date1904);
        case Slot::Duration:
            return sheetformat::serialToCell(v, DateKind::Duration, date1904);
        case Slot::False:
            return Cell::boolean(false);
        case Slot::True:
            return Cell::boolean(true);
        }
        return {};
    }
};

// The constructor finds the parts and lists the sheets; styles and shared strings wait for the
// first openSheet and are then kept. All reading goes through m_zip, which has one current entry
// at a time, so parts are read one after another.
class XlsxBackend : public WorkbookBackend {
public:
    XlsxBackend(const QString &path, const SheetLimits &limits);
    QStringList sheetNames() const override;
    std::unique_ptr<SheetSource> openSheet(int index) override;

private:
    // `part` is a full name inside the zip, already resolved against the workbook's folder.
    struct Sheet {
        QString name;
        QString part;
    };
    // `target` has been through resolvePart, so it can be handed to hasPart or parsePart as it is.
    struct Relationship {
        QString type;
        QString target;
    };

    using Handler = std::function<bool(QXmlStreamReader &)>; // false stops reading
    void parsePart(const QString &part, const Handler &handler);
    using FastHandler = std::function<bool(FastXml &, FastXml::Token)>; // false stops reading
    void parseBulkPart(const QString &part, const FastHandler &handler);
    qint64 openPart(const QString &part);
    bool hasPart(const QString &part);
    QHash<QString, Relationship> readRelationships(const QString &sourcePart);
    void loadStyles();
    void loadSharedStrings();
    void countText(qint64 chars);
    [[noreturn]] void raise(Failure kind) const;

    QString m_path;
    SheetLimits m_limits;
    QuaZip m_zip;
    Budget m_budget;
    std::vector<Sheet> m_sheets;
    bool m_date1904 = false;
    QString m_stylesPart;
    QString m_sharedStringsPart;
    bool m_stylesLoaded = false;
    // Indexed by a cell's "s" attribute: entry n belongs to the n-th xf in cellXfs.
    std::vector<DateKind> m_xfKinds;
    // Null until loadSharedStrings has run; afterwards a table, though an empty one if the
    // workbook has no shared strings.
    std::shared_ptr<TextTable> m_shared;
};

void XlsxBackend::raise(Failure kind) const
{
    throwZipFailure(kind, m_path, m_limits);
}

// More than a test: on success the part becomes m_zip's current entry, which openPart and the
// QuaZipFile opened after it rely on. Case is ignored in the name, and an empty name counts as
// absent.
bool XlsxBackend::hasPart(const QString &part)
{
    return !part.isEmpty() && m_zip.setCurrentFile(part, QuaZip::csInsensitive);
}

// Selects the part and checks its declared size against the caps.
qint64 XlsxBackend::openPart(const QString &part)
{
    if (!hasPart(part))
        fail(Failure::Damaged);
    QuaZipFileInfo64 info;
    if (!m_zip.getCurrentFileInfo(&info))
        fail(Failure::Damaged);
    // The first test also bounds the size, so the cast to qint64 in the second cannot overflow.
    // Nothing is charged to the budget here; the declared size is merely a claim, and the readers
    // put a CappedDevice around the actual bytes.
    if (info.uncompressedSize > quint64(m_limits.maxPartBytes) ||
        m_budget.totalBytes + qint64(info.uncompressedSize) > m_limits.maxTotalBytes)
        fail(Failure::TooLarge);
    return qint64(info.uncompressedSize);
}

// The reader for the small parts: relationships, workbook and styles. The handler sees each token
// once the depth and DTD checks have passed, and may end the reading by returning false. It must
// not select another part meanwhile, because `file` reads m_zip's current entry.
void XlsxBackend::parsePart(const QString &part, const Handler &handler)
{
    openPart(part);
    QuaZipFile file(&m_zip);
    if (!file.open(QIODevice::ReadOnly))
        fail(Failure::Damaged);
    CappedDevice device(&file, m_limits.maxPartBytes, &m_budget.totalBytes, m_limits.maxTotalBytes);
    QXmlStreamReader xml(&device);
    xml.setNamespaceProcessing(false);
    int depth = 0;
    bool stopped = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        switch (token) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            fail(Failure::UnsafeXml);
        case QXmlStreamReader::StartElement:
            if (++depth > m_limits.maxXmlDepth)
                fail(Failure::TooDeep);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Invalid:
            // Input cut off at a cap looks like broken XML to the reader, so the device is asked
            // first to tell "too large" from "damaged".
            if (device.exceeded())
                fail(Failure::TooLarge);
            fail(Failure::Damaged);
        default:
            break;
        }
        if (!handler(xml)) {
            stopped = true;
            break;
        }
    }
    if (!stopped && xml.hasError()) {
        if (device.exceeded())
            fail(Failure::TooLarge);
        fail(Failure::Damaged);
    }
    file.close();
    // The zip library compares the CRC when an entry is closed, so the error is read after
    // close(). A part left early has not been read to its end, and the check does not apply.
    if (!stopped && file.getZipError() != UNZ_OK)
        fail(Failure::Damaged);
}

// The same contract as parsePart, over FastXml, for the two kinds of part that can grow large:
// shared strings and sheets. FastXml reports trouble by its own exception, which is turned into a
// Failure here.
void XlsxBackend::parseBulkPart(const QString &part, const FastHandler &handler)
{
    openPart(part);
    QuaZipFile file(&m_zip);
    if (!file.open(QIODevice::ReadOnly))
        fail(Failure::Damaged);
    CappedDevice device(&file, m_limits.maxPartBytes, &m_budget.totalBytes, m_limits.maxTotalBytes);
    bool stopped = false;
    try {
        // A character takes at most 4 bytes in UTF-8, so the text cap in characters times 4 is a
        // cap in bytes; the part cap bounds it as well.
        FastXml xml(&device, m_limits.maxXmlDepth, std::min(m_limits.maxTextChars * 4, m_limits.maxPartBytes));
        for (;;) {
            const FastXml::Token token = xml.next();
            if (token == FastXml::EndOfDocument)
                break;
            if (!handler(xml, token)) {
                stopped = true;
                break;
            }
        }
    } catch (const FastXml::Failure &f) {
        // Comes before the parser's own verdict, since a stream stopped at a cap also shows up as
        // a parse error.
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
        fail(Failure::Damaged);
    }
    if (device.exceeded())
        fail(Failure::TooLarge);
    file.close();
    // A handler that stopped has what it needs, as the sheet walk does at the end of sheetData;
    // faults in the rest of the part are then of no interest.
    if (!stopped && (device.failed() || file.getZipError() != UNZ_OK))
        fail(Failure::Damaged);
}

// Maps relationship ids to targets. The relationships of "xl/workbook.xml" are in
// "xl/_rels/workbook.xml.rels", and those of the package, asked for with an empty name, in
// "_rels/.rels". A missing part gives an empty hash, not a failure.
QHash<QString, XlsxBackend::Relationship> XlsxBackend::readRelationships(const QString &sourcePart)
{
    QHash<QString, Relationship> rels;
    const QString dir = partDirectory(sourcePart);
    const QString relsPart = dir + QStringLiteral("_rels/") + sourcePart.mid(dir.size()) + QStringLiteral(".rels");
    if (!hasPart(relsPart))
        return rels;
    parsePart(relsPart, [&](QXmlStreamReader &xml) {
        if (xml.isStartElement() && xml.name() == u"Relationship") {
            const auto attrs = xml.attributes();
            // External targets are addresses outside the package and must not be resolved as part
            // names.
            if (attribute(attrs, u"TargetMode") == u"External")
                return true;
            // An id given twice keeps its last entry.
            rels.insert(attribute(attrs, u"Id").toString(),
                        Relationship{attribute(attrs, u"Type").toString(),
                                     resolvePart(dir, attribute(attrs, u"Target").toString())});
        }
        return true;
    });
    return rels;
}

// Leaves a complete sheet list or throws. The workbook part must be known before its sheets can be
// read, and its relationships before the sheets' ids can be turned into part names.
XlsxBackend::XlsxBackend(const QString &path, const SheetLimits &limits) : m_path(path), m_limits(limits), m_zip(path)
{
    try {
        if (!m_zip.open(QuaZip::mdUnzip))
            fail(Failure::Damaged);

        // The package's own relationships name the workbook part; xl/workbook.xml by default.
        QString workbookPart = QStringLiteral("xl/workbook.xml");
        for (const Relationship &r : readRelationships(QString())) {
            // Just the end of the type is compared, because the strict and transitional forms of
            // the format use different namespace addresses in front of it.
            if (r.type.endsWith(u"/officeDocument")) {
                workbookPart = r.target;
                break;
            }
        }
        // A readable zip without a workbook part is reported as some other kind of file, not as a
        // damaged one.
        if (!hasPart(workbookPart))
            fail(Failure::NotWorkbook);

        struct Entry {
            QString name;
            QString id;
        };
        std::vector<Entry> entries;
        int depth = 0;
        parsePart(workbookPart, [&](QXmlStreamReader &xml) {
            // The root element has depth 1 and its direct children depth 2, which the workbookPr
            // test below depends on. End tags must be counted before the early return, or the
            // depth would only grow.
            if (xml.isEndElement())
                --depth;
            if (!xml.isStartElement())
                return true;
            ++depth;
            const QStringView name = xml.name();
            if (name == u"sheet") {
                const auto attrs = xml.attributes();
                QString id;
                // The relationship id is the prefixed attribute, usually "r:id". The prefix itself
                // is not compared, because a file may choose another one.
                for (const QXmlStreamAttribute &a : attrs)
                    if (a.name() == u"id" && !a.prefix().isEmpty())
                        id = a.value().toString();
                entries.push_back({attribute(attrs, u"name").toString(), id});
                if (qint64(entries.size()) > m_limits.maxCells)
                    fail(Failure::TooLarge);
            } else if (name == u"workbookPr" && depth == 2) {
                // the workbook's own, not the x15:workbookPr that Excel 2013 and later add to
                // the extension list
                const QStringView v = attribute(xml.attributes(), u"date1904");
                // Without the attribute the view is null and matches neither form, leaving the
                // 1900 date system.
                m_date1904 = v == u"1" || v.compare(u"true", Qt::CaseInsensitive) == 0;
            }
            return true;
        });

        const auto rels = readRelationships(workbookPart);
        for (const Relationship &r : rels) {
            if (r.type.endsWith(u"/styles"))
                m_stylesPart = r.target;
            else if (r.type.endsWith(u"/sharedStrings"))
                m_sharedStringsPart = r.target;
        }
        const QString dir = partDirectory(workbookPart);
        // Without a relationship, the customary file name beside the workbook is tried. If that is
        // missing too the name stays empty, and the loaders take it as "no such part".
        if (m_stylesPart.isEmpty() && hasPart(dir + QStringLiteral("styles.xml")))
            m_stylesPart = dir + QStringLiteral("styles.xml");
        if (m_sharedStringsPart.isEmpty() && hasPart(dir + QStringLiteral("sharedStrings.xml")))
            m_sharedStringsPart = dir + QStringLiteral("sharedStrings.xml");

        int position = 0;
        for (const Entry &e : entries) {
            ++position;
            QString part;
            // With no relationships at all the sheets are matched by position: the second entry
            // gets "worksheets/sheet2.xml".
            if (rels.isEmpty()) {
                part = dir + QStringLiteral("worksheets/sheet%1.xml").arg(position);
            } else {
                const auto it = rels.constFind(e.id);
                if (it == rels.constEnd() || !it->type.endsWith(u"/worksheet"))
                    continue; // chart and dialog sheets hold no rows
                part = it->target;
            }
            // Skipped entries leave no gap, so an index counts worksheets and not the tabs listed
            // in the workbook.
            m_sheets.push_back({e.name, part});
        }
    } catch (const ReadFailure &f) {
        raise(f.kind);
    }
}

// Same order as m_sheets, so a position in this list is the index openSheet expects.
QStringList XlsxBackend::sheetNames() const
{
    QStringList names;
    for (const Sheet &s : m_sheets)
        names.append(s.name);
    return names;
}

// Called with the length of each text kept, shared or local; the cap therefore holds for their
// sum.
void XlsxBackend::countText(qint64 chars)
{
    m_budget.textChars += chars;
    if (m_budget.textChars > m_limits.maxTextChars)
        fail(Failure::TooLarge);
}

// Gathers the custom formats and the format id of each cell style in one pass, then reduces each
// style to a DateKind. Resolving after the pass means the two lists may come in either order.
void XlsxBackend::loadStyles()
{
    if (m_stylesLoaded)
        return;
    m_stylesLoaded = true;
    if (m_stylesPart.isEmpty() || !hasPart(m_stylesPart))
        return;
    QHash<int, QString> custom;
    std::vector<int> formatIds;
    // xf elements also occur in cellStyleXfs. Counting those would shift the positions that cells
    // refer to by their "s" attribute.
    bool inCellXfs = false;
    parsePart(m_stylesPart, [&](QXmlStreamReader &xml) {
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == u"numFmt") {
                const auto attrs = xml.attributes();
                bool ok = false;
                const int id = attribute(attrs, u"numFmtId").toInt(&ok);
                if (ok)
                    custom.insert(id, attribute(attrs, u"formatCode").toString());
            } else if (name == u"cellXfs") {
                inCellXfs = true;
            } else if (name == u"xf" && inCellXfs) {
                // A missing or unreadable id becomes 0, but the entry is still added, so the
                // styles after it keep their positions.
                formatIds.push_back(attribute(xml.attributes(), u"numFmtId").toInt());
                if (qint64(formatIds.size()) > m_limits.maxCells)
                    fail(Failure::TooLarge);
            }
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
        return true;
    });
    m_xfKinds.reserve(formatIds.size());
    for (int id : formatIds) {
        const auto it = custom.constFind(id);
        // A code defined in the file takes precedence over the built-in meaning of the same id.
        m_xfKinds.push_back(it != custom.constEnd() ? sheetformat::classifyFormatCode(*it) : sheetformat::builtinKind(id));
    }
}

// Fills a fresh table and publishes it at the end, so a failure midway leaves m_shared null. A
// workbook without the part gets an empty table, which lets openSheet use the pointer without a
// test.
void XlsxBackend::loadSharedStrings()
{
    if (m_shared)
        return;
    auto strings = std::make_shared<TextTable>();
    if (!m_sharedStringsPart.isEmpty() && hasPart(m_sharedStringsPart)) {
        bool inItem = false;
        bool inText = false;
        int phonetic = 0;
        // Collects the bytes of one item across its formatted pieces: an "si" with the two "t"
        // texts "Ab" and "cd" becomes the single text "Abcd".
        QByteArray current;
        parseBulkPart(m_sharedStringsPart, [&](FastXml &xml, FastXml::Token token) {
            switch (token) {
            case FastXml::StartElement: {
                if (xml.is("si")) {
                    inItem = true;
                    current.resize(0);
                } else if (xml.is("rPh")) {
                    ++phonetic; // reading aids, not part of the text
                } else if (xml.is("t") && inItem && phonetic == 0) {
                    inText = true;
                } else if (xml.is("sst")) {
                    quint32 declared = 0;
                    // The declared count only sizes the reservation. When it is malformed or above
                    // the cap nothing is reserved, and the real number of items is checked as they
                    // arrive.
                    if (parseIndex(xml.attribute("uniqueCount"), quint32(std::min<qint64>(m_limits.maxCells, 0x7FFFFFFF)),
                                   &declared))
                        strings->ends.reserve(declared);
                }
                break;
            }
            case FastXml::EndElement: {
                if (xml.is("t")) {
                    inText = false;
                } else if (xml.is("rPh")) {
                    --phonetic;
                } else if (xml.is("si")) {
                    inItem = false;
                    // Converted once the item is complete, so a multi-byte character split between
                    // two text tokens is still decoded whole.
                    const QString text = decodeXstring(QString::fromUtf8(current));
                    countText(text.size());
                    // Empty texts are added too, because cells refer to items by position.
                    strings->append(text);
                    if (qint64(strings->size()) > m_limits.maxCells)
                        fail(Failure::TooLarge);
                }
                break;
            }
            case FastXml::Text:
                if (inText) {
                    current.append(xml.text());
                    if (current.size() > m_limits.maxTextChars * 4)
                        fail(Failure::TooLarge);
                }
                break;
            default:
                break;
            }
            return true;
        });
    }
    strings->chars.squeeze();
    m_shared = std::move(strings);
}

// The cell type of a <c t="...">: 'n' number, 's' shared text, 't' formula text, 'i' inline
// text, 'b' boolean, 'e' error, 'd' ISO date; anything else reads as a number.
char cellTypeOf(QByteArrayView t)
{
    if (t == "s")
        return 's';
    if (t == "str")
        return 't';
    if (t == "inlineStr")
        return 'i';
    if (t == "b")
        return 'b';
    if (t == "e")
        return 'e';
    if (t == "d")
        return 'd';
    return 'n';
}

// DateKind::None, an ordinary number format, falls out of the switch to Number.
Slot::Kind numberKind(DateKind kind)
{
    switch (kind) {
    case DateKind::None:
        break;
    case DateKind::Date:
        return Slot::Date;
    case DateKind::DateTime:
        return Slot::DateTime;
    case DateKind::Time:
        return Slot::Time;
    case DateKind::Duration:
        return Slot::Duration;
    }
    return Slot::Number;
}

// One walk of a sheet part's XML into the cells of `source`: rows and cells as they come, each
// cell's value kept in its slot, the rows put in order at the end.
class XlsxSheetWalk {
public:
    // xfKinds is a reference, so the vector must outlive the walk; openSheet passes the backend's
    // own member.
    struct Styles {
        const std::vector<DateKind> &xfKinds;
        bool date1904;
    };
    XlsxSheetWalk(XlsxSheetSource &source, const SheetLimits &limits, Styles styles, std::function<void(qint64)> countText)
        : m_source(source), m_shared(*source.shared), m_limits(limits), m_styles(styles), m_countText(std::move(countText))
    {}

    // False once nothing more of the part matters.
    bool take(FastXml &xml, FastXml::Token token)
    {
        switch (token) {
        case FastXml::StartElement:
            // Until sheetData opens, just that element and the dimension are looked at. A part
            // without sheetData is read to its end and gives an empty sheet.
            if (!m_inSheetData)
                beforeSheetData(xml);
            else
                startElement(xml);
            return true;
        case FastXml::Text:
            // Needs no test for sheetData, since text is dropped unless a value or inline text is
            // open.
            text(xml);
            return true;
        case FastXml::EndElement:
            return !m_inSheetData || endElement(xml);
        default:
            return true;
        }
    }

    // Rows in order (a row given twice keeps its first appearance) and the sheet's frame.
    void finish()
    {
        std::vector<RowRun> &runs = m_source.runs;
        // store() raises the flag when a row comes before its predecessor. Without it the runs are
        // already strictly ascending, because cells following in the same row share one run.
        if (m_outOfOrder) {
            // The stable sort keeps equal rows in file order, so unique() retains the earlier one.
            // Rows 1, 2, 1 make three runs, and the last is dropped; its slots remain in the
            // arrays but are no longer reachable.
            std::stable_sort(runs.begin(), runs.end(), [](const RowRun &a, const RowRun &b) { return a.row < b.row; });
            runs.erase(std::unique(runs.begin(), runs.end(), [](const RowRun &a, const RowRun &b) { return a.row == b.row; }),
                       runs.end());
        }
        // An empty sheet keeps its zero size, and cell() then refuses each position before it
        // touches rowIndex.
        if (runs.empty())
            return;
        // The starting values lie outside the grid on either side, so the first run replaces both.
        int minColumn = 16384;
        int maxColumn = -1;
        for (const RowRun &run : runs) {
            minColumn = std::min<int>(minColumn, run.firstColumn);
            maxColumn = std::max<int>(maxColumn, run.firstColumn + run.count - 1);
        }
        m_source.firstRow = int(runs.front().row);
        m_source.firstColumn = minColumn;
        m_source.rows = int(runs.back().row) - m_source.firstRow + 1;
        m_source.columns = maxColumn - minColumn + 1;
        // Example: runs for rows 3 and 6 give firstRow 3 and rows 4, and rowIndex becomes 0, -1,
        // -1, 1.
        m_source.rowIndex.assign(size_t(m_source.rows), -1);
        for (size_t i = 0; i < runs.size(); ++i)
            m_source.rowIndex[runs[i].row - quint32(m_source.firstRow)] = qint32(i);
    }

private:
    void beforeSheetData(FastXml &xml)
    {
        if (xml.is("sheetData"))
            m_inSheetData = true;
        else if (xml.is("dimension"))
            reserveDimension(xml.attribute("ref"));
    }

    // Reserving the declared range up front spares the copies of a growing vector.
    void reserveDimension(QByteArrayView ref)
    {
        const qsizetype colon = ref.indexOf(':');
        int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        // A single cell such as "A1" has no colon, and whole columns such as "A:C" give row -1;
        // neither reserves anything.
        if (colon > 0 && parseCellRef(ref.first(colon), &r1, &c1) && parseCellRef(ref.sliced(colon + 1), &r2, &c2) &&
            r1 >= 0 && r2 >= r1 && c2 >= c1) {
            // A wider range is refused once read: nothing is reserved for it.
            const qint64 area = qint64(r2 - r1 + 1) * (c2 - c1 + 1);
            if (area <= m_limits.maxCells)
                m_source.slots.reserve(size_t(area));
        }
    }

    void startElement(FastXml &xml)
    {
        // Cells ahead of the first row element are ignored, as they have no row to belong to.
        if (xml.is("c") && m_rowIndex >= 0) {
            startCell(xml);
        } else if (xml.is("v") && m_inCell) {
            m_inValue = true;
        } else if (xml.is("is") && m_inCell) {
            m_inInline = true;
        } else if (xml.is("rPh") && m_inInline) {
            ++m_phonetic;
        } else if (xml.is("t") && m_inInline && m_phonetic == 0) {
            // A "t" counts only inside "is" and outside reading aids, the same rule as for shared
            // strings.
            m_inInlineText = true;
        } else if (xml.is("row")) {
            startRow(xml.attribute("r"));
        }
    }

    void startRow(QByteArrayView r)
    {
        // The row number is optional. Without it the row follows the one before, or is the first
        // row of the sheet.
        if (r.isEmpty()) {
            m_rowIndex = m_nextRow;
        } else {
            quint32 v = 0;
            if (!parseIndex(r, 1048576, &v) || v < 1)
                fail(Failure::Damaged);
            m_rowIndex = int(v) - 1;
        }
        // Catches an unnumbered row after the last one of the grid, where m_nextRow is 1048576.
        if (m_rowIndex > 1048575)
            fail(Failure::Damaged);
        m_nextRow = m_rowIndex + 1;
        m_nextColumn = 0;
    }

    void startCell(FastXml &xml)
    {
        // Defaults for a cell without a reference: the column after the previous cell, in the
        // current row. A reference overrides both, and its row wins over that of the row element.
        int r = -1;
        int c = m_nextColumn;
        const QByteArrayView ref = xml.attribute("r");
        if (!ref.isEmpty() && !parseCellRef(ref, &r, &c))
            fail(Failure::Damaged);
        // parseCellRef has checked explicit columns; this is for an unnumbered cell after the last
        // column.
        if (c > 16383)
            fail(Failure::Damaged);
        m_cellRow = r >= 0 ? r : m_rowIndex;
        m_cellColumn = c;
        m_nextColumn = c + 1;
        m_cellType = cellTypeOf(xml.attribute("t"));
        m_cellStyle = 0;
        const QByteArrayView style = xml.attribute("s");
        // An unreadable style falls back to style 0 and does not reject the sheet.
        if (!style.isEmpty() && !parseIndex(style, 0x7FFFFFFF, &m_cellStyle))
            m_cellStyle = 0;
        m_inCell = true;
        m_hasValue = m_hasInline = false;
        // Resizing to zero keeps the buffer's memory for the next cell.
        m_valueText.resize(0);
        m_inlineText.resize(0);
    }

    void text(FastXml &xml)
    {
        // Appends, since one value may arrive in several text tokens.
        if (m_inValue)
            m_valueText.append(xml.text());
        else if (m_inInlineText)
            m_inlineText.append(xml.text());
        else
            return;
        // Bounds a single cell's raw bytes while they arrive; the count in characters follows in
        // addLocal.
        if (m_valueText.size() + m_inlineText.size() > m_limits.maxTextChars * 4)
            fail(Failure::TooLarge);
    }

    bool endElement(FastXml &xml)
    {
        if (xml.is("v")) {
            m_inValue = false;
            m_hasValue = true;
        } else if (xml.is("t")) {
            m_inInlineText = false;
        } else if (xml.is("rPh")) {
            --m_phonetic;
        } else if (xml.is("is")) {
            m_inInline = false;
            m_hasInline = true;
        } else if (xml.is("c")) {
            if (m_inCell)
                finishCell();
            // Lowering the flags and the counter here lets each cell start afresh, whatever its
            // predecessor contained.
            m_inCell = m_inValue = m_inInline = m_inInlineText = false;
            m_phonetic = 0;
        } else if (xml.is("sheetData")) {
            return false; // nothing after the cells matters here
        }
        return true;
    }

    void finishCell()
    {
        const Slot slot = cellSlot();
        // A cell with a style but no value takes no slot and does not widen the sheet's frame.
        if (slot.kind != Slot::Empty)
            store(m_cellRow, m_cellColumn, slot);
    }

    // The value of the cell just read, by its type and style.
    Slot cellSlot()
    {
        // Stays Empty unless a branch below finds something usable, so a bad index, an odd boolean
        // or an unreadable date gives an empty cell.
        Slot slot;
        if (m_cellType == 's') {
            quint32 idx = 0;
            // An index past the table or one to an empty text leaves the cell empty, so cell() can
            // use stored indexes without checking them.
            if (m_hasValue && parseIndex(m_valueText, 0xFFFFFFFE, &idx) && idx < m_shared.size() && !m_shared.isEmpty(idx)) {
                slot.kind = Slot::SharedText;
                slot.value = double(idx);
            }
        } else if (m_cellType == 'b') {
            const QByteArrayView v = QByteArrayView(m_valueText).trimmed();
            if (m_hasValue && (v == "1" || v == "true" || v == "TRUE"))
                slot.kind = Slot::True;
            else if (m_hasValue && (v == "0" || v == "false" || v == "FALSE"))
                slot.kind = Slot::False;
        } else if (m_cellType == 'e') {
            // error values (#N/A, #DIV/0! ...) read as empty
        } else if (m_cellType == 'd') {
            if (m_hasValue)
                isoDateSlot(slot);
        } else if (m_cellType == 'i' || (m_cellType != 't' && !m_hasValue && m_hasInline)) {
            // Reached for a cell marked as inline, and also for a numeric one that has inline text
            // but no value.
            addLocal(m_inlineText, slot);
        } else if (m_hasValue) {
            double d = 0;
            // A formula's text is not tried as a number, so a result of "12" stays text.
            if (m_cellType == 't' || !parseNumber(m_valueText, &d)) {
                addLocal(m_valueText, slot); // a formula's text result, or a number that is not one
            } else {
                slot.value = d;
                // With style 2 and xfKinds[2] equal to Date, 45000 becomes a Date slot. A style
                // past the list makes it a plain number.
                slot.kind = numberKind(m_cellStyle < m_styles.xfKinds.size() ? m_styles.xfKinds[m_cellStyle]
                                                                             : DateKind::None);
            }
        }
        return slot;
    }

    // Tries a date with time, then a date, then a time of day; text that fits none leaves the slot
    // empty.
    void isoDateSlot(Slot &slot) const
    {
        const QString iso = QString::fromLatin1(m_valueText).trimmed();
        QDateTime dt = QDateTime::fromString(iso, Qt::ISODate);
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(iso, Qt::ISODate);
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        const QTime timeOnly = QTime::fromString(iso, Qt::ISODateWithMs);
        if (dt.isValid()) {
            slot.value = sheetformat::dateTimeToSerial(dt, m_styles.date1904);
            // Midnight is shown as a date without time, so "2024-03-01T00:00:00" reads like
            // "2024-03-01".
            slot.kind = dt.time() == QTime(0, 0) ? Slot::Date : Slot::DateTime;
        } else if (timeOnly.isValid()) {
            // A time is stored as a fraction of a day: 06:00 is 21600000 / 86400000 = 0.25.
            slot.value = timeOnly.msecsSinceStartOfDay() / 86400000.0;
            slot.kind = Slot::Time;
        }
    }

    void addLocal(const QByteArray &utf8, Slot &slot)
    {
        const QString text = decodeXstring(QString::fromUtf8(utf8));
        if (text.isEmpty())
            return;
        m_countText(text.size());
        slot.kind = Slot::LocalText;
        // The index is the table's size before the append, so these two steps must keep their
        // order.
        slot.value = double(m_source.local.size());
        m_source.local.append(text);
    }

    // Puts `slot` into its row's run, growing the run to the left or right with empty cells.
    void store(int row, int column, const Slot &slot)
    {
        Slots &slots = m_source.slots;
        std::vector<RowRun> &runs = m_source.runs;
        // Compared with the last run alone. Coming back to an earlier row starts a second run for
        // it, which finish() later drops.
        if (runs.empty() || runs.back().row != quint32(row)) {
            if (!runs.empty() && quint32(row) < runs.back().row)
                m_outOfOrder = true;
            // A count of 0 marks the run as new; the first slot is pushed right below.
            runs.push_back({quint32(row), quint32(slots.size()), quint16(column), 0});
        }
        RowRun &run = runs.back();
        if (run.count == 0) {
            slots.push(slot);
            run.firstColumn = quint16(column);
            run.count = 1;
        } else {
            const int last = run.firstColumn + run.count - 1;
            if (column > last) {
                // Example: a run at column 2 with one cell gets column 5. added is 3, so two empty
                // slots and the cell are pushed, and count becomes 4.
                const qint64 added = column - last;
                // Checked before growing, because one far-off cell can add thousands of empty
                // slots at once.
                if (qint64(slots.size()) + added > m_limits.maxCells)
                    fail(Failure::TooLarge);
                slots.pushEmpty(size_t(added - 1));
                slots.push(slot);
                run.count = quint16(run.count + added);
            } else if (column >= run.firstColumn) {
                // A column given twice in the same run keeps the later value.
                slots.set(run.start + quint32(column - run.firstColumn), slot);
            } else {
                const qint64 added = run.firstColumn - column;
                if (qint64(slots.size()) + added > m_limits.maxCells)
                    fail(Failure::TooLarge);
                // The run being grown is the last one, so moving the slots from its start disturbs
                // no other run. Going from column 5 to 2 inserts three slots; the cell takes the
                // first, and the other two stay empty.
                slots.insertEmpty(run.start, size_t(added));
                slots.set(run.start, slot);
                run.firstColumn = quint16(column);
                run.count = quint16(run.count + added);
            }
        }
        // Covers the slot pushed for a new run, which neither check above has seen.
        if (qint64(slots.size()) > m_limits.maxCells)
            fail(Failure::TooLarge);
    }

    XlsxSheetSource &m_source;
    // Bound to *source.shared in the constructor, so the source must have its text table before
    // the walk is created.
    const TextTable &m_shared;
    const SheetLimits &m_limits;
    Styles m_styles;
    std::function<void(qint64)> m_countText;
    bool m_outOfOrder = false;
    bool m_inSheetData = false;
    // Zero-based; -1 until the first row element, which is how startElement knows that no row is
    // open yet.
    int m_rowIndex = -1;
    int m_nextRow = 0;
    int m_nextColumn = 0;
    bool m_inCell = false;
    int m_cellRow = 0;
    int m_cellColumn = 0;
    char m_cellType = 'n';
    quint32 m_cellStyle = 0;
    bool m_inValue = false;
    bool m_hasValue = false;
    bool m_inInline = false;
    bool m_hasInline = false;
    bool m_inInlineText = false;
    int m_phonetic = 0;
    QByteArray m_valueText;
    QByteArray m_inlineText;
};

// Styles and shared strings are loaded first, because the walk holds references to both. An index
// outside the list makes at() throw std::out_of_range, which is not turned into a file failure
// here.
std::unique_ptr<SheetSource> XlsxBackend::openSheet(int index)
{
    try {
        loadStyles();
        loadSharedStrings();
        const Sheet &sheet = m_sheets.at(size_t(index));
        auto source = std::make_unique<XlsxSheetSource>();
        source->shared = m_shared;
        source->date1904 = m_date1904;
        // Caps count per sheet, on top of what the workbook's shared parts took.
        const qint64 bytesBefore = m_budget.totalBytes;
        const qint64 textBefore = m_budget.textChars;
        XlsxSheetWalk walk(*source, m_limits, {m_xfKinds, m_date1904}, [this](qint64 chars) { countText(chars); });
        parseBulkPart(sheet.part, [&walk](FastXml &xml, FastXml::Token token) { return walk.take(xml, token); });
        // Needed before the source is used: until then its size is 0 and rowIndex is empty.
        walk.finish();
        // Returning the sheet's share lets sheets be opened one after another without their sizes
        // adding up.
        m_budget.totalBytes = bytesBefore;
        m_budget.textChars = textBefore;
        return source;
    } catch (const ReadFailure &f) {
        raise(f.kind);
    }
}

} // namespace

// Throws if the file cannot be opened or holds no workbook. At this point the sheets are listed,
// but no cell has been read.
std::unique_ptr<WorkbookBackend> openXlsxBackend(const QString &path, const SheetLimits &limits)
{
    return std::make_unique<XlsxBackend>(path, limits);
}

} // namespace lumo
