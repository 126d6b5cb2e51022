#include "fastxml.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace lumo {

namespace {

constexpr qsizetype Chunk = 256 * 1024;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Names the bytes that end a name instead of those allowed in one, so the bytes of non-ASCII UTF-8
// letters pass.
bool isNameByte(char c)
{
    return !isSpace(c) && c != '/' && c != '>' && c != '<' && c != '=' && c != '"' && c != '\'' && c != '&';
}

// Cuts the namespace prefix: "x:row" gives "row"; a name without a colon comes back whole.
QByteArrayView localName(QByteArrayView qualified)
{
    for (qsizetype i = qualified.size() - 1; i >= 0; --i)
        if (qualified[i] == ':')
            return qualified.sliced(i + 1);
    return qualified;
}

// U+011F takes the two-byte branch: 0x11F >> 6 is 4, giving 0xC4, and the low six bits 0x1F give
// 0x9F. The range is not checked here; decode() refuses surrogates and values above 0x10FFFF
// first.
void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

void FastXml::fail(Error e)
{
    throw Failure{e};
}

FastXml::FastXml(QIODevice *device, int maxDepth, qint64 maxTextBytes)
    : m_device(device), m_maxDepth(maxDepth), m_maxText(maxTextBytes)
{
    fill(3);
    if (m_buffer.startsWith("\xEF\xBB\xBF")) {
        m_pos = 3;
    } else if (m_buffer.startsWith("\xFF\xFE") || m_buffer.startsWith("\xFE\xFF")) {
        // UTF-16 parts are allowed but unusual: convert the whole part once.
        while (fill(m_buffer.size() - m_pos + Chunk)) {}
        auto decoder = QStringDecoder(m_buffer.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        const QString text = decoder.decode(QByteArrayView(m_buffer).sliced(2));
        m_buffer = text.toUtf8();
        m_pos = 0;
    }
}

// Makes at least `wanted` bytes available, counted from m_pos and not from the buffer's start.
// False means the input ended first; what did arrive stays in the buffer. Growing can move the
// buffer, so callers keep indexes across a call and take pointers or views only afterwards.
bool FastXml::fill(qsizetype wanted)
{
    while (m_buffer.size() - m_pos < wanted) {
        if (m_eof)
            return false;
        if (m_buffer.size() - m_pos > m_maxText + 4096)
            fail(Error::TooLarge); // one token larger than any text may be
        const qsizetype old = m_buffer.size();
        m_buffer.resize(old + Chunk);
        const qint64 n = m_device->read(m_buffer.data() + old, Chunk);
        // A short read is no error: the buffer is trimmed to what came and the loop asks again.
        m_buffer.resize(old + (n > 0 ? n : 0));
        if (n <= 0)
            m_eof = true;
    }
    return true;
}

// Gives an index into m_buffer, not an offset from m_pos; -1 when the input ends without the byte.
qsizetype FastXml::find(char c, qsizetype from)
{
    for (;;) {
        const qsizetype size = m_buffer.size();
        if (from < size) {
            const void *hit = std::memchr(m_buffer.constData() + from, c, size_t(size - from));
            if (hit)
                return static_cast<const char *>(hit) - m_buffer.constData();
        }
        // Bytes already searched are not searched again, and asking for one byte more than is held
        // forces a read.
        from = size;
        if (!fill(size - m_pos + 1))
            return -1;
    }
}

qsizetype FastXml::findSequence(QByteArrayView s, qsizetype from)
{
    for (;;) {
        const qsizetype at = find(s.front(), from);
        if (at < 0)
            return -1;
        // The first byte may be the last one of a chunk, so the rest of the sequence has to be
        // loaded before comparing.
        if (!fill(at - m_pos + s.size()))
            return -1;
        if (QByteArrayView(m_buffer).sliced(at, s.size()) == s)
            return at;
        // Moves on by a single byte because a match can overlap a failed try: in "]]]>" the try at
        // 0 fails and "]]>" is found at 1.
        from = at + 1;
    }
}

// Literal line ends reach the application as LF alone (XML 1.0, 2.11): CR LF and a lone CR
// both become LF. A CR written as a character reference stays a CR.
namespace {

void appendLiteral(std::string &out, QByteArrayView raw)
{
    qsizetype i = 0;
    for (;;) {
        const qsizetype cr = raw.indexOf('\r', i);
        if (cr < 0) {
            out.append(raw.data() + i, size_t(raw.size() - i));
            return;
        }
        out.append(raw.data() + i, size_t(cr - i));
        out += '\n';
        i = cr + 1;
        if (i < raw.size() && raw[i] == '\n')
            ++i;
    }
}

} // namespace

void FastXml::decode(QByteArrayView raw, std::string &out)
{
    out.clear();
    out.reserve(size_t(raw.size()));
    qsizetype i = 0;
    while (i < raw.size()) {
        const qsizetype amp = raw.indexOf('&', i);
        if (amp < 0) {
            appendLiteral(out, raw.sliced(i));
            break;
        }
        appendLiteral(out, raw.sliced(i, amp - i));
        const qsizetype semi = raw.indexOf(';', amp);
        if (semi < 0 || semi - amp > 12)
            fail(Error::Damaged);
        const QByteArrayView entity = raw.sliced(amp + 1, semi - amp - 1);
        if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "amp")
            out += '&';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else if (entity.size() >= 2 && entity.front() == '#') {
            const bool hex = entity[1] == 'x';
            char32_t cp = 0;
            const QByteArrayView digits = entity.sliced(hex ? 2 : 1);
            if (digits.isEmpty())
                fail(Error::Damaged);
            for (char c : digits) {
                int v;
                if (c >= '0' && c <= '9')
                    v = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    v = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    v = c - 'A' + 10;
                else
                    fail(Error::Damaged);
                cp = cp * (hex ? 16 : 10) + char32_t(v);
                if (cp > 0x10FFFF)
                    fail(Error::Damaged);
            }
            if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF))
                fail(Error::Damaged);
            appendUtf8(out, cp);
        } else {
            fail(Error::Damaged); // no entity is declared, so no other name exists
        }
        i = semi + 1;
    }
}

// The prefix is ignored, so "id" finds "r:id" as well, and the first match in tag order wins. A
// missing attribute gives a null view, an empty value a non-null view of size 0.
QByteArrayView FastXml::attribute(QByteArrayView local) const
{
    for (const Attribute &a : m_attributes) {
        const QByteArrayView name(m_attrStore.data() + a.nameBegin, qsizetype(a.nameEnd - a.nameBegin));
        // Without this, "xmlns:r" would answer a request for an attribute called "r".
        if (name.startsWith("xmlns") && (name.size() == 5 || name[5] == ':'))
            continue; // namespace declarations
        if (localName(name) == local)
            return QByteArrayView(m_attrStore.data() + a.valueBegin, qsizetype(a.valueEnd - a.valueBegin));
    }
    return {};
}

QByteArrayView FastXml::attributeName(int i) const
{
    const Attribute &a = m_attributes[size_t(i)];
    return QByteArrayView(m_attrStore.data() + a.nameBegin, qsizetype(a.nameEnd - a.nameBegin));
}

QByteArrayView FastXml::attributeValue(int i) const
{
    const Attribute &a = m_attributes[size_t(i)];
    return QByteArrayView(m_attrStore.data() + a.valueBegin, qsizetype(a.valueEnd - a.valueBegin));
}

QByteArrayView FastXml::qualifiedAttribute(QByteArrayView qualifiedName) const
{
    for (int i = 0; i < attributeCount(); ++i)
        if (attributeName(i) == qualifiedName) {
            const QByteArrayView v = attributeValue(i);
            return v.data() ? v : QByteArrayView("", 0);
        }
    return {};
}

FastXml::Token FastXml::next()
{
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_stack.resize(m_stackStarts.back());
        m_stackStarts.pop_back();
        if (m_stackStarts.empty())
            m_finished = true;
        return EndElement;
    }
    // Drop what earlier tokens used; views handed out before this call are no longer valid.
    if (m_pos > Chunk) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    for (;;) {
        if (!fill(1)) {
            if (!m_finished)
                fail(Error::Damaged);
            return EndOfDocument;
        }
        if (m_buffer[m_pos] == '<') {
            const Token t = readTag();
            if (t != EndOfDocument) // EndOfDocument here means "nothing to report, go on"
                return t;
            continue;
        }
        qsizetype end = find('<', m_pos);
        if (end < 0)
            end = m_buffer.size();
        if (end - m_pos > m_maxText)
            fail(Error::TooLarge);
        const QByteArrayView raw = QByteArrayView(m_buffer).sliced(m_pos, end - m_pos);
        m_pos = end;
        if (!m_started || m_finished) {
            for (char c : raw)
                if (!isSpace(c))
                    fail(Error::Damaged);
            continue;
        }
        if (raw.contains('&') || raw.contains('\r')) {
            decode(raw, m_textStore);
            m_text = QByteArrayView(m_textStore.data(), qsizetype(m_textStore.size()));
        } else {
            m_text = raw;
        }
        return Text;
    }
}

FastXml::Token FastXml::readTag()
{
    if (!fill(2))
        fail(Error::Damaged);
    const char second = m_buffer[m_pos + 1];
    if (second == '?') {
        const qsizetype end = findSequence("?>", m_pos + 2);
        if (end < 0)
            fail(Error::Damaged);
        m_pos = end + 2;
        return EndOfDocument;
    }
    if (second == '!') {
        fill(9);
        const QByteArrayView head = QByteArrayView(m_buffer).sliced(m_pos, std::min<qsizetype>(9, m_buffer.size() - m_pos));
        if (head.startsWith("<!--")) {
            const qsizetype end = findSequence("-->", m_pos + 4);
            if (end < 0)
                fail(Error::Damaged);
            m_pos = end + 3;
            return EndOfDocument;
        }
        if (head == "<![CDATA[") {
            if (!m_started || m_finished)
                fail(Error::Damaged);
            const qsizetype end = findSequence("]]>", m_pos + 9);
            if (end < 0)
                fail(Error::Damaged);
            if (end - m_pos > m_maxText)
                fail(Error::TooLarge);
            m_text = QByteArrayView(m_buffer).sliced(m_pos + 9, end - m_pos - 9);
            if (m_text.contains('\r')) {
                m_textStore.clear();
                appendLiteral(m_textStore, m_text);
                m_text = QByteArrayView(m_textStore.data(), qsizetype(m_textStore.size()));
            }
            m_pos = end + 3;
            return Text;
        }
        fail(head.startsWith("<!DOCTYPE") || head.startsWith("<!ENTITY") ? Error::UnsafeXml : Error::Damaged);
    }

    // Find the closing '>' outside quoted attribute values.
    qsizetype i = m_pos + 1;
    char quote = 0;
    for (;;) {
        const qsizetype gt = find('>', i);
        if (gt < 0)
            fail(Error::Damaged);
        const char *p = m_buffer.constData();
        for (; i < gt; ++i) {
            const char c = p[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '<') {
                fail(Error::Damaged);
            }
        }
        if (!quote)
            break;
        ++i; // a '>' inside a quoted value
    }
    const QByteArrayView tag = QByteArrayView(m_buffer).sliced(m_pos + 1, i - m_pos - 1);
    m_pos = i + 1;

    if (second == '/') {
        QByteArrayView name = tag.sliced(1);
        while (!name.isEmpty() && isSpace(name.back()))
            name.chop(1);
        if (m_stackStarts.empty())
            fail(Error::Damaged);
        const size_t start = m_stackStarts.back();
        if (QByteArrayView(m_stack.data() + start, qsizetype(m_stack.size() - start)) != name)
            fail(Error::Damaged);
        m_nameStore.assign(name.data(), size_t(name.size()));
        m_qualified = QByteArrayView(m_nameStore.data(), qsizetype(m_nameStore.size()));
        m_name = localName(m_qualified);
        m_stack.resize(start);
        m_stackStarts.pop_back();
        if (m_stackStarts.empty())
            m_finished = true;
        return EndElement;
    }

    if (m_finished)
        fail(Error::Damaged); // a second root element
    qsizetype p = 0;
    while (p < tag.size() && isNameByte(tag[p]))
        ++p;
    if (p == 0)
        fail(Error::Damaged);
    const QByteArrayView qualified = tag.first(p);
    m_attributes.clear();
    m_attrStore.clear();
    bool selfClosing = false;
    std::string value;
    while (p < tag.size()) {
        while (p < tag.size() && isSpace(tag[p]))
            ++p;
        if (p >= tag.size())
            break;
        if (tag[p] == '/') {
            if (p != tag.size() - 1)
                fail(Error::Damaged);
            selfClosing = true;
            break;
        }
        const qsizetype nameBegin = p;
        while (p < tag.size() && isNameByte(tag[p]))
            ++p;
        if (p == nameBegin)
            fail(Error::Damaged);
        const QByteArrayView attrName = tag.sliced(nameBegin, p - nameBegin);
        while (p < tag.size() && isSpace(tag[p]))
            ++p;
        if (p >= tag.size() || tag[p] != '=')
            fail(Error::Damaged);
        ++p;
        while (p < tag.size() && isSpace(tag[p]))
            ++p;
        if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\''))
            fail(Error::Damaged);
        const char q = tag[p++];
        const qsizetype valueBegin = p;
        while (p < tag.size() && tag[p] != q)
            ++p;
        if (p >= tag.size())
            fail(Error::Damaged);
        const QByteArrayView raw = tag.sliced(valueBegin, p - valueBegin);
        ++p;
        Attribute a;
        a.nameBegin = m_attrStore.size();
        m_attrStore.append(attrName.data(), size_t(attrName.size()));
        a.nameEnd = m_attrStore.size();
        a.valueBegin = m_attrStore.size();
        if (raw.contains('&')) {
            decode(raw, value);
            m_attrStore += value;
        } else {
            m_attrStore.append(raw.data(), size_t(raw.size()));
        }
        a.valueEnd = m_attrStore.size();
        m_attributes.push_back(a);
    }

    if (int(m_stackStarts.size()) >= m_maxDepth)
        fail(Error::TooDeep);
    m_started = true;
    m_stackStarts.push_back(m_stack.size());
    m_stack.append(qualified.data(), size_t(qualified.size()));
    m_qualified = qualified;
    m_name = localName(qualified);
    m_pendingEnd = selfClosing;
    return StartElement;
}

} // namespace lumo
