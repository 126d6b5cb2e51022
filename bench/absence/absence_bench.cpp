// Daily absence figures for a detailed report of one day with 5,000 and 10,000 rows:
// - the import into the absence list, beside raw SQLite inserts of the same rows into a table of
//   the same shape and key (one prepared statement in one transaction);
// - the notices of those rows built and posted to gateway-sim through the sending run, beside
//   curl posting the same request bytes.

#include "benchmain.h"
#include "benchprompter.h"
#include "benchsim.h"

#include "absence/absencelist.h"
#include "absence/dailyimport.h"
#include "absence/noticesender.h"
#include "absence/students.h"
#include "core/database.h"
#include "core/startup.h"
#include "core/store.h"
#include "core/tableview.h"
#include "imports/sheetreader.h"
#include "messaging/batches.h"
#include "messaging/gateway.h"
#include "messaging/sendrun.h"
#include "support/programfixture.h"

#include <QCoreApplication>
#include <QProcess>

#include <fstream>
#include <memory>
#include <unordered_map>
#include <sqlite3.h>

using namespace lumo;

namespace {
// A fixed day, used both for the date cells of the report and for the import, so that the rows
// match the day asked for.
const QDate Day(2026, 12, 15);

// A school of `rows` students and a detailed report with one absence of each on the day.
struct School {
    // The order matters: students are stored, the report is written and read, the list is
    // connected, and only then are the rows imported. That first import leaves the list filled, so
    // the notice benchmarks and the raw insert baseline have rows even when a filter skips Import.
    explicit School(int rows) : rows(rows)
    {
        fx.openContacts();
        Database &db = fx.store->contacts();
        // One transaction for all students; a commit for each insert would make the set-up far
        // slower.
        Database::Transaction tx(db);
        // Student 1 gets class "10A" (9 + 1 % 4) and phone "05300000001", the counter padded to
        // eight digits; student 4 gets "9A". The counter is also the student number, which the
        // report repeats.
        for (int i = 1; i <= rows; ++i)
            db.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Sinifi, Telefon1) VALUES (?,?,?,?)"),
                    {i, QStringLiteral("Öğrenci Adı Soyadı %1").arg(i), QStringLiteral("%1A").arg(9 + i % 4),
                     QStringLiteral("053%1").arg(i, 8, 10, QLatin1Char('0'))});
        tx.commit();
        // Opened after the commit, so the view starts with all the students.
        fx.store->teldefteri().open();
        report = fx.path(QStringLiteral("rapor.xlsx"));
        writeReport();
        sheet = openReportSheet(report);
        list = std::make_unique<AbsenceList>(*fx.store, *fx.settings);
        list->connect(prompter);
        students = StudentDirectory::load(db);
        importDetailedReport(*sheet, Day, *list, students, prompter);
    }

    void writeReport()
    {
        const QString commands = fx.path(QStringLiteral("cells.txt"));
        {
            std::ofstream out(commands.toStdString());
            out << "sheet\tSheet1\n";
            const char *headings[] = {"Sıra", "Öğrenci No", "ADI SOYADI", "SINIFI", "TARİHİ", "TÜRÜ", "GÜN SAYISI"};
            for (int c = 0; c < 7; ++c)
                out << "s\t0\t" << c << '\t' << headings[c] << '\n';
            const int serial = int(QDate(1899, 12, 30).daysTo(Day));
            for (int r = 1; r <= rows; ++r) {
                out << "n\t" << r << "\t0\t" << r << "\n";
                out << "n\t" << r << "\t1\t" << r << "\n";
                out << "s\t" << r << "\t2\tÖğrenci Adı Soyadı " << r << "\n";
                out << "s\t" << r << "\t3\t" << 9 + r % 4 << "/A\n";
                out << "n\t" << r << "\t4\t" << serial << "\tdd.mm.yyyy\n";
                out << "s\t" << r << "\t5\t" << (r % 2 ? "D" : "ÖY") << "\n";
                out << "n\t" << r << "\t6\t" << (r % 2 ? "1" : "0.5") << "\n";
            }
        }
        const QString shell = QStringLiteral("'%1' '%2' < '%3'").arg(QStringLiteral(LUMO_XLSXWRITE), report, commands);
        QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), shell});
    }

    int rows;
    // Declared before the list, which is built on this fixture's store and settings, so that the
    // list is destroyed first.
    test::ProgramFixture fx;
    bench::SilentPrompter prompter{true};
    QString report;
    std::unique_ptr<SheetRows> sheet;
    std::unique_ptr<AbsenceList> list;
    StudentDirectory students;
};

// One school at a time: the store's connections have fixed names. Torn down before the Qt
// application and Qt SQL's connection list.
School &school(int rows)
{
    auto &current = bench::shared<std::unique_ptr<School>>();
    if (!current || current->rows != rows) {
        current.reset();
        current = std::make_unique<School>(rows);
    }
    return *current;
}

// The list already holds these rows from the School constructor, so each pass imports the same day
// again. The label and the item count use the number stored by the last pass.
void Import(benchmark::State &state)
{
    School &s = school(int(state.range(0)));
    int stored = 0;
    for (auto _ : state)
        stored = importDetailedReport(*s.sheet, Day, *s.list, s.students, s.prompter).stored;
    state.SetLabel(std::to_string(stored) + " rows");
    state.SetItemsProcessed(state.iterations() * stored);
}

// The same rows stored by hand: the report's cells read inside the timing, as the import reads
// them (from the sheet already open, the class from the school's numbers read before), and
// inserted into a fresh table of the list's shape and key.
void Import_baseline(benchmark::State &state)
{
    School &s = school(int(state.range(0)));
    const QList<AbsenceRow> listed = allAbsenceRows(s.list->view());
    std::unordered_map<qint64, std::string> classes;
    for (const AbsenceRow &r : listed)
        classes[r.ogrencino] = r.sinifi.toStdString();
    const std::string day = Day.toString(QStringLiteral("dd.MM.yyyy")).toStdString();
    sqlite3 *db = nullptr;
    sqlite3_open(s.fx.path(QStringLiteral("raw.db")).toUtf8().constData(), &db);
    // The list's own engine settings.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "DROP TABLE IF EXISTS d; CREATE TABLE d (sec smallint NOT NULL DEFAULT 0, ogrencino integer, adisoyadi "
                 "text, sinifi text, tarihi text, turu text, miktari text); CREATE UNIQUE INDEX d_key ON d (ogrencino, "
                 "tarihi)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO d VALUES (?,?,?,?,?,?,?)", -1, &st, nullptr);
    SheetRows &sheet = *s.sheet;
    size_t rows = 0;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE; DELETE FROM d", nullptr, nullptr, nullptr);
        rows = 0;
        for (sheet.first(); !sheet.eof(); sheet.next()) {
            const qint64 no = sheet.integer(2);
            const QByteArray name = sheet.text(3).toUtf8();
            const QByteArray type = sheet.text(6).toUtf8();
            const QByteArray days = sheet.cell(7).toText().toUtf8();
            const auto cls = classes.find(no);
            sqlite3_bind_int(st, 1, 1);
            sqlite3_bind_int64(st, 2, no);
            sqlite3_bind_text(st, 3, name.constData(), int(name.size()), SQLITE_STATIC);
            if (cls == classes.end())
                sqlite3_bind_null(st, 4);
            else
                sqlite3_bind_text(st, 4, cls->second.c_str(), int(cls->second.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 5, day.c_str(), int(day.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 6, type.constData(), int(type.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 7, days.constData(), int(days.size()), SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
            ++rows;
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (rows != size_t(listed.size()))
        state.SkipWithError("not the rows the import stores");
    state.SetLabel(std::to_string(rows) + " rows");
    state.SetItemsProcessed(state.iterations() * qint64(rows));
}

// Used by both notice benchmarks, so they build from the same template and sender. The two ticked
// types are the two that writeReport() gives its rows.
NoticeOptions noticeOptions()
{
    NoticeOptions o;
    o.window = NoticeWindow::Detailed;
    o.templateText = absence::DefaultTemplate;
    o.types.setTicked(o.types.find(QStringLiteral("D")), true);
    o.types.setTicked(o.types.find(QStringLiteral("ÖY")), true);
    o.sender = {true, QStringLiteral("ATATÜRK AL"), true};
    return o;
}

// The list's notices built and posted through the sending run, one log row per request.
void NoticeRun(benchmark::State &state)
{
    School &s = school(int(state.range(0)));
    // Leaving before the timed loop is allowed because fail() has marked the run as skipped; it
    // also makes the program exit with 1.
    if (!bench::sim().up) {
        bench::fail(state, "gateway-sim did not start");
        return;
    }
    HttpClient http(std::chrono::seconds(120));
    Gateway g(http, bench::sim().sim.baseUrl(), bench::sim().sim.statusUrl());
    SendRun run(g, s.fx.store->mesajlar(), s.fx.clock, s.prompter);
    AccountValues account;
    account.kullaniciAdi = bench::sim().sim.options().user;
    account.sifre = bench::sim().sim.options().password;
    NoticeSender sender(*s.fx.store, *s.fx.settings, s.prompter, s.fx.clock, account, run);
    NoticeSender::Request r;
    r.options = noticeOptions();
    ListNoticeSource source(s.list->view());
    // Overwritten by each pass, so the label tells whether the last sending was accepted, not all
    // of them.
    NoticeSender::Outcome o;
    for (auto _ : state)
        o = sender.run(source, r);
    state.SetLabel(std::to_string(o.notified) + " notices, " + (o.accepted ? "accepted" : "NOT accepted"));
    state.SetItemsProcessed(state.iterations() * o.notified);
}

// curl posting the same request bytes, part by part.
void NoticeRun_baseline(benchmark::State &state)
{
    School &s = school(int(state.range(0)));
    bench::CurlPosts curl;
    if (!bench::sim().up || !curl.available()) {
        bench::fail(state, "gateway-sim or curl missing");
        return;
    }
    ListNoticeSource source(s.list->view());
    const NoticeBuild build = buildNotices(source, noticeOptions(), s.students, s.prompter);
    QList<ListEntry> entries;
    for (const NoticeLists::Entry &e : build.lists.entries())
        entries.append({e.recipient, e.notice});
    for (const QList<ListEntry> &part : splitListEntries(entries, gateway::MaxValueLength)) {
        gateway::ListSend r{bench::sim().sim.options().user,
                            bench::sim().sim.options().password,
                            QString(),
                            absence::AckDetailed,
                            QString(),
                            QString(),
                            QStringLiteral("nn"),
                            QString()};
        for (const ListEntry &e : part) {
            r.to += u'#' + e.number;
            r.msjj += e.message + u'|';
        }
        curl.add(gateway::listSendRequest(r), gateway::join(bench::sim().sim.baseUrl(), gateway::PersonalisedSendPath));
    }
    QString last;
    for (auto _ : state)
        last = curl.postAll();
    state.SetLabel(std::to_string(build.lists.count()) + " notices, " + std::to_string(curl.count()) + " requests, " +
                   std::to_string(curl.bytes()) + " bytes, " + last.left(4).toStdString());
    state.SetItemsProcessed(state.iterations() * build.lists.count());
}

} // namespace

namespace {
void Sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(bench::scaled(5000, 200))->Arg(bench::scaled(10000, 400))->Unit(benchmark::kMillisecond);
}
} // namespace

BENCHMARK(Import)->Apply(Sizes);
BENCHMARK(Import_baseline)->Apply(Sizes);
BENCHMARK(NoticeRun)->Apply(Sizes)->UseRealTime();
BENCHMARK(NoticeRun_baseline)->Apply(Sizes)->UseRealTime();

LUMO_BENCHMARK_MAIN(QCoreApplication)
