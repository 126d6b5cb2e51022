/*
 * Turns the "absence" words of the command line into work on the daily absence list or into in-day
 * notices. absenceCommand parses the words and either lists the stored rows or hands over to
 * importCommand, which reads a detailed report into the list or passes the in-day kind on to
 * inDayCommand. The in-day path leaves the absence list alone: it builds notices from the sheet
 * and sends them through NoticeSender and SendRun. Listed rows and notices go to `out`, while
 * headers and most refusals go to `err` or the prompter, so a script can read `out` by itself.
 * Input is checked before the database is opened on both import paths.
 */
#include "absence_cmd.h"

#include "cli.h"
#include "cliprogram.h"

#include "absence/absencelist.h"
#include "absence/absencetypes.h"
#include "absence/dailyimport.h"
#include "absence/dailysteps.h"
#include "absence/notice.h"
#include "absence/noticesender.h"
#include "absence/students.h"
#include "core/errors.h"
#include "imports/sheetreader.h"
#include "messaging/gateway.h"
#include "messaging/sendrun.h"

#include <QFileInfo>
#include <memory>

namespace lumo::cli {

namespace {
const QString Usage = QStringLiteral(
    "Kullanım: lumosms-cli absence import DOSYA [--day YYYY-AA-GG] [--kind detailed] | absence list\n"
    "          absence import DOSYA --kind inday [--types KOD,KOD...] [--template METİN] [--signature METİN |\n"
    "                 --no-signature] [--front | --end] [--one-sms] [--send] [--yes] [--new-only]");

// The questions of a run answered from the command line, each answer printed after its question:
// "--yes" takes "Evet", "--new-only" the third answer (only the new or today's notices); without
// them every question is answered "Hayır", as the window's default button.
class ScriptAnswers final : public Prompter {
public:
    // Holds the inner prompter by reference, so that prompter must outlive this object and
    // whatever asks through it.
    ScriptAnswers(Prompter &inner, bool yes, bool newOnly) : m_inner(inner), m_yes(yes), m_newOnly(newOnly) {}
    void info(const QString &text, const QString &title) override { m_inner.info(text, title); }
    bool ask(const QString &text, const QString &title) override
    {
        // A yes/no question looks at "--yes" alone. With "--new-only" by itself it is still
        // answered no, although choose() would take the third answer.
        m_inner.info(text + (m_yes ? QStringLiteral(" (evet)") : QStringLiteral(" (hayır)")), title);
        return m_yes;
    }
    Choice choose(const QString &text, const QString &third, const QString &title) override
    {
        // "--new-only" is tested first and so wins when both options are given: choose() then
        // returns Third while ask() returns true. With "--yes" alone the result is Yes, and with
        // neither it is No.
        const Choice c = m_newOnly ? Choice::Third : m_yes ? Choice::Yes : Choice::No;
        const QString answer = c == Choice::Third ? third
            : c == Choice::Yes                    ? QStringLiteral("evet")
                                                  : QStringLiteral("hayır");
        m_inner.info(text + QStringLiteral(" (") + answer + u')', title);
        return c;
    }
    std::optional<QString> input(const QString &t, const QString &p, const QString &v) override
    {
        return m_inner.input(t, p, v);
    }
    // No file dialog can be answered from a script, so both file questions return an empty name
    // and print nothing.
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &, const QString &) override { return {}; }
    void report(const QString &title, const QString &heading, const QStringList &lines) override
    {
        m_inner.report(title, heading, lines);
    }

private:
    Prompter &m_inner;
    bool m_yes, m_newOnly;
};

// One notice as the listing shows it: the absence, the recipient entry and the notice, whose line
// breaks (the sender put before it) are written "\r".
QString noticeLine(const NoticeLists::Entry &e)
{
    QString notice = e.notice;
    // Both kinds of line break become visible two-character marks, which keeps one notice on one
    // output line. A notice "OKUL", carriage return, "Metin" is listed as OKUL\rMetin.
    notice.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    return e.absence + u'|' + e.recipient + u'|' + notice;
}

// What the in-day window does with its report, the absence list left alone: the sheet read and
// its row count told, the notices built under the window's rules, then listed, or sent with
// "--send" through the window's run (its questions answered by "--yes" / "--new-only").
int inDayCommand(Program &p, const Parsed &a, QTextStream &out, QTextStream &err)
{
    if (a.has(QStringLiteral("day"))) {
        err << QStringLiteral("Gün içi raporda gün seçilmez: pencere gibi sayfanın bütün satırları okunur, başka "
                              "günlerin satırları göndermeden önce sorulur.")
            << Qt::endl;
        return BadInput;
    }
    NoticeOptions o;
    o.window = NoticeWindow::InDay;
    // The saved choices are optional at two levels: the file may give none, and a type in it may
    // have no tick. In both cases the type keeps the state a new AbsenceTypes gives it.
    const auto choices = readChoiceFile(p.folder, ChoiceFile::InDay);
    if (choices)
        for (int k = 0; k < absence::TypeCount; ++k)
            if (const auto tick = choices->ticks[size_t(k)])
                o.types.setTicked(k, *tick);
    if (a.has(QStringLiteral("types"))) {
        // Codes on the command line replace the saved choices instead of adding to them, so the
        // types start again from a new object before the named ones are ticked.
        o.types = AbsenceTypes();
        // Empty parts are skipped and spaces trimmed, so "A, ,B" looks up the blank part too and
        // refuses it, while "A,,B" gives just A and B. One unknown code stops the command before
        // the sheet or the database is opened.
        for (const QString &code : a.value(QStringLiteral("types")).split(u',', Qt::SkipEmptyParts)) {
            const int k = o.types.find(code.trimmed());
            if (k < 0) {
                err << QStringLiteral("Bilinmeyen devamsızlık türü: ") << code.trimmed() << Qt::endl;
                return BadInput;
            }
            o.types.setTicked(k, true);
        }
    }
    o.templateText = a.has(QStringLiteral("template")) ? a.value(QStringLiteral("template")) : absence::DefaultTemplate;
    o.oneSmsOnly = a.has(QStringLiteral("one-sms"));

    InDayReportSteps steps(p.prompter);
    const auto opened = steps.open(a.words.value(1));
    if (!opened)
        return BadInput;
    // Goes to `err` so that `out` carries nothing but notice lines.
    err << absence::inDayHeader(opened->rows) << QStringLiteral(", tarih: ") << opened->day << Qt::endl;
    // The source is built on the sheet held by `steps`, so `steps` has to stay in scope until the
    // run below is over. The check that follows refuses another kind of report before the database
    // is touched.
    SheetNoticeSource source(*steps.sheet());
    if (!source.isRightReport()) {
        p.prompter.info(absence::MsgWrongInDaySheet);
        return BadInput;
    }

    p.openDatabase();
    const AccountValues account = p.account();
    o.sender.add = !a.has(QStringLiteral("no-signature"));
    o.sender.text = a.has(QStringLiteral("signature")) ? a.value(QStringLiteral("signature")) : account.gonderen;
    // "--end" is looked at first and wins over "--front". With neither, the stored setting decides
    // the place, so the same command can put the sender differently on two computers.
    o.sender.atEnd = a.has(QStringLiteral("end")) ? true
        : a.has(QStringLiteral("front"))          ? false
                                                  : p.settings->readRegistryBool(QStringLiteral("gond_ekle2"));

    // From here on the questions of the run go through `answers` and not through p.prompter
    // directly. The objects below are handed to one another, so their order of declaration
    // matters: the client before the gateway, the gateway before the run, the run before the
    // sender.
    ScriptAnswers answers(p.prompter, a.has(QStringLiteral("yes")), a.has(QStringLiteral("new-only")));
    const auto http = std::make_unique<HttpClient>(HttpClient::timeoutSetting(*p.settings));
    Gateway gw(*http, *p.settings);
    SendRun run(gw, p.store.mesajlar(), p.clock, answers);
    const auto sendChecks = p.sendChecks(answers);
    // The run gets a bare pointer; `sendChecks` keeps the ownership and must live for as long as
    // the run is used.
    run.setChecks(sendChecks.get());
    NoticeSender sender(p.store, *p.settings, answers, p.clock, account, run);
    NoticeSender::Request r;
    r.options = o;
    r.reportPath = QFileInfo(a.words.value(1)).absoluteFilePath();
    // Without "--send" the request is a dry run: the notices are built and listed by the same
    // sender.run call, and the exit code is Ok whatever else the outcome holds.
    r.dryRun = !a.has(QStringLiteral("send"));
    try {
        const NoticeSender::Outcome outcome = sender.run(source, r);
        for (const NoticeLists::Entry &e : outcome.lists.entries())
            out << noticeLine(e) << Qt::endl;
        if (r.dryRun)
            return Ok;
        if (!outcome.requested)
            return BadInput;
        // Parts that were not sent or whose fate is unknown are tested before refusals. With one
        // part refused and one unknown the result is therefore Transport, not Refused.
        if (outcome.result.count(PartState::NotSent) + outcome.result.count(PartState::Unknown) > 0)
            return Transport;
        return outcome.accepted && outcome.result.allAccepted() ? Ok : Refused;
    } catch (const DataError &e) {
        p.prompter.info(e.message());
        return DataFailure;
    }
}

void printRows(AbsenceList &list, QTextStream &out)
{
    for (const AbsenceRow &r : allAbsenceRows(list.view()))
        out << absenceRowLine(r) << Qt::endl;
}

// Lives in the unnamed namespace and is separate from the importCommand that run() calls for the
// "import" command.
int importCommand(Program &p, const Parsed &a, QTextStream &out, QTextStream &err)
{
    const QString path = a.words.value(1);
    const QString kind = a.has(QStringLiteral("kind")) ? a.value(QStringLiteral("kind")) : QStringLiteral("detailed");
    // Exactly two words are expected, "import" and the file. Both kinds pass this test, so
    // inDayCommand can rely on a.words holding the path.
    if (a.words.size() != 2 || (kind != u"detailed" && kind != u"inday"))
        throw UsageError{Usage};
    if (kind == u"inday")
        return inDayCommand(p, a, out, err);
    // Options that belong to the in-day kind are refused here instead of being ignored, so nobody
    // believes that "--send" did something on a detailed import.
    for (const char *only :
         {"types", "template", "signature", "no-signature", "front", "end", "one-sms", "send", "yes", "new-only"})
        if (a.has(QString::fromLatin1(only)))
            throw UsageError{Usage};
    std::optional<QDate> day;
    if (a.has(QStringLiteral("day"))) {
        day = QDate::fromString(a.value(QStringLiteral("day")), Qt::ISODate);
        // The text can have the right form and still name no day: 2026-02-30 gives an invalid date
        // and is refused.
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
        // Both errors are caught here because a report that cannot be read is the caller's input.
        // Left to run(), they would end as DataFailure instead of BadInput.
        sheet = openReportSheet(path);
    } catch (const FileError &e) {
        p.prompter.info(e.message());
        return BadInput;
    } catch (const DataError &e) {
        p.prompter.info(e.message());
        return BadInput;
    }
    // Narrows the sheet to one day, today when "--day" is not given. It comes before openDatabase,
    // so a sheet without a date column is refused with nothing opened.
    if (!restrictToDay(*sheet, day.value_or(p.clock.today()))) {
        p.prompter.info(absence::MsgNoDateColumn);
        return BadInput;
    }

    p.openDatabase();
    AbsenceList list(p.store, *p.settings);
    if (!list.connect(p.prompter))
        return DataFailure;
    // Loaded from the contact tables, which is why p.openDatabase() has to come earlier.
    const StudentDirectory students = StudentDirectory::load(p.store.contacts());
    int code = Ok;
    try {
        importDetailedReport(*sheet, day.value_or(p.clock.today()), list, students, p.prompter);
    } catch (const DataError &e) {
        // The rows stored before the row that stopped the import stay, as in the window.
        p.prompter.info(e.message());
        code = BadInput;
    }
    // Printed after a stopped import as well, so the output shows what the list holds at that
    // point; the exit code alone tells the two cases apart.
    printRows(list, out);
    return code;
}
} // namespace

int absenceCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err)
{
    const Parsed a = parse(args,
                           {QStringLiteral("day"), QStringLiteral("kind"), QStringLiteral("types"),
                            QStringLiteral("template"), QStringLiteral("signature")},
                           {QStringLiteral("no-signature"), QStringLiteral("front"), QStringLiteral("end"),
                            QStringLiteral("one-sms"), QStringLiteral("send"), QStringLiteral("yes"),
                            QStringLiteral("new-only")});
    const QString verb = a.words.value(0);
    if (verb == u"import")
        return importCommand(p, a, out, err);
    // "list" takes no further word and no option with a value; anything else falls through to the
    // usage error below.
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
