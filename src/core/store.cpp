/*
 * Owns the two database connections and hands out one view per table, created when first asked
 * for, so that code asking for the same table shares its cursor, filter and edit state. Below it,
 * the fixed statements work directly on a Database. The mark operations check that the table has a
 * `sec` column before they hand the work to Marks, and markAll and markView both end in markWhere,
 * differing in the filter they give it.
 */
#include "store.h"

#include "errors.h"
#include "marks.h"
#include "values.h"

#include <QSet>

namespace lumo {

Store::Store(const QString &connectionPrefix)
    : m_contacts(std::make_unique<Database>(connectionPrefix + QStringLiteral("_contacts"))),
      m_absence(std::make_unique<Database>(connectionPrefix + QStringLiteral("_absence")))
{}

Store::~Store()
{
    // The views hold references to the databases, so they go first, whatever the order of the
    // members.
    m_views.clear();
}

void Store::setWorkstation(const QString &id)
{
    m_contacts->setWorkstation(id);
}

TableView &Store::view(const TableDef &table)
{
    // The key is the address of the definition, not its name: a copied TableDef would get a second
    // view with its own cursor.
    auto &slot = m_views[&table];
    if (!slot)
        slot = std::make_unique<TableView>(databaseFor(table), table);
    return *slot;
}

std::vector<TableView *> Store::openViews() const
{
    std::vector<TableView *> out;
    for (const auto &[table, view] : m_views)
        if (view && view->isOpen())
            out.push_back(view.get());
    return out;
}

namespace statements {

namespace {
const ColumnDef &requireColumn(const TableDef &table, const QString &column)
{
    const ColumnDef *c = table.column(column);
    if (!c)
        throw DataError(QStringLiteral("%1 tablosunda %2 alanı yok.").arg(table.qname(), column));
    return *c;
}

QString tableName(const TableDef &t)
{
    return Database::quoteIdentifier(t.qname());
}
} // namespace

QStringList distinctValues(Database &db, const TableDef &table, const QString &column)
{
    const ColumnDef &c = requireColumn(table, column);
    const QString col = Database::quoteIdentifier(c.qname());
    QStringList out;
    // DISTINCT returns null and "" as two rows. Both become the same empty text here, so the set
    // keeps the first and skips the second.
    QSet<QString> seen;
    db.query(QStringLiteral("SELECT DISTINCT ") + col + QStringLiteral(" FROM ") + tableName(table) +
                 QStringLiteral(" ORDER BY ") + col,
             {}, [&](const SqlRow &r) {
                 const QString v = displayText(Database::fromStorage(c, r.value(0)));
                 if (!seen.contains(v)) {
                     seen.insert(v);
                     out << v;
                 }
                 return true;
             });
    // Class names as a school reads them: "9A" before "10A".
    if (c.qname().compare(QStringLiteral("sinifi"), Qt::CaseInsensitive) == 0)
        sortSchoolOrder(out);
    // The empty value first on every engine (PostgreSQL sorts nulls last).
    if (const qsizetype empty = out.indexOf(QString()); empty > 0)
        out.move(empty, 0);
    return out;
}

int countMarked(Database &db, const TableDef &table)
{
    requireColumn(table, QStringLiteral("sec"));
    return Marks(db).count(table);
}

int clearMarks(Database &db, const TableDef &table)
{
    requireColumn(table, QStringLiteral("sec"));
    return Marks(db).clear(table);
}

int markAll(Database &db, const TableDef &table)
{
    return markWhere(db, table, {});
}

int markWhere(Database &db, const TableDef &table, const filter::Sql &where)
{
    requireColumn(table, QStringLiteral("sec"));
    return Marks(db).markWhere(table, where);
}

int markView(TableView &view)
{
    return markWhere(view.database(), view.table(), view.activeFilterSql());
}

} // namespace statements

int telAdedi(const QString &list)
{
    // "5;6" has one ";" and counts 2; "5;6;" has two and also counts 2. Empty entries are counted
    // as well: ";;" gives 2.
    if (list.isEmpty())
        return 0;
    const int n = int(list.count(u';'));
    return list.endsWith(u';') ? n : n + 1;
}

} // namespace lumo
