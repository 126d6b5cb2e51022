/*
 * Turns the command words into one file name and an optional sheet name, opens the workbook and
 * writes the chosen sheet to out as tab-separated lines. The rows come from a cursor that is
 * rewound and stepped once per output line, and each cell passes through one formatting helper so
 * that a line break inside a text cannot split a row. DataError and FileError end here as a
 * message on err and exit code 1; other exceptions pass on to the caller.
 */
#include "sheetcommand.h"

#include "core/errors.h"
#include "core/textfile.h"
#include "sheetinternal.h"
#include "sheetreader.h"

namespace lumo {

namespace {

// One row per line: control characters inside a text are written visibly.
QString escaped(QString s)
{
    s.replace(u'\t', QStringLiteral("\\t"));
    s.replace(u'\r', QStringLiteral("\\r"));
    s.replace(u'\n', QStringLiteral("\\n"));
    return s;
}

QString field(const Cell &cell)
{
    // Formatted here rather than by toText() to fix the pattern with seconds; the result holds no
    // tab or line break, so it needs no escaping.
    if (cell.type == Cell::DateTime)
        return cell.value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    return escaped(cell.toText());
}

int usage(QTextStream &err)
{
    err << QStringLiteral("Kullanım: lumosms-cli sheet DOSYA [--sheet SAYFA]") << Qt::endl;
    return 2;
}

} // namespace

int runSheetCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString file;
    QString sheetName;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == u"--sheet") {
            // The next word is taken as the sheet name whatever it looks like, even if it starts
            // with "--".
            if (i + 1 >= args.size())
                return usage(err);
            sheetName = args[++i];
        } else if (a.startsWith(u"--sheet=")) {
            // 8 is the length of "--sheet=". An empty name after it counts as no choice and leads
            // to the default sheet.
            sheetName = a.mid(8);
        } else if (a.startsWith(u"--") || !file.isEmpty()) {
            return usage(err);
        } else {
            file = a;
        }
    }
    if (file.isEmpty())
        return usage(err);

    try {
        const auto workbook = Workbook::open(file);
        const QStringList names = workbook->sheetNames();
        out << QStringLiteral("Sayfalar: ") << names.join(QStringLiteral(", ")) << '\n';
        if (sheetName.isEmpty()) {
            sheetName = workbook->findSheet(QStringLiteral("Sayfa1"));
            if (sheetName.isEmpty()) {
                if (names.isEmpty()) {
                    err << sheetmsg::noSheets(file) << Qt::endl;
                    return 1;
                }
                sheetName = names.first();
            }
        }
        const auto rows = workbook->sheet(sheetName);
        QStringList headings;
        for (const QString &name : rows->columnNames())
            headings.append(escaped(name));
        out << headings.join(u'\t') << '\n';
        const int columns = rows->columnCount();
        for (rows->first(); !rows->eof(); rows->next()) {
            QStringList fields;
            fields.reserve(columns);
            for (int c = 1; c <= columns; ++c)
                fields.append(field(rows->cell(c)));
            out << fields.join(u'\t') << '\n';
        }
        out.flush();
        return 0;
    } catch (const DataError &e) {
        // Rows already written go out before the message, so the two keep their order when both
        // streams share a terminal.
        out.flush();
        err << textfile::toLf(e.message()) << Qt::endl;
    } catch (const FileError &e) {
        out.flush();
        err << textfile::toLf(e.message()) << Qt::endl;
    }
    return 1;
}

} // namespace lumo
