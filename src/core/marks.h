#pragma once

#include "database.h"
#include "filter.h"
#include "schema.h"

#include <QString>
#include <vector>

namespace lumo {

class DegerDeposu;

// The selection marks (`sec`) of the record tables. A mark is a row of `secimler` keyed by
// (table, workstation, row key), not a value of the record itself: PCs sharing one server each
// mark, count, select all and build recipient lists from their own marks alone. The workstation
// is the connection's (`Database::workstation`). Every statement that reads or writes a mark
// is here, and each is one set-based statement, whatever the number of rows.
class Marks {
public:
    explicit Marks(Database &db) : m_db(db), m_workstation(db.workstation()) {}
    // Another workstation's marks over the same connection (a copy carries this PC's marks
    // through connections of its own).
    Marks(Database &db, const QString &workstation) : m_db(db), m_workstation(workstation) {}

    // Whether the table keeps marks at all (a `sec` column kept per workstation).
    static bool hasMarks(const TableDef &table);
    // "This workstation marked the row of `table` named in the outer statement": an EXISTS
    // condition and its parameters, for any statement whose FROM names the table unaliased.
    static filter::Sql markedSql(const Database &db, const TableDef &table);
    // The mark as a 1/0 value of a select list.
    static filter::Sql markValueSql(const Database &db, const TableDef &table);

    // The marked rows of the table.
    int count(const TableDef &table);
    // Unmarks every row; returns how many were marked.
    int clear(const TableDef &table);
    // Marks the rows matching `where` (every row when it is empty); returns how many were not
    // marked before.
    int markWhere(const TableDef &table, const filter::Sql &where);
    // Unmarks the rows matching `where` (every row when it is empty); returns how many.
    int unmarkWhere(const TableDef &table, const filter::Sql &where);
    void set(const TableDef &table, qint64 key, bool marked);
    // This workstation's marked row keys, ascending.
    std::vector<qint64> keys(const TableDef &table);
    // Marks rows by key (a copy of a program folder), a few hundred a statement.
    void markKeys(const TableDef &table, const std::vector<qint64> &keys);

    // A removed row's marks on every workstation: SQLite may give its key to the next new row.
    void forget(const TableDef &table, qint64 key);
    // The marks, on every workstation, of rows that are no longer in the table.
    int forgetRemoved(const TableDef &table);

    // At opening: marks of rows removed by other means than this program are dropped, and a
    // file made by an older version, which keeps its marks in a `sec` column of each table,
    // gives them up as this workstation's marks, the column left at 0 (still there for older
    // versions, never read again).
    void settle();

private:
    static filter::Sql markedSql(const Database &db, const TableDef &table, const QString &workstation);

    Database &m_db;
    QString m_workstation;
};

namespace workstation {
// The personal value holding the workstation's id.
inline const QString Setting = QStringLiteral("istasyon");
// This PC and user's workstation id: made once (host name and a random part) and kept in the
// personal value file, which no other user or PC shares.
QString id(DegerDeposu &settings);
} // namespace workstation

} // namespace lumo
