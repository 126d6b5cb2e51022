#pragma once

#include "database.h"
#include "schema.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace lumo::filter {

// A filter text, parsed: comparisons of a column with a number, a quoted text or a #d.m.yyyy#
// date, "column=NULL", "column like 'text%'" ("%" any run of characters; "[%]" and "[[]" a
// percent sign and a bracket), "digits(column) like '%532%'" (the column's digits
// alone, for phone numbers written in any way), joined by and/or with parentheses. Texts compare
// without regard to letter case, the Turkish way.
struct Node {
    enum class Kind { And, Or, Compare, IsNull, NotNull, Like };
    Kind kind = Kind::Compare;
    std::vector<std::unique_ptr<Node>> children; // And, Or
    int column = -1;                             // index in the table
    bool digits = false;                         // the column's digits only (Like)
    QString op;                                  // "=", "<>", "<", "<=", ">", ">="
    QVariant value;                              // number (double or qlonglong), QString, QDate, bool
};

struct Sql {
    QString where; // without "WHERE"; empty for an empty filter text
    QVariantList params;
};

// Throws DataError with a Turkish message when the text does not parse or names a column that
// `table` lacks. An empty (or all-blank) text gives a null tree.
std::unique_ptr<Node> parse(const QString &text, const TableDef &table);
Sql toSql(const Node *tree, const TableDef &table, const Database &db);
// Parse + toSql.
Sql compile(const QString &text, const TableDef &table, const Database &db);

// A text value written for a filter: in single quotes, every quote inside doubled.
QString quote(const QString &value);
// A value a user typed, written for a comparison with `column` so that it stays one value: a
// number bare when the column holds numbers and the text is one, a d.m.yyyy date between "#"
// for a date column, anything else quoted (a mismatch is then the grammar's type error).
QString literal(const ColumnDef &column, const QString &typed);
// Typed text for inside a like text, every character standing for itself: "%" becomes "[%]" and
// "[" becomes "[[]". Quote the result (with any wildcards added) with quote().
QString likeLiteral(const QString &typed);

} // namespace lumo::filter
