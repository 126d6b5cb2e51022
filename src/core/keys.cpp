/*
 * Turns a keystroke notation text into a list of Stroke values and, in the other direction,
 * escapes plain text for that notation. parse() reads once from left to right: modifier signs
 * collect until a stroke or a group takes them, and a stroke gets its key from namedKeys() or
 * charStroke(). The first error ends the reading, with the strokes before it kept in the result.
 * literal() braces the special characters, so that parse() gives them back as typed characters.
 */
#include "keys.h"

#include <QHash>

namespace lumo::keys {

namespace {
constexpr int Shift = 0x02000000; // Qt::ShiftModifier
constexpr int Ctrl = 0x04000000;  // Qt::ControlModifier
constexpr int Alt = 0x08000000;   // Qt::AltModifier

// The names are stored in capitals, so a lookup has to pass an upper-case name, as parse() does.
const QHash<QString, int> &namedKeys()
{
    // Qt::Key values, written out so this stays free of QtGui.
    static const QHash<QString, int> keys = {
        {QStringLiteral("BACKSPACE"), 0x01000003},  {QStringLiteral("BKSP"), 0x01000003},
        {QStringLiteral("BS"), 0x01000003},         {QStringLiteral("BREAK"), 0x01000008},
        {QStringLiteral("CAPSLOCK"), 0x01000024},   {QStringLiteral("CLEAR"), 0x0100000b},
        {QStringLiteral("DEL"), 0x01000007},        {QStringLiteral("DELETE"), 0x01000007},
        {QStringLiteral("DOWN"), 0x01000015},       {QStringLiteral("END"), 0x01000011},
        {QStringLiteral("ENTER"), 0x01000004},      {QStringLiteral("ESC"), 0x01000000},
        {QStringLiteral("ESCAPE"), 0x01000000},     {QStringLiteral("HELP"), 0x01000058},
        {QStringLiteral("HOME"), 0x01000010},       {QStringLiteral("INS"), 0x01000006},
        {QStringLiteral("LEFT"), 0x01000012},       {QStringLiteral("NUMLOCK"), 0x01000025},
        {QStringLiteral("PGDN"), 0x01000017},       {QStringLiteral("PGUP"), 0x01000016},
        {QStringLiteral("PRTSC"), 0x01000009},      {QStringLiteral("RIGHT"), 0x01000014},
        {QStringLiteral("SCROLLLOCK"), 0x01000026}, {QStringLiteral("TAB"), 0x01000001},
        {QStringLiteral("UP"), 0x01000013},
    };
    static const QHash<QString, int> withF = [] {
        QHash<QString, int> k = keys;
        // F1 is 0x01000030 and the others follow without gaps, so F16 becomes 0x01000030 + 15 =
        // 0x0100003f.
        for (int i = 1; i <= 16; ++i)
            k.insert(QStringLiteral("F") + QString::number(i), 0x01000030 + i - 1);
        return k;
    }();
    return withF;
}

// A character as a key: letters and digits by their own key; everything else printable by
// its Unicode value. Control characters have no key.
bool charStroke(QChar c, int modifiers, Stroke &out)
{
    // A QChar is one UTF-16 unit: a character beyond U+FFFF arrives as two surrogates and is
    // refused here, as are tab and line feed.
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
        c.category() == QChar::Other_Surrogate || c.category() == QChar::Other_NotAssigned)
        return false;
    out.modifiers = modifiers;
    const QChar upper = c.toUpper();
    // "a" and "A" both give 0x41, while "ş" keeps its own 0x015f because its capital is not ASCII.
    out.key = (upper.unicode() < 0x80) ? upper.unicode() : c.unicode();
    // With Ctrl or Alt held the stroke carries no text; Shift alone leaves it in place.
    out.text = (modifiers & (Ctrl | Alt)) ? QString() : QString(c);
    return true;
}
} // namespace

Parsed parse(const QString &s)
{
    Parsed p;
    int pending = 0;
    QList<int> groupMods; // modifiers held by each open group
    // Combining every open group makes nesting add up: in "^(a+b)" the a gets Ctrl and the b gets
    // Ctrl and Shift, 0x06000000.
    auto held = [&] {
        int m = pending;
        for (int g : groupMods)
            m |= g;
        return m;
    };
    auto push = [&](Stroke st) {
        p.strokes << st;
        pending = 0;
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'+') {
            pending |= Shift;
        } else if (c == u'^') {
            pending |= Ctrl;
        } else if (c == u'%') {
            pending |= Alt;
        } else if (c == u'~') {
            push({0x01000004, held(), QStringLiteral("\r")});
        } else if (c == u'(') {
            groupMods << pending;
            pending = 0;
        } else if (c == u')') {
            // A ")" without an open group is passed over, and a "(" still open at the end raises
            // no error either.
            if (!groupMods.isEmpty())
                groupMods.removeLast();
            pending = 0;
        } else if (c == u'{') {
            // "{}}" is the closing brace itself.
            qsizetype close = s.indexOf(u'}', i + 2);
            // Taking the first "}" would end "{}}" too early, with an empty name. "{}" without a
            // second closing brace gives MsgNoClose.
            if (i + 1 < s.size() && s.at(i + 1) == u'}')
                close = i + 2 < s.size() && s.at(i + 2) == u'}' ? i + 2 : -1;
            else
                close = s.indexOf(u'}', i + 1);
            if (close < 0) {
                p.error = MsgNoClose;
                return p;
            }
            QString body = s.mid(i + 1, close - i - 1);
            i = close;
            int repeat = 1;
            const qsizetype space = body.indexOf(u' ');
            // Position 0 is left out so that "{ }" stays the space character. "{LEFT 3}" splits
            // into LEFT and 3; a count of 0 is accepted and adds no stroke.
            if (space > 0) {
                bool ok = false;
                repeat = body.mid(space + 1).trimmed().toInt(&ok);
                if (!ok || repeat < 0) {
                    p.error = MsgInvalidKeyName;
                    return p;
                }
                body = body.left(space);
            }
            Stroke st;
            if (body.size() == 1) {
                if (!charStroke(body.at(0), held(), st)) {
                    p.error = MsgInvalidCharacter;
                    return p;
                }
            } else {
                const auto it = namedKeys().constFind(body.toUpper());
                if (it == namedKeys().constEnd()) {
                    p.error = MsgInvalidKeyName;
                    return p;
                }
                st.key = *it;
                st.modifiers = held();
                if (*it == 0x01000004)
                    st.text = QStringLiteral("\r");
                else if (*it == 0x01000001)
                    st.text = QStringLiteral("\t");
            }
            for (int r = 0; r < repeat; ++r)
                p.strokes << st;
            // Cleared even when the count was 0, so "+{a 0}b" gives a b without Shift.
            pending = 0;
        } else {
            Stroke st;
            if (!charStroke(c, held(), st)) {
                p.error = MsgInvalidCharacter;
                return p;
            }
            push(st);
        }
    }
    return p;
}

QString literal(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        // Brackets mean nothing to parse(), but "{[}" reads back as the same single character.
        // "5+(a)" becomes "5{+}{(}a{)}".
        if (QStringLiteral("+^%~(){}[]").contains(c))
            out += u'{' + QString(c) + u'}';
        else
            out += c;
    }
    return out;
}

} // namespace lumo::keys
