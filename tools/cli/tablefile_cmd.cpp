#include "tablefile_cmd.h"

#include "cli.h"
#include "cliprogram.h"
#include "contacts/tablefile.h"
#include "core/errors.h"
#include "core/tableview.h"

namespace lumo::cli {

namespace {
// The table a word names, or a usage error.
TableView &tableNamed(Program &p, const QStringList &args, const QString &verb)
{
    const Parsed a = parse(args, {}, {});
    if (a.words.size() != 2 || (a.words[0] != u"students" && a.words[0] != u"staff"))
        throw UsageError{QStringLiteral("Kullanım: lumosms-cli %1 students|staff DOSYA").arg(verb)};
    p.openDatabase();
    return a.words[0] == u"students" ? p.store.teldefteri() : p.store.personel();
}
} // namespace

int exportCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &)
{
    TableView &view = tableNamed(p, args, QStringLiteral("export"));
    const int rows = tablefile::exportTable(view, args.last());
    out << tablefile::MsgSaved << QStringLiteral(" (%1 satır)").arg(rows) << Qt::endl;
    return Ok;
}

int importTableCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err)
{
    TableView &view = tableNamed(p, args, QStringLiteral("import"));
    try {
        int blank = 0;
        const int rows = tablefile::importTable(view, args.last(), &blank);
        out << tablefile::receivedText(rows, blank) << Qt::endl;
    } catch (const DataError &e) {
        // A refused line: the rows before it are kept; the file or its values are at fault.
        err << QString(e.message()).replace(u'\r', u'\n') << Qt::endl;
        return BadInput;
    }
    return Ok;
}

} // namespace lumo::cli
