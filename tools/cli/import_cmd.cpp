/*
 * Imports a spreadsheet into the contact database, choosing the kind of import from the first
 * word. importCommand settles help, the saved student and staff lists, and every rule about
 * options before it opens the workbook, and opens the database only once the sheet has been found.
 * One PhoneBookImport then does the chosen import, and its counts become the printed summary and
 * the exit code.
 */
#include "import_cmd.h"
#include "tablefile_cmd.h"

#include "cli.h"
#include "cliprogram.h"

#include "core/errors.h"
#include "core/store.h"
#include "core/tableview.h"
#include "imports/eslfile.h"
#include "imports/phonebookimport.h"
#include "imports/sheetreader.h"

#include <QFileInfo>

namespace lumo::cli {

namespace {

const QString Usage = QStringLiteral(
    "Kullanım: lumosms-cli import totals DOSYA [--term first|second|high-school] [--keep-names] [--sheet SAYFA]\n"
    "          lumosms-cli import registration DOSYA [--map AD.esl] [--sheet SAYFA]\n"
    "          lumosms-cli import free DOSYA --map AD.esl [--staff] [--sheet SAYFA]\n"
    "          lumosms-cli import names DOSYA [--sheet SAYFA]\n"
    "          lumosms-cli import classlist DOSYA [--sheet SAYFA]   (e-Okul Sınıf Listesi; ilk sayfa)");

// A mapping list named on the command line: a file of the data folder, or a path.
QStringList mappingFile(Program &p, const QString &name)
{
    // The data folder wins over a file of the same name elsewhere. The name is used as a path only
    // if it is missing there and exists as given; if it exists in neither place, the data folder's
    // path is the one handed to esl::read.
    const QString inData = p.folder.dataFile(name);
    const QString path = QFileInfo::exists(inData) || !QFileInfo::exists(name) ? inData : name;
    return esl::read(path).lines;
}

} // namespace

int importCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err)
{
    // Help is looked for before parsing, because parse would refuse "--help" as an unknown option.
    if (args.contains(QStringLiteral("--help"))) {
        out << Usage << Qt::endl;
        return Ok;
    }
    // The saved student/staff lists share the verb with the window's imports.
    if (const QString first = args.value(0); first == u"students" || first == u"staff")
        return importTableCommand(p, args, out, err);
    const Parsed a = parse(args, {QStringLiteral("map"), QStringLiteral("sheet"), QStringLiteral("term")},
                           {QStringLiteral("keep-names"), QStringLiteral("staff")});
    const QString kind = a.words.value(0);
    const QStringList kinds{QStringLiteral("totals"), QStringLiteral("registration"), QStringLiteral("free"),
                            QStringLiteral("names"), QStringLiteral("classlist")};
    // Exactly two words are needed, the kind and the file, so a file name with an unquoted space
    // ends in the usage text.
    if (a.words.size() != 2 || !kinds.contains(kind))
        throw UsageError{Usage};
    const bool totals = kind == u"totals";
    // Options that the chosen kind would not use are refused instead of ignored: --map goes with
    // registration and free, --term and --keep-names with totals, --staff with free. For free the
    // mapping is required, while registration falls back on a default list further down.
    if ((a.has(QStringLiteral("map")) && (totals || kind == u"names" || kind == u"classlist")) ||
        (kind == u"free" && !a.has(QStringLiteral("map"))) ||
        ((a.has(QStringLiteral("term")) || a.has(QStringLiteral("keep-names"))) && !totals) ||
        (a.has(QStringLiteral("staff")) && kind != u"free"))
        throw UsageError{Usage};
    AbsenceVariant variant = AbsenceVariant::FirstTerm;
    if (a.has(QStringLiteral("term"))) {
        const QString term = a.value(QStringLiteral("term"));
        if (term == u"second")
            variant = AbsenceVariant::SecondTerm;
        else if (term == u"high-school")
            variant = AbsenceVariant::HighSchool;
        else if (term != u"first")
            throw UsageError{Usage};
    }

    const auto workbook = Workbook::open(a.words[1]);
    // A sheet named with --sheet is taken for every kind, including classlist; only without it
    // does the kind decide how the sheet is picked.
    const auto sheet = a.has(QStringLiteral("sheet")) ? workbook->sheet(a.value(QStringLiteral("sheet")))
        : kind == u"classlist"                        ? openClassListSheet(*workbook)
                                                      : openImportSheet(*workbook, p.prompter);
    // Opened only now, so an unreadable workbook or a missing sheet ends the command before the
    // database is touched.
    p.openDatabase();
    out << importmsg::willImport(sheet->rowCount()) << Qt::endl;
    PhoneBookImport import(p.store, *p.settings, p.prompter, p.clock);
    ImportResult r;
    if (totals) {
        // The option is turned round here: the import is passed true when --keep-names is absent.
        r = import.absenceTotals(*sheet, variant, !a.has(QStringLiteral("keep-names")));
    } else if (kind == u"registration") {
        r = import.registration(
            *sheet, mappingFile(p, a.has(QStringLiteral("map")) ? a.value(QStringLiteral("map")) : esl::Registration));
    } else if (kind == u"free") {
        r = import.freeTransfer(*sheet, mappingFile(p, a.value(QStringLiteral("map"))),
                                a.has(QStringLiteral("staff")) ? FreeTarget::Staff : FreeTarget::Students);
    } else if (kind == u"classlist") {
        r = import.classList(*sheet);
    } else {
        r = import.updateByName(*sheet);
    }
    out << QStringLiteral("kaydedilen: %1, eklenen: %2, aktarılamayan: %3").arg(r.saved).arg(r.added).arg(r.failed)
        << Qt::endl;
    // One failed row is enough for a non-zero exit code: 200 saved and 1 failed gives BadInput,
    // although the summary still shows the 200.
    return r.failed > 0 ? BadInput : Ok;
}

} // namespace lumo::cli
