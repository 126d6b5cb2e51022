/*
 * Turns a chosen field, an operator and a typed value into filter and sort texts for a view. `ara`
 * has to run first: it binds the view, lists its fields and shows it unfiltered. Choosing a field
 * then sets a default operator, `search` applies the condition, and `confirm` settles on the
 * current row. The functions of namespace `search` need none of that state and compare phone
 * numbers by their digits alone.
 */
#include "search.h"

#include "core/errors.h"
#include "core/filter.h"
#include "core/schema.h"
#include "core/tableview.h"
#include "core/turkish.h"

namespace lumo {

namespace {
const QStringList PhoneFields = {QStringLiteral("Telefon1"), QStringLiteral("Telefon2"), QStringLiteral("Telefon3")};

bool isText(const ColumnDef *c)
{
    return c && (c->type == ColumnType::Text || c->type == ColumnType::Memo);
}
} // namespace

const QStringList &AdvancedSearch::operators()
{
    // The order counts: `filterText` accepts the first six entries as comparison operators, so a
    // new one must not be put among them without changing that number.
    static const QStringList ops = {QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral(">"),
                                    QStringLiteral(">="), QStringLiteral("<"),  QStringLiteral("<="),
                                    OpStartsWith,         OpContains,           OpLike};
    return ops;
}

void AdvancedSearch::ara(TableView *view, const QString &requestedField, quint8 ilkKaciAnahtar)
{
    if (!view)
        throw DataError(search::MsgInternal12453);
    m_view = view;
    m_keyCount = ilkKaciAnahtar;
    if (!m_view->isOpen())
        m_view->open();
    m_fields = m_view->columnNames();
    m_fields << PhoneEntry;
    // When the requested field is not found, the second entry of the list is chosen.
    int index = 1;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(requestedField, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    chooseField(index);
    search(QString());
}

QString AdvancedSearch::gridField() const
{
    const QString f = field();
    // `PhoneEntry` is no column of the table, so the first phone column stands for it in the grid
    // and in the sort.
    return f == PhoneEntry ? PhoneFields.front() : f;
}

QString AdvancedSearch::chooseField(int index)
{
    m_fieldIndex = index >= 0 && index < m_fields.size() ? index : -1;
    if (m_fieldIndex < 0)
        return {};
    // Choosing a field replaces an operator picked earlier: text fields start with "starts with",
    // the others with "=". `PhoneEntry` is tested by name because the table has no column to take
    // a type from.
    const bool text = field() == PhoneEntry || (m_view && isText(m_view->table().column(field())));
    m_op = text ? OpStartsWith : QStringLiteral("=");
    return gridField();
}

bool AdvancedSearch::chooseFieldNamed(const QString &name)
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0) {
            chooseField(i);
            return true;
        }
    m_fieldIndex = -1;
    return false;
}

bool AdvancedSearch::searchesOnOperatorClose(const QString &value) const
{
    if (value.isEmpty() || !m_view || m_fieldIndex < 0)
        return false;
    const ColumnDef *c = m_view->table().column(gridField());
    // Date columns answer false, so closing the operator list does not start a search on them.
    return !c || c->type != ColumnType::DateTime;
}

QString AdvancedSearch::filterText(const QString &value) const
{
    if (value.isEmpty() || !m_view || m_fieldIndex < 0)
        return {};
    const TableDef &table = m_view->table();
    // Each typed value is written as one quoted value: it can never end the condition.
    auto conditionFor = [&](const QString &f) -> QString {
        const ColumnDef *c = table.column(f);
        // A typed "Ali" becomes the pattern "Ali%" here and "%Ali%" for `OpContains`.
        if (m_op == OpStartsWith)
            return f + QStringLiteral(" like ") + filter::quote(filter::likeLiteral(value) + u'%');
        if (m_op == OpContains)
            return f + QStringLiteral(" like ") + filter::quote(u'%' + filter::likeLiteral(value) + u'%');
        if (m_op == OpLike) // the user writes the wildcards
            return f + QStringLiteral(" like ") + filter::quote(value);
        if (!operators().mid(0, 6).contains(m_op))
            throw DataError(QStringLiteral("Arama işlemi anlaşılamadı: %1").arg(m_op));
        // Text values and those of unknown columns are quoted; others are written by
        // `filter::literal` according to the column's type.
        return f + u' ' + m_op + u' ' + (isText(c) || !c ? filter::quote(value) : filter::literal(*c, value));
    };
    if (field() == PhoneEntry) {
        QStringList parts;
        // One bracketed condition per phone column, joined with "or", so a match in one of the
        // three is enough.
        for (const QString &f : PhoneFields)
            parts << u'(' + conditionFor(f) + u')';
        return parts.join(QStringLiteral(" or "));
    }
    return conditionFor(table.columns[size_t(table.indexOf(field()))].qname());
}

QString AdvancedSearch::sortText() const
{
    const QString f = gridField();
    if (f.isEmpty())
        return {};
    // "<", "<=" and also "<>" sort downwards, so a search for values below 100 begins with those
    // nearest to 100.
    return m_op.contains(u'<') ? f + QStringLiteral(" DESC") : f;
}

void AdvancedSearch::search(const QString &value)
{
    if (!m_view)
        throw DataError(search::MsgInternal12453);
    if (value.isEmpty() || m_fieldIndex < 0) {
        m_view->setFiltered(false);
        m_view->setFilter(QString());
        return;
    }
    m_view->applyFilterAndSort(filterText(value), sortText());
    m_view->first();
}

std::optional<QString> AdvancedSearch::confirm(const QString &value)
{
    bulunan.clear();
    // Stored before the row is tested, so a search that ends without a find is remembered too.
    m_previous = {m_view ? m_view->tableName() : QString(), field(), value, m_op, m_keyCount};
    if (m_view && m_view->isOpen() && m_view->currentIndex() >= 0) {
        // The first column serves as the key. A current row with a null or empty key, or one that
        // `locate` does not find, counts as not found.
        const QString key = m_view->columnNames().front();
        const QVariant number = m_view->value(key);
        if (!number.isNull() && !number.toString().isEmpty() && m_view->locate(key, number)) {
            bulunamayan.clear();
            bulunan = m_fieldIndex >= 0 ? m_view->text(gridField()) : QString();
            return bulunan;
        }
    }
    bulunamayan = value;
    return std::nullopt;
}

namespace search {

QString phoneDigits(const QString &typed)
{
    // "+90 532" and "0532" both give "532". A typed "90532" without the plus stays whole, since so
    // short a run may be the middle of a number; with 12 digits or more a leading 90 is taken as
    // the country code.
    QString d = turkish::digitsOf(typed);
    if (d.startsWith(QStringLiteral("00")))
        d.remove(0, 2); // 0090...
    if (d.startsWith(QStringLiteral("90")) && (typed.trimmed().startsWith(u'+') || d.size() >= 12))
        d.remove(0, 2);
    while (d.startsWith(u'0'))
        d.remove(0, 1);
    return d;
}

QString phoneFilter(const QString &typed)
{
    const QString d = phoneDigits(typed);
    if (d.isEmpty())
        return {};
    // The leading "%" passes over a 0 or 90 in the stored number, and `digits` drops its spaces
    // and signs before the comparison.
    const QString pattern = filter::quote(u'%' + d + u'%');
    QStringList parts;
    for (const QString &f : PhoneFields)
        parts << QStringLiteral("(digits(") + f + QStringLiteral(") like ") + pattern + u')';
    return parts.join(QStringLiteral(" or "));
}

int phoneSearch(TableView &students, const QString &typed)
{
    const QString f = phoneFilter(typed);
    // -1 means that no digits were typed and the filter was left alone; 0 means that a search was
    // made and found nobody.
    if (f.isEmpty())
        return -1;
    const QString oldText = students.filter();
    const bool oldOn = students.isFiltered();
    students.applyFilter(f);
    const int found = students.rowCount();
    if (found == 0) {
        if (oldOn) {
            students.applyFilter(oldText);
        } else {
            // The former filter text is put back without being switched on, as it was before the
            // search.
            students.setFiltered(false);
            students.setFilter(oldText);
        }
    }
    return found;
}

} // namespace search

} // namespace lumo
