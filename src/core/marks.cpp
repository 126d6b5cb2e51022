/*
 * Stores selection marks as rows of secimler and builds the SQL that reads them. markedSql() is
 * the common piece: markValueSql() wraps it for a select list, and markWhere() negates it to skip
 * rows already marked. Most statements are limited to one workstation, while forget() and
 * forgetRemoved() reach the marks of all of them. settle() needs secimler to exist, which
 * createMissingTables() sees to before calling it.
 */
#include "marks.h"

#include "errors.h"
#include "settings.h"

#include <QSysInfo>
#include <QUuid>

namespace lumo {

namespace {
QString quoted(const TableDef &t)
{
    return Database::quoteIdentifier(t.qname());
}

// The row key of the table as the outer statement names it.
QString qualifiedKey(const Database &db, const TableDef &t)
{
    // Inside a subquery on secimler a bare name would be looked up there first, so the key carries
    // its own table's name.
    return quoted(t) + u'.' + db.rowKey(t);
}

// Whoever uses this condition binds the table name first and the workstation second.
const QString kOwnMarks = QStringLiteral("\"tablo\" = ? AND \"istasyon\" = ?");
} // namespace

bool Marks::hasMarks(const TableDef &table)
{
    for (const ColumnDef &c : table.columns)
        if (c.workstationMark)
            return true;
    return false;
}

filter::Sql Marks::markedSql(const Database &db, const TableDef &table)
{
    return markedSql(db, table, db.workstation());
}

filter::Sql Marks::markedSql(const Database &db, const TableDef &table, const QString &workstation)
{
    // The values travel with the text; a caller adds them to its own list at the point where the
    // text stands in the statement.
    return {QStringLiteral("EXISTS (SELECT 1 FROM secimler WHERE ") + kOwnMarks + QStringLiteral(" AND \"kayit\" = ") +
                qualifiedKey(db, table) + u')',
            {table.qname(), workstation}};
}

// Used in a select list, these parameters come before those of the WHERE part.
filter::Sql Marks::markValueSql(const Database &db, const TableDef &table)
{
    filter::Sql s = markedSql(db, table);
    s.where = QStringLiteral("(CASE WHEN ") + s.where + QStringLiteral(" THEN 1 ELSE 0 END)");
    return s;
}

int Marks::count(const TableDef &table)
{
    // One range of the index: a removed row's marks go with it (forget, forgetRemoved, settle).
    return m_db.scalar(QStringLiteral("SELECT count(*) FROM secimler WHERE ") + kOwnMarks, {table.qname(), m_workstation})
        .toInt();
}

int Marks::clear(const TableDef &table)
{
    return m_db.exec(QStringLiteral("DELETE FROM secimler WHERE ") + kOwnMarks, {table.qname(), m_workstation});
}

int Marks::markWhere(const TableDef &table, const filter::Sql &where)
{
    const filter::Sql marked = markedSql(m_db, table, m_workstation);
    QVariantList params{table.qname(), m_workstation};
    QString sql = QStringLiteral("INSERT INTO secimler (\"tablo\", \"istasyon\", \"kayit\") SELECT ?, ?, ") +
        qualifiedKey(m_db, table) + QStringLiteral(" FROM ") + quoted(table) + QStringLiteral(" WHERE ");
    // The parentheses keep an "a OR b" filter whole. Without them the AND would bind to b alone,
    // and rows matching a would be inserted even when already marked.
    if (!where.where.isEmpty()) {
        sql += u'(' + where.where + QStringLiteral(") AND ");
        params += where.params;
    }
    // Table and workstation are bound a second time for this condition. With 10 matching rows of
    // which 4 are marked, 6 are inserted and 6 is the result.
    sql += QStringLiteral("NOT ") + marked.where;
    params += marked.params;
    return m_db.exec(sql, params);
}

int Marks::unmarkWhere(const TableDef &table, const filter::Sql &where)
{
    // An empty condition would leave "WHERE )" behind, which is not SQL. clear() also drops marks
    // whose row is gone.
    if (where.where.isEmpty())
        return clear(table);
    QVariantList params{table.qname(), m_workstation};
    params += where.params;
    return m_db.exec(QStringLiteral("DELETE FROM secimler WHERE ") + kOwnMarks +
                         QStringLiteral(" AND \"kayit\" IN (SELECT ") + qualifiedKey(m_db, table) + QStringLiteral(" FROM ") +
                         quoted(table) + QStringLiteral(" WHERE ") + where.where + u')',
                     params);
}

void Marks::set(const TableDef &table, qint64 key, bool marked)
{
    // The key is not checked against the table; marking a row that is already marked changes
    // nothing.
    if (marked)
        m_db.exec(QStringLiteral("INSERT INTO secimler (\"tablo\", \"istasyon\", \"kayit\") VALUES (?, ?, ?) "
                                 "ON CONFLICT DO NOTHING"),
                  {table.qname(), m_workstation, qlonglong(key)});
    else
        m_db.exec(QStringLiteral("DELETE FROM secimler WHERE ") + kOwnMarks + QStringLiteral(" AND \"kayit\" = ?"),
                  {table.qname(), m_workstation, qlonglong(key)});
}

std::vector<qint64> Marks::keys(const TableDef &table)
{
    std::vector<qint64> out;
    m_db.query(QStringLiteral("SELECT \"kayit\" FROM secimler WHERE ") + kOwnMarks + QStringLiteral(" ORDER BY \"kayit\""),
               {table.qname(), m_workstation}, [&](const SqlRow &r) {
                   out.push_back(r.int64(0));
                   return true;
               });
    return out;
}

void Marks::markKeys(const TableDef &table, const std::vector<qint64> &keys)
{
    constexpr size_t perStatement = 250; // three values a row, within every engine's bound limit
    // 600 keys go out as 250, 250 and 100 rows, so at most 750 values are bound at a time; an
    // empty list sends nothing. No transaction is opened here: unless the caller holds one, a
    // failing batch leaves the earlier ones in place.
    for (size_t at = 0; at < keys.size(); at += perStatement) {
        const size_t n = std::min(perStatement, keys.size() - at);
        QVariantList params;
        QStringList rows;
        for (size_t i = 0; i < n; ++i) {
            rows << QStringLiteral("(?, ?, ?)");
            params << table.qname() << m_workstation << qlonglong(keys[at + i]);
        }
        m_db.exec(QStringLiteral("INSERT INTO secimler (\"tablo\", \"istasyon\", \"kayit\") VALUES ") + rows.join(u',') +
                      QStringLiteral(" ON CONFLICT DO NOTHING"),
                  params);
    }
}

void Marks::forget(const TableDef &table, qint64 key)
{
    m_db.exec(QStringLiteral("DELETE FROM secimler WHERE \"tablo\" = ? AND \"kayit\" = ?"), {table.qname(), qlonglong(key)});
}

int Marks::forgetRemoved(const TableDef &table)
{
    // An empty table loses all its marks. The table itself must exist, which settle() checks
    // before calling.
    return m_db.exec(QStringLiteral("DELETE FROM secimler WHERE \"tablo\" = ? AND NOT EXISTS (SELECT 1 FROM ") +
                         quoted(table) + QStringLiteral(" WHERE ") + qualifiedKey(m_db, table) +
                         QStringLiteral(" = secimler.\"kayit\")"),
                     {table.qname()});
}

void Marks::settle()
{
    // Taking over the marks and zeroing the column go together. If only the first step were kept,
    // the next workstation to open the file would take over the same marks.
    Database::Transaction tx(m_db);
    for (const TableDef *t : schema::contactTables()) {
        if (!hasMarks(*t) || !m_db.tableExists(t->qname()))
            continue;
        forgetRemoved(*t);
        // Asks for the columns the file really has, since the definition names sec in any case,
        // and uses the spelling found there in the quoted names.
        for (const ActualColumn &a : m_db.actualColumns(t->qname())) {
            if (a.name.compare(u"sec", Qt::CaseInsensitive) != 0)
                continue;
            const QString column = quoted(*t) + u'.' + Database::quoteIdentifier(a.name);
            // Has to run before the UPDATE, which wipes the very values this condition reads.
            markWhere(*t, {column + QStringLiteral(" = 1"), {}});
            m_db.exec(QStringLiteral("UPDATE ") + quoted(*t) + QStringLiteral(" SET ") + Database::quoteIdentifier(a.name) +
                      QStringLiteral(" = 0 WHERE ") + Database::quoteIdentifier(a.name) + QStringLiteral(" = 1"));
        }
    }
    tx.commit();
}

namespace workstation {
QString id(DegerDeposu &settings)
{
    // A stored value of blanks alone counts as missing and is replaced.
    QString id = settings.readPersonal(Setting).trimmed();
    if (!id.isEmpty())
        return id;
    // Readable for the school's IT teacher, unique through the random part.
    QString host = QSysInfo::machineHostName().left(24);
    if (host.isEmpty())
        host = QStringLiteral("pc");
    // At most 24 + 1 + 16 = 41 characters, within the 64 that the schema gives istasyon.
    id = host + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(16);
    try {
        settings.writePersonal(Setting, id);
    } catch (const FileError &) {
        // An unwritable documents folder: this run marks under the new id, the next one anew.
    }
    return id;
}
} // namespace workstation

} // namespace lumo
