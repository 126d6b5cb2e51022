/*
 * Parses key sequences in SendKeys notation and compares the strokes with the expected key codes,
 * modifiers and text. Parsing does not throw: a result carries both its strokes and an error text,
 * which is empty on success, so the tests look at both.
 */
#include "core/keys.h"

#include <gtest/gtest.h>

using namespace lumo;

namespace {
QString typed(const keys::Parsed &p)
{
    QString out;
    for (const auto &s : p.strokes)
        out += s.text;
    return out;
}
// Each modifier has its own bit, and 0 stands for a stroke without modifiers.
constexpr int Shift = 0x02000000, Ctrl = 0x04000000, Alt = 0x08000000;
} // namespace

TEST(Keys, PlainTextAndLiteralsArriveAsThemselves)
{
    // Holds characters with a meaning in the notation, such as + % ^ ~ and the brackets, so it
    // survives only if keys::literal escapes them.
    const QString placeholder = QStringLiteral("<# Ad+Soyad (%1) {x} ~^ #>");
    const keys::Parsed p = keys::parse(keys::literal(placeholder));
    EXPECT_TRUE(p.error.isEmpty());
    EXPECT_EQ(typed(p), placeholder);
    for (const auto &s : p.strokes)
        EXPECT_EQ(s.modifiers, 0);
}

TEST(Keys, ModifiersGroupsAndNamedKeys)
{
    // In "%(ab)c" Alt covers both letters of the group and ends before c. "{LEFT 3}" yields three
    // strokes. Letters are reported by their capital's code without Shift being set.
    struct Case {
        const char *sequence;
        QList<int> keys;
        QList<int> modifiers;
    } cases[] = {
        {"+a", {'A'}, {Shift}},
        {"^c", {'C'}, {Ctrl}},
        {"%(ab)c", {'A', 'B', 'C'}, {Alt, Alt, 0}},
        {"~", {0x01000004}, {0}},
        {"{ENTER}{tab}", {0x01000004, 0x01000001}, {0, 0}},
        {"{LEFT 3}", {0x01000012, 0x01000012, 0x01000012}, {0, 0, 0}},
        {"+{F5}", {0x01000034}, {Shift}},
        {"{{}{}}", {'{', '}'}, {0, 0}},
    };
    for (const auto &c : cases) {
        const keys::Parsed p = keys::parse(QString::fromLatin1(c.sequence));
        EXPECT_TRUE(p.error.isEmpty()) << c.sequence;
        ASSERT_EQ(p.strokes.size(), c.keys.size()) << c.sequence;
        for (int i = 0; i < c.keys.size(); ++i) {
            EXPECT_EQ(p.strokes[i].key, c.keys[i]) << c.sequence;
            EXPECT_EQ(p.strokes[i].modifiers, c.modifiers[i]) << c.sequence;
        }
    }
}

TEST(Keys, ErrorsKeepWhatCameBefore)
{
    // Strokes read before the fault are kept and parsing stops there: "ab{NOPE}c" yields "ab", and
    // the c is not added.
    struct Case {
        QString sequence;
        QString error;
        QString typedBefore;
    } cases[] = {
        {QStringLiteral("ab{NOPE}c"), keys::MsgInvalidKeyName, QStringLiteral("ab")},
        {QStringLiteral("ab{LEFT x}"), keys::MsgInvalidKeyName, QStringLiteral("ab")},
        {QStringLiteral("ab{ENTER"), keys::MsgNoClose, QStringLiteral("ab")},
        {QStringLiteral("a") + QChar(0x01) + QStringLiteral("b"), keys::MsgInvalidCharacter, QStringLiteral("a")},
    };
    for (const auto &c : cases) {
        const keys::Parsed p = keys::parse(c.sequence);
        EXPECT_EQ(p.error, c.error) << c.sequence.toStdString();
        EXPECT_EQ(typed(p), c.typedBefore) << c.sequence.toStdString();
    }
    EXPECT_EQ(keys::Title, QStringLiteral("SendKeys"));
}
