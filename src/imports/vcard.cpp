#include "vcard.h"

#include "core/errors.h"
#include "core/seams.h"
#include "messaging/numbers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

namespace lumo {

namespace vcard {
// Works by elimination: separators are skipped, digits kept, and the first other character rejects
// the whole value. "tel:0090 (532) 111-22-33;ext=12" loses its prefix and extension, becomes
// "00905321112233" and leaves as "+905321112233".
QString normalise(const QString &value)
{
    QString v = value.trimmed();
    if (v.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        v.remove(0, 4);
    if (const qsizetype semi = v.indexOf(u';'); semi >= 0) // ";ext=12", ";phone-context=..."
        v.truncate(semi);
    QString out;
    out.reserve(v.size());
    for (const QChar c : std::as_const(v)) {
        if (c.isSpace() || c == u'(' || c == u')' || c == u'-' || c == u'.' || c == u'/' || c == QChar(0x2011) ||
            c == QChar(0x2013))
            continue;
        // Digits of other scripts also pass isDigit(), so the ASCII test sends them to the
        // rejection below.
        if (c.isDigit() && c.unicode() < 128) {
            out += c;
            continue;
        }
        // A plus counts only before the first digit, though brackets may precede it: "(+90) 532"
        // is accepted, "90+532" is rejected.
        if (c == u'+' && out.isEmpty()) {
            out += c;
            continue;
        }
        return {}; // letters and the like: no number
    }
    // Must come before the test for a lone "+": a value of just "00" turns into "+" here and is
    // then rejected.
    if (out.startsWith(QLatin1String("00")))
        out = u'+' + out.mid(2);
    if (out.isEmpty() || out == u"+")
        return {};
    return out.left(MaxNumber);
}

bool isMobile(const QString &number)
{
    return (number.startsWith(QLatin1String("05")) || number.startsWith(QLatin1String("+905"))) && gecerlimi(number);
}

QString tagName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    bool blank = false;
    for (const QChar c : name) {
        const bool separator = c.isSpace() || c == u'"' || c == u';' || c == u',' || c == u'-' || c == u'#' || c == u'|';
        if (separator) {
            // A separator is only remembered, and its blank is written when a further character
            // follows. So leading and trailing separators leave nothing, and "Ali-Can; Ev," gives
            // "Ali Can Ev".
            blank = !out.isEmpty();
            continue;
        }
        if (blank)
            out += u' ';
        blank = false;
        out += c;
    }
    return out;
}

QString resultLine(const VCardPhone &phone)
{
    const QString name = phone.tag.isNull() ? tagName(phone.name) : phone.tag;
    return name.isEmpty() ? phone.number : phone.number + QStringLiteral(" \"") + name + u'"';
}

QString notVCardText(const QString &fileName)
{
    return fileName +
        QStringLiteral(" bir vCard (.vcf) dosyası değil, içinden numara alınamadı. Lütfen telefonunuzdan "
                       "rehberi vCard (.vcf) olarak dışa aktarınız.");
}

QString nothingFoundText(const QString &fileName)
{
    return fileName + QStringLiteral(": çıkmadı");
}
} // namespace vcard

namespace {

// Where a piece of UTF-8 bytes may end without cutting a character: before the lead byte of a
// character that may not be complete.
qsizetype characterBoundary(QByteArrayView b, qsizetype end)
{
    for (qsizetype i = end - 1; i >= 0 && i >= end - 4; --i) {
        const uchar c = uchar(b[i]);
        if ((c & 0xC0) == 0x80)
            continue;
        return c >= 0xC0 ? i : end;
    }
    return end;
}

// Physical lines, split at CR LF, LF or a lone CR, from a source read a chunk at a time. A line
// longer than a chunk (a photo in one line) comes in pieces, so no more than two chunks are held
// whatever the line's length.
class LineReader {
public:
    using Source = std::function<QByteArray()>; // the next bytes; empty at the end
    struct Piece {
        QByteArrayView bytes; // valid until the next call
        bool first = true;    // the line's first piece
        bool last = true;     // ... and its last
    };

    explicit LineReader(Source source) : m_source(std::move(source)) {}

    // The next piece of a line, without the line end; false at the end.
    bool next(Piece &piece)
    {
        for (;;) {
            const qsizetype end = findBreak();
            if (end >= 0) {
                // A CR at the very end of the buffer may be the first half of CR LF.
                if (m_buf[end] == '\r' && end + 1 == m_buf.size() && fill())
                    continue;
                give(piece, end, true);
                qsizetype after = end + 1;
                if (m_buf[end] == '\r' && after < m_buf.size() && m_buf[after] == '\n')
                    ++after;
                m_pos = after;
                return true;
            }
            if (m_buf.size() - m_pos >= vcard::ChunkSize) {
                const qsizetype cut = characterBoundary(m_buf, m_buf.size());
                give(piece, cut > m_pos ? cut : m_buf.size(), false);
                return true;
            }
            if (fill())
                continue;
            if (m_pos >= m_buf.size())
                return false;
            give(piece, m_buf.size(), true);
            return true;
        }
    }

private:
    void give(Piece &piece, qsizetype end, bool last)
    {
        piece.bytes = QByteArrayView(m_buf).sliced(m_pos, end - m_pos);
        piece.first = m_lineStart;
        piece.last = last;
        m_lineStart = last;
        m_pos = end;
    }
    qsizetype findBreak() const
    {
        for (qsizetype i = m_scanned > m_pos ? m_scanned : m_pos; i < m_buf.size(); ++i)
            if (m_buf[i] == '\n' || m_buf[i] == '\r')
                return i;
        m_scanned = m_buf.size();
        return -1;
    }
    // More bytes at the end of the buffer; false when the source has no more.
    bool fill()
    {
        const QByteArray more = m_source();
        if (more.isEmpty())
            return false;
        m_buf.remove(0, m_pos);
        m_scanned = qMax<qsizetype>(0, m_scanned - m_pos);
        m_pos = 0;
        m_buf += more;
        return true;
    }

    Source m_source;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    mutable qsizetype m_scanned = 0;
    bool m_lineStart = true;
};

bool isAscii(QByteArrayView b)
{
    for (const char c : b)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// UTF-8 when the bytes are valid UTF-8, else the Turkish Windows code page.
QString decodeText(QByteArrayView b)
{
    if (isAscii(b))
        return QString::fromLatin1(b);
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // later call. The decoder runs when its result is converted to QString, so hasError() means
    // something only after that.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(b);
    if (!utf8.hasError())
        return s;
    QStringDecoder ansi("windows-1254");
    // Without a Windows-1254 converter on the system Latin-1 stands in, which differs in the six
    // Turkish letters: byte 0xFE reads as "þ" instead of "ş".
    return ansi.isValid() ? QString(ansi.decode(b)) : QString::fromLatin1(b);
}

// The declared charset is tried first; an unknown name, or bytes that do not fit it, fall back to
// the detection in decodeText.
QString decodeCharset(const QByteArray &bytes, const QString &charset)
{
    if (!charset.isEmpty()) {
        QStringDecoder d(charset.toLatin1().constData(), QStringDecoder::Flag::Stateless);
        if (d.isValid()) {
            QString s = d.decode(bytes);
            if (!d.hasError())
                return s;
        }
    }
    return decodeText(bytes);
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// Returns bytes, not text, because one character may span several escapes: "=C5=9E" gives C5 9E, a
// single "Ş" in UTF-8. An "=" without two hex digits after it is kept literally.
QByteArray decodeQuotedPrintable(const QString &value)
{
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'=' && i + 2 < value.size()) {
            const int hi = hexValue(value[i + 1]), lo = hexValue(value[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        if (c == u'=' && i + 1 == value.size())
            continue; // a soft break left at the very end
        if (c.unicode() < 128)
            out += char(c.unicode());
        else
            out += QString(c).toUtf8();
    }
    return out;
}

// "\," "\;" "\\" and "\n" of vCard 3.0 and 4.0 texts.
QString unescape(const QString &s)
{
    if (!s.contains(u'\\'))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\\' && i + 1 < s.size()) {
            const QChar n = s[++i];
            out += (n == u'n' || n == u'N') ? QChar(u' ') : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Splits at `sep` outside double quotes (parameters) or not escaped by "\" (values).
QStringList splitOutside(const QString &s, QChar sep, bool backslashEscapes)
{
    QStringList parts;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (backslashEscapes && c == u'\\' && i + 1 < s.size()) {
            cur += c;
            cur += s[++i];
            continue;
        }
        if (!backslashEscapes && c == u'"')
            quoted = !quoted;
        if (c == sep && !quoted) {
            parts << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    parts << cur;
    return parts;
}

// The property name of a line, upper case, without its group ("item1.TEL;..." gives "TEL").
QByteArray propertyName(QByteArrayView line)
{
    qsizetype end = 0;
    while (end < line.size() && line[end] != ':' && line[end] != ';')
        ++end;
    QByteArrayView name = line.first(end);
    if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0)
        name = name.sliced(dot + 1);
    return name.toByteArray().trimmed().toUpper();
}

// Matches both the bare 2.1 parameter and "ENCODING=QUOTED-PRINTABLE". With no colon yet, the
// whole line is searched.
bool isQuotedPrintable(QByteArrayView line)
{
    qsizetype colon = line.indexOf(':');
    const QByteArray head = (colon >= 0 ? line.first(colon) : line).toByteArray().toUpper();
    return head.contains("QUOTED-PRINTABLE");
}

class Parser {
public:
    // `charsetHonoured` false: the bytes are not the file's own (a UTF-16 file read as UTF-8), so a
    // CHARSET can only tell how quoted-printable bytes are written.
    explicit Parser(bool charsetHonoured) : m_charsetHonoured(charsetHonoured) {}

    VCardContent content;

    void piece(const LineReader::Piece &p)
    {
        if (p.first)
            line(p.bytes, p.last);
        else
            keep(p.bytes);
        if (p.last && !p.first)
            m_softBreak = m_qp && p.bytes.endsWith('=');
    }

    // The first piece of a physical line; `whole` when the line has no more pieces.
    void line(QByteArrayView raw, bool whole)
    {
        if (raw.isEmpty()) {
            flush();
            return;
        }
        // A quoted-printable value that ended with "=" goes on in this line.
        if (m_qp && m_softBreak) {
            if (m_keep && !m_cut)
                m_bytes.chop(1);
            keep(raw);
            m_softBreak = whole && raw.endsWith('=');
            return;
        }
        if ((raw[0] == ' ' || raw[0] == '\t') && m_open) {
            keep(raw.sliced(1));
            m_softBreak = whole && m_qp && raw.endsWith('=');
            return;
        }
        flush();
        const QByteArray name = propertyName(raw);
        m_open = true;
        m_keep = name == "BEGIN" || name == "END" || name == "TEL" || name == "FN" || name == "N" || name == "AGENT";
        m_qp = isQuotedPrintable(raw);
        m_softBreak = whole && m_qp && raw.endsWith('=');
        keep(raw);
    }

    void finish()
    {
        flush();
        if (m_depth > 0) // a last card without its END
            endCard();
    }

private:
    struct Property {
        QString name;
        QString value; // decoded (quoted-printable and charset), not unescaped
    };

    // Bytes of the logical line being read, when it is one of the properties read; what goes
    // beyond vcard::MaxKeptLine is passed over and the property marked as cut.
    void keep(QByteArrayView raw)
    {
        if (!m_keep || m_cut)
            return;
        const qsizetype room = vcard::MaxKeptLine - m_bytes.size();
        if (raw.size() > room) {
            raw = raw.first(characterBoundary(raw, room));
            m_cut = true;
        }
        m_bytes += raw;
    }

    void flush()
    {
        if (m_open && m_keep)
            property(parse(m_bytes, m_charsetHonoured));
        m_open = m_keep = m_qp = m_softBreak = m_cut = false;
        m_bytes.clear();
    }

    // The bytes are kept undecoded until the parameters are known: a CHARSET names how the value
    // is written, quoted-printable or not (a Shift_JIS name is valid Windows-1254 too).
    static Property parse(const QByteArray &bytes, bool charsetHonoured)
    {
        // The first ":" outside quoted parameter values ends the name and parameters.
        qsizetype colon = -1;
        bool quoted = false;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '"')
                quoted = !quoted;
            else if (bytes[i] == ':' && !quoted) {
                colon = i;
                break;
            }
        }
        if (colon < 0)
            return {};
        const QStringList head = splitOutside(decodeText(bytes.first(colon)), u';', false);
        Property p;
        p.name = head.first();
        if (const qsizetype dot = p.name.lastIndexOf(u'.'); dot >= 0)
            p.name = p.name.mid(dot + 1);
        p.name = p.name.trimmed().toUpper();
        bool qp = false;
        QString charset;
        for (qsizetype i = 1; i < head.size(); ++i) {
            const QString param = head[i].trimmed();
            const qsizetype eq = param.indexOf(u'=');
            const QString key = eq < 0 ? QString() : param.left(eq).trimmed().toUpper();
            QString val = eq < 0 ? param : param.mid(eq + 1).trimmed();
            if (val.size() >= 2 && val.startsWith(u'"') && val.endsWith(u'"'))
                val = val.mid(1, val.size() - 2);
            if ((key == u"ENCODING" || key.isEmpty()) && val.compare(u"QUOTED-PRINTABLE", Qt::CaseInsensitive) == 0)
                qp = true;
            else if (key == u"CHARSET")
                charset = val;
        }
        const QByteArray value = bytes.mid(colon + 1);
        if (qp)
            p.value = decodeCharset(decodeQuotedPrintable(decodeText(value)), charset);
        else
            p.value = charsetHonoured ? decodeCharset(value, charset) : decodeText(value);
        return p;
    }

    void property(const Property &p)
    {
        if (p.name == u"BEGIN" && p.value.trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0) {
            content.isVCard = true;
            // Only an AGENT holds a card within a card; any other BEGIN means the last END is missing.
            if (m_depth > 0 && !m_agent)
                endCard();
            m_agent = false;
            if (m_depth++ == 0)
                startCard();
            return;
        }
        m_agent = p.name == u"AGENT" && p.value.trimmed().isEmpty();
        if (p.name == u"END" && p.value.trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0) {
            if (m_depth > 0 && --m_depth == 0)
                endCard();
            return;
        }
        if (m_depth != 1) // outside a card, or inside a card within a card
            return;
        if (p.name == u"TEL") {
            if (m_cut)
                return; // far longer than any number
            const QString number = vcard::normalise(p.value);
            if (!number.isEmpty() && m_numbers.contains(number))
                return; // the same number again in one card
            m_numbers.insert(number);
            m_phones.append({p.value.trimmed(), number, {}});
        } else if (p.name == u"FN") {
            m_fn = unescape(p.value).simplified();
        } else if (p.name == u"N") {
            const QStringList parts = splitOutside(p.value, u';', true);
            QStringList names;
            for (int i : {3, 1, 2, 0, 4}) // prefix, given, additional, family, suffix
                if (i < parts.size() && !unescape(parts[i]).trimmed().isEmpty())
                    names << unescape(parts[i]).trimmed();
            m_n = names.join(u' ').simplified();
        }
    }

    void startCard()
    {
        m_phones.clear();
        m_numbers.clear();
        m_fn.clear();
        m_n.clear();
    }

    void endCard()
    {
        ++content.cards;
        // Cut to what a name field holds and tagged once: every phone of the card shares the two
        // texts, so a card of many numbers costs one name.
        const QString name = (m_fn.isEmpty() ? m_n : m_fn).left(vcard::MaxName).trimmed();
        const QString tag = vcard::tagName(name);
        for (VCardPhone &p : m_phones) {
            p.name = name;
            p.tag = tag;
            content.phones.append(p);
        }
        m_phones.clear();
        m_depth = 0;
    }

    bool m_open = false;      // a logical line is being read
    bool m_keep = false;      // ... and it is one of the properties read
    bool m_qp = false;        // ... with a quoted-printable value
    bool m_softBreak = false; // ... whose last physical line ended with "="
    bool m_cut = false;       // ... cut at vcard::MaxKeptLine
    const bool m_charsetHonoured;
    QByteArray m_bytes;
    int m_depth = 0;
    bool m_agent = false; // the last property was an AGENT whose card follows
    QList<VCardPhone> m_phones;
    QSet<QString> m_numbers;
    QString m_fn;
    QString m_n;
};

VCardContent readLines(const LineReader::Source &source, bool charsetHonoured = true)
{
    Parser parser(charsetHonoured);
    LineReader lines(source);
    LineReader::Piece piece;
    while (lines.next(piece))
        parser.piece(piece);
    parser.finish();
    return parser.content;
}
} // namespace

VCardContent readVCard(QIODevice &device)
{
    const auto chunk = [&device] { return device.read(vcard::ChunkSize); };
    const QByteArray head = device.peek(3);
    if (head.startsWith("\xEF\xBB\xBF")) {
        device.read(3);
        return readLines(chunk);
    }
    // UTF-16 (with its mark) is turned into UTF-8 a chunk at a time; everything else is read as bytes.
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        QStringDecoder d(head.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        device.read(2);
        return readLines(
            [&] {
                QByteArray utf8;
                while (utf8.isEmpty()) {
                    const QByteArray raw = device.read(vcard::ChunkSize);
                    if (raw.isEmpty())
                        break;
                    utf8 = QString(d.decode(raw)).toUtf8();
                }
                return utf8;
            },
            false);
    }
    return readLines(chunk);
}

VCardContent readVCard(const QByteArray &bytes)
{
    // QBuffer takes a pointer to a non-const array, hence the local copy, which must outlive the
    // buffer.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return readVCard(buffer);
}

VCardContent readVCardFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("\"%1\" dosyası okunamadı: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    VCardContent c = readVCard(f);
    // A read error in the middle merely ends the parsing early. Without this test the cards read
    // so far would pass for the whole file.
    if (f.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("\"%1\" dosyası okunamadı: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    return c;
}

QStringList vcfFilesIn(const QString &folder)
{
    QDir dir(folder);
    // QDir compares name filters without regard to case by default, so "*.vcf" also finds "A.VCF".
    // Subfolders are not searched, and a missing folder gives an empty list.
    dir.setNameFilters({QStringLiteral("*.vcf")});
    dir.setFilter(QDir::Files | QDir::Readable | QDir::Hidden);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    QStringList out;
    for (const QFileInfo &f : dir.entryInfoList())
        out << f.absoluteFilePath();
    return out;
}

// Each file is handled on its own: a problem is told through the prompter and the loop goes on. A
// number found in two cards or two files appears twice, and `count` equals the number of lines.
PhoneFileExtract extractMobileNumbers(const QStringList &paths, Prompter &prompter)
{
    PhoneFileExtract out;
    for (const QString &path : paths) {
        const QString name = QFileInfo(path).fileName();
        VCardContent c;
        try {
            c = readVCardFile(path);
        } catch (const FileError &e) {
            prompter.info(e.message());
            continue;
        }
        if (!c.isVCard) {
            prompter.info(vcard::notVCardText(name));
            continue;
        }
        int found = 0;
        for (const VCardPhone &p : std::as_const(c.phones)) {
            if (!vcard::isMobile(p.number))
                continue;
            out.lines << vcard::resultLine(p);
            ++found;
        }
        // Also reached when the cards do hold telephones but none of them is a mobile number.
        if (found == 0)
            prompter.info(vcard::nothingFoundText(name));
        out.count += found;
    }
    return out;
}

} // namespace lumo
