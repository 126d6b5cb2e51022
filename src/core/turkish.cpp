#include "turkish.h"

#include <QChar>
#include <array>
#include <algorithm>
#include <cstring>

namespace lumo::turkish {

namespace {

constexpr char32_t DotAbove = 0x0307;
constexpr char32_t CapitalDottedI = 0x0130;
constexpr char32_t SmallDotlessI = 0x0131;

// One code point from UTF-8; a broken sequence gives what it holds and moves on.
inline char32_t nextUtf8(const unsigned char *&p, const unsigned char *end)
{
    // Needs p < end. At least one byte is consumed on each call, so the callers' loops always move
    // on. For "ı", C4 B1: 0x04 << 6 | 0x31 = 0x131.
    const unsigned c = *p++;
    if (c < 0x80)
        return c;
    int more;
    char32_t cp;
    if ((c & 0xE0) == 0xC0) {
        more = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        more = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        more = 3;
        cp = c & 0x07;
    } else {
        return 0xFFFD;
    }
    while (more-- > 0 && p < end && (*p & 0xC0) == 0x80)
        cp = (cp << 6) | (*p++ & 0x3F);
    return cp;
}

inline char32_t lowerKeepingDotless(char32_t c)
{
    if (c < 0x80)
        return c == u'I' ? SmallDotlessI : (c >= u'A' && c <= u'Z') ? c + 32 : c;
    if (c == CapitalDottedI)
        return u'i';
    return QChar::toLower(c);
}

// Sorting weight of one letter: ASCII signs and digits first, then the Turkish alphabet, then
// every other character by its small letter.
struct Weights {
    std::array<char32_t, 0x180> table{};
    Weights()
    {
        static const char16_t alphabet[] = u"abcçdefgğhıijklmnoöpqrsştuüvwxyz";
        for (char32_t c = 0; c < table.size(); ++c) {
            char32_t l = lowerKeepingDotless(c);
            switch (l) { // the circumflex vowels of Turkish words sort with their plain letters
            case 0xE2:
                l = u'a';
                break;
            case 0xEA:
                l = u'e';
                break;
            case 0xEE:
                l = u'i';
                break;
            case 0xF4:
                l = u'o';
                break;
            case 0xFB:
                l = u'u';
                break;
            default:
                break;
            }
            // ASCII signs and digits keep their code below 0x80, alphabet letters get 0x100 plus
            // their place and the rest start at 0x480, so the three groups cannot overlap. "c" is
            // 0x102, "ç" 0x103 and "d" 0x104.
            char32_t w = l < 0x80 ? l : 0x400 + l;
            for (size_t k = 0; alphabet[k]; ++k)
                if (alphabet[k] == l)
                    w = 0x100 + char32_t(k);
            table[c] = w;
        }
    }
};

const Weights weights; // built once, before any search runs

inline char32_t sortWeight(char32_t c)
{
    if (c < weights.table.size())
        return weights.table[c];
    return 0x400 + QChar::toLower(c);
}

template <typename Key>
int compareBy(std::string_view a, std::string_view b, Key key)
{
    auto *pa = reinterpret_cast<const unsigned char *>(a.data());
    auto *pb = reinterpret_cast<const unsigned char *>(b.data());
    const auto *ea = pa + a.size();
    const auto *eb = pb + b.size();
    // Neighbours in a sort share long beginnings: equal bytes weigh the same, so skip them, back
    // to the start of the character where they part.
    size_t same = 0;
    const size_t shorter = std::min(a.size(), b.size());
    while (same < shorter && pa[same] == pb[same])
        ++same;
    while (same > 0 && same < shorter && (pa[same] & 0xC0) == 0x80)
        --same;
    pa += same;
    pb += same;
    for (;;) {
        char32_t wa = 0, wb = 0;
        while (pa < ea && (wa = key(nextUtf8(pa, ea))) == 0) {}
        while (pb < eb && (wb = key(nextUtf8(pb, eb))) == 0) {}
        if (wa != wb)
            return wa < wb ? -1 : 1;
        if (wa == 0)
            return 0; // both ended
    }
}

// The text folded into `out`, which grows to hold it; gives the folded length. Written through
// a pointer: a like runs this for every row a search reads.
size_t foldUtf8(std::string_view text, std::u32string &out)
{
    if (out.size() < text.size())
        out.resize(text.size()); // never more characters than bytes
    char32_t *o = out.data();
    auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while (p < end) {
        if (*p < 0x80) { // the common case: plain ASCII
            const unsigned c = *p++;
            *o++ = c >= u'A' && c <= u'Z' ? c + 32 : c;
            continue;
        }
        if (const char32_t f = fold(nextUtf8(p, end)))
            *o++ = f;
    }
    return size_t(o - out.data());
}

} // namespace

char32_t fold(char32_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? c + 32 : c;
    // The Latin letters from a table, without asking Qt each time; built at first use, since
    // other files' static texts may be folded before this file's statics exist.
    static const std::array<char32_t, 0x180> latin = [] {
        std::array<char32_t, 0x180> t{};
        for (char32_t l = 0; l < t.size(); ++l)
            t[l] = l == CapitalDottedI || l == SmallDotlessI ? char32_t(u'i') : QChar::toLower(l);
        return t;
    }();
    if (c < latin.size())
        return latin[c];
    if (c == DotAbove)
        return 0;
    return QChar::toLower(c);
}

QString foldText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        if (const char32_t f = fold(c))
            out += QStringView(QChar::fromUcs4(f));
    }
    return out;
}

char32_t sortWeightOf(char32_t c)
{
    return sortWeight(c);
}

int compareForSort(std::string_view a, std::string_view b)
{
    // The + 1 keeps a weight of 0 from being taken for a dropped character.
    const int primary = compareBy(a, b, [](char32_t c) { return c == DotAbove ? char32_t(0) : sortWeight(c) + 1; });
    if (primary != 0)
        return primary;
    // "Ali" and "ali" tie above; their bytes 0x41 and 0x61 then put "Ali" first. Byte order in
    // UTF-8 is code point order, and 0 is returned only for identical texts.
    const int bytes = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (bytes != 0)
        return bytes < 0 ? -1 : 1;
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

void appendSortKey(std::string_view text, std::string &key)
{
    // Each weight plus one, in a code whose byte order is their order. The weights are signs and
    // digits (below 0x80), the alphabet (0x100-0x11F) and the rest (0x400 on): signs and digits
    // keep their byte, the letters of the alphabet take 0x81-0xA0, the rest 2 bytes led by
    // 0xA1-0xBF or 3 led by 0xC0-0xDF. A 0 byte ends them (a text that runs out first sorts
    // first); the text's own bytes follow for the final tie-break.
    // A character takes at most three code bytes (a stray byte read as U+FFFD takes three for
    // one): written through a pointer into that much room, since a sort keys every row it orders.
    const size_t start = key.size();
    key.resize(start + 4 * text.size() + 1);
    auto *o = reinterpret_cast<unsigned char *>(key.data() + start);
    auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while (p < end) {
        const char32_t c = nextUtf8(p, end);
        if (c == DotAbove)
            continue;
        const char32_t v = sortWeight(c) + 1;
        if (v <= 0x80) {
            *o++ = static_cast<unsigned char>(v);
        } else if (v <= 0x120) {
            *o++ = static_cast<unsigned char>(v - 0x101 + 0x81);
        } else if (const char32_t x = v - 0x401; x < 0x1F00) {
            *o++ = static_cast<unsigned char>(0xA1 + (x >> 8));
            *o++ = static_cast<unsigned char>(x & 0xFF);
        } else {
            const char32_t y = x - 0x1F00;
            *o++ = static_cast<unsigned char>(0xC0 + (y >> 16));
            *o++ = static_cast<unsigned char>((y >> 8) & 0xFF);
            *o++ = static_cast<unsigned char>(y & 0xFF);
        }
    }
    *o++ = 0;
    std::memcpy(o, text.data(), text.size());
    key.resize(size_t(o - reinterpret_cast<unsigned char *>(key.data())) + text.size());
}

int compareFolded(std::string_view a, std::string_view b)
{
    return compareBy(a, b, [](char32_t c) {
        const char32_t f = fold(c);
        return f == 0 ? char32_t(0) : sortWeight(f) + 1;
    });
}

LikePattern::LikePattern(std::string_view pattern, char32_t escape)
{
    auto *p = reinterpret_cast<const unsigned char *>(pattern.data());
    const auto *end = p + pattern.size();
    while (p < end) {
        char32_t c = nextUtf8(p, end);
        // An escape as the last pattern character has nothing to act on and is read like any other
        // character.
        if (escape != 0 && c == escape && p < end) {
            if (const char32_t f = fold(nextUtf8(p, end)))
                m_items.push_back({Literal, f});
            continue;
        }
        if (c == u'%') {
            if (m_items.empty() || m_items.back().kind != Run)
                m_items.push_back({Run, 0});
        } else if (c == u'_') {
            m_items.push_back({One, 0});
        } else if (const char32_t f = fold(c)) {
            m_items.push_back({Literal, f});
        }
    }
    // "abc%" and "%abc%" are what the searches build; they need no backtracking.
    const size_t n = m_items.size();
    auto literalsBetween = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (m_items[i].kind != Literal)
                return false;
        return true;
    };
    // A pattern of "%" alone lands here with an empty m_literal, and so matches every text.
    if (n >= 1 && m_items[n - 1].kind == Run && literalsBetween(0, n - 1))
        m_shape = Shape::Prefix;
    else if (n >= 3 && m_items[0].kind == Run && m_items[n - 1].kind == Run && literalsBetween(1, n - 1))
        m_shape = Shape::Contains;
    if (m_shape != Shape::General)
        for (const Item &i : m_items)
            if (i.kind == Literal)
                m_literal.push_back(i.c);
}

bool LikePattern::matches(std::string_view utf8Text) const
{
    if (m_shape == Shape::Prefix) { // only as many letters as the pattern holds
        auto *p = reinterpret_cast<const unsigned char *>(utf8Text.data());
        const auto *end = p + utf8Text.size();
        size_t k = 0;
        while (k < m_literal.size() && p < end) {
            const unsigned b = *p;
            char32_t f;
            if (b < 0x80) {
                ++p;
                f = b >= u'A' && b <= u'Z' ? b + 32 : b;
            } else if ((f = fold(nextUtf8(p, end))) == 0) {
                continue;
            }
            if (f != m_literal[k++])
                return false;
        }
        return k == m_literal.size();
    }
    thread_local std::u32string buffer;
    const std::u32string_view text(buffer.data(), foldUtf8(utf8Text, buffer));
    switch (m_shape) {
    case Shape::Prefix:
        return text.size() >= m_literal.size() && text.compare(0, m_literal.size(), m_literal) == 0;
    case Shape::Contains:
        return text.find(m_literal) != std::u32string_view::npos;
    case Shape::General:
        break;
    }
    const size_t m = m_items.size();
    const size_t n = text.size();
    size_t p = 0, t = 0;
    size_t runP = std::u32string::npos, runT = 0;
    while (t < n) {
        if (p < m && ((m_items[p].kind == Literal && m_items[p].c == text[t]) || m_items[p].kind == One)) {
            ++p;
            ++t;
        } else if (p < m && m_items[p].kind == Run) {
            runP = p++;
            runT = t;
        } else if (runP != std::u32string::npos) {
            p = runP + 1;
            t = ++runT;
        } else {
            return false;
        }
    }
    while (p < m && m_items[p].kind == Run)
        ++p;
    return p == m;
}

QString digitsOf(QStringView text)
{
    QString out;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            out += c;
    return out;
}

} // namespace lumo::turkish
