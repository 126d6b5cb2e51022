#pragma once

#include "core/database.h"
#include "core/marks.h"
#include "core/schema.h"

#include <QString>
#include <QVariantList>

namespace lumo::test {

// Marks (or unmarks) the rows of `table` matching the SQL condition `where` (every row when it
// is empty) for the connection's workstation, as a user's clicks would.
inline void setMarks(Database &db, const QString &table, bool on, const QString &where = {}, const QVariantList &params = {})
{
    const TableDef &t = *schema::find(table);
    if (on) {
        Marks(db).markWhere(t, {where, params});
        return;
    }
    QVariantList all{t.qname(), db.workstation()};
    all += params;
    db.exec(QStringLiteral("DELETE FROM secimler WHERE \"tablo\" = ? AND \"istasyon\" = ? AND \"kayit\" IN (SELECT ") +
                db.rowKey(t) + QStringLiteral(" FROM ") + Database::quoteIdentifier(t.qname()) +
                (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) + u')',
            all);
}

// "Marked by the connection's workstation", for raw SQL over `table` (its name unaliased), the
// values written in.
inline QString markedHere(const Database &db, const QString &table)
{
    const TableDef &t = *schema::find(table);
    auto literal = [](QString s) { return u'\'' + s.replace(u'\'', QStringLiteral("''")) + u'\''; };
    return QStringLiteral("EXISTS (SELECT 1 FROM secimler WHERE \"tablo\" = ") + literal(t.qname()) +
        QStringLiteral(" AND \"istasyon\" = ") + literal(db.workstation()) + QStringLiteral(" AND \"kayit\" = ") +
        Database::quoteIdentifier(t.qname()) + u'.' + db.rowKey(t) + u')';
}

} // namespace lumo::test
