/*
 * Turns a table of strings into the XML of one sheet and passes it to writeXlsx as a workbook with
 * that single sheet.
 */
#include "tablesheet.h"

#include "xlsxbuilder.h"

#include <QRegularExpression>

namespace lumo::test {

namespace {
// Takes a zero-based column. The letters have no zero digit, hence the shift by one before each
// division: 25 gives "Z", and 26 becomes 27, which gives "A" twice, "AA".
QString columnLetters(int c)
{
    QString s;
    for (++c; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}
} // namespace

void writeTableSheet(const QString &path, const QList<QStringList> &rows, const QString &sheet)
{
    static const QRegularExpression number(QStringLiteral("^(0|[1-9][0-9]*)(\\.[0-9]+)?$"));
    QString cells;
    for (int r = 0; r < rows.size(); ++r) {
        cells += QStringLiteral("<row r=\"%1\">").arg(r + 1);
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString &v = rows[r][c];
            if (v.isEmpty())
                continue;
            const QString ref = columnLetters(c) + QString::number(r + 1);
            // Headings stay text even when they look like numbers, such as "2024". Text is escaped
            // for XML; a matched number holds digits and a point, so it needs no escaping.
            if (r > 0 && number.match(v).hasMatch())
                cells += QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref, v);
            else
                cells += QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">%2</t></is></c>")
                             .arg(ref, v.toHtmlEscaped());
        }
        cells += QStringLiteral("</row>");
    }
    XlsxContent book;
    book.sheets.push_back({sheet, cells});
    writeXlsx(path, book);
}

} // namespace lumo::test
