#pragma once

#include <QString>
#include <sqlite3.h>

namespace lumo::bench {

// A program folder with a 50,000-student teldefteri (realistic classes and names), made once.
QString schoolFolder(int students = 50000);

// A second, raw SQLite connection to the same file, for the baselines.
class RawDb {
public:
    explicit RawDb(const QString &path);
    ~RawDb();
    sqlite3 *handle() const { return m_db; }
    // Runs a statement with text parameters; calls `row` per result row.
    template <typename F>
    void run(const char *sql, std::initializer_list<const char *> params, F row)
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr);
        int i = 1;
        for (const char *p : params)
            sqlite3_bind_text(st, i++, p, -1, SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW)
            row(st);
        sqlite3_finalize(st);
    }
    void exec(const char *sql, std::initializer_list<const char *> params = {})
    {
        run(sql, params, [](sqlite3_stmt *) {});
    }

private:
    sqlite3 *m_db = nullptr;
};

// Resident memory in bytes (Linux), for the added-memory counters.
long residentBytes();

} // namespace lumo::bench
