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
    enum class Params {
        None,
        Values,     // `values`, as they are
        Page,       // the 128 keys of the page at `at` of the last key list (the view's page read)
        LastPages,  // as Page, for the page holding row count-`at` of the last key list
        Toggle,     // the mark's new value (1 or 0 in turn), then the key of row `at`
    };
    const char *postgres;
    const char *sqlite;
    Params params = Params::None;
    std::vector<std::string> values = {};
    int at = 0;
    bool keys = false; // its first column becomes the key list of the statements after it
};

// Before the first statement the key list is the students' (studentKeys(), read before the timing).
std::span<const Statement> statementsOf(Action action);
const Statement &studentKeys();

// The page size of the program's views, which their page statement is written for.
constexpr int kPageRows = 128;

} // namespace lumo::bench
