// Excel 97-2003 (BIFF8 .xls) reader over FreeXL.
//
// FreeXL trusts the file: a crafted container or record can make it read out of bounds, loop for
// a very long time or allocate without limit. So the bytes are walked here first, following the
// same steps FreeXL will take, and anything FreeXL could not take safely is refused before it
// sees the file. The same walk picks up what FreeXL leaves out: booleans and error cells (it reads
// them as 1/0), formula results (it skips formulas), the password flag and the sizes for the caps.

#include "core/errors.h"
#include "numberformat.h"
#include "sheetinternal.h"

#include <QFile>
#include <QHash>
#include <QtEndian>

#include <freexl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace lumo {
namespace {

using sheetformat::DateKind;

// Internal reasons for turning a file down. They travel inside a Refusal until XlsBackend::raise
// turns them into the DataError the caller sees.
enum class Verdict { NotWorkbook, OldFormat, Encrypted, Damaged, TooLarge, BadDate };

// Thrown by the checks below and caught in the XlsBackend constructor. The sheet index and cell
// reference are filled in for BadDate alone, since the other verdicts concern the whole file.
struct Refusal {
    Verdict verdict;
    int sheet = -1;
    QString cell;
};

[[noreturn]] void refuse(Verdict v)
{
    throw Refusal{v, -1, QString()};
}

quint16 rd16(const uchar *p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 rd32(const uchar *p)
{
    return qFromLittleEndian<quint32>(p);
}

// Goes through an integer and memcpy because the record bytes may be unaligned, and because
// reading them through a double pointer would break the aliasing rules.
double rdDouble(const uchar *p)
{
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Both chain markers lie above any sector number the walk accepts, so a plain range check against
// the sector count also rejects a marker found where a real sector is needed.
constexpr quint32 FreeSector = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 MaxRecord = 8224;      // FreeXL's record buffer
constexpr int FreeXlMaxXf = 8192;        // FreeXL's XF table
constexpr int FreeXlMaxFormats = 2048;   // FreeXL's date format table
// As a serial number in the 1900 date system. checkDate lets fractions of this last day pass, so
// 73050.99 is accepted and 73051 is refused.
constexpr qint64 FreeXlLastDate = 73050; // 31.12.2099: FreeXL counts dates day by day

// A value that takes precedence over what FreeXL reports for the same position. An empty cell here
// is meaningful too: it hides the number FreeXL would give for an error cell.
struct OverlayCell {
    quint32 key; // row << 16 | column
    Cell cell;
};

struct BiffSheet {
    // Stream position of the sheet's BOF record, as stated by BOUNDSHEET. RecordWalk matches it
    // against the position of the BOF it meets to learn which sheet the following cells belong to.
    quint32 offset = 0;
    quint8 type = 0;
    QString name;
    std::vector<OverlayCell> overlay;
    // While this is false, maxRow and maxColumn collect the extent from the cells themselves, so
    // that a sheet without a DIMENSION record still counts towards the size cap.
    bool hasDimension = false;
    quint32 maxRow = 0;
    quint32 maxColumn = 0;
};

// ---------------------------------------------------------------------------------------------
// The compound file container: finds the workbook stream as FreeXL will read it.

// The workbook stream where it lies in the file: its sectors in order, read in place.
struct Stream {
    const uchar *file = nullptr;
    quint32 sectorSize = 512;
    std::vector<quint32> sectors;
    QByteArray miniBytes; // a small stream FreeXL reads from the mini stream, copied
    quint64 size = 0;
    bool mini = false;

    // n bytes at pos: in place when they lie in one sector, else copied into scratch.
    const uchar *at(quint64 pos, quint32 n, uchar *scratch) const
    {
        // Nothing here checks the range: the caller must have made sure that pos + n stays within
        // size and that scratch can hold n bytes. A result in scratch lasts until the buffer is
        // used again.
        if (mini)
            return reinterpret_cast<const uchar *>(miniBytes.constData()) + pos;
        quint64 index = pos / sectorSize;
        quint32 offset = quint32(pos % sectorSize);
        if (offset + n <= sectorSize)
            return file + (quint64(sectors[index]) + 1) * sectorSize + offset;
        // With 512-byte sectors, 4 bytes at position 1022 give index 1 and offset 510. Since 514
        // exceeds 512, two bytes come from the end of that sector and two from the start of the
        // next one in the chain, which may lie anywhere in the file.
        for (quint32 done = 0; done < n;) {
            const quint32 take = std::min(n - done, sectorSize - offset);
            std::memcpy(scratch + done, file + (quint64(sectors[index]) + 1) * sectorSize + offset, take);
            done += take;
            ++index;
            offset = 0;
        }
        return scratch;
    }
};

QString utf16Name(const uchar *p, int bytes)
{
    QString s;
    // The bound i + 1 < bytes ignores an odd last byte. The name ends at the first zero unit, so
    // the stored terminator does not become part of it.
    for (int i = 0; i + 1 < bytes; i += 2) {
        const char16_t c = rd16(p + i);
        if (c == 0)
            break;
        s.append(QChar(c));
    }
    return s;
}

// Checks the container and returns the chain of the workbook stream without copying it, except for
// a small stream. The result points into d, so the mapped or loaded file must outlive it.
Stream workbookStream(const uchar *d, qint64 n, const SheetLimits &limits)
{
    if (n < 512)
        refuse(Verdict::Damaged);
    const quint16 shift = rd16(d + 30);
    if ((shift != 9 && shift != 12) || rd16(d + 28) != 0xFFFE)
        refuse(Verdict::Damaged);
    const quint32 ss = 1u << shift;
    // The header occupies the place of one sector and a partial sector at the end is not counted.
    // A file of 5632 bytes with 512-byte sectors gives 11 - 1 = 10, so sectors 0 to 9 exist and
    // sector 0 starts at byte 512.
    const qint64 sectorsInFile = n / ss - 1;
    if (sectorsInFile <= 0)
        refuse(Verdict::Damaged);
    // The cap keeps valid sector numbers below the special marker values, so s >= sectors rejects
    // both markers and numbers past the end of the file.
    const quint32 sectors = quint32(std::min<qint64>(sectorsInFile, 0x0FFFFFFF));
    auto sector = [&](quint32 k) { return d + (qint64(k) + 1) * ss; };
    const quint32 perSector = ss / 4;

    // FAT sectors: the header's list, then the DIFAT chain, in FreeXL's order.
    std::vector<quint32> fatSectors;
    // A FAT sector may be listed once. Without this a small file could name the same sector again
    // and again and make the table below far larger than the file itself.
    std::vector<bool> used(sectors, false);
    auto addFat = [&](quint32 s) {
        if (s >= sectors || used[s])
            refuse(Verdict::Damaged);
        used[s] = true;
        fatSectors.push_back(s);
    };
    for (int i = 0; i < 109; ++i) {
        const quint32 v = rd32(d + 76 + 4 * i);
        if (v != FreeSector)
            addFat(v);
    }
    const quint32 difatCount = rd32(d + 72);
    if (difatCount > 0) {
        // A chain cannot have more blocks than the file has sectors, so an absurd count is dropped
        // before the walk begins.
        if (difatCount > sectors)
            refuse(Verdict::Damaged);
        quint32 next = rd32(d + 68);
        quint32 blocks = 0;
        // Marks the DIFAT sectors already visited, so a chain that returns to itself is refused
        // instead of being followed until the count is reached.
        std::vector<bool> seen(sectors, false);
        for (;;) {
            if (next >= sectors || seen[next])
                refuse(Verdict::Damaged);
            seen[next] = true;
            const uchar *p = sector(next);
            ++blocks;
            bool end = false;
            for (quint32 i = 0; i < perSector; ++i) {
                const quint32 e = rd32(p + 4 * i);
                if (e == EndOfChain) {
                    end = true;
                    break;
                }
                // The last slot of a DIFAT sector holds the number of the next DIFAT sector, the
                // others hold FAT sectors. With 512-byte sectors that is 127 FAT entries and one
                // link.
                if (i == perSector - 1)
                    next = e;
                else if (e != FreeSector)
                    addFat(e);
            }
            if (blocks == difatCount || end)
                break;
        }
        // The chain may end early through a marker, but then it disagrees with the header's count,
        // and the two must match.
        if (blocks != difatCount)
            refuse(Verdict::Damaged);
    }
    // All FAT sectors joined into one table: fat[s] is the sector that follows s in its chain. The
    // order of fatSectors matters, because it decides which sector numbers each part of the table
    // describes.
    std::vector<quint32> fat;
    fat.reserve(fatSectors.size() * perSector);
    for (quint32 s : fatSectors)
        for (quint32 i = 0; i < perSector; ++i)
            fat.push_back(rd32(sector(s) + 4 * i));
    auto nextSector = [&](quint32 s) {
        // The table can be shorter than the file when too few FAT sectors are listed, so a sector
        // that exists may still have no entry.
        if (s >= fat.size())
            refuse(Verdict::Damaged);
        return fat[s];
    };

    const quint32 miniCutoff = rd32(d + 56);
    const quint32 miniFatCount = rd32(d + 64);
    if (miniFatCount > 0 && (miniCutoff != 4096 || miniFatCount > 4096))
        refuse(Verdict::Damaged);

    // Directory: every entry, for the stream names.
    struct Entry {
        QString name;
        // Kept unclamped beside the name, so that an impossible length can still be refused during
        // the lookup below.
        quint16 rawNameSize;
        quint32 start;
        quint32 size;
    };
    std::vector<Entry> entries;
    {
        quint32 s = rd32(d + 48);
        std::vector<bool> seen(sectors, false);
        while (s != EndOfChain) {
            if (s >= sectors || seen[s])
                refuse(Verdict::Damaged);
            seen[s] = true;
            const uchar *p = sector(s);
            // Directory entries are 128 bytes long, 4 to a 512-byte sector and 32 to a 4096-byte
            // one. The name is in the first 64 bytes, followed by its length in bytes.
            for (quint32 off = 0; off + 128 <= ss; off += 128) {
                const quint16 nameSize = rd16(p + off + 64);
                entries.push_back({utf16Name(p + off, std::min<int>(nameSize, 64)), nameSize, rd32(p + off + 116),
                                   rd32(p + off + 120)});
            }
            s = nextSector(s);
        }
    }
    // Tested before the workbook lookup, because such a container has no workbook stream and would
    // otherwise be reported as not being a workbook at all.
    for (const Entry &e : entries)
        if (e.name == u"EncryptionInfo" || e.name == u"EncryptedPackage")
            refuse(Verdict::Encrypted); // an Office file encrypted with a password
    // FreeXL looks in the first directory sector only, taking "Workbook" or the older "Book".
    const size_t firstSectorEntries = std::min<size_t>(ss / 128, entries.size());
    int found = -1;
    int root = -1;
    for (size_t i = 0; i < firstSectorEntries; ++i) {
        if (entries[i].rawNameSize > 64)
            refuse(Verdict::Damaged);
        // The root entry holds the start and size of the mini stream. The loop stops at the
        // workbook, so a root listed after it stays unknown and a small workbook stream is then
        // refused.
        if (entries[i].name == u"Root Entry" && root < 0)
            root = int(i);
        if (entries[i].name == u"Workbook" || entries[i].name == u"Book") {
            found = int(i);
            break;
        }
    }
    if (found < 0) {
        // The name may still exist beyond the first directory sector or in different letter case.
        // Such a file is a workbook FreeXL would not find, so it is reported as damaged or old
        // rather than as some other kind of file.
        for (const Entry &e : entries) {
            if (e.name.compare(u"Workbook", Qt::CaseInsensitive) == 0)
                refuse(Verdict::Damaged);
            if (e.name.compare(u"Book", Qt::CaseInsensitive) == 0)
                refuse(Verdict::OldFormat);
        }
        refuse(Verdict::NotWorkbook);
    }
    const Entry &wb = entries[size_t(found)];
    if (wb.name == u"Book")
        refuse(Verdict::OldFormat);
    if (wb.size == 0)
        refuse(Verdict::Damaged);
    // Compared before any chain is followed, so the sector list and the mini stream copy are not
    // built for a stream that is over the limit.
    if (qint64(wb.size) > limits.maxPartBytes)
        refuse(Verdict::TooLarge);

    Stream out;
    if (miniFatCount > 0 && wb.size <= miniCutoff) {
        // FreeXL loads the whole mini stream and reads the workbook from its start.
        if (root < 0)
            refuse(Verdict::Damaged);
        const quint32 rootSize = entries[size_t(root)].size;
        // The workbook must fit inside the mini stream, and the mini stream inside the file,
        // before its bytes are copied.
        if (rootSize < wb.size || qint64(rootSize) > n)
            refuse(Verdict::Damaged);
        QByteArray mini;
        quint32 s = entries[size_t(root)].start;
        std::vector<bool> seen(sectors, false);
        bool end = false;
        while (quint32(mini.size()) < rootSize) {
            if (s >= sectors || seen[s])
                refuse(Verdict::Damaged);
            seen[s] = true;
            // The last sector contributes just the bytes still missing. For a root size of 1300
            // and 512-byte sectors the steps are 512, 512 and 276.
            mini.append(reinterpret_cast<const char *>(sector(s)), std::min<qint64>(ss, rootSize - mini.size()));
            const quint32 next = nextSector(s);
            if (next == EndOfChain) {
                end = true;
                break;
            }
            s = next;
        }
        // The chain has to end exactly where the root size is reached. A chain that ends early and
        // one that goes on after the last needed sector are both refused.
        if (!end || quint32(mini.size()) != rootSize)
            refuse(Verdict::Damaged);
        out.miniBytes = mini.left(qsizetype(wb.size));
        out.size = wb.size;
        out.mini = true;
        return out;
    }
    // Rounds up to whole sectors: 1000 bytes in 512-byte sectors give (1000 + 511) / 512 = 2.
    const quint32 count = (wb.size + ss - 1) / ss;
    out.file = d;
    out.sectorSize = ss;
    out.size = wb.size;
    out.sectors.reserve(count);
    quint32 s = wb.start;
    // A sector appearing twice means the chain loops, which would present the same bytes as
    // different parts of the stream.
    std::vector<bool> seen(sectors, false);
    for (quint32 k = 0; k < count; ++k) {
        if (s >= sectors || seen[s])
            refuse(Verdict::Damaged);
        seen[s] = true;
        out.sectors.push_back(s);
        s = nextSector(s);
    }
    // A chain longer than the stream would have FreeXL read past its buffer.
    if (s != EndOfChain)
        refuse(Verdict::Damaged);
    return out;
}

// ---------------------------------------------------------------------------------------------
// The record walk.

// FreeXL's own test for date formats: letters anywhere in the code.
DateKind freexlFormatKind(const QString &code)
{
    // Counts letters without regard to quotes or brackets, and must stay that crude to agree with
    // FreeXL. The code 0 "medium" contains m and d and so counts as a date, although it shows a
    // plain number.
    int y = 0, m = 0, dd = 0, h = 0, s = 0;
    for (QChar c : code) {
        switch (c.toLower().unicode()) {
        case u'y': ++y; break;
        case u'm': ++m; break;
        case u'd': ++dd; break;
        case u'h': ++h; break;
        case u's': ++s; break;
        default: break;
        }
    }
    // The order matters, because a code with year, month, day and hour also meets the weaker tests
    // below. "yyyy-mm-dd hh:mm" stops here, "dd.mm.yyyy" is a Date and "mm:ss" is a Time.
    if (y && m && dd && h)
        return DateKind::DateTime;
    if ((y && m) || (m && dd))
        return DateKind::Date;
    if ((h && m) || (m && s))
        return DateKind::Time;
    return DateKind::None;
}

// Follows the workbook stream record by record with FreeXL's parsing state. It throws a Refusal at
// the first record it cannot accept; otherwise it leaves the sheets, their overlays and the date
// system for XlsBackend.
class RecordWalk {
public:
    RecordWalk(const SheetLimits &limits) : m_limits(limits) {}
    void run(const Stream &stream);

    bool date1904 = false;
    std::vector<BiffSheet> sheets;

private:
    void record(quint32 base, quint16 type, const uchar *b, quint32 len);
    void sstMain(const uchar *b, quint32 len);
    void sstContinue(const uchar *b, quint32 len);
    void sstStrings(const uchar *b, quint32 len, quint64 p);
    void countCell();
    void cellAt(quint32 row, quint32 column);
    void checkDate(quint16 xf, double value, quint32 row, quint32 column);
    DateKind freexlKind(quint16 xf) const;
    DateKind ownKind(quint16 xf) const;
    void addOverlay(quint32 row, quint32 column, const Cell &cell);
    [[noreturn]] void badDate(quint32 row, quint32 column);

    const SheetLimits &m_limits;
    int m_bof = -1; // FreeXL's ok_bof: -1 first record, 1 inside a substream, 0 between them
    // Index into sheets for the substream being read, or -1 in the workbook globals and in a
    // substream that no BOUNDSHEET points to. Cells met under -1 are counted but not stored.
    int m_current = -1;
    quint16 m_prevType = 0;
    // Indexed by the XF number a cell carries, so the entries must stay in the order their records
    // appear.
    std::vector<quint16> m_xfFormats;
    // Two views of the same FORMAT records: this one decides how formula results are shown, while
    // m_freexlFormats predicts which cells FreeXL will turn into dates. They can disagree about
    // the same code.
    QHash<quint16, DateKind> m_ownFormats;
    std::vector<std::pair<quint16, DateKind>> m_freexlFormats;
    // Counts cells found in records, whereas m_declaredCells adds up grid areas. Both are held to
    // maxCells, because a few records can declare a huge grid and many records can repeat a small
    // one.
    qint64 m_cells = 0;
    qint64 m_declaredCells = 0;
    // FreeXL's shared string state
    bool m_sstStarted = false;
    quint32 m_sstCount = 0;
    // Number of strings completed so far. A string split between two records is counted once its
    // second part has been read.
    quint32 m_sstIndex = 0;
    // State of a string whose text was cut off by the end of a record: its full length in
    // characters, the characters already read, and the bytes of formatting and extension data that
    // follow the text.
    quint32 m_sstPendingLength = 0;
    quint32 m_sstPendingDone = 0;
    quint64 m_sstPendingSkip = 0;
    // Used when the text was complete but its trailing data runs past the record: the bytes to
    // pass over at the start of the next one.
    quint64 m_sstNextSkip = 0;
    // a formula whose text result follows in a STRING record
    bool m_stringPending = false;
    quint32 m_stringRow = 0;
    quint32 m_stringColumn = 0;
};

void RecordWalk::run(const Stream &stream)
{
    const quint64 size = stream.size;
    uchar header[4];
    // Large enough for any 16-bit record length, so a body that crosses sectors fits in the
    // scratch buffer.
    std::vector<uchar> body(65536 + 4);
    quint64 pos = 0;
    while (pos + 4 <= size) {
        const uchar *h = stream.at(pos, 4, header);
        const quint16 type = rd16(h);
        const quint16 len = rd16(h + 2);
        // The two cases differ because FreeXL reads a small stream by another route. What merely
        // ends an ordinary stream is grounds for refusal here.
        if (stream.mini) {
            if (len >= 8192 || pos + 4 + len > size)
                refuse(Verdict::Damaged);
        } else {
            // FreeXL takes these as the end of the stream.
            if ((type == 0 && len == 0) || len > MaxRecord || pos + 4 + len > size)
                break;
        }
        // The record's own position goes along because a BOF is matched to its sheet by that
        // position.
        record(quint32(pos), type, stream.at(pos + 4, len, body.data()), len);
        pos += 4 + len;
    }
    for (BiffSheet &sheet : sheets) {
        if (!sheet.hasDimension) {
            // Rows and columns start at zero, hence the + 1: a highest row of 99 and a highest
            // column of 4 make 100 * 5 = 500 cells.
            m_declaredCells += qint64(sheet.maxRow + 1) * (sheet.maxColumn + 1);
            if (m_declaredCells > m_limits.maxCells)
                refuse(Verdict::TooLarge);
        }
        // The binary search in absoluteCell needs this order. As the sort is stable, the earlier
        // of two entries for one position stays first and is the one found.
        std::stable_sort(sheet.overlay.begin(), sheet.overlay.end(),
                         [](const OverlayCell &a, const OverlayCell &b) { return a.key < b.key; });
    }
}

void RecordWalk::countCell()
{
    if (++m_cells > m_limits.maxCells)
        refuse(Verdict::TooLarge);
}

void RecordWalk::cellAt(quint32 row, quint32 column)
{
    countCell();
    if (m_current >= 0 && !sheets[size_t(m_current)].hasDimension) {
        BiffSheet &s = sheets[size_t(m_current)];
        s.maxRow = std::max(s.maxRow, row);
        s.maxColumn = std::max(s.maxColumn, column);
    }
}

// Predicts how FreeXL will classify a cell. Built-in numbers are tested before the file's own
// formats, and the first FORMAT record with a given id wins.
DateKind RecordWalk::freexlKind(quint16 xf) const
{
    if (xf >= m_xfFormats.size())
        return DateKind::None;
    const quint16 format = m_xfFormats[xf];
    if (format >= 14 && format <= 17)
        return DateKind::Date;
    if ((format >= 18 && format <= 21) || (format >= 45 && format <= 47))
        return DateKind::Time;
    if (format == 22)
        return DateKind::DateTime;
    for (const auto &f : m_freexlFormats)
        if (f.first == format)
            return f.second;
    return DateKind::None;
}

// The classification used for formula results. A format defined in the file overrides the built-in
// meaning of its number, and a later definition of the same id replaces an earlier one.
DateKind RecordWalk::ownKind(quint16 xf) const
{
    if (xf >= m_xfFormats.size())
        return DateKind::None;
    const quint16 format = m_xfFormats[xf];
    const auto it = m_ownFormats.constFind(format);
    return it != m_ownFormats.constEnd() ? *it : sheetformat::builtinKind(format);
}

void RecordWalk::badDate(quint32 row, quint32 column)
{
    throw Refusal{Verdict::BadDate, m_current, cellReference(int(row), int(column))};
}

void RecordWalk::checkDate(quint16 xf, double value, quint32 row, quint32 column)
{
    const DateKind kind = freexlKind(xf);
    // Times are let through because the day-by-day count concerns values with a date part.
    if (kind != DateKind::Date && kind != DateKind::DateTime)
        return;
    // A value that is not finite needs its own test, since NaN compares false with any limit and
    // would pass the second one.
    if (!std::isfinite(value) || value >= double(FreeXlLastDate + 1))
        badDate(row, column);
}

void RecordWalk::addOverlay(quint32 row, quint32 column, const Cell &cell)
{
    // Counted before the sheet test, so results outside a known sheet still use up the limit.
    countCell();
    // The limits keep both numbers within their 16-bit halves of the key. Row 2, column 3 becomes
    // 2 * 65536 + 3 = 131075, and sorting by key gives row order.
    if (m_current >= 0 && row <= 0xFFFF && column <= 0xFFFF)
        sheets[size_t(m_current)].overlay.push_back({(row << 16) | column, cell});
}

// An RK value: a 30-bit integer or the top of a double, maybe divided by 100.
double rkValue(quint32 rk)
{
    double v;
    if (rk & 2) {
        // The signed shift drops the two flag bits and keeps the sign. For rk = 4939 both flags
        // are set: 4939 >> 2 = 1234, and dividing by 100 gives 12.34.
        v = double(qint32(rk) >> 2);
    } else {
        // The 30 remaining bits are the upper end of the double and the lower 34 bits are zero, so
        // the flag bits must be masked out first.
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    if (rk & 1)
        v /= 100.0;
    return v;
}

void RecordWalk::record(quint32 base, quint16 type, const uchar *b, quint32 len)
{
    // Handled before m_prevType is updated, so several CONTINUE records in a row all still belong
    // to the string table that started them.
    if (type == 0x003C) { // CONTINUE
        if (m_prevType == 0x00FC)
            sstContinue(b, len);
        return;
    }
    m_prevType = type;
    // The very first record must be a BOF that states the version. 0x0500 has its own verdict, so
    // the user is told the format is too old and not that the file is broken.
    if (m_bof == -1) {
        if (type != 0x0809 || len < 4)
            refuse(Verdict::Damaged);
        const quint16 version = rd16(b);
        if (version == 0x0500)
            refuse(Verdict::OldFormat);
        if (version != 0x0600)
            refuse(Verdict::Damaged);
        m_bof = 1;
        return;
    }
    // After an EOF nothing but another BOF is accepted. Its position selects the sheet, so the
    // BOUNDSHEET records must have been read from the globals beforehand.
    if (m_bof == 0) {
        if (type != 0x0809)
            refuse(Verdict::Damaged);
        m_bof = 1;
        m_current = -1;
        for (size_t i = 0; i < sheets.size(); ++i)
            if (sheets[i].offset == base) {
                m_current = int(i);
                break;
            }
        m_stringPending = false;
        return;
    }
    if (type != 0x0207 && type != 0x04BC && type != 0x0221)
        m_stringPending = false; // a STRING follows its formula, maybe after shared/array formula records

    switch (type) {
    case 0x000A: // EOF
        m_bof = 0;
        break;
    case 0x00FC: // SST
        sstMain(b, len);
        break;
    case 0x0022: // DATEMODE
        if (len >= 2)
            date1904 = rd16(b) != 0;
        break;
    case 0x002F: // FILEPASS
        refuse(Verdict::Encrypted);
    case 0x0085: { // BOUNDSHEET
        // The fixed part is 8 bytes long, and the length of the name at offset 6 may not be zero.
        if (len < 8 || b[6] == 0)
            refuse(Verdict::Damaged);
        BiffSheet sheet;
        sheet.offset = rd32(b);
        sheet.type = b[5];
        const int chars = b[6];
        // Bit 0 chooses between two bytes and one byte per character. A name longer than its
        // record is cut short rather than refused; this copy is used for the message about a bad
        // date.
        if (b[7] & 1) {
            for (int i = 0; i < chars && 8 + 2 * i + 1 < int(len); ++i)
                sheet.name.append(QChar(char16_t(rd16(b + 8 + 2 * i))));
        } else {
            for (int i = 0; i < chars && 8 + i < int(len); ++i)
                sheet.name.append(QChar(char16_t(b[8 + i])));
        }
        sheets.push_back(std::move(sheet));
        if (qint64(sheets.size()) > m_limits.maxCells)
            refuse(Verdict::TooLarge);
        break;
    }
    case 0x0200: { // DIMENSION
        if (len < 14)
            refuse(Verdict::Damaged);
        if (m_current < 0)
            break;
        // Widened to 64 bits before multiplying. The sum runs over all sheets, so many moderate
        // grids reach the limit just as one large grid does.
        const qint64 rows = rd32(b + 4);
        const qint64 columns = rd16(b + 10);
        // FreeXL allocates a grid for every DIMENSION record it meets.
        m_declaredCells += rows * columns;
        if (m_declaredCells > m_limits.maxCells)
            refuse(Verdict::TooLarge);
        sheets[size_t(m_current)].hasDimension = true;
        break;
    }
    case 0x041E: { // FORMAT
        if (len < 5)
            refuse(Verdict::Damaged);
        const quint16 id = rd16(b);
        const quint16 chars = rd16(b + 2);
        const quint8 flags = b[4];
        // Size of the string header: one flag byte, two more for a run count and four more for an
        // extension size. Flags 0x09 give 1 + 2 = 3, and ten wide characters then need 4 + 3 + 20
        // = 27 bytes in the record.
        const quint32 start = 1 + ((flags & 8) ? 2 : 0) + ((flags & 4) ? 4 : 0);
        const quint32 bytes = chars * ((flags & 1) ? 2u : 1u);
        if (chars == 0 || 4 + start + bytes > len)
            refuse(Verdict::Damaged);
        QString code;
        const uchar *p = b + 4 + start;
        for (quint32 i = 0; i < chars; ++i)
            code.append(QChar(char16_t((flags & 1) ? rd16(p + 2 * i) : p[i])));
        m_ownFormats.insert(id, sheetformat::classifyFormatCode(code));
        const DateKind fk = freexlFormatKind(code);
        // Formats that are not dates are left out, so they take no place in the table whose size
        // is limited.
        if (fk != DateKind::None && int(m_freexlFormats.size()) < FreeXlMaxFormats)
            m_freexlFormats.push_back({id, fk});
        break;
    }
    case 0x00E0: // XF
        if (len < 4)
            refuse(Verdict::Damaged);
        if (int(m_xfFormats.size()) >= FreeXlMaxXf)
            refuse(Verdict::Damaged);
        // Position in the list is the XF number, so a record may not be skipped here without
        // shifting the format of all later ones.
        m_xfFormats.push_back(rd16(b + 2));
        break;
    case 0x0203: { // NUMBER
        if (len < 14)
            refuse(Verdict::Damaged);
        const quint32 row = rd16(b), column = rd16(b + 2);
        cellAt(row, column);
        // The number itself is not kept, since FreeXL will deliver it. What matters here is
        // whether its format would send it through FreeXL's date conversion.
        checkDate(rd16(b + 4), rdDouble(b + 6), row, column);
        break;
    }
    case 0x027E: { // RK
        if (len < 10)
            refuse(Verdict::Damaged);
        const quint32 row = rd16(b), column = rd16(b + 2);
        cellAt(row, column);
        checkDate(rd16(b + 4), rkValue(rd32(b + 6)), row, column);
        break;
    }
    case 0x00BD: { // MULRK
        if (len < 6)
            refuse(Verdict::Damaged);
        const quint32 row = rd16(b);
        quint32 column = rd16(b + 2);
        cellAt(row, column);
        // Six bytes per value, with two bytes left over at the end of the record. For three values
        // the length is 24: offsets 4, 10 and 16 pass the test, and 22 fails because 28 is not
        // below 24.
        for (quint32 off = 4; off + 6 < len; off += 6, ++column) {
            // cellAt has already counted the first value.
            if (off > 4)
                countCell();
            checkDate(rd16(b + off), rkValue(rd32(b + off + 2)), row, column);
        }
        break;
    }
    case 0x0204: { // LABEL
        if (len < 9)
            refuse(Verdict::Damaged);
        cellAt(rd16(b), rd16(b + 2));
        const quint16 chars = rd16(b + 6);
        const quint8 flags = b[8];
        const quint32 start = 1 + ((flags & 8) ? 2 : 0) + ((flags & 4) ? 4 : 0);
        if (chars == 0 || 8 + start + chars * ((flags & 1) ? 2u : 1u) > len)
            refuse(Verdict::Damaged);
        break;
    }
    case 0x00FD: // LABELSST
        if (len < 10)
            refuse(Verdict::Damaged);
        cellAt(rd16(b), rd16(b + 2));
        break;
    case 0x0205: { // BOOLERR
        if (len < 8)
            refuse(Verdict::Damaged);
        const quint32 row = rd16(b), column = rd16(b + 2);
        cellAt(row, column);
        // A nonzero b[7] marks an error code, stored as an empty cell so that it covers FreeXL's
        // number. Otherwise b[6] is the boolean.
        addOverlay(row, column, b[7] ? Cell() : Cell::boolean(b[6] != 0));
        break;
    }
    case 0x0006: { // FORMULA: FreeXL skips it, its cached result is taken here
        if (len < 20)
            refuse(Verdict::Damaged);
        const quint32 row = rd16(b), column = rd16(b + 2);
        const uchar *result = b + 6;
        // Eight bytes hold either a double or a tagged result. Two top bytes of 0xFFFF would make
        // the double a NaN, so they can mark the tagged kind without clashing with a real number.
        if (rd16(result + 6) == 0xFFFF) {
            switch (result[0]) {
            case 0:
                // The STRING record carries no position of its own, so the place of the formula is
                // remembered until it arrives.
                m_stringPending = true;
                m_stringRow = row;
                m_stringColumn = column;
                break;
            case 1:
                addOverlay(row, column, Cell::boolean(result[2] != 0));
                break;
            default: // errors and empty texts
                break;
            }
        } else {
            const double value = rdDouble(result);
            // Relies on the XF, FORMAT and DATEMODE records having come earlier in the stream: the
            // kind and the date system are applied at once and not revisited.
            addOverlay(row, column, sheetformat::serialToCell(value, ownKind(rd16(b + 4)), date1904));
        }
        break;
    }
    case 0x0207: { // STRING, the text result of the formula before it
        if (!m_stringPending || len < 3)
            break;
        m_stringPending = false;
        const quint16 chars = rd16(b);
        const quint8 flags = b[2];
        QString text;
        for (quint32 i = 0; i < chars; ++i) {
            if (flags & 1) {
                // The declared length is not trusted: the text ends where the record ends.
                if (3 + 2 * i + 1 >= len)
                    break;
                text.append(QChar(char16_t(rd16(b + 3 + 2 * i))));
            } else {
                if (3 + i >= len)
                    break;
                text.append(QChar(char16_t(b[3 + i])));
            }
        }
        addOverlay(m_stringRow, m_stringColumn, Cell::text(text));
        break;
    }
    default:
        break;
    }
}

// The shared string table, walked exactly as FreeXL parses it, so that every read FreeXL makes
// stays inside its record.
void RecordWalk::sstMain(const uchar *b, quint32 len)
{
    if (m_sstStarted) {
        sstContinue(b, len); // FreeXL takes a second SST as a continuation
        return;
    }
    if (len < 8)
        refuse(Verdict::Damaged);
    m_sstStarted = true;
    m_sstCount = rd32(b + 4);
    // FreeXL's own limit on the number of strings. The verdict depends on the caller's limit:
    // above maxCells the file is called too large, otherwise damaged.
    if (m_sstCount > 1024 * 1024)
        refuse(qint64(m_sstCount) > m_limits.maxCells ? Verdict::TooLarge : Verdict::Damaged);
    sstStrings(b, len, 8);
}

void RecordWalk::sstContinue(const uchar *b, quint32 len)
{
    if (!m_sstStarted)
        refuse(Verdict::Damaged);
    quint64 p = 0;
    if (m_sstPendingLength > 0) {
        // the rest of a string split at the previous record's end
        if (len < 1)
            refuse(Verdict::Damaged);
        // A continued text starts with a fresh flag byte, so its second part may use another
        // character width than the first.
        const bool wide = b[0] & 1;
        p = 1;
        // Ten wide characters with 8 bytes left in the first record give 4 done and 6 remaining.
        // If the continuation is narrow, p becomes 1 + 6 = 7, and the string's trailing data
        // starts there.
        const quint64 remaining = m_sstPendingLength - m_sstPendingDone;
        p += remaining * (wide ? 2 : 1);
        // A string may be split once. If the rest does not fit into this record either, the file
        // is refused.
        if (p > len)
            refuse(Verdict::Damaged);
        p += m_sstPendingSkip;
        if (p > len)
            refuse(Verdict::Damaged); // FreeXL would lose its place in the table
        m_sstPendingLength = 0;
        m_sstPendingDone = 0;
        m_sstPendingSkip = 0;
        m_sstNextSkip = 0;
        // The split string is complete now, so sstStrings goes on with the one after it.
        ++m_sstIndex;
    }
    sstStrings(b, len, p);
}

// Reads whole strings from p until the table is complete or the record is used up. All progress is
// kept in members, so the next CONTINUE can resume in the middle of a string.
void RecordWalk::sstStrings(const uchar *b, quint32 len, quint64 p)
{
    for (quint32 i = m_sstIndex; i < m_sstCount; ++i) {
        if (p >= len)
            return;
        p += m_sstNextSkip;
        // The character count and the flag byte must be inside this record, because a string
        // header may not be split between records.
        if (p + 3 > len)
            refuse(Verdict::Damaged);
        const quint32 chars = rd16(b + p);
        p += 2;
        const quint8 flags = b[p];
        const quint32 header = 1 + ((flags & 8) ? 2 : 0) + ((flags & 4) ? 4 : 0);
        if (p + header > len)
            refuse(Verdict::Damaged);
        const quint64 runs = (flags & 8) ? rd16(b + p + 1) : 0;
        const quint64 ext = (flags & 4) ? rd32(b + p + 1 + ((flags & 8) ? 2 : 0)) : 0;
        // Four bytes for each formatting run plus the extension block. Both follow the text, so
        // they are passed over after it.
        const quint64 extra = ext + runs * 4;
        if (extra > MaxRecord)
            refuse(Verdict::Damaged); // FreeXL's 32-bit skip would wrap
        p += header;
        const quint64 required = quint64(chars) * ((flags & 1) ? 2 : 1);
        const quint64 available = len - p;
        m_sstNextSkip = 0;
        if (required > available) {
            m_sstPendingLength = chars;
            // Counted in characters, not bytes, because the continuation may use a different
            // width.
            m_sstPendingDone = quint32((flags & 1) ? available / 2 : available);
            m_sstPendingSkip = extra;
            return;
        }
        if (chars == 0)
            refuse(Verdict::Damaged); // FreeXL refuses empty shared strings
        p += required + extra;
        // If the record is 100 bytes long, the text ends at 95 and 12 bytes of trailing data
        // follow, p becomes 107 and the next record starts with 7 bytes to skip.
        m_sstNextSkip = p >= len ? p - len : 0;
        m_sstIndex = i + 1;
    }
}

// ---------------------------------------------------------------------------------------------
// FreeXL

struct FreeXl {
    const void *handle = nullptr;
    int active = -1;
    ~FreeXl()
    {
        if (handle)
            freexl_close(handle);
    }
    // FreeXL has one active worksheet per handle, so sheets in use side by side must switch it
    // before reading. Remembering the index avoids a call for each cell; -1 forces the first one.
    void select(int index)
    {
        if (active != index) {
            freexl_select_active_worksheet(handle, quint16(index));
            active = index;
        }
    }
};

// Reads exactly count characters and returns -1 at the first that is not a digit. The caller must
// have checked that the string is long enough.
int digits(const char *s, int from, int count)
{
    int v = 0;
    for (int i = from; i < from + count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// "YYYY-MM-DD"; FreeXL writes Excel's 29 February 1900 as it is.
QDate freexlDate(const char *s)
{
    if (std::strlen(s) < 10)
        return {};
    const int y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
    // That day does not exist in the real calendar, so QDate would be invalid and the cell would
    // come out empty. It is moved to the 28th instead.
    if (y == 1900 && m == 2 && d == 29)
        return QDate(1900, 2, 28);
    return QDate(y, m, d);
}

// "HH:MM:SS"; a time that rounds up to midnight comes as 24:00:00.
bool freexlTime(const char *s, int *seconds)
{
    if (std::strlen(s) < 8)
        return false;
    const int h = digits(s, 0, 2), m = digits(s, 3, 2), sec = digits(s, 6, 2);
    if (h < 0 || m < 0 || sec < 0)
        return false;
    *seconds = h * 3600 + m * 60 + sec;
    return true;
}

// Reads cells on demand through the shared handle. Callers count rows and columns from the start
// of the used range, while the overlay and FreeXL count from the corner of the sheet.
class XlsSheetSource : public SheetSource {
public:
    std::shared_ptr<FreeXl> freexl;
    int index = 0;
    std::vector<OverlayCell> overlay;
    unsigned firstRow = 0;
    unsigned firstColumn = 0;
    int rows = 0;
    int columns = 0;

    int rowCount() const override { return rows; }
    int columnCount() const override { return columns; }
    // The row number as shown in Excel, which starts at 1: a used range beginning at zero-based
    // row 4 reports 5.
    int firstSheetRow() const override { return int(firstRow) + 1; }

    Cell cell(int row, int column) const override
    {
        if (row < 0 || row >= rows || column < 0 || column >= columns)
            return {};
        return absoluteCell(firstRow + unsigned(row), firstColumn + unsigned(column));
    }

    Cell absoluteCell(unsigned row, unsigned column) const
    {
        // The overlay is asked first, because FreeXL also has an answer for boolean and error
        // cells, and it would be a number.
        if (!overlay.empty()) {
            const quint32 key = (quint32(row) << 16) | quint32(column);
            const auto it = std::lower_bound(overlay.begin(), overlay.end(), key,
                                             [](const OverlayCell &c, quint32 k) { return c.key < k; });
            if (it != overlay.end() && it->key == key)
                return it->cell;
        }
        freexl->select(index);
        FreeXL_CellValue v;
        if (freexl_get_cell_value(freexl->handle, row, quint16(column), &v) != FREEXL_OK)
            return {};
        switch (v.type) {
        case FREEXL_CELL_INT:
            return Cell::number(v.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return Cell::number(v.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            return v.value.text_value ? Cell::text(QString::fromUtf8(v.value.text_value)) : Cell();
        case FREEXL_CELL_DATE: {
            const QDate d = freexlDate(v.value.text_value);
            return d.isValid() ? Cell::date(d) : Cell();
        }
        case FREEXL_CELL_DATETIME: {
            const char *s = v.value.text_value;
            QDate d = freexlDate(s);
            int seconds = 0;
            // The text is "YYYY-MM-DD HH:MM:SS", 19 characters, with the time starting at position
            // 11.
            if (!d.isValid() || std::strlen(s) < 19 || !freexlTime(s + 11, &seconds))
                return {};
            // Carries a time of 24:00:00 into the next day: 86400 / 86400 adds one day, and the
            // remainder of 0 gives midnight.
            d = d.addDays(seconds / 86400);
            return Cell::dateTime(QDateTime(d, QTime(0, 0).addSecs(seconds % 86400)));
        }
        case FREEXL_CELL_TIME: {
            int seconds = 0;
            if (!freexlTime(v.value.text_value, &seconds))
                return {};
            // A bare time is placed on 30 December 1899, day zero of Excel's serial dates.
            // 24:00:00 wraps to 00:00:00 of that same day.
            return Cell::dateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0).addSecs(seconds % 86400)));
        }
        default:
            return {};
        }
    }
};

class XlsBackend : public WorkbookBackend {
public:
    XlsBackend(const QString &path, const SheetLimits &limits);
    QStringList sheetNames() const override;
    std::unique_ptr<SheetSource> openSheet(int index) override;

private:
    [[noreturn]] void raise(const Refusal &r, const std::vector<BiffSheet> &sheets, const SheetLimits &limits) const;

    QString m_path;
    std::shared_ptr<FreeXl> m_freexl;
    struct Sheet {
        QString name;
        // Differs from the position in m_sheets as soon as a chart or macro sheet has been left
        // out before this one.
        int freexlIndex;
        std::vector<OverlayCell> overlay;
    };
    std::vector<Sheet> m_sheets;
};

// Adds the path and the limits to a verdict and throws the public exception. It needs the sheets
// found so far, because a bad date is reported with the name of its sheet.
void XlsBackend::raise(const Refusal &r, const std::vector<BiffSheet> &sheets, const SheetLimits &limits) const
{
    switch (r.verdict) {
    case Verdict::NotWorkbook:
        throw DataError(sheetmsg::notWorkbook(m_path));
    case Verdict::OldFormat:
        throw DataError(sheetmsg::oldFormat(m_path));
    case Verdict::Encrypted:
        throw DataError(sheetmsg::passwordProtected(m_path));
    case Verdict::TooLarge:
        throw DataError(sheetmsg::tooLarge(m_path, limits));
    case Verdict::BadDate: {
        const QString sheet = r.sheet >= 0 && size_t(r.sheet) < sheets.size() ? sheets[size_t(r.sheet)].name : QString();
        throw DataError(sheetmsg::badDate(m_path, sheet, r.cell));
    }
    case Verdict::Damaged:
        break;
    }
    throw DataError(sheetmsg::damaged(m_path));
}

XlsBackend::XlsBackend(const QString &path, const SheetLimits &limits)
    : m_path(path), m_freexl(std::make_shared<FreeXl>())
{
    // Declared outside the block because its sheets are needed twice: for the message if the walk
    // stops early, and for the overlays once FreeXL has opened the file.
    RecordWalk walk(limits);
    {
        // Mapped rather than read, and let go before FreeXL loads the workbook, so the check
        // adds nothing to the peak memory of a read.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw FileError(sheetmsg::unreadable(m_path));
        const qint64 size = file.size();
        QByteArray copy;
        // An empty file is not mapped. It reaches workbookStream with length 0 and is refused
        // there as damaged.
        const uchar *data = size > 0 ? file.map(0, size) : nullptr;
        if (!data) {
            copy = file.readAll();
            data = reinterpret_cast<const uchar *>(copy.constData());
        }
        try {
            const Stream stream = workbookStream(data, qint64(copy.isNull() ? size : copy.size()), limits);
            walk.run(stream);
        } catch (const Refusal &r) {
            raise(r, walk.sheets, limits);
        }
    }

    // The handle is stored straight into the shared owner, so an exception further down still
    // closes it.
    const int rc = freexl_open(QFile::encodeName(path).constData(), &m_freexl->handle);
    if (rc != FREEXL_OK) {
        if (rc == FREEXL_INSUFFICIENT_MEMORY)
            throw DataError(sheetmsg::tooLarge(m_path, limits));
        if (rc == FREEXL_FILE_NOT_FOUND)
            throw FileError(sheetmsg::unreadable(m_path));
        throw DataError(sheetmsg::damaged(m_path));
    }
    unsigned int info = 0;
    // A second test for a password, by FreeXL's own flag, after the walk has looked for a FILEPASS
    // record.
    if (freexl_get_info(m_freexl->handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw DataError(sheetmsg::passwordProtected(m_path));
    unsigned int count = 0;
    if (freexl_get_info(m_freexl->handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        throw DataError(sheetmsg::damaged(m_path));
    // Overlays are paired with FreeXL's sheets by position, which makes sense only if both found
    // the same number. Otherwise no overlay is attached and no sheet is left out by type.
    const bool matched = count == walk.sheets.size();
    for (unsigned int i = 0; i < count; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(m_freexl->handle, quint16(i), &name) != FREEXL_OK || !name)
            throw DataError(sheetmsg::damaged(m_path));
        Sheet sheet{QString::fromUtf8(name), int(i), {}};
        if (matched) {
            if (walk.sheets[i].type != 0)
                continue; // chart, macro and module sheets hold no rows
            sheet.overlay = std::move(walk.sheets[i].overlay);
        }
        m_sheets.push_back(std::move(sheet));
    }
}

// The order matches the index openSheet expects, with chart, macro and module sheets already
// removed.
QStringList XlsBackend::sheetNames() const
{
    QStringList names;
    for (const Sheet &s : m_sheets)
        names.append(s.name);
    return names;
}

std::unique_ptr<SheetSource> XlsBackend::openSheet(int index)
{
    // at() throws std::out_of_range for an index outside the list.
    const Sheet &sheet = m_sheets.at(size_t(index));
    auto source = std::make_unique<XlsSheetSource>();
    source->freexl = m_freexl;
    source->index = sheet.freexlIndex;
    // Copied rather than moved, so the same sheet can be opened again.
    source->overlay = sheet.overlay;

    m_freexl->select(sheet.freexlIndex);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(m_freexl->handle, &rows, &columns) != FREEXL_OK)
        throw DataError(sheetmsg::damaged(m_path));

    // The used range: from the first to the last row and column holding a value.
    unsigned minRow = rows, maxRow = 0, minColumn = columns, maxColumn = 0;
    bool any = false;
    auto mark = [&](unsigned r, unsigned c) {
        any = true;
        minRow = std::min(minRow, r);
        maxRow = std::max(maxRow, r);
        minColumn = std::min(minColumn, c);
        maxColumn = std::max(maxColumn, c);
    };
    // Empty texts do not count as values here, so cells that hold nothing visible do not widen the
    // range.
    for (unsigned r = 0; r < rows; ++r) {
        for (unsigned c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(m_freexl->handle, r, quint16(c), &v) == FREEXL_OK && v.type != FREEXL_CELL_NULL
                && !((v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT)
                     && (!v.value.text_value || !*v.value.text_value)))
                mark(r, c);
        }
    }
    for (const OverlayCell &o : source->overlay) {
        const unsigned r = o.key >> 16, c = o.key & 0xFFFF;
        // Formula results are unknown to FreeXL and must be marked separately, or a row made up of
        // formulas at the edge of the sheet would be cut off.
        if (r < rows && c < columns && !o.cell.isEmpty())
            mark(r, c);
    }
    // Without any value, rows and columns stay 0 and cell() returns an empty cell for all
    // positions.
    if (any) {
        source->firstRow = minRow;
        source->firstColumn = minColumn;
        source->rows = int(maxRow - minRow + 1);
        source->columns = int(maxColumn - minColumn + 1);
        // Results outside FreeXL's grid are not part of the sheet.
        auto &o = source->overlay;
        // Removing entries keeps the order of the rest, so the binary search in absoluteCell still
        // works.
        o.erase(std::remove_if(o.begin(), o.end(),
                               [&](const OverlayCell &c) { return (c.key >> 16) >= rows || (c.key & 0xFFFF) >= columns; }),
                o.end());
    }
    return source;
}

} // namespace

// The constructor does the whole check and the load, so a returned backend is ready to use. It
// throws FileError if the file cannot be read and DataError if its content is refused.
std::unique_ptr<WorkbookBackend> openXlsBackend(const QString &path, const SheetLimits &limits)
{
    return std::make_unique<XlsBackend>(path, limits);
}

} // namespace lumo
