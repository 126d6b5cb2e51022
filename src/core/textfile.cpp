/*
 * Converts text files of several encodings to QString and back, and splits texts into lines.
 * Reading goes through decode(), which picks the encoding from a leading byte order mark or,
 * without one, from whether the content is valid UTF-8. Writing first brings the line ends to CR
 * LF with toCrLf() and then makes the bytes with encode(). Nothing but constant tables outlives a
 * call, so the functions need no particular order. A file that cannot be opened or written ends in
 * a FileError, except in readIfExists(), which returns no value.
 */
#include "textfile.h"

#include "errors.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <utility>
#include <filesystem>
#include <system_error>

namespace lumo::textfile {

namespace {
// Used for decoding only; encode() has its own table for this code page.
constexpr const char *kCodePage = "windows-1254";

bool isAscii(const QByteArray &bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

constexpr char Substitute = 0x1A;

// The characters of Windows-1254 outside Latin-1, and their bytes.
constexpr std::pair<char16_t, unsigned char> kBeyondLatin1[] = {
    {0x011E, 0xD0}, {0x011F, 0xF0}, {0x0130, 0xDD}, {0x0131, 0xFD}, {0x0152, 0x8C}, {0x0153, 0x9C}, {0x015E, 0xDE},
    {0x015F, 0xFE}, {0x0160, 0x8A}, {0x0161, 0x9A}, {0x0178, 0x9F}, {0x0192, 0x83}, {0x02C6, 0x88}, {0x02DC, 0x98},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201A, 0x82}, {0x201C, 0x93}, {0x201D, 0x94},
    {0x201E, 0x84}, {0x2020, 0x86}, {0x2021, 0x87}, {0x2022, 0x95}, {0x2026, 0x85}, {0x2030, 0x89}, {0x2039, 0x8B},
    {0x203A, 0x9B}, {0x20AC, 0x80}, {0x2122, 0x99}};

// Characters without a byte that are dropped rather than substituted (the default-ignorable
// ones, as ICU's substitution leaves them out).
bool ignorable(char32_t c)
{
    return c == 0x034F || c == 0x061C || c == 0x115F || c == 0x1160 || (c >= 0x17B4 && c <= 0x17B5) ||
        (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
        (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 ||
        (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) ||
        (c >= 0xE0000 && c <= 0xE0FFF);
}

// Windows-1254 by table, byte for byte what ICU's converter writes: an export of 50,000 rows
// spent a tenth of its time in ICU, and the table holds on a system without ICU too.
QByteArray encode1254(QStringView text)
{
    // Latin-1 and Latin Extended-A, the letters of nearly every text, from one table.
    static const std::array<char, 0x180> latin = [] {
        std::array<char, 0x180> t{};
        // U+0080 to U+009F start as Substitute because most of those bytes stand for other
        // characters: byte 0x80 is the euro sign, not U+0080.
        for (char32_t c = 0; c < t.size(); ++c)
            t[c] = c < 0x80 || (c >= 0xA0 && c < 0x100) ? char(c) : Substitute;
        for (const char32_t c : {0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E})
            t[c] = char(c); // bytes the code page leaves to the C1 controls
        for (const char32_t c : {0xD0, 0xDD, 0xDE, 0xF0, 0xFD, 0xFE})
            t[c] = Substitute; // Ğ İ Ş ğ ı ş took their places
        // Entries below 0x180 go into the array, so ğ (0x011F) gives 0xF0; later ones, such as the
        // euro sign at 0x20AC, are found by the binary search below.
        for (const auto &[c, b] : kBeyondLatin1)
            if (c < t.size())
                t[c] = char(b);
        return t;
    }();
    // One byte per UTF-16 unit is the upper limit, since a surrogate pair gives at most one byte
    // and ignorable characters give none. The loop therefore writes without bounds checks, and the
    // unused tail is cut off at the end.
    QByteArray out(text.size(), Qt::Uninitialized);
    char *o = out.data();
    const char16_t *p = text.utf16();
    const char16_t *end = p + text.size();
    while (p < end) {
        // Runs of ASCII, most of a file, four characters at a time.
        while (end - p >= 4) {
            quint64 four;
            std::memcpy(&four, p, sizeof four);
            // The mask covers bits 7 to 15 of each unit, so it is zero only when all four are
            // below 0x80: A (0x0041) passes, ğ (0x011F) leaves 0x0100. The mask is the same for
            // each unit, so byte order does not matter.
            if (four & 0xFF80FF80FF80FF80ULL)
                break;
            o[0] = char(p[0]);
            o[1] = char(p[1]);
            o[2] = char(p[2]);
            o[3] = char(p[3]);
            o += 4;
            p += 4;
        }
        // The fast loop may have used up the text, and the read below would then go past its end.
        if (p == end)
            break;
        const char16_t c = *p++;
        if (c < latin.size()) {
            *o++ = latin[c];
            continue;
        }
        if (QChar::isHighSurrogate(c)) {
            if (p == end)
                break; // the converter waits for the rest of the pair
            // A high surrogate without its partner gives one Substitute, and the unit after it is
            // left for the next round. A lone low surrogate falls through to the search below and
            // is substituted there.
            if (QChar::isLowSurrogate(*p)) {
                if (!ignorable(QChar::surrogateToUcs4(c, *p)))
                    *o++ = Substitute;
                ++p;
            } else {
                *o++ = Substitute;
            }
            continue;
        }
        // The binary search needs kBeyondLatin1 sorted by character; an entry added out of order
        // could make others impossible to find.
        const auto *hit = std::lower_bound(std::begin(kBeyondLatin1), std::end(kBeyondLatin1), c,
                                           [](const auto &entry, char16_t v) { return entry.first < v; });
        if (hit != std::end(kBeyondLatin1) && hit->first == c)
            *o++ = char(hit->second);
        else if (!ignorable(c))
            *o++ = Substitute;
    }
    out.truncate(o - out.data());
    return out;
}
} // namespace

// Pure ASCII without a mark, the empty file included, is reported as Windows1254, because its
// bytes read the same either way.
QString decode(const QByteArray &bytes, Encoding *detected)
{
    Encoding enc = Encoding::Windows1254;
    qsizetype skip = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        enc = Encoding::Utf8Bom;
        skip = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        enc = Encoding::Utf16LE;
        skip = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        enc = Encoding::Utf16BE;
        skip = 2;
    }
    const QByteArray body = bytes.mid(skip);
    if (enc == Encoding::Windows1254 && !isAscii(body)) {
        // Stateless makes a sequence cut off at the end count as an error. The bytes "da" and 0xF0
        // are thus no valid UTF-8 and go on to Windows-1254, which reads them as "dağ".
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(body);
        if (!utf8.hasError()) {
            if (detected)
                *detected = Encoding::Utf8;
            return text;
        }
    }
    if (detected)
        *detected = enc;
    switch (enc) {
    case Encoding::Utf8:
    case Encoding::Utf8Bom:
        return QString::fromUtf8(body);
    case Encoding::Utf16LE: {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d.decode(body);
    }
    case Encoding::Utf16BE: {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d.decode(body);
    }
    case Encoding::Windows1254:
        break;
    }
    QStringDecoder d(kCodePage);
    if (!d.isValid())
        return QString::fromLatin1(body); // no ICU: the ASCII part still reads right
    return d.decode(body);
}

QByteArray encode(const QString &text, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Utf16LE: {
        // WriteBom puts the mark in front by which decode() recognises UTF-16.
        QStringEncoder e(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        return e.encode(text);
    }
    case Encoding::Utf16BE: {
        QStringEncoder e(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
        return e.encode(text);
    }
    case Encoding::Windows1254:
        break;
    }
    return encode1254(text);
}

QString toCrLf(const QString &text)
{
    QString out;
    // Room for one added character per 32, so 3200 characters reserve 3302; a text with more line
    // ends just grows further.
    out.reserve(text.size() + text.size() / 32 + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            out += QStringLiteral("\r\n");
            // An existing CR LF counts as one line end, so text already in this form comes out
            // unchanged.
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

QString toLf(const QString &text)
{
    QString out = text;
    // The pairs must go first: replacing single CRs before them would turn each CR LF into two
    // line ends.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return out;
}

namespace {
[[noreturn]] void cannotRead(const QString &path, const QString &detail)
{
    throw FileError(withDetail(QStringLiteral("\"%1\" dosyası okunamadı.\rDosyanın yerinde olduğunu ve okuma izninizin "
                                              "olduğunu kontrol ediniz.")
                                   .arg(QDir::toNativeSeparators(path)),
                               detail));
}

[[noreturn]] void cannotWrite(const QString &path, const QString &detail)
{
    throw FileError(withDetail(QStringLiteral("\"%1\" dosyası yazılamadı.\rKlasörün yazılabilir olduğunu ve diskte yer "
                                              "olduğunu kontrol ediniz.")
                                   .arg(QDir::toNativeSeparators(path)),
                               detail));
}
} // namespace

Content read(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        cannotRead(path, f.errorString());
    Content c;
    c.text = decode(f.readAll(), &c.encoding);
    return c;
}

// No value means the file is absent or could not be opened; an empty file gives an empty string.
std::optional<QString> readIfExists(const QString &path)
{
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decode(f.readAll());
}

void write(const QString &path, const QString &text, Encoding encoding)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // leaves the old content in place. It also remembers a failed write, which commit() then
    // reports.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        cannotWrite(path, f.errorString());
    f.write(encode(toCrLf(text), encoding));
    if (!f.commit())
        cannotWrite(path, f.errorString());
}

void writePrivate(const QString &path, const QString &text, Encoding encoding)
{
    // QTemporaryFile creates with O_EXCL and mode 0600.
    QTemporaryFile f(path + QStringLiteral(".XXXXXX"));
    if (!f.open())
        cannotWrite(path, f.errorString());
    const QByteArray bytes = encode(toCrLf(text), encoding);
    // A short write counts as failure, and flush() brings out errors of buffered data before the
    // target is replaced.
    if (f.write(bytes) != bytes.size() || !f.flush())
        cannotWrite(path, f.errorString());
    f.close();
    // rename() replaces the name itself: a link there is not followed.
    std::error_code ec;
    // The temporary name is the target's plus a suffix, so both lie in the same folder and the
    // rename stays within it.
    std::filesystem::rename(std::filesystem::path(f.fileName().toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), ec);
    if (ec)
        cannotWrite(path, QString::fromLocal8Bit(ec.message()));
    // Only now, with the file under its final name, is automatic removal switched off; on each
    // earlier failure the exception destroys f, which deletes the temporary file.
    f.setAutoRemove(false);
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines << text.mid(start, i - start);
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // Only text after the last line end is added, so "a\n" gives one line, "a\n\nb" gives three
    // and an empty text none.
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

QStringList readLines(const QString &path)
{
    return splitLines(read(path).text);
}

void writeLines(const QString &path, const QStringList &lines, Encoding encoding)
{
    QString text;
    // The last line gets a line end too, which splitLines() does not count as a further line. An
    // element that itself contains a line break reads back as several lines.
    for (const QString &l : lines)
        text += l + QStringLiteral("\r\n");
    write(path, text, encoding);
}

} // namespace lumo::textfile
