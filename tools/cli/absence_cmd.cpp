/*
 * Imports a day's absence sheet into the absence list, or prints that list, one line per row. An
 * import settles its arguments, the day, the file and the kind of sheet before it opens the
 * database, so refused input leaves the stored list as it was. What it prints at the end is the
 * whole list, not just the rows it added.
 */
#include "absence_cmd.h"

#include "cli.h"
#include "cliprogram.h"

#include "absence/absencelist.h"
#include "absence/dailyimport.h"
#include "absence/students.h"
#include "core/errors.h"
#include "imports/sheetreader.h"

#include <QFileInfo>

namespace lumo::cli {

namespace {
const QString Usage = QStringLiteral(
    "Kullanım: lumosms-cli absence import DOSYA [--day YYYY-AA-GG] [--kind detailed|inday] | absence list");

void printRows(AbsenceList &list, QTextStream &out)
{
    for (const AbsenceRow &r : allAbsenceRows(list.view()))
        out << absenceRowLine(r) << Qt::endl;
}

int importCommand(Program &p, const Parsed &a, QTextStream &out, QTextStream &err)
{
    const QString path = a.words.value(1);
    const QString kind = a.has(QStringLiteral("kind")) ? a.value(QStringLiteral("kind")) : QStringLiteral("detailed");
    // The verb is itself a word, so two words mean exactly one file; "import a.xls b.xls" has
    // three and ends in the usage text.
    if (a.words.size() != 2 || (kind != u"detailed" && kind != u"inday"))
        throw UsageError{Usage};
    std::optional<QDate> day;
    if (a.has(QStringLiteral("day"))) {
        day = QDate::fromString(a.value(QStringLiteral("day")), Qt::ISODate);
        // A date that does not exist, such as 2026-02-30, parses to an invalid QDate and stops
        // here.
        if (!day->isValid()) {
            err << QStringLiteral("Gün YYYY-AA-GG biçiminde olmalıdır (örnek: 2026-12-15).") << Qt::endl;
            return BadInput;
        }
    }
    if (!QFileInfo(path).isFile()) {
        p.prompter.info(absence::MsgFileMissing);
        return BadInput;
    }
    std::unique_ptr<SheetRows> sheet;
    try {
        sheet = openReportSheet(path);
    } catch (const FileError &e) {
        p.prompter.info(e.message());
        return BadInput;
    } catch (const DataError &e) {
        p.prompter.info(e.message());
        return BadInput;
    }
    const bool detailed = kind == u"detailed";
    // Without --day a detailed report is cut down to the clock's today. The in-day importer gets
    // the empty optional instead, so it can tell that no day was given.
    if (detailed && !restrictToDay(*sheet, day.value_or(p.clock.today()))) {
        p.prompter.info(absence::MsgNoDateColumn);
        return BadInput;
    }
    if (!detailed && !isInDayReport(*sheet)) {
        p.prompter.info(absence::MsgWrongInDaySheet);
        return BadInput;
    }

    p.openDatabase();
    AbsenceList list(p.store, *p.settings);
    if (!list.connect(p.prompter))
        return DataFailure;
    const StudentDirectory students = StudentDirectory::load(p.store.contacts());
    int code = Ok;
    try {
        if (detailed)
            importDetailedReport(*sheet, day.value_or(p.clock.today()), list, students, p.prompter);
        else
            importInDayReport(*sheet, day, list, students, p.prompter);
    } catch (const DataError &e) {
        // The rows stored before the row that stopped the import stay, as in the window.
        p.prompter.info(e.message());
        // Only the exit code changes: the list is still printed below, so the rows that did get in
        // can be seen.
        code = BadInput;
    }
    printRows(list, out);
    return code;
}
} // namespace

int absenceCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err)
{
    const Parsed a = parse(args, {QStringLiteral("day"), QStringLiteral("kind")}, {});
    const QString verb = a.words.value(0);
    if (verb == u"import")
        return importCommand(p, a, out, err);
    if (verb == u"list" && a.words.size() == 1 && a.values.isEmpty()) {
        AbsenceList list(p.store, *p.settings);
        if (!list.connect(p.prompter))
            return DataFailure;
        printRows(list, out);
        return Ok;
    }
    throw UsageError{Usage};
}

} // namespace lumo::cli
