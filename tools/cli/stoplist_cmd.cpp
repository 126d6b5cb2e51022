#include "stoplist_cmd.h"

#include "cli.h"
#include "cliprogram.h"

#include "core/textfile.h"
#include "imports/stoplistfile.h"
#include "messaging/stoplist.h"

#include <QFileInfo>

namespace lumo::cli {

namespace {
const QString Usage = QStringLiteral(
    "Kullanım: lumosms-cli stoplist list | add NUMARA [--note NOT] | remove NUMARA | import DOSYA [--column SÜTUN] "
    "[--note NOT] | export DOSYA");
} // namespace

int stoplistCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err)
{
    const Parsed a = parse(args, {QStringLiteral("note"), QStringLiteral("column")}, {});
    const QString verb = a.words.value(0);
    const bool one = verb == u"add" || verb == u"remove" || verb == u"import" || verb == u"export";
    if (!(verb == u"list" && a.words.size() == 1) && !(one && a.words.size() == 2))
        throw UsageError{Usage};
    if ((a.has(QStringLiteral("note")) && verb != u"add" && verb != u"import") ||
        (a.has(QStringLiteral("column")) && verb != u"import"))
        throw UsageError{Usage};
    p.openDatabase();
    StopList list(p.store.contacts());
    const QString arg = a.words.value(1);
    const QString note = a.value(QStringLiteral("note"));
    if (verb == u"list") {
        for (const QString &line : list.exportLines())
            out << line << Qt::endl;
        return Ok;
    }
    if (verb == u"add") {
        switch (list.add(arg, note, p.clock.now())) {
        case StopList::Added::Added:
            err << stoplist::MsgAdded.arg(stopKey(arg)) << Qt::endl;
            return Ok;
        case StopList::Added::Exists:
            err << stoplist::MsgExists.arg(stopKey(arg)) << Qt::endl;
            return Ok;
        case StopList::Added::Invalid:
            break;
        }
        err << stoplist::MsgInvalid.arg(arg) << Qt::endl;
        return BadInput;
    }
    if (verb == u"remove") {
        if (list.remove(arg)) {
            err << stoplist::MsgRemoved.arg(stopKey(arg)) << Qt::endl;
            return Ok;
        }
        err << (stopKey(arg).isEmpty() ? stoplist::MsgInvalid.arg(arg) : stoplist::MsgNotListed.arg(stopKey(arg)))
            << Qt::endl;
        return BadInput;
    }
    if (verb == u"export") {
        textfile::writeLines(arg, list.exportLines());
        return Ok;
    }
    // Without a note the file it came from is noted, as the window does.
    const StopList::Imported r = list.addAll(stopListNumbers(arg, a.value(QStringLiteral("column"))),
                                             note.isEmpty() ? QFileInfo(arg).fileName() : note, p.clock.now());
    err << textfile::toLf(stoplist::importSummary(r.added, r.existing, r.invalid)) << Qt::endl;
    return Ok;
}

} // namespace lumo::cli
