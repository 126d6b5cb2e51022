#pragma once

#include <QList>
#include <QString>

namespace lumo::keys {

// The keystroke notation: "+" Shift, "^" Ctrl, "%" Alt, "~" Enter; parentheses apply the pending
// modifiers to a group; "{NAME}" or "{NAME n}" a named key (repeated n times); "{+}" and the
// like the character itself, "{{}" and "{}}" the braces.
struct Stroke {
    int key = 0;       // a Qt::Key value
    int modifiers = 0; // Qt::KeyboardModifiers bits
    QString text;      // the character typed, when the key types one
};

struct Parsed {
    QList<Stroke> strokes;
    QString error; // "Invalid Key Name", "Invalid KeyName" or "No Close"; strokes up to it are kept
};

inline const QString Title = QStringLiteral("SendKeys");
inline const QString MsgInvalidKeyName = QStringLiteral("Invalid Key Name");
inline const QString MsgInvalidCharacter = QStringLiteral("Invalid KeyName");
inline const QString MsgNoClose = QStringLiteral("No Close");

Parsed parse(const QString &sequence);

// A literal text written in the notation: the characters that mean something are braced.
QString literal(const QString &text);

} // namespace lumo::keys
