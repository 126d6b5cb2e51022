// Incremental search: one keystroke in the advanced search window (filter, sort, first row and
// the grid's first page) on 50,000 and 10,000 students, beside the same query through the raw
// SQLite C API on a second connection (the engine's own ASCII LIKE and binary order).
#include "benchschool.h"

#include "contacts/search.h"
#include "core/database.h"
#include "core/paths.h"
#include "core/store.h"
#include "core/tableview.h"

#include "benchmain.h"

#include <QCoreApplication>
#include <vector>

using namespace lumo;
using namespace lumo::bench;

namespace {

struct School {
    ProgramFolder folder;
    Store store;
    RawDb raw;
    // One school a size, each on connections of its own name: a second one under the same name
    // would make Qt drop the first without closing it.
    explicit School(int students)
        : folder(schoolFolder(students)), store(QStringLiteral("lumo_%1").arg(students)), raw(folder.contactDatabase())
    {
        ConnectionSettings s;
        s.driver = QStringLiteral("QSQLITE");
        s.database = folder.contactDatabase();
        store.contacts().open(s);
        store.teldefteri().open();
    }
};

// Torn down before the Qt application and Qt SQL's connection list.
School &school(int students)
{
    return sharedFor<School>(students);
}

// The keystrokes of typing a name: each value is the box after one more key.
const char *const kTyped[] = {"a", "ay", "ayş", "ayşe y"};

// Each pass runs the whole search for the same box content and then reads 14 cells of the first
// row, as values the compiler may not drop.
void Keystroke(benchmark::State &state, const QString &op)
{
    School &s = school(int(state.range(0)));
    const QString value = QString::fromUtf8(kTyped[state.range(1)]);
    AdvancedSearch search;
    search.ara(&s.store.teldefteri(), QStringLiteral("AdiSoyadi"), 1);
    search.setOperator(op);
    TableView &v = s.store.teldefteri();
    for (auto _ : state) {
        search.search(value);
        for (int c = 0; c < 14; ++c)
            benchmark::DoNotOptimize(v.valueAt(0, c));
    }
    state.counters["rows"] = v.rowCount();
}

// The pattern must contain a "V", the place of the typed text; without one, replace() would throw.
// "V%" with the second keystroke becomes "ay%", and "%V%" becomes "%ay%".
void KeystrokeRaw(benchmark::State &state, const char *pattern)
{
    School &s = school(int(state.range(0)));
    const std::string like = std::string(pattern).replace(std::string(pattern).find("V"), 1, kTyped[state.range(1)]);
    size_t rows = 0;
    for (auto _ : state) {
        std::vector<sqlite3_int64> keys;
        // Fetches the keys of all matches but no other column; rowid settles the order of equal
        // names.
        s.raw.run("SELECT rowid FROM teldefteri WHERE (\"AdiSoyadi\" LIKE ? ESCAPE '\\') ORDER BY \"AdiSoyadi\",rowid",
                  {like.c_str()}, [&](sqlite3_stmt *st) { keys.push_back(sqlite3_column_int64(st, 0)); });
        // Only the first match is read in full. With no match there is no front key, so the read
        // is skipped.
        if (!keys.empty()) {
            const std::string key = std::to_string(keys.front());
            s.raw.run("SELECT rowid,* FROM teldefteri WHERE rowid = ?", {key.c_str()}, [](sqlite3_stmt *st) {
                // Fifteen columns: the rowid and the fourteen of the table.
                for (int c = 0; c < 15; ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            });
        }
        rows = keys.size();
    }
    state.counters["rows"] = double(rows);
}

void StartsWithKeystroke(benchmark::State &state)
{
    Keystroke(state, AdvancedSearch::OpStartsWith);
}
void StartsWithKeystroke_baseline(benchmark::State &state)
{
    KeystrokeRaw(state, "V%");
}
void ContainsKeystroke(benchmark::State &state)
{
    Keystroke(state, AdvancedSearch::OpContains);
}
void ContainsKeystroke_baseline(benchmark::State &state)
{
    KeystrokeRaw(state, "%V%");
}

void Args(benchmark::internal::Benchmark *b)
{
    for (int students : {scaled(10000, 500), scaled(50000, 1000)})
        for (int typed = 0; typed < int(std::size(kTyped)); ++typed)
            b->Args({students, typed});
    b->ArgNames({"students", "typed"})->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(StartsWithKeystroke)->Apply(Args);
BENCHMARK(StartsWithKeystroke_baseline)->Apply(Args);
BENCHMARK(ContainsKeystroke)->Apply(Args);
BENCHMARK(ContainsKeystroke_baseline)->Apply(Args);

LUMO_BENCHMARK_MAIN(QCoreApplication)
