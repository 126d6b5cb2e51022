#pragma once

#include "database.h"
#include "schema.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace lumo::filter {

// A filter text, parsed: comparisons of a column with a number, a quoted text or a #d.m.yyyy#
// date, "column=NULL", "column like 'text%'", joined by and/or with parentheses.
struct Node {
    enum class Kind { And, Or, Compare, IsNull, NotNull, Like };
    Kind kind = Kind::Compare;
    std::vector<std::unique_ptr<Node>> children; // And, Or
    int column = -1;                             // index in the table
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

} // namespace lumo::filter
