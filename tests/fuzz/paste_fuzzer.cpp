// libFuzzer target over every pasted-text reader. The first three bytes pick the three lines of
// the line picker; the rest is the pasted text (UTF-8, or any bytes).

#include "absence/pastedtext.h"

#include <QDate>

using namespace lumo::pasted;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const LinePick pick{data[0] % 101, data[1] % 101, data[2] % 101};
    QList<int> glyphs;
    const QString pastedText = fromClipboard(QString::fromUtf8(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3)),
                                             &glyphs);
    (void)glyphNote(glyphs);
    const QStringList raw = splitLines(pastedText);
    const QStringList lines = splitLines(normaliseSpaces(pastedText));
    const QDate day(2026, 12, 15);

    // The absence layouts, with the default markers and with markers taken from the text itself.
    Markers own;
    if (!raw.isEmpty()) {
        own.dash = raw.front().left(2);
        own.classMark = raw.front().mid(2, 4);
        own.blockEnd = raw.front().mid(6, 4);
    }
    for (Layout layout : {Layout::A, Layout::B, Layout::C}) {
        (void)readAbsences(lines, layout, day);
        (void)readAbsences(lines, layout, day, own);
    }

    (void)readClassLists(lines);
    (void)readManualList(lines, QStringLiteral("9A"));
    for (TotalsKind kind : {TotalsKind::Full, TotalsKind::TwoNumbers})
        (void)readTotals(lines, kind, 2026);

    // The parents report with the picked marks, or marks read from the text when they do not match.
    (void)checkPick(raw, pick);
    ParentMarks marks;
    if (const auto picked = marksFromPick(raw, pick))
        marks = *picked;
    else if (raw.size() > 2)
        marks = ParentMarks{raw[0].left(6), raw[1].left(15), raw[2].left(10)};
    int calls = 0;
    for (ParentMethod m : {ParentMethod::M1, ParentMethod::M2, ParentMethod::M3, ParentMethod::M4, ParentMethod::M2004}) {
        (void)walkParents(
            m == ParentMethod::M2004 ? raw : lines, m, marks,
            [&](const StudentLine &s) { return (++calls + s.ogrencino.size()) % 3 != 0; }, [&] { return calls % 2 == 0; });
    }
    return 0;
}
