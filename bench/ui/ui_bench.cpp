// Window figures on a 50,000-student school, each beside its baseline in the same run: the raw
// SQLite statements that do the same work, or the same request bytes posted by curl.
#include "benchmain.h"
#include "benchschool.h"
#include "benchsim.h"
#include "ui/uiharness.h"

#include "core/database.h"
#include "core/tableview.h"
#include "messaging/gateway.h"
#include "messaging/numbers.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace lumo;
using namespace lumo::test;
using lumo::bench::RawDb;

namespace {

// Also the upper limit of seed's loop, so every other figure that depends on the table's size
// follows from it.
int students()
{
    return lumo::bench::scaled(50000, 2000);
}
// A tenth of students() in either pair of sizes. markFirst turns it into "rowid <= n", so it has
// to stay at or below the student count for that many marks to be set.
int marked()
{
    return lumo::bench::scaled(5000, 200);
}

// Each value is worked out from the row's index and nothing is random, so two runs measure the
// same table.
void seed(Database &db)
{
    const QStringList first = {"Ayşe", "Mehmet", "Zeynep", "Mustafa", "Elif", "Ahmet", "Büşra", "Çağrı", "Şeyma", "Ömer"};
    const QStringList last = {"Yılmaz", "Kaya", "Demir", "Şahin", "Çelik", "Öztürk", "Aydın", "Özdemir", "Arslan", "Doğan"};
    // One transaction round all the rows: SQLite would otherwise commit each INSERT on its own,
    // and setting up 50,000 rows would take far longer.
    Database::Transaction tx(db);
    // Row i = 1234 becomes number 101234, first[4] and last[3], "Elif Şahin", class 9 + 49 % 4 =
    // 10 with letter 12 % 12 = 0, so "10A", and telephone 05991001234. Classes change every 25
    // rows and the 48 of them repeat every 1200, so 50,000 rows hold 1050 students of 9A and 1050
    // of 10B. Every fiftieth row, from i = 0, has a NULL telephone.
    for (int i = 0; i < students(); ++i)
        db.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Sinifi, Telefon1) VALUES (?,?,?,?)"),
                {100000 + i, first[i % 10] + u' ' + last[(i / 10) % 10],
                 QString::number(9 + (i / 25) % 4) + QChar(u'A' + (i / 100) % 12),
                 i % 50 == 0 ? QVariant() : QVariant(QStringLiteral("0599%1").arg(1000000 + i))});
    tx.commit();
}

// The order of the members matters: raw takes its path from ui's folder, so ui has to be built
// first. Both work on the same database file, raw past the program's own objects.
struct Fixture {
    UiHarness ui{options()};
    RawDb raw{ui.ctx->folder().contactDatabase()};
    // Static, since it runs in ui's initialiser, before the rest of the Fixture exists.
    static UiHarness::Options options()
    {
        UiHarness::Options o{true, {}, seed, true};
        o.sim.credit = 1'000'000'000LL;
        // capturedBodies reads the sent requests back from this journal, and the curl baselines
        // have nothing to post without it.
        o.sim.journal = true;
        return o;
    }
    Fixture()
    {
        // The window is shown and its waiting events handled here, so that this first showing does
        // not fall into a benchmark's loop.
        ui.form1->show();
        QApplication::processEvents();
    }
    // Found by object name, so the name here has to follow the form's.
    QTableView *grid() { return child<QTableView>(ui.form1.get(), QStringLiteral("DBGrid1")); }
    // The workstation whose marks the window shows.
    std::string workstation() { return ui.store().workstation().toStdString(); }
    // Replaces the workstation's marks by raw SQL, which the program's objects take no part in;
    // the view and the label are therefore brought up to date by hand at the end.
    void markFirst(int n)
    {
        // Marks left by an earlier benchmark go first, otherwise the list would hold more than the
        // n rows asked for.
        raw.exec("DELETE FROM secimler WHERE tablo='teldefteri' AND istasyon=?", {workstation().c_str()});
        raw.exec(
            ("INSERT INTO secimler (tablo, istasyon, kayit) SELECT 'teldefteri', ?, rowid FROM teldefteri WHERE rowid <= " +
             std::to_string(n))
                .c_str(),
            {workstation().c_str()});
        ui.store().teldefteri().refresh();
        ui.form1->secim().label1iYenile();
    }
};

// The benchmarks share one window and one database, so a filter or marks left by one meet the
// next. Those that need a certain state set it themselves before their loop.
Fixture &fx()
{
    return lumo::bench::shared<Fixture>();
}

// ---------------------------------------------------------------------------------------------

void StudentTabShow(benchmark::State &state)
{
    TableView &v = fx().ui.store().teldefteri();
    for (auto _ : state) {
        // Closed and opened again in each round, so that the rows are read anew and not just
        // painted again.
        v.close();
        v.open();
        fx().ui.form1->showTab(0);
        // grab() renders the viewport at once, which puts the painting inside the timed round
        // without waiting for the event loop.
        benchmark::DoNotOptimize(fx().grid()->viewport()->grab().size());
    }
}

void StudentTabShow_baseline(benchmark::State &state)
{
    // Taken once outside the loop; the string has to outlive the statements that are given its
    // c_str().
    const std::string ws = fx().workstation();
    for (auto _ : state) {
        std::vector<sqlite3_int64> keys;
        fx().raw.run("SELECT rowid FROM teldefteri ORDER BY rowid", {},
                     [&](sqlite3_stmt *st) { keys.push_back(sqlite3_column_int64(st, 0)); });
        // The first page with the workstation's marks, as the grid reads it.
        fx().raw.run("SELECT rowid,*,(CASE WHEN EXISTS (SELECT 1 FROM secimler WHERE \"tablo\" = 'teldefteri' AND "
                     "\"istasyon\" = ? AND \"kayit\" = \"teldefteri\".rowid) THEN 1 ELSE 0 END) FROM teldefteri ORDER BY "
                     "rowid LIMIT 128",
                     {ws.c_str()}, [](sqlite3_stmt *st) {
                         // The texts are fetched because SQLite does the conversion to text only
                         // on this call. The SELECT has to give at least 15 columns, as the result
                         // for an index out of range is undefined.
                         for (int c = 0; c < 15; ++c)
                             benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                     });
        benchmark::DoNotOptimize(keys.size());
    }
}

// The window's count: the workstation's marks, one range of their index.
constexpr const char *kCountMarked = "SELECT count(*) FROM secimler WHERE \"tablo\" = 'teldefteri' AND \"istasyon\" = ?";

void MarkClickWithCount(benchmark::State &state)
{
    // Goes round the first 100 rows: clicks 1 to 100 toggle rows 0 to 99, clicks 101 to 200 toggle
    // them back, so the number of marks stays bounded however many rounds run.
    int row = 0;
    for (auto _ : state)
        fx().ui.form1->secim().toggleMark(ContactTab::Students, row++ % 100);
}

void MarkClickWithCount_baseline(benchmark::State &state)
{
    int row = 0;
    const std::string ws = fx().workstation();
    std::vector<bool> marked(100); // the program knows a row's mark from the row it shows
    for (auto _ : state) {
        const int at = row++ % 100;
        // Rows of the view count from 0 and the seeded rowids from 1, so row 0 is rowid 1.
        const std::string id = std::to_string(1 + at);
        if (marked[size_t(at)])
            fx().raw.exec("DELETE FROM secimler WHERE \"tablo\" = 'teldefteri' AND \"istasyon\" = ? AND \"kayit\" = ?",
                          {ws.c_str(), id.c_str()});
        else
            fx().raw.exec("INSERT INTO secimler (\"tablo\", \"istasyon\", \"kayit\") VALUES ('teldefteri', ?, ?) ON "
                          "CONFLICT DO NOTHING",
                          {ws.c_str(), id.c_str()});
        // Remembered for the next visit to this row 100 rounds later, which then takes the other
        // branch.
        marked[size_t(at)] = !marked[size_t(at)];
        fx().raw.run(kCountMarked, {ws.c_str()},
                     [](sqlite3_stmt *st) { benchmark::DoNotOptimize(sqlite3_column_int(st, 0)); });
    }
}

void SelectAllTwoClasses(benchmark::State &state)
{
    TableView &v = fx().ui.store().teldefteri();
    // Set before the loop, so the filtering itself is not timed. With 50,000 students it leaves
    // 2100 rows.
    v.applyFilter(QStringLiteral("((sinifi='9A') or (sinifi='10B'))"));
    for (auto _ : state) {
        // Two calls a round, clearing before selecting, so that each round has marks to write and
        // does not find them all there already.
        fx().ui.form1->setStudentSelectAll(false, false);
        fx().ui.form1->setStudentSelectAll(true, true);
    }
    // The view is shared with the later benchmarks, which expect all rows.
    v.setFiltered(false);
}

void SelectAllTwoClasses_baseline(benchmark::State &state)
{
    const std::string ws = fx().workstation();
    for (auto _ : state) {
        fx().raw.exec("DELETE FROM secimler WHERE \"tablo\" = 'teldefteri' AND \"istasyon\" = ?", {ws.c_str()});
        fx().raw.exec("INSERT INTO secimler (\"tablo\", \"istasyon\", \"kayit\") SELECT 'teldefteri', ?, "
                      "\"teldefteri\".rowid FROM \"teldefteri\" WHERE ((Sinifi=?) OR (Sinifi=?)) AND NOT EXISTS (SELECT 1 "
                      "FROM secimler WHERE \"tablo\" = 'teldefteri' AND \"istasyon\" = ? AND \"kayit\" = "
                      "\"teldefteri\".rowid)",
                      {ws.c_str(), "9A", "10B", ws.c_str()});
        // Stands for the filtered view's own reading of its keys after the change, followed by the
        // window's count.
        std::vector<sqlite3_int64> keys;
        fx().raw.run("SELECT rowid FROM teldefteri WHERE ((Sinifi=?) OR (Sinifi=?)) ORDER BY rowid", {"9A", "10B"},
                     [&](sqlite3_stmt *st) { keys.push_back(sqlite3_column_int64(st, 0)); });
        fx().raw.run(kCountMarked, {ws.c_str()},
                     [](sqlite3_stmt *st) { benchmark::DoNotOptimize(sqlite3_column_int(st, 0)); });
    }
}

void DizeyiHazirla5000(benchmark::State &state)
{
    fx().markFirst(marked());
    qsizetype size = 0;
    for (auto _ : state)
        fx().ui.form1->secim().dizeyiHazirla(QStringLiteral("telefon1"), [&](const QString &l) { size = l.size(); });
    // The length of the last list built; 0 would show that the callback never ran.
    state.counters["chars"] = double(size);
}

// The statements Secim::dizeyiHazirla runs for the marked students' list, raw.
QString rawMarkedList()
{
    const std::string ws = fx().workstation();
    QString list;
    // The view narrowed to the marked rows and the count, as the builder does.
    std::vector<sqlite3_int64> keys;
    // The keys are collected though the list does not use them: reading them is part of the work
    // compared.
    fx().raw.run("SELECT rowid FROM teldefteri WHERE (EXISTS (SELECT 1 FROM secimler WHERE \"tablo\" = 'teldefteri' "
                 "AND \"istasyon\" = ? AND \"kayit\" = \"teldefteri\".rowid)) ORDER BY rowid",
                 {ws.c_str()}, [&](sqlite3_stmt *st) { keys.push_back(sqlite3_column_int64(st, 0)); });
    fx().raw.run(kCountMarked, {ws.c_str()}, [](sqlite3_stmt *) {});
    fx().raw.run("SELECT Telefon1, ogrencino, AdiSoyadi FROM teldefteri WHERE EXISTS (SELECT 1 FROM secimler WHERE "
                 "\"tablo\" = 'teldefteri' AND \"istasyon\" = ? AND \"kayit\" = \"teldefteri\".rowid) ORDER BY rowid",
                 {ws.c_str()}, [&](sqlite3_stmt *st) {
                     // SQLite gives a null pointer for a NULL telephone, which 100 of the first
                     // 5000 rows have; it goes on to gecerlimi as an empty text.
                     const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
                     const QString number = QString::fromUtf8(p ? p : "");
                     if (!gecerlimi(number))
                         return;
                     // The row with i = 1 adds 05991000001"100001_Mehmet Yılmaz"; to the list.
                     list += number + u'"' + QString::number(sqlite3_column_int(st, 1)) + u'_' +
                         QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2))) +
                         QStringLiteral("\";");
                 });
    // The view back on all rows.
    keys.clear();
    fx().raw.run("SELECT rowid FROM teldefteri ORDER BY rowid", {},
                 [&](sqlite3_stmt *st) { keys.push_back(sqlite3_column_int64(st, 0)); });
    return list;
}

void DizeyiHazirla5000_baseline(benchmark::State &state)
{
    fx().markFirst(marked());
    for (auto _ : state)
        benchmark::DoNotOptimize(rawMarkedList().size());
}

// ---------------------------------------------------------------------------------------------
// Whole sendings through the compose window, beside the marked students' list read with the
// same raw statements and the same request bytes posted by curl.

QList<QByteArray> g_plainBodies, g_personalBodies;
// One value for both kinds of sending, overwritten by each captured request. A curl baseline
// therefore has to run straight after the sending whose bodies it posts.
QByteArray g_contentType;

void send(bool personalised)
{
    // The second function given to whileModal builds the list and hands it to the compose window;
    // the first fills in the text and clicks while that window is open.
    UiHarness &ui = fx().ui;
    auto *memo = child<QPlainTextEdit>(ui.sms.get(), QStringLiteral("Memo1"));
    auto *send = child<QPushButton>(ui.sms.get(), QStringLiteral("BitBtn1"));
    whileModal(
        ui.sms.get(),
        [&] {
            // A text of its own each time: the same text to the same list again would stop at the
            // repeat question, as a second click does.
            static int round = 0;
            // Static and shared by both kinds of text, so the number goes on rising from one
            // benchmark to the next.
            ++round;
            memo->setPlainText(personalised ? QStringLiteral("Sayin velimiz <# AdiSoyadi #> (<# Sinifi #>) %1").arg(round)
                                            : QStringLiteral("Yarin veli toplantisi vardir. %1").arg(round));
            send->click();
        },
        [&] {
            ui.form1->secim().dizeyiHazirla(QStringLiteral("telefon1"), [&](const QString &l) { ui.sms->smsHazirla(l); });
        });
}

// The bodies HttpClient sent for the last sending, read back from the simulator's journal.
QList<QByteArray> capturedBodies(const QString &path, qsizetype from)
{
    // Takes the journal only from the given index on, and only requests to the given path, so
    // earlier sendings stay out.
    QList<QByteArray> bodies;
    const auto journal = fx().ui.sim->journal();
    for (qsizetype i = from; i < journal.size(); ++i) {
        if (journal[i].path != path)
            continue;
        const auto captured = GatewaySim::captureRequest(journal[i].fields);
        g_contentType = captured.contentType;
        const QByteArray &body = captured.body;
        bodies << body;
    }
    return bodies;
}

void ComposeSend(benchmark::State &state, bool personalised, QList<QByteArray> &bodies)
{
    fx().markFirst(marked());
    const QString path = personalised ? QStringLiteral("/zzz_get62.php") : QStringLiteral("/zzz_get60.php");
    qsizetype before = fx().ui.sim->journal().size();
    for (auto _ : state) {
        state.PauseTiming();
        // Taken again before each sending, so after the loop it points at the start of the last
        // one: bodies then holds one sending, not all five.
        before = fx().ui.sim->journal().size();
        // Leaves only the last sending's messages for the label set after the loop.
        fx().ui.prompter().clear();
        state.ResumeTiming();
        send(personalised);
    }
    // Written through the reference into the global list that the matching baseline reads.
    bodies = capturedBodies(path, before);
    state.counters["requests"] = double(bodies.size());
    state.SetLabel(fx().ui.prompter().infos().isEmpty() ? std::string()
                                                        : fx().ui.prompter().infos().last().left(30).toStdString());
}

void CurlSameBytes(benchmark::State &state, bool personalised, const QList<QByteArray> &bodies)
{
    bench::CurlPosts curl;
    // The bodies are empty when the matching sending has not run before, for example when a filter
    // picks the baseline alone; it then fails and reports no figure.
    if (!curl.available() || bodies.isEmpty()) {
        lumo::bench::fail(state, "curl or captured bodies missing");
        return;
    }
    const QString url = fx().ui.sim->baseUrl() +
        (personalised ? QStringLiteral("/zzz_get62.php") : QStringLiteral("/zzz_get60.php"));
    // Added once before the loop; each postAll() then sends the whole set again.
    for (const QByteArray &body : bodies)
        curl.addBody(body, g_contentType, url);
    // The click builds the marked students' list from the database before it posts: the same
    // statements run raw here.
    fx().markFirst(marked());
    for (auto _ : state) {
        benchmark::DoNotOptimize(rawMarkedList().size());
        benchmark::DoNotOptimize(curl.postAll().size());
    }
}

void PlainSend5000(benchmark::State &state)
{
    ComposeSend(state, false, g_plainBodies);
}
void PlainSend5000_baseline(benchmark::State &state)
{
    CurlSameBytes(state, false, g_plainBodies);
}
void PersonalisedSend5000(benchmark::State &state)
{
    ComposeSend(state, true, g_personalBodies);
}
void PersonalisedSend5000_baseline(benchmark::State &state)
{
    CurlSameBytes(state, true, g_personalBodies);
}

} // namespace

BENCHMARK(StudentTabShow)->Unit(benchmark::kMillisecond);
BENCHMARK(StudentTabShow_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(MarkClickWithCount)->Unit(benchmark::kMicrosecond);
BENCHMARK(MarkClickWithCount_baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(SelectAllTwoClasses)->Unit(benchmark::kMillisecond);
BENCHMARK(SelectAllTwoClasses_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(DizeyiHazirla5000)->Unit(benchmark::kMillisecond);
BENCHMARK(DizeyiHazirla5000_baseline)->Unit(benchmark::kMillisecond);
// Google Benchmark runs these in the order they are registered, and each sending has to stand
// directly before its baseline, which uses its captured bodies and content type.
BENCHMARK(PlainSend5000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PlainSend5000_baseline)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PersonalisedSend5000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PersonalisedSend5000_baseline)->Unit(benchmark::kMillisecond)->Iterations(5);

// A QApplication, as the benchmarks create and paint widgets.
LUMO_BENCHMARK_MAIN(QApplication)
