// Contact database figures on a 50,000-student table, each beside the same statements run
// through the raw SQLite C API on a second connection to the same file.
#include "benchschool.h"

#include "core/database.h"
#include "core/paths.h"
#include "core/store.h"
#include "core/tableview.h"

#include <QCoreApplication>
#include "benchmain.h"
#include <vector>

using namespace lumo;
using namespace lumo::bench;

namespace {

// The one source of the table's size: the locate benchmarks draw their numbers from it too, so
// each number they look for exists.
int students()
{
    return scaled(50000, 1000);
}

// The members are built in this order: raw opens the database that folder names, so folder has to
// come first. The school is the cached one itself, not a copy.
struct Fixture {
    ProgramFolder folder{schoolFolder(students())};
    Store store;
    RawDb raw{folder.contactDatabase()};
    Fixture()
    {
        ConnectionSettings s;
        s.driver = QStringLiteral("QSQLITE");
        s.database = folder.contactDatabase();
        store.contacts().open(s);
    }
};

Fixture &fx()
{
    return lumo::bench::shared<Fixture>();
}

// With fillSchool's pattern each run of 1,200 students holds 25 of 9A (0 to 24) and 25 of 10B (125
// to 149), so 50,000 students give 2,100 matching rows.
const char *const kTwoClasses = "(sinifi='9A') or (sinifi='10B')";

// The statements behind opening the view: the row keys in table order, then the first page.
void rawOpen(RawDb &raw)
{
    std::vector<sqlite3_int64> keys;
    raw.run("SELECT rowid FROM teldefteri ORDER BY rowid", {},
            [&](sqlite3_stmt *st) { keys.push_back(sqlite3_column_int64(st, 0)); });
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(raw.handle(), "SELECT rowid,* FROM teldefteri WHERE rowid >= ? ORDER BY rowid LIMIT 128", -1, &st,
                       nullptr);
    // An empty table has no first key; 0 is bound then and the page query still runs.
    sqlite3_bind_int64(st, 1, keys.empty() ? 0 : keys.front());
    // Asking for each column's text makes SQLite extract the values, where stepping alone would
    // leave them unread.
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < 15; ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(st, c));
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(keys.size());
}

// The view is closed first in each iteration so that open() has its work to do again. The largest
// growth is reported, since a later opening may reuse memory freed by the one before and show
// almost none.
void OpenStudentView(benchmark::State &state)
{
    TableView &v = fx().store.teldefteri();
    long added = 0;
    for (auto _ : state) {
        v.close();
        const long before = residentBytes();
        v.open();
        benchmark::DoNotOptimize(v.text(u"AdiSoyadi"));
        added = std::max(added, residentBytes() - before);
    }
    state.counters["rows"] = v.rowCount();
    state.counters["addedMB"] = double(added) / (1024.0 * 1024.0);
}

void OpenStudentView_baseline(benchmark::State &state)
{
    for (auto _ : state)
        rawOpen(fx().raw);
}

// Dropping the filter is part of the timing; it makes each applyFilter start from the unfiltered
// view.
void TwoClassFilterCount(benchmark::State &state)
{
    TableView &v = fx().store.teldefteri();
    v.open();
    for (auto _ : state) {
        v.setFiltered(false);
        v.applyFilter(QString::fromLatin1(kTwoClasses));
        benchmark::DoNotOptimize(v.rowCount());
    }
    state.counters["rows"] = v.rowCount();
    // The view is shared with the other benchmarks, so the filter must not stay on.
    v.setFiltered(false);
}

// Collects the keys of the matching rows in order instead of asking for COUNT(*), so the baseline
// also ends up holding the list of rows.
void TwoClassFilterCount_baseline(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<sqlite3_int64> keys;
        fx().raw.run("SELECT rowid FROM teldefteri WHERE ((\"Sinifi\" = ?) OR (\"Sinifi\" = ?)) ORDER BY rowid",
                     {"9A", "10B"}, [&](sqlite3_stmt *st) { keys.push_back(sqlite3_column_int64(st, 0)); });
        benchmark::DoNotOptimize(keys.size());
    }
}

void SelectAllFiltered(benchmark::State &state)
{
    TableView &v = fx().store.teldefteri();
    v.open();
    v.applyFilter(QString::fromLatin1(kTwoClasses));
    for (auto _ : state)
        benchmark::DoNotOptimize(statements::markView(v));
    v.setFiltered(false);
}

// Nothing removes the marks between iterations. Once the rows are marked, NOT EXISTS leaves none
// to insert, and the time is that of finding the rows and checking their marks.
void SelectAllFiltered_baseline(benchmark::State &state)
{
    for (auto _ : state)
        fx().raw.exec("INSERT INTO secimler (\"tablo\", \"istasyon\", \"kayit\") SELECT 'teldefteri', '', "
                      "\"teldefteri\".rowid FROM \"teldefteri\" WHERE (((\"Sinifi\" = ?) OR (\"Sinifi\" = ?))) AND NOT "
                      "EXISTS (SELECT 1 FROM secimler WHERE \"tablo\" = 'teldefteri' AND \"istasyon\" = '' AND "
                      "\"kayit\" = \"teldefteri\".rowid)",
                      {"9A", "10B"});
}

// Every student marked by the bench's workstation (the store's, named "").
constexpr const char *kMarkAll = "INSERT INTO secimler (\"tablo\", \"istasyon\", \"kayit\") SELECT 'teldefteri', '', rowid "
                                 "FROM teldefteri WHERE true ON CONFLICT DO NOTHING";

void ClearAllMarks(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Marks everyone again, untimed, so that each timed delete has a full table of marks. ON
        // CONFLICT DO NOTHING passes over marks that are already there, and WHERE true keeps
        // SQLite's parser from taking ON for a join condition.
        fx().raw.exec(kMarkAll);
        state.ResumeTiming();
        benchmark::DoNotOptimize(statements::clearMarks(fx().store.contacts(), schema::teldefteri));
    }
}

void ClearAllMarks_baseline(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // The same untimed preparation as in ClearAllMarks, so both sides delete the same rows.
        fx().raw.exec(kMarkAll);
        state.ResumeTiming();
        fx().raw.exec("DELETE FROM secimler WHERE \"tablo\" = 'teldefteri' AND \"istasyon\" = ''");
    }
}

void DistinctClasses(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            statements::distinctValues(fx().store.contacts(), schema::teldefteri, QStringLiteral("sinifi")).size());
}

// Each value is read as text, not only counted, so the baseline pays for fetching it.
void DistinctClasses_baseline(benchmark::State &state)
{
    for (auto _ : state) {
        int n = 0;
        fx().raw.run("SELECT DISTINCT \"Sinifi\" FROM \"teldefteri\" ORDER BY \"Sinifi\"", {},
                     [&](sqlite3_stmt *st) { benchmark::DoNotOptimize(sqlite3_column_text(st, 0)), ++n; });
        benchmark::DoNotOptimize(n);
    }
}

// The numbers jump about the table instead of running in key order: with 50,000 students the first
// are 100000, 107919 and 115838. 7919 is a prime that does not divide the student count, so no
// number comes back before all have been looked up.
void LocateByOgrencino(benchmark::State &state)
{
    TableView &v = fx().store.teldefteri();
    v.open();
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(v.locate(QStringLiteral("ogrencino"), 100000 + (i++ * 7919) % students()));
}

void LocateByOgrencino_baseline(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        // run() binds the pointer without copying the text, so the string must live until the call
        // returns.
        const std::string no = std::to_string(100000 + (i++ * 7919) % students());
        sqlite3_int64 key = 0;
        fx().raw.run("SELECT rowid FROM teldefteri WHERE \"ogrencino\" = ?", {no.c_str()},
                     [&](sqlite3_stmt *st) { key = sqlite3_column_int64(st, 0); });
        benchmark::DoNotOptimize(key);
    }
}

} // namespace

BENCHMARK(OpenStudentView)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenStudentView_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(TwoClassFilterCount)->Unit(benchmark::kMillisecond);
BENCHMARK(TwoClassFilterCount_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(SelectAllFiltered)->Unit(benchmark::kMillisecond);
BENCHMARK(SelectAllFiltered_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(ClearAllMarks)->Unit(benchmark::kMillisecond);
BENCHMARK(ClearAllMarks_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(DistinctClasses)->Unit(benchmark::kMillisecond);
BENCHMARK(DistinctClasses_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(LocateByOgrencino)->Unit(benchmark::kMicrosecond);
BENCHMARK(LocateByOgrencino_baseline)->Unit(benchmark::kMicrosecond);

LUMO_BENCHMARK_MAIN(QCoreApplication)
