// Excel 97-2003 (BIFF8 .xls) reader.
//
// The compound file and its BIFF records are read here directly, every read checked against the
// bytes at hand: a crafted container or record costs no more than the file's own size, and a
// sheet costs what it holds, whatever its DIMENSION record declares. Writers differ in what
// they leave around the records (padding after an end-of-file record, a stream named "Book" or
// "WORKBOOK", a short last sector), so what can still be read unambiguously is read.

#include "core/errors.h"
#include "numberformat.h"
#include "sheetinternal.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace lumo {
namespace {

using sheetformat::DateKind;

enum class Verdict { NotWorkbook, OldFormat, Encrypted, Damaged, TooLarge };

struct Refusal {
    Verdict verdict;
};

[[noreturn]] void refuse(Verdict v)
{
    throw Refusal{v};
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

constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 NoStream = 0xFFFFFFFF;

// ---------------------------------------------------------------------------------------------
// The compound file container: the workbook stream, assembled from its sectors.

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

class Container {
public:
    // Sectors are read one at a time, so the file itself is never held in memory.
    explicit Container(QFile &file) : m_file(file), m_n(file.size())
    {
        m_head = file.read(512);
        m_d = reinterpret_cast<const uchar *>(m_head.constData());
    }
    QByteArray workbookStream(const SheetLimits &limits);

private:
    struct Entry {
        QString name;
        quint8 type;
        quint32 left, right, child;
        quint32 start;
        quint32 size;
    };

    // Bytes of sector k that the file holds (the last sector may be cut short).
    qint64 sectorBytes(quint32 k) const
    {
        const qint64 at = (qint64(k) + 1) * m_ss;
        return at >= m_n ? 0 : std::min<qint64>(m_ss, m_n - at);
    }
    // The bytes of sector k (as many as sectorBytes gives), valid until the next call.
    const uchar *sector(quint32 k) const
    {
        m_scratch.resize(m_ss);
        const qint64 want = sectorBytes(k);
        if (!m_file.seek((qint64(k) + 1) * m_ss) || m_file.read(m_scratch.data(), want) != want)
            refuse(Verdict::Damaged);
        return reinterpret_cast<const uchar *>(m_scratch.constData());
    }
    quint32 next(quint32 k) const { return k < m_fat.size() ? m_fat[k] : EndOfChain; }
    // The bytes of a chain of sectors, at most `size` of them; a chain that ends early or leaves
    // the file gives what it has, a chain that loops stops where it meets itself.
    QByteArray chain(quint32 start, qint64 size) const;
    void readFat();
    void readDirectory();
    std::vector<quint32> rootLevel() const;

    QFile &m_file;
    qint64 m_n;
    QByteArray m_head;
    const uchar *m_d = nullptr; // the header
    mutable QByteArray m_scratch;
    quint32 m_ss = 512;
    quint32 m_sectors = 0;
    std::vector<quint32> m_fat;
    std::vector<Entry> m_entries;
};

QByteArray Container::chain(quint32 start, qint64 size) const
{
    QByteArray out;
    std::vector<bool> seen(m_sectors, false);
    for (quint32 s = start; s < m_sectors && !seen[s] && out.size() < size; s = next(s)) {
        seen[s] = true;
        const qint64 take = std::min<qint64>(sectorBytes(s), size - out.size());
        if (take > 0)
            out.append(reinterpret_cast<const char *>(sector(s)), qsizetype(take));
        if (sectorBytes(s) < m_ss)
            break;
    }
    return out;
}

void Container::readFat()
{
    // FAT sectors: the header's list, then the DIFAT chain.
    std::vector<quint32> fatSectors;
    std::vector<bool> used(m_sectors, false);
    auto addFat = [&](quint32 s) {
        if (s >= m_sectors)
            return false;
        if (!used[s]) {
            used[s] = true;
            fatSectors.push_back(s);
        }
        return true;
    };
    for (int i = 0; i < 109; ++i) {
        const quint32 v = rd32(m_d + 76 + 4 * i);
        if (v < 0xFFFFFFFA && !addFat(v))
            refuse(Verdict::Damaged);
    }
    const quint32 perSector = m_ss / 4;
    quint32 difat = rd32(m_d + 68);
    std::vector<bool> seen(m_sectors, false);
    for (quint32 blocks = rd32(m_d + 72); blocks > 0 && difat < m_sectors && !seen[difat]; --blocks) {
        seen[difat] = true;
        if (sectorBytes(difat) < m_ss)
            break;
        const uchar *p = sector(difat);
        for (quint32 i = 0; i + 1 < perSector; ++i) {
            const quint32 v = rd32(p + 4 * i);
            if (v < 0xFFFFFFFA && !addFat(v))
                refuse(Verdict::Damaged);
        }
        difat = rd32(p + 4 * (perSector - 1));
    }
    m_fat.reserve(fatSectors.size() * perSector);
    for (quint32 s : fatSectors) {
        const qint64 have = sectorBytes(s);
        const uchar *p = have > 0 ? sector(s) : nullptr;
        for (quint32 i = 0; i < perSector; ++i)
            m_fat.push_back(4 * qint64(i) + 4 <= have ? rd32(p + 4 * i) : EndOfChain);
    }
}

void Container::readDirectory()
{
    // A workbook has a handful of entries; 16 MiB of them is already far more than any writer makes.
    const QByteArray dir = chain(rd32(m_d + 48), std::min<qint64>(qint64(m_sectors) * m_ss, 16LL * 1024 * 1024));
    const uchar *p = reinterpret_cast<const uchar *>(dir.constData());
    for (qsizetype off = 0; off + 128 <= dir.size(); off += 128) {
        const quint16 nameSize = rd16(p + off + 64);
        m_entries.push_back({utf16Name(p + off, std::min<int>(nameSize, 64)), p[off + 66], rd32(p + off + 68),
                             rd32(p + off + 72), rd32(p + off + 76), rd32(p + off + 116), rd32(p + off + 120)});
    }
}

// The entries directly below the root storage, through the directory's sibling tree.
std::vector<quint32> Container::rootLevel() const
{
    std::vector<quint32> out;
    if (m_entries.empty())
        return out;
    std::vector<bool> seen(m_entries.size(), false);
    std::vector<quint32> todo{m_entries[0].child};
    while (!todo.empty()) {
        const quint32 i = todo.back();
        todo.pop_back();
        if (i >= m_entries.size() || seen[i])
            continue;
        seen[i] = true;
        out.push_back(i);
        todo.push_back(m_entries[i].left);
        todo.push_back(m_entries[i].right);
    }
    std::sort(out.begin(), out.end());
    return out;
}

QByteArray Container::workbookStream(const SheetLimits &limits)
{
    if (m_n < 512 || m_head.size() < 512)
        refuse(Verdict::Damaged);
    const quint16 shift = rd16(m_d + 30);
    if ((shift != 9 && shift != 12) || rd16(m_d + 28) != 0xFFFE)
        refuse(Verdict::Damaged);
    m_ss = 1u << shift;
    if (m_n <= m_ss)
        refuse(Verdict::Damaged);
    m_sectors = quint32(std::min<qint64>((m_n - m_ss + m_ss - 1) / m_ss, 0x0FFFFFFF));
    readFat();
    readDirectory();

    for (const Entry &e : m_entries)
        if (e.name == u"EncryptionInfo" || e.name == u"EncryptedPackage")
            refuse(Verdict::Encrypted); // an Office file encrypted with a password

    // The workbook stream beside the root; "Workbook" in any case, else the older "Book" (which
    // Excel 5.0/95 wrote, but some writers give BIFF8 too: the records tell). An embedded
    // workbook further down the tree is not the file's own.
    auto find = [&](const std::vector<quint32> &among, const char16_t *name) -> int {
        for (quint32 i : among)
            if (m_entries[i].type == 2 && m_entries[i].name.compare(QStringView(name), Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    };
    std::vector<quint32> top = rootLevel();
    std::vector<quint32> all(m_entries.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = quint32(i);
    int found = find(top, u"Workbook");
    if (found < 0)
        found = find(top, u"Book");
    if (found < 0)
        found = find(all, u"Workbook");
    if (found < 0)
        found = find(all, u"Book");
    if (found < 0)
        refuse(Verdict::NotWorkbook);
    const Entry &wb = m_entries[size_t(found)];
    if (wb.size == 0)
        refuse(Verdict::Damaged);
    if (qint64(wb.size) > limits.maxPartBytes)
        refuse(Verdict::TooLarge);

    const quint32 cutoff = rd32(m_d + 56) ? rd32(m_d + 56) : 4096;
    if (wb.size >= cutoff)
        return chain(wb.start, wb.size);

    // A small stream lies in the mini stream: 64-byte sectors inside the root entry's chain,
    // chained by the mini FAT. The root's recorded size is only an upper bound for some writers.
    const Entry &root = m_entries[0];
    const QByteArray mini = chain(root.start, std::min<qint64>(root.size ? root.size : m_n, m_n));
    const QByteArray miniFatBytes = chain(rd32(m_d + 60), qint64(rd32(m_d + 64)) * m_ss);
    const auto *fat = reinterpret_cast<const uchar *>(miniFatBytes.constData());
    const quint32 miniSectors = quint32(mini.size() / 64);
    const quint32 fatEntries = quint32(miniFatBytes.size() / 4);
    QByteArray out;
    std::vector<bool> seen(miniSectors, false);
    for (quint32 s = wb.start; s < miniSectors && !seen[s] && out.size() < qsizetype(wb.size);
         s = s < fatEntries ? rd32(fat + 4 * s) : EndOfChain) {
        seen[s] = true;
        out.append(mini.constData() + qsizetype(s) * 64, std::min<qsizetype>(64, qsizetype(wb.size) - out.size()));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The records.

struct Record {
    quint16 type = 0;
    const uchar *b = nullptr;
    quint32 len = 0;
};

// Records from a position on; a record cut off by the end of the stream ends it.
class Records {
public:
    explicit Records(const QByteArray &s) : m_d(reinterpret_cast<const uchar *>(s.constData())), m_n(quint64(s.size())) {}
    void seek(quint64 pos) { m_pos = pos; }
    quint64 pos() const { return m_pos; }
    bool next(Record *r)
    {
        if (m_pos + 4 > m_n)
            return false;
        const quint32 len = rd16(m_d + m_pos + 2);
        if (m_pos + 4 + len > m_n)
            return false;
        r->type = rd16(m_d + m_pos);
        r->b = m_d + m_pos + 4;
        r->len = len;
        m_pos += 4 + len;
        return true;
    }
    // The type of the next record without taking it; 0 at the end.
    quint16 peek() const { return m_pos + 4 <= m_n ? rd16(m_d + m_pos) : 0; }

private:
    const uchar *m_d;
    quint64 m_n;
    quint64 m_pos = 0;
};

// A BIFF8 string inside one record: character count (8 or 16 bits), option flags, the characters
// (one byte each, the low half of UTF-16, or two), formatting runs and extension data after
// them. Characters beyond the record are left out.
QString recordString(const uchar *b, quint32 len, quint32 at, bool shortCount)
{
    const quint32 countBytes = shortCount ? 1 : 2;
    if (at + countBytes + 1 > len)
        return {};
    const quint32 chars = shortCount ? b[at] : rd16(b + at);
    const quint8 flags = b[at + countBytes];
    quint32 p = at + countBytes + 1 + ((flags & 8) ? 2 : 0) + ((flags & 4) ? 4 : 0);
    QString s;
    s.reserve(qsizetype(std::min(chars, len)));
    for (quint32 i = 0; i < chars; ++i) {
        if (flags & 1) {
            if (p + 2 > len)
                break;
            s.append(QChar(char16_t(rd16(b + p))));
            p += 2;
        } else {
            if (p + 1 > len)
                break;
            s.append(QChar(char16_t(b[p])));
            p += 1;
        }
    }
    return s;
}

// The shared string table: the SST record and the CONTINUE records after it taken as one run of
// bytes in pieces. A string's characters may go on in the next piece, which then starts with a
// new option byte; formatting runs and extension data run on without one.
class SstReader {
public:
    std::vector<std::pair<const uchar *, quint32>> pieces;

    void read(TextTable &out, qint64 maxChars, qint64 *chars)
    {
        if (pieces.empty() || pieces[0].second < 8)
            return;
        m_pos = 8;
        const quint32 declared = rd32(pieces[0].first + 4);
        // Some writers count wrongly: the strings go on as long as the bytes do, but the count
        // never reserves more than the bytes could hold.
        quint64 bytes = 0;
        for (const auto &p : pieces)
            bytes += p.second;
        out.ends.reserve(size_t(std::min<quint64>(declared, bytes / 3)));
        QString s;
        while (fit(3)) {
            const quint32 count = rd16(at());
            m_pos += 2;
            quint8 flags = *at();
            m_pos += 1;
            quint32 runs = 0, ext = 0;
            if (flags & 8) {
                if (!fit(2))
                    break;
                runs = rd16(at());
                m_pos += 2;
            }
            if (flags & 4) {
                if (!fit(4))
                    break;
                ext = rd32(at());
                m_pos += 4;
            }
            *chars += count;
            if (*chars > maxChars)
                refuse(Verdict::TooLarge);
            s.resize(0);
            quint32 left = count;
            while (left > 0) {
                if (m_pos >= piece().second) {
                    if (!advance())
                        break;
                    flags = *at(); // characters go on: a new option byte
                    m_pos += 1;
                }
                const quint32 width = (flags & 1) ? 2 : 1;
                const quint32 here = std::min<quint32>(left, (piece().second - m_pos) / width);
                if (here == 0) { // half a character at the end of a piece
                    m_pos = piece().second;
                    continue;
                }
                const uchar *p = at();
                for (quint32 i = 0; i < here; ++i)
                    s.append(QChar(char16_t(width == 2 ? rd16(p + 2 * i) : p[i])));
                m_pos += here * width;
                left -= here;
            }
            out.append(s);
            if (left > 0)
                break;
            skip(quint64(runs) * 4 + ext);
        }
    }

private:
    const std::pair<const uchar *, quint32> &piece() const { return pieces[m_piece]; }
    const uchar *at() const { return pieces[m_piece].first + m_pos; }
    bool advance()
    {
        if (m_piece + 1 >= pieces.size())
            return false;
        ++m_piece;
        m_pos = 0;
        return true;
    }
    // n bytes of a string's header at hand, moving on to the next piece when this one is used up.
    bool fit(quint32 n)
    {
        while (m_pos >= piece().second)
            if (!advance())
                return false;
        return m_pos + n <= piece().second;
    }
    void skip(quint64 n)
    {
        while (n > 0) {
            const quint64 here = std::min<quint64>(n, piece().second - m_pos);
            m_pos += quint32(here);
            n -= here;
            if (n > 0 && !advance())
                return;
        }
    }

    size_t m_piece = 0;
    quint32 m_pos = 0;
};

// A cell as stored: 16 bytes, its Cell made when it is read.
struct StoredCell {
    enum Kind : quint8 { Number, Date, DateTime, Time, Duration, Text, False, True };
    quint32 key; // row << 16 | column
    Kind kind;
    double value; // the number or serial; for a text its index into the workbook's texts
};

struct BiffSheet {
    quint32 offset = 0;
    quint8 type = 0;
    QString name;
    std::shared_ptr<std::vector<StoredCell>> cells = std::make_shared<std::vector<StoredCell>>();
};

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

// The decoder of a CODEPAGE record's Windows code page, for the byte strings of Excel 5.0/95.
QStringDecoder codePageDecoder(quint16 page)
{
    QByteArray name;
    if (page >= 1250 && page <= 1258)
        name = "windows-" + QByteArray::number(page);
    else if (page == 874)
        name = "windows-874";
    else if (page >= 437 && page <= 869)
        name = "IBM" + QByteArray::number(page);
    else if (page == 932)
        name = "Shift_JIS";
    else if (page == 936)
        name = "GBK";
    else if (page == 949)
        name = "windows-949";
    else if (page == 950)
        name = "Big5";
    else if (page == 10000 || page == 0x8000)
        name = "macintosh";
    else if (page == 1200)
        name = "UTF-16LE";
    else
        name = "windows-1252";
    QStringDecoder d(name.constData(), QStringDecoder::Flag::Stateless);
    return d.isValid() ? std::move(d) : QStringDecoder(QStringDecoder::Latin1, QStringDecoder::Flag::Stateless);
}

// A formula whose text result follows in a STRING record.
struct PendingString {
    bool pending = false;
    quint32 row = 0;
    quint32 column = 0;
};

class BiffReader {
public:
    explicit BiffReader(const SheetLimits &limits) : m_limits(limits) {}
    void run(const QByteArray &stream);

    std::vector<BiffSheet> sheets;
    // The shared strings first, then the texts of the sheets' own cells.
    std::shared_ptr<TextTable> texts = std::make_shared<TextTable>();
    bool date1904 = false;

private:
    void globals(Records &records);
    void worksheet(Records &records, BiffSheet &sheet);
    size_t countCells(Records &records);
    void cellRecord(BiffSheet &sheet, const Record &r, PendingString &string);
    void formula(BiffSheet &sheet, const Record &r, PendingString &string);
    static void settleCells(BiffSheet &sheet);
    void put(BiffSheet &sheet, quint32 row, quint32 column, StoredCell::Kind kind, double value);
    void putNumber(BiffSheet &sheet, quint32 row, quint32 column, quint16 xf, double value);
    void putText(BiffSheet &sheet, quint32 row, quint32 column, const QString &text);
    // A text of a record: BIFF8's string with option flags, or Excel 5.0/95's bytes in the
    // workbook's code page.
    QString text(const Record &r, quint32 at, bool shortCount);

    const SheetLimits &m_limits;
    bool m_biff5 = false;
    QStringDecoder m_codePage = codePageDecoder(1252);
    std::vector<quint16> m_xfFormats;
    QHash<quint16, DateKind> m_formats;
    size_t m_sstCount = 0;
    qint64 m_cells = 0;
    qint64 m_chars = 0;
};

QString BiffReader::text(const Record &r, quint32 at, bool shortCount)
{
    if (!m_biff5)
        return recordString(r.b, r.len, at, shortCount);
    const quint32 countBytes = shortCount ? 1 : 2;
    if (at + countBytes > r.len)
        return {};
    const quint32 chars = std::min<quint32>(shortCount ? r.b[at] : rd16(r.b + at), r.len - at - countBytes);
    return m_codePage.decode(QByteArrayView(r.b + at + countBytes, qsizetype(chars)));
}

void BiffReader::run(const QByteArray &stream)
{
    Records records(stream);
    Record r;
    if (!records.next(&r))
        refuse(Verdict::Damaged);
    // BIFF2 to BIFF4 start with their own BOF records; BIFF5 (Excel 5.0/95) has version 0x0500.
    if (r.type == 0x0009 || r.type == 0x0209 || r.type == 0x0409)
        refuse(Verdict::OldFormat);
    if (r.type != 0x0809 || r.len < 4)
        refuse(Verdict::Damaged);
    const quint16 version = rd16(r.b);
    if (version != 0 && version < 0x0500)
        refuse(Verdict::OldFormat);
    m_biff5 = version == 0x0500;
    globals(records);
    for (BiffSheet &sheet : sheets) {
        if (sheet.type != 0)
            continue; // chart, macro and module sheets hold no rows
        records.seek(sheet.offset);
        if (records.peek() != 0x0809) // a sheet the workbook points past: nothing to read
            continue;
        worksheet(records, sheet);
        settleCells(sheet);
    }
    texts->chars.squeeze();
}

// Sorted for lookup; of two records for one cell the later stands.
void BiffReader::settleCells(BiffSheet &sheet)
{
    auto &c = *sheet.cells;
    const auto byKey = [](const StoredCell &a, const StoredCell &b) { return a.key < b.key; };
    if (!std::is_sorted(c.begin(), c.end(), byKey)) // writers keep row order: no sorting buffer then
        std::stable_sort(c.begin(), c.end(), byKey);
    auto out = c.begin();
    for (auto it = c.begin(); it != c.end(); ++it) {
        if (it + 1 != c.end() && (it + 1)->key == it->key)
            continue;
        *out++ = std::move(*it);
    }
    c.erase(out, c.end());
    c.shrink_to_fit();
}

void BiffReader::globals(Records &records)
{
    SstReader sst;
    quint16 previous = 0;
    Record r;
    while (records.next(&r)) {
        if (r.type == 0x003C) { // CONTINUE
            if (previous == 0x00FC)
                sst.pieces.push_back({r.b, r.len});
            continue;
        }
        previous = r.type;
        switch (r.type) {
        case 0x000A: // EOF
            sst.read(*texts, m_limits.maxTextChars, &m_chars);
            m_sstCount = texts->size();
            return;
        case 0x002F: // FILEPASS
            refuse(Verdict::Encrypted);
        case 0x0042: // CODEPAGE
            if (r.len >= 2 && m_biff5)
                m_codePage = codePageDecoder(rd16(r.b));
            break;
        case 0x0022: // DATEMODE
            if (r.len >= 2)
                date1904 = rd16(r.b) != 0;
            break;
        case 0x00FC: // SST
            if (sst.pieces.empty())
                sst.pieces.push_back({r.b, r.len});
            break;
        case 0x0085: { // BOUNDSHEET
            if (r.len < 8)
                break;
            BiffSheet sheet;
            sheet.offset = rd32(r.b);
            sheet.type = r.b[5];
            sheet.name = text(r, 6, true);
            sheets.push_back(std::move(sheet));
            break;
        }
        case 0x041E: // FORMAT
            if (r.len >= 3)
                m_formats.insert(rd16(r.b), sheetformat::classifyFormatCode(text(r, 2, m_biff5)));
            break;
        case 0x00E0: // XF
            if (r.len >= 4 && m_xfFormats.size() < 65536)
                m_xfFormats.push_back(rd16(r.b + 2));
            break;
        default:
            break;
        }
    }
    sst.read(*texts, m_limits.maxTextChars, &m_chars); // a stream cut short after its globals
    m_sstCount = texts->size();
}

void BiffReader::put(BiffSheet &sheet, quint32 row, quint32 column, StoredCell::Kind kind, double value)
{
    if (++m_cells > m_limits.maxCells)
        refuse(Verdict::TooLarge);
    sheet.cells->push_back({(row << 16) | (column & 0xFFFF), kind, value});
}

void BiffReader::putNumber(BiffSheet &sheet, quint32 row, quint32 column, quint16 xf, double value)
{
    if (!std::isfinite(value))
        return; // no cell holds one: Excel shows #NUM!
    const quint16 format = xf < m_xfFormats.size() ? m_xfFormats[xf] : 0;
    const auto it = m_formats.constFind(format);
    switch (it != m_formats.constEnd() ? *it : sheetformat::builtinKind(format)) {
    case DateKind::None:
        return put(sheet, row, column, StoredCell::Number, value);
    case DateKind::Date:
        return put(sheet, row, column, StoredCell::Date, value);
    case DateKind::DateTime:
        return put(sheet, row, column, StoredCell::DateTime, value);
    case DateKind::Time:
        return put(sheet, row, column, StoredCell::Time, value);
    case DateKind::Duration:
        return put(sheet, row, column, StoredCell::Duration, value);
    }
}

void BiffReader::putText(BiffSheet &sheet, quint32 row, quint32 column, const QString &text)
{
    if (text.isEmpty())
        return;
    m_chars += text.size();
    if (m_chars > m_limits.maxTextChars)
        refuse(Verdict::TooLarge);
    texts->append(text);
    put(sheet, row, column, StoredCell::Text, double(texts->size() - 1));
}

void BiffReader::worksheet(Records &records, BiffSheet &sheet)
{
    // A first pass counts the cell records, so that the cells take no more room than they need.
    const quint64 start = records.pos();
    sheet.cells->reserve(std::min<size_t>(countCells(records), size_t(m_limits.maxCells)));
    records.seek(start);
    int depth = 0;
    PendingString string;
    Record r;
    while (records.next(&r)) {
        if (r.type == 0x0809) { // BOF: the sheet's own, or a chart's inside it
            ++depth;
            continue;
        }
        if (r.type == 0x000A) {
            if (--depth <= 0)
                return;
            continue;
        }
        if (depth != 1)
            continue;
        // a STRING follows its formula, maybe after shared, array or table formula records
        if (r.type != 0x0207 && r.type != 0x04BC && r.type != 0x0221 && r.type != 0x0236)
            string.pending = false;
        cellRecord(sheet, r, string);
    }
}

size_t BiffReader::countCells(Records &records)
{
    size_t count = 0;
    int depth = 0;
    for (Record r; records.next(&r);) {
        if (r.type == 0x0809)
            ++depth;
        else if (r.type == 0x000A && --depth <= 0)
            break;
        else if (r.type == 0x00BD && r.len >= 6)
            count += (r.len - 6) / 6;
        else if (r.type == 0x0203 || r.type == 0x027E || r.type == 0x0204 || r.type == 0x00D6 || r.type == 0x00FD ||
                 r.type == 0x0205 || r.type == 0x0006)
            ++count;
    }
    return count;
}

void BiffReader::cellRecord(BiffSheet &sheet, const Record &r, PendingString &string)
{
    const uchar *b = r.b;
    switch (r.type) {
    case 0x0203: // NUMBER
        if (r.len >= 14)
            putNumber(sheet, rd16(b), rd16(b + 2), rd16(b + 4), rdDouble(b + 6));
        break;
    case 0x027E: // RK
        if (r.len >= 10)
            putNumber(sheet, rd16(b), rd16(b + 2), rd16(b + 4), rkValue(rd32(b + 6)));
        break;
    case 0x00BD: { // MULRK
        if (r.len < 6)
            break;
        const quint32 row = rd16(b);
        quint32 column = rd16(b + 2);
        for (quint32 off = 4; off + 6 <= r.len - 2; off += 6, ++column)
            putNumber(sheet, row, column, rd16(b + off), rkValue(rd32(b + off + 2)));
        break;
    }
    case 0x0204: // LABEL
    case 0x00D6: // RSTRING
        if (r.len >= 8)
            putText(sheet, rd16(b), rd16(b + 2), text(r, 6, false));
        break;
    case 0x00FD: { // LABELSST
        if (r.len < 10)
            break;
        const quint32 index = rd32(b + 6);
        if (index < m_sstCount && !texts->isEmpty(index))
            put(sheet, rd16(b), rd16(b + 2), StoredCell::Text, double(index));
        break;
    }
    case 0x0205: // BOOLERR: an error reads as an empty cell
        if (r.len >= 8 && !b[7])
            put(sheet, rd16(b), rd16(b + 2), b[6] ? StoredCell::True : StoredCell::False, 0);
        break;
    case 0x0006: // FORMULA
        formula(sheet, r, string);
        break;
    case 0x0207: // STRING, the text result of the formula before it
        if (string.pending) {
            string.pending = false;
            putText(sheet, string.row, string.column, text(r, 0, false));
        }
        break;
    default:
        break;
    }
}

// A formula's cached result; a text one comes in the STRING record after it.
void BiffReader::formula(BiffSheet &sheet, const Record &r, PendingString &string)
{
    if (r.len < 20)
        return;
    const uchar *b = r.b;
    const quint32 row = rd16(b), column = rd16(b + 2);
    const uchar *result = b + 6;
    if (rd16(result + 6) == 0xFFFF) {
        if (result[0] == 0)
            string = {true, row, column};
        else if (result[0] == 1)
            put(sheet, row, column, result[2] ? StoredCell::True : StoredCell::False, 0);
        // errors and empty texts read as empty cells
    } else {
        putNumber(sheet, row, column, rd16(b + 4), rdDouble(result));
    }
}

// ---------------------------------------------------------------------------------------------

class XlsSheetSource : public SheetSource {
public:
    std::shared_ptr<const std::vector<StoredCell>> cells;
    std::shared_ptr<const TextTable> texts;
    bool date1904 = false;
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
        const quint32 key = ((firstRow + unsigned(row)) << 16) | (firstColumn + unsigned(column));
        const auto it = std::lower_bound(cells->begin(), cells->end(), key,
                                         [](const StoredCell &c, quint32 k) { return c.key < k; });
        if (it == cells->end() || it->key != key)
            return {};
        switch (it->kind) {
        case StoredCell::Number:
            return Cell::number(it->value);
        case StoredCell::Date:
            return sheetformat::serialToCell(it->value, DateKind::Date, date1904);
        case StoredCell::DateTime:
            return sheetformat::serialToCell(it->value, DateKind::DateTime, date1904);
        case StoredCell::Time:
            return sheetformat::serialToCell(it->value, DateKind::Time, date1904);
        case StoredCell::Duration:
            return sheetformat::serialToCell(it->value, DateKind::Duration, date1904);
        case StoredCell::Text:
            return Cell::text(texts->at(size_t(it->value)));
        case StoredCell::False:
            return Cell::boolean(false);
        case StoredCell::True:
            return Cell::boolean(true);
        }
        return {};
    }
};

class XlsBackend : public WorkbookBackend {
public:
    XlsBackend(const QString &path, const SheetLimits &limits);
    QStringList sheetNames() const override;
    std::unique_ptr<SheetSource> openSheet(int index) override;

private:
    QString m_path;
    std::vector<BiffSheet> m_sheets;
    std::shared_ptr<const TextTable> m_texts;
    bool m_date1904 = false;
};

XlsBackend::XlsBackend(const QString &path, const SheetLimits &limits) : m_path(path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(sheetmsg::unreadable(m_path));
    BiffReader reader(limits);
    try {
        const QByteArray stream = Container(file).workbookStream(limits);
        file.close();
        if (stream.isEmpty())
            refuse(Verdict::Damaged);
        reader.run(stream);
    } catch (const Refusal &r) {
        switch (r.verdict) {
        case Verdict::NotWorkbook:
            throw DataError(sheetmsg::notWorkbook(m_path));
        case Verdict::OldFormat:
            throw DataError(sheetmsg::oldFormat(m_path));
        case Verdict::Encrypted:
            throw DataError(sheetmsg::passwordProtected(m_path));
        case Verdict::TooLarge:
            throw DataError(sheetmsg::tooLarge(m_path, limits));
        case Verdict::Damaged:
            break;
        }
        throw DataError(sheetmsg::damaged(m_path));
    }
    for (BiffSheet &sheet : reader.sheets)
        if (sheet.type == 0)
            m_sheets.push_back(std::move(sheet));
    m_texts = reader.texts;
    m_date1904 = reader.date1904;
}

QStringList XlsBackend::sheetNames() const
{
    QStringList names;
    for (const BiffSheet &s : m_sheets)
        names.append(s.name);
    return names;
}

std::unique_ptr<SheetSource> XlsBackend::openSheet(int index)
{
    const BiffSheet &sheet = m_sheets.at(size_t(index));
    auto source = std::make_unique<XlsSheetSource>();
    source->cells = sheet.cells;
    source->texts = m_texts;
    source->date1904 = m_date1904;
    if (sheet.cells->empty())
        return source;
    // The used range: from the first to the last row and column holding a value.
    unsigned minRow = 0xFFFF, maxRow = 0, minColumn = 0xFFFF, maxColumn = 0;
    for (const StoredCell &c : *sheet.cells) {
        const unsigned r = c.key >> 16, col = c.key & 0xFFFF;
        minRow = std::min(minRow, r);
        maxRow = std::max(maxRow, r);
        minColumn = std::min(minColumn, col);
        maxColumn = std::max(maxColumn, col);
    }
    source->firstRow = minRow;
    source->firstColumn = minColumn;
    source->rows = int(maxRow - minRow + 1);
    source->columns = int(maxColumn - minColumn + 1);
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
