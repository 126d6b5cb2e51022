#pragma once

#include <span>
#include <string>
#include <vector>

namespace lumo::bench {

// The statements the program sends for each of the main window's actions, as the baselines send
// them: the same SQL text on PostgreSQL (read from the server's log, log_statement = all; the
// benchmark writes that log when LUMO_BENCH_STATEMENT_LOG names a file) and its nearest form on
// a raw SQLite connection, which lacks the program's Turkish collations and functions. When the
// program's statements change, this table is the one place to follow them.
enum class Action { OpenStudents, MarkClick, SelectTwoClasses, FilterByName, RecipientList, OpenSentLog };

struct Statement {
    // What is bound: `values` first, as they are, then the keys the kind names.
    enum class Params {
        None,
        Values,    // `values` alone
        Page,      // then the 128 keys of the page at `at` of the last key list (the view's page read)
        LastPages, // as Page, for the page holding row count-`at` of the last key list
        Toggle,    // then the key of row `at`: `postgres`/`sqlite` mark it, `postgresOff`/`sqliteOff`
                   // unmark it, in turn
    };
    const char *postgres;
    const char *sqlite;
    Params params = Params::None;
    std::vector<std::string> values = {};
    int at = 0;
    bool keys = false; // its first column becomes the key list of the statements after it
    const char *postgresOff = nullptr;
    const char *sqliteOff = nullptr;
};

// The workstation id of the bench's store: the marks the program reads and writes are its own,
// and the baselines bind the same id.
inline constexpr const char *kWorkstation = "okul-pc-1";

// Before the first statement the key list is the students' (studentKeys(), read before the timing).
std::span<const Statement> statementsOf(Action action);
const Statement &studentKeys();

// The page size of the program's views, which their page statement is written for.
constexpr int kPageRows = 128;

} // namespace lumo::bench
