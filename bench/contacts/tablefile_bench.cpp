// Export and re-import of 50,000 students, each beside a plain SQLite dump and load of the same
// rows through the raw C API in the same run.
#include "benchschool.h"

#include "contacts/tablefile.h"
#include "core/database.h"
#include "core/paths.h"
#include "core/store.h"
#include "core/tableview.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "benchmain.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace lumo;
using namespace lumo::bench;

namespace {

constexpr int kColumns = 13; // the stored columns: the mark is kept apart

// Every column as the engine's text, ";" between them, one line a row, to a file.
void rawDump(RawDb &raw, const QString &path)
{
    std::FILE *out = std::fopen(path.toLocal8Bit().constData(), "wb");
    raw.run("SELECT * FROM teldefteri ORDER BY rowid", {}, [&](sqlite3_stmt *st) {
        std::string line;
        for (int c = 0; c < kColumns; ++c) {
            // The separator comes before every field but the first, even when the field is NULL
            // and adds nothing, so the values 5, NULL, x give "5;;x" and positions are kept.
            if (c)
                line += ';';
            if (const unsigned char *t = sqlite3_column_text(st, c))
                line += reinterpret_cast<const char *>(t);
        }
        line += "\r\n";
        std::fwrite(line.data(), 1, line.size(), out);
    });
    std::fclose(out);
}

struct Fixture {
    QTemporaryDir dir;
    QString exportFile = dir.filePath(QStringLiteral("ogrenciler.csv"));
    QString rawFile = dir.filePath(QStringLiteral("ham.csv"));
    // A copy of the school, so the loads never touch the file the other benchmarks share.
    QString scratch = dir.filePath(QStringLiteral("okul"));
    Store store; // one store: its connection has a fixed name
    int rows = 0;
    Fixture()
    {
        const ProgramFolder source(schoolFolder(scaled(50000, 1000)));
        QDir().mkpath(scratch + QStringLiteral("/veriler/1"));
        QFile::copy(source.contactDatabase(), ProgramFolder(scratch).contactDatabase());
        ConnectionSettings c;
        c.driver = QStringLiteral("QSQLITE");
        c.database = ProgramFolder(scratch).contactDatabase();
        store.contacts().open(c);
        rows = tablefile::exportTable(store.teldefteri(), exportFile);
        RawDb raw(source.contactDatabase());
        rawDump(raw, rawFile);
    }
    QString targetPath() const { return ProgramFolder(scratch).contactDatabase(); }
};

Fixture &fx()
{
    return shared<Fixture>();
}

void ExportStudents(benchmark::State &state)
{
    TableView &v = fx().store.teldefteri();
    for (auto _ : state) {
        // Closing the view makes every pass start from the same state, as the constructor's first
        // export does with a view not opened yet.
        v.close();
        benchmark::DoNotOptimize(tablefile::exportTable(v, fx().exportFile));
    }
    state.counters["rows"] = fx().rows;
}

void ExportStudents_baseline(benchmark::State &state)
{
    RawDb raw(fx().targetPath());
    for (auto _ : state)
        rawDump(raw, fx().rawFile);
}

void ReimportStudents(benchmark::State &state)
{
    TableView &v = fx().store.teldefteri();
    if (!v.isOpen())
        v.open();
    for (auto _ : state) {
        // The table is emptied outside the timing. The delete goes past the view, so refresh() is
        // needed to make it see the empty table before the import.
        state.PauseTiming();
        fx().store.contacts().exec(QStringLiteral("DELETE FROM teldefteri"));
        v.refresh();
        state.ResumeTiming();
        benchmark::DoNotOptimize(tablefile::importTable(v, fx().exportFile));
    }
    state.counters["rows"] = v.rowCount();
}

// The raw dump read back: lines split at ";", thirteen text values bound to one prepared
// insert, in one transaction.
void ReimportStudents_baseline(benchmark::State &state)
{
    RawDb raw(fx().targetPath());
    for (auto _ : state) {
        state.PauseTiming();
        raw.exec("DELETE FROM teldefteri");
        state.ResumeTiming();
        QFile f(fx().rawFile);
        f.open(QIODevice::ReadOnly);
        const QByteArray all = f.readAll();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(raw.handle(), "INSERT INTO teldefteri VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
        raw.exec("BEGIN");
        const char *p = all.constData();
        const char *end = p + all.size();
        while (p < end) {
            const char *eol = static_cast<const char *>(std::memchr(p, '\r', size_t(end - p)));
            if (!eol)
                eol = end;
            int c = 1;
            const char *field = p;
            for (const char *q = p; q <= eol; ++q) {
                if (q == eol || *q == ';') {
                    if (q > field)
                        sqlite3_bind_text(st, c, field, int(q - field), SQLITE_STATIC);
                    else
                        sqlite3_bind_null(st, c);
                    ++c;
                    field = q + 1;
                }
            }
            sqlite3_step(st);
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            p = eol + 2;
        }
        raw.exec("COMMIT");
        sqlite3_finalize(st);
    }
}

} // namespace

// Benchmarks run in the order they are registered. The exports come first, while the scratch copy
// still holds its original rows; the imports then empty and refill it.
BENCHMARK(ExportStudents)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportStudents_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(ReimportStudents)->Unit(benchmark::kMillisecond);
BENCHMARK(ReimportStudents_baseline)->Unit(benchmark::kMillisecond);

LUMO_BENCHMARK_MAIN(QCoreApplication)
