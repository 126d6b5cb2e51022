/*
 * Presents a table as an ordered list of row keys with a cursor, reading values when they are
 * asked for. reload() fills m_keys through the active filter and sort, and valueAt() fetches pages
 * of rows by key into a small cache. edit() or insert() fills a buffer, setValue() changes it, and
 * post() writes it and then brings keys, cache and cursor back in line. Moving the cursor,
 * filtering or sorting posts a pending edit first, so a failed write also stops the move. Columns
 * that are not stored hold this workstation's mark and go through Marks.
 */
#include "tableview.h"

#include "errors.h"
#include "marks.h"
#include "values.h"

#include <QSet>
#include <algorithm>
#include <optional>

namespace lumo {

namespace {
// A page is also the number of keys bound in one page statement. With at most 64 pages of 128
// rows, the cache holds up to 8192 rows.
constexpr int kPageSize = 128;
constexpr size_t kMaxPages = 64;
} // namespace

// Rows stand in the order of m_keys. A row deleted after the keys were read leaves its slot an
// empty list and its version -1, so readers check the size before they index a column.
struct TableView::Page {
    std::vector<QVariantList> rows; // program values, one list per row of the page
    std::vector<qint64> versions;   // versioned tables only
};

namespace {
QString conflictMessage(RowConflict::Kind kind)
{
    return kind == RowConflict::Kind::Changed
        ? QStringLiteral("Bu kayıt başka bir bilgisayarda değiştirildi; değişiklikleriniz kaydedilmedi.")
        : QStringLiteral("Bu kayıt başka bir bilgisayarda silindi; değişiklikleriniz kaydedilmedi.");
}

} // namespace

RowConflict::RowConflict(Kind kind, QStringList changedThere)
    : DataError(conflictMessage(kind)), m_kind(kind), m_changedThere(std::move(changedThere))
{}

TableView::TableView(Database &db, const TableDef &table, QObject *parent) : QObject(parent), m_db(db), m_table(table) {}

// The mark's expression carries its own placeholders. They stand in the select list, ahead of any
// WHERE, so a statement using m_selectList must bind m_selectParams before its other parameters.
void TableView::buildSelectList()
{
    // The mark is this workstation's, looked up in the same statement: no statement a row.
    QStringList cols;
    m_selectParams.clear();
    for (const auto &c : m_table.columns) {
        if (c.stored()) {
            cols << Database::quoteIdentifier(c.qname());
            continue;
        }
        const filter::Sql mark = Marks::markValueSql(m_db, m_table);
        cols << mark.where;
        m_selectParams += mark.params;
    }
    m_selectList = cols.join(u',');
}

TableView::~TableView() = default;

void TableView::requireOpen() const
{
    if (!m_open)
        throw DataError(QStringLiteral("%1 tablosu açık değil.").arg(m_table.qname()));
}

void TableView::requireRow() const
{
    requireOpen();
    if (m_keys.empty() || m_index < 0)
        throw DataError(QStringLiteral("%1 tablosunda seçili kayıt yok.").arg(m_table.qname()));
}

int TableView::requireColumn(QStringView name) const
{
    const int i = m_table.indexOf(name);
    if (i < 0)
        throw DataError(QStringLiteral("%1 tablosunda %2 alanı yok.").arg(m_table.qname(), name.toString()));
    return i;
}

// Text goes through the engine's sort key instead of the bare column. The row key closes the list,
// so rows with equal values keep the same order from one read to the next; without a sort the
// order is the key alone.
QString TableView::orderClause() const
{
    QString order = QStringLiteral(" ORDER BY ");
    for (const SortPart &p : m_sortParts) {
        const ColumnDef &def = m_table.columns[size_t(p.column)];
        const QString col = Database::quoteIdentifier(def.qname());
        order += def.type == ColumnType::Text || def.type == ColumnType::Memo ? m_db.sortKeySql(col) : col;
        if (p.descending)
            order += QStringLiteral(" DESC");
        order += u',';
    }
    return order + m_key;
}

// ---------------------------------------------------------------------------------------------

void TableView::open()
{
    if (m_open)
        return;
    m_key = m_db.rowKey(m_table);
    m_versioned = m_db.hasRowVersion(m_table);
    buildSelectList();
    // A filter text set while the view was closed is compiled again, against the database as it is
    // now.
    if (!m_filterText.isEmpty())
        m_filterSql = filter::compile(m_filterText, m_table, m_db);
    // Set before the read because reload() signals rowsReset, and a slot that then asks for
    // rowCount() or valueAt() would get nothing from a closed view. A failed read takes it back.
    m_open = true;
    try {
        reload(-1);
    } catch (...) {
        m_open = false;
        m_keys.clear();
        throw;
    }
    first();
}

void TableView::close()
{
    if (!m_open)
        return;
    // Closing drops a pending edit without writing it; a caller who wants it kept posts first.
    m_state = State::Browse;
    m_buffer.clear();
    m_open = false;
    m_keys.clear();
    m_index = -1;
    m_eof = m_bof = true;
    invalidateCache();
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(-1);
}

// A filter takes effect when it is switched on and its text is not blank. reload(), scan(),
// locate() and keyMatchesFilter() ask here, so they agree on which rows belong to the view.
filter::Sql TableView::activeFilterSql() const
{
    if (!m_filtered || m_filterText.trimmed().isEmpty())
        return {};
    return m_filterSql;
}

// Reads the keys again and puts the cursor on keepKey. If that row is gone, the cursor keeps its
// position, cut to the last row: from index 9 in a list that now has 9 rows it goes to 8. With -1
// it goes to the first row.
void TableView::reload(qint64 keepKey)
{
    const filter::Sql f = activeFilterSql();
    QString sql = QStringLiteral("SELECT ") + m_key + QStringLiteral(" FROM ") + Database::quoteIdentifier(m_table.qname());
    if (!f.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + f.where;
    sql += orderClause();
    // Collected aside and moved in after the query has ended, so a query that throws leaves the
    // old list and cursor whole.
    std::vector<qint64> keys;
    keys.reserve(m_keys.size());
    m_db.query(sql, f.params, [&](const SqlRow &r) {
        keys.push_back(r.int64(0));
        return true;
    });
    m_keys = std::move(keys);
    // Without a sort the list is ordered by the row key alone, which lets locate() search it by
    // halving.
    m_keysAscending = m_sortParts.empty();
    invalidateCache();
    int index = m_keys.empty() ? -1 : 0;
    if (keepKey >= 0) {
        const auto it = std::find(m_keys.begin(), m_keys.end(), keepKey);
        if (it != m_keys.end())
            index = int(it - m_keys.begin());
        else if (m_index >= 0)
            index = std::min<int>(m_index, int(m_keys.size()) - 1);
    }
    m_index = index;
    m_bof = m_index <= 0;
    m_eof = m_keys.empty();
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_index);
}

void TableView::refresh()
{
    requireOpen();
    postIfEditing();
    reload(currentKey());
}

void TableView::invalidateCache()
{
    m_pages.clear();
    m_lru.clear();
}

// The page number must leave both containers. Left in m_lru alone, it would later be picked for
// eviction, remove nothing and let the cache grow past its limit.
void TableView::dropPageOf(int row)
{
    const int p = row / kPageSize;
    m_pages.remove(p);
    m_lru.erase(std::remove(m_lru.begin(), m_lru.end(), p), m_lru.end());
}

// Changes the value in a page that is already loaded. A page that is not loaded needs nothing, as
// it will read the new value from the database.
void TableView::keepCachedValue(int row, int column, const QVariant &value)
{
    if (column < 0)
        return;
    if (auto it = m_pages.find(row / kPageSize); it != m_pages.end()) {
        QVariantList &values = (*it)->rows[size_t(row % kPageSize)];
        if (column < values.size())
            values[column] = value;
    }
}

// Returns page p, reading it if needed. m_lru runs from the longest unused page to the latest. The
// reference holds until the page is evicted or dropped, so it must not be kept across other calls.
const TableView::Page &TableView::page(int p) const
{
    if (auto it = m_pages.constFind(p); it != m_pages.constEnd()) {
        // Reading cell after cell of the same page finds it already at the back, and the search
        // through the list is skipped.
        if (m_lru.empty() || m_lru.back() != p) {
            m_lru.erase(std::remove(m_lru.begin(), m_lru.end(), p), m_lru.end());
            m_lru.push_back(p);
        }
        return **it;
    }
    // Page 2 covers rows 256 to 383; with 300 keys in the list it ends at 300 and holds 44 rows.
    const int begin = p * kPageSize;
    const int end = std::min<int>(begin + kPageSize, int(m_keys.size()));
    auto pg = std::make_shared<Page>();
    pg->rows.resize(size_t(std::max(0, end - begin)));
    if (m_versioned)
        pg->versions.assign(pg->rows.size(), -1);
    if (end > begin) {
        // A fixed number of placeholders keeps one prepared statement for every page.
        QVariantList params = m_selectParams;
        params.reserve(m_selectParams.size() + kPageSize);
        QHash<qint64, int> where;
        where.reserve(end - begin);
        for (int i = begin; i < end; ++i) {
            params << QVariant(qlonglong(m_keys[size_t(i)]));
            where.insert(m_keys[size_t(i)], i - begin);
        }
        // The free places repeat the page's first key. IN gives a row once however often its key
        // is listed, so a page of 44 rows still binds 128 keys and gets 44 rows back.
        while (params.size() < m_selectParams.size() + kPageSize)
            params << QVariant(qlonglong(m_keys[size_t(begin)]));
        static const QString marks = [] {
            QStringList m;
            for (int i = 0; i < kPageSize; ++i)
                m << QStringLiteral("?");
            return m.join(u',');
        }();
        const QString version = m_versioned ? u',' + Database::quoteIdentifier(schema::VersionColumn) : QString();
        const QString sql = QStringLiteral("SELECT ") + m_key + u',' + m_selectList + version + QStringLiteral(" FROM ") +
            Database::quoteIdentifier(m_table.qname()) + QStringLiteral(" WHERE ") + m_key + QStringLiteral(" IN (") + marks +
            u')';
        const int ncol = int(m_table.columns.size());
        m_db.query(sql, params, [&](const SqlRow &r) {
            // IN returns rows in no promised order, so each one is put at its place in the page by
            // its key.
            const auto it = where.constFind(r.int64(0));
            if (it == where.constEnd())
                return true;
            QVariantList values;
            values.reserve(ncol);
            // Result column 0 is the key, columns 1 to ncol follow the table's definition, and the
            // version, when there is one, comes last at ncol + 1.
            for (int c = 0; c < ncol; ++c)
                values << Database::fromStorage(m_table.columns[size_t(c)], r.value(c + 1));
            pg->rows[size_t(*it)] = std::move(values);
            if (m_versioned)
                pg->versions[size_t(*it)] = r.int64(ncol + 1);
            return true;
        });
    }
    // Room is made after the query has succeeded, so a failed read costs no cached page.
    if (m_pages.size() >= qsizetype(kMaxPages) && !m_lru.empty()) {
        m_pages.remove(m_lru.front());
        m_lru.erase(m_lru.begin());
    }
    m_pages.insert(p, pg);
    m_lru.push_back(p);
    return *pg;
}

// A position outside the list, a closed view or a row deleted since the keys were read gives a
// null value instead of an exception.
QVariant TableView::valueAt(int row, int column) const
{
    if (!m_open || row < 0 || row >= int(m_keys.size()) || column < 0 || column >= int(m_table.columns.size()))
        return {};
    const Page &pg = page(row / kPageSize);
    const QVariantList &values = pg.rows[size_t(row % kPageSize)];
    return column < values.size() ? values.at(column) : QVariant();
}

qint64 TableView::versionAt(int row) const
{
    if (!m_versioned || !m_open || row < 0 || row >= int(m_keys.size()))
        return -1;
    return page(row / kPageSize).versions[size_t(row % kPageSize)];
}

// During an edit the version taken by edit() counts. The page may have been evicted and read again
// since, and its newer version would hide a change made by someone else in between.
qint64 TableView::currentVersion() const
{
    return m_state == State::Edit ? m_editVersion : versionAt(m_index);
}

// Runs through the view's rows in one statement, past the page cache. The callback gets the values
// as stored, in the table's column order and without the key in front, so it must convert them
// itself.
void TableView::scan(const std::function<bool(const SqlRow &)> &onRow) const
{
    requireOpen();
    const filter::Sql f = activeFilterSql();
    QString sql = QStringLiteral("SELECT ") + m_selectList + QStringLiteral(" FROM ") +
        Database::quoteIdentifier(m_table.qname());
    if (!f.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + f.where;
    m_db.query(sql + orderClause(), m_selectParams + f.params, onRow);
}

// ---------------------------------------------------------------------------------------------
// Cursor

void TableView::setIndexInternal(int index)
{
    // Signals a move only when the index differs. The cursor methods set the flags they can settle
    // beforehand, so that slots do not see old ones.
    const int old = m_index;
    m_index = index;
    if (old != index)
        Q_EMIT currentChanged(index);
}

void TableView::first()
{
    requireOpen();
    postIfEditing();
    m_bof = true;
    m_eof = m_keys.empty();
    setIndexInternal(m_keys.empty() ? -1 : 0);
}

void TableView::last()
{
    requireOpen();
    postIfEditing();
    // The end flag is set at once here, while the cursor stands on the last row; next() sets it
    // only on the step after that row.
    m_eof = true;
    m_bof = m_keys.empty();
    setIndexInternal(int(m_keys.size()) - 1);
}

void TableView::next()
{
    requireOpen();
    postIfEditing();
    m_bof = false;
    // On the last row the cursor stays and the end flag goes up. With 3 rows, starting at index 0,
    // two calls reach index 2 and the third sets m_eof, so a loop that tests it visits each row
    // once.
    if (m_index + 1 < int(m_keys.size()))
        setIndexInternal(m_index + 1);
    else
        m_eof = true;
}

void TableView::prior()
{
    requireOpen();
    postIfEditing();
    m_eof = false;
    if (m_index > 0)
        setIndexInternal(m_index - 1);
    else
        m_bof = true;
    // An empty list is at its beginning and its end at the same time.
    if (m_keys.empty())
        m_eof = true;
}

int TableView::rowCount() const
{
    return m_open ? int(m_keys.size()) : 0;
}

void TableView::setCurrentIndex(int index)
{
    requireOpen();
    if (index < 0 || index >= int(m_keys.size()))
        return;
    postIfEditing();
    m_bof = index == 0;
    m_eof = false;
    setIndexInternal(index);
}

// Gives -1 when there is no current row, which reload() understands as no key to keep.
qint64 TableView::currentKey() const
{
    if (!m_open || m_index < 0 || m_index >= int(m_keys.size()))
        return -1;
    return m_keys[size_t(m_index)];
}

qint64 TableView::keyAt(int index) const
{
    if (!m_open || index < 0 || index >= int(m_keys.size()))
        return -1;
    return m_keys[size_t(index)];
}

bool TableView::locateKey(qint64 key)
{
    requireOpen();
    // Posted before the search, because a post can add or drop a row and shift the position found.
    postIfEditing();
    const auto it = std::find(m_keys.begin(), m_keys.end(), key);
    if (key < 0 || it == m_keys.end())
        return false;
    setCurrentIndex(int(it - m_keys.begin()));
    return true;
}

bool TableView::locate(const QString &column, const QVariant &value)
{
    requireOpen();
    postIfEditing();
    const int c = requireColumn(column);
    const ColumnDef &def = m_table.columns[size_t(c)];
    const filter::Sql f = activeFilterSql();
    const QString table = Database::quoteIdentifier(m_table.qname());
    QString colName = Database::quoteIdentifier(def.qname());
    QVariantList colParams;
    // A mark is not a column of the table, so its lookup expression takes the place of the column
    // name, and its parameters travel along.
    if (!def.stored()) {
        const filter::Sql mark = Marks::markValueSql(m_db, m_table);
        colName = mark.where;
        colParams = mark.params;
    }
    // The statements below have no order of their own. They only collect the matching keys; which
    // of them comes first is decided by the view's list.
    QSet<qint64> matches;
    if (def.type == ColumnType::Text || def.type == ColumnType::Memo) {
        // Compared here rather than in SQL: the engines fold only ASCII letters.
        const QString wanted = foldCase(displayText(value));
        QString sql = QStringLiteral("SELECT ") + m_key + u',' + colName + QStringLiteral(" FROM ") + table;
        if (!f.where.isEmpty())
            sql += QStringLiteral(" WHERE ") + f.where;
        m_db.query(sql, f.params, [&](const SqlRow &r) {
            if (foldCase(r.value(1).toString()) == wanted)
                matches.insert(r.value(0).toLongLong());
            return true;
        });
    } else {
        QVariant stored;
        try {
            stored = m_db.toStorage(def, value);
        } catch (const DataError &) {
            return false; // a value the column cannot hold matches no row
        }
        QString sql = QStringLiteral("SELECT ") + m_key + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") +
            (stored.isNull() ? colName + QStringLiteral(" IS NULL") : colName + QStringLiteral(" = ?"));
        // Bound in the order of the placeholders in the text: the mark's expression, the wanted
        // value, then the filter.
        QVariantList params = colParams;
        if (!stored.isNull())
            params << stored;
        if (!f.where.isEmpty()) {
            sql += QStringLiteral(" AND ") + f.where;
            params += f.params;
        }
        m_db.query(sql, params, [&](const SqlRow &r) {
            matches.insert(r.value(0).toLongLong());
            return true;
        });
    }
    if (matches.isEmpty())
        return false;
    if (m_keysAscending && matches.size() == 1) {
        // In table order the keys ascend: find the one row by halving.
        const qint64 key = *matches.constBegin();
        const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key);
        // The database may hold a matching row that was added after the keys were read. It is not
        // in the list, so it counts as not found.
        if (it == m_keys.end() || *it != key)
            return false;
        m_bof = it == m_keys.begin();
        m_eof = false;
        setIndexInternal(int(it - m_keys.begin()));
        return true;
    }
    // With several matches or a sorted view, the list is walked from the top and the first match
    // in the view's order wins.
    for (size_t i = 0; i < m_keys.size(); ++i) {
        if (matches.contains(m_keys[i])) {
            m_bof = i == 0;
            m_eof = false;
            setIndexInternal(int(i));
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Values

QVariant TableView::value(QStringView column) const
{
    const int c = requireColumn(column);
    // While a row is edited or inserted the buffer answers, so the getters built on this one show
    // values that are not saved yet.
    if (m_state != State::Browse)
        return m_buffer.value(c);
    if (!m_open || m_index < 0)
        return {};
    return valueAt(m_index, c);
}

QString TableView::text(QStringView column) const
{
    return displayText(value(column));
}

// Yes/no values read as -1 for true and 0 for false. Fractions are rounded, not cut: 2.4 gives 2
// and 2.5 gives 3.
qint64 TableView::integer(QStringView column) const
{
    const QVariant v = value(column);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1 : 0;
    if (v.typeId() == QMetaType::Double)
        return qRound64(v.toDouble());
    return v.toLongLong();
}

double TableView::number(QStringView column) const
{
    return value(column).toDouble();
}

bool TableView::boolean(QStringView column) const
{
    const QVariant v = value(column);
    // Text is true when it is "-1" or "true" in any case. QVariant's own rule would also take "1"
    // or "abc" as true; here both are false.
    if (v.typeId() == QMetaType::QString)
        return v.toString() == u"-1" || v.toString().compare(u"true", Qt::CaseInsensitive) == 0;
    return v.toBool();
}

QDateTime TableView::dateTime(QStringView column) const
{
    return value(column).toDateTime();
}

bool TableView::isNull(QStringView column) const
{
    return value(column).isNull();
}

void TableView::setValue(QStringView column, const QVariant &v)
{
    const int c = requireColumn(column);
    if (m_state == State::Browse)
        throw DataError(QStringLiteral("%1 tablosu düzenleme durumunda değil.").arg(m_table.qname()));
    const ColumnDef &def = m_table.columns[size_t(c)];
    if (def.type == ColumnType::AutoNumber)
        throw DataError(QStringLiteral("%1 alanı veri tabanınca verilir, değiştirilemez.").arg(def.qname()));
    // Converted now, so a value the column cannot take is refused at once.
    m_buffer[c] = Database::fromStorage(def, m_db.toStorage(def, v));
    // Noted even when the new value equals the old one, so the column is written by the next post.
    m_changed[size_t(c)] = true;
}

// ---------------------------------------------------------------------------------------------
// Editing

void TableView::postIfEditing()
{
    if (m_state != State::Browse)
        post();
}

void TableView::edit()
{
    // A second call keeps what has been typed so far, and a call during an insert leaves the
    // insert going.
    if (m_state != State::Browse)
        return;
    requireRow();
    m_buffer.clear();
    const int ncol = int(m_table.columns.size());
    for (int c = 0; c < ncol; ++c)
        m_buffer << valueAt(m_index, c);
    m_changed.assign(size_t(ncol), false);
    // The values as they were read, kept so that conflictAt() can tell which columns have changed
    // in the database since.
    m_original = m_buffer;
    m_editVersion = versionAt(m_index);
    m_state = State::Edit;
    Q_EMIT stateChanged();
}

void TableView::insert()
{
    requireOpen();
    postIfEditing();
    m_buffer.clear();
    // Yes/no columns start as false because an insert writes them even when untouched. The others
    // start as null and are left out of the INSERT unless set, so the database's defaults apply.
    for (const auto &c : m_table.columns)
        m_buffer << (c.type == ColumnType::YesNo ? QVariant(false) : QVariant());
    m_changed.assign(m_table.columns.size(), false);
    // The new row will stand before the current one, or at 0 in an empty view; append() replaces
    // this with the end of the list. The cursor itself does not move until the post.
    m_insertPos = std::max(0, m_index);
    m_state = State::Insert;
    Q_EMIT stateChanged();
}

void TableView::append()
{
    insert();
    m_insertPos = int(m_keys.size());
}

// Asks the database whether a row just written belongs to the view, which spares reading all keys
// again. The key's placeholder comes before the filter's, so it is bound first.
bool TableView::keyMatchesFilter(qint64 key)
{
    const filter::Sql f = activeFilterSql();
    if (f.where.isEmpty())
        return true;
    QVariantList params;
    params << QVariant(qlonglong(key));
    params += f.params;
    return m_db.scalar(QStringLiteral("SELECT count(*) FROM ") + Database::quoteIdentifier(m_table.qname()) +
                           QStringLiteral(" WHERE ") + m_key + QStringLiteral(" = ? AND ") + f.where,
                       params)
               .toLongLong() > 0;
}

void TableView::post()
{
    postRow(true);
}

void TableView::postOverwriting()
{
    postRow(false);
}

void TableView::postAsNew()
{
    if (m_state != State::Edit)
        return;
    requireRow();
    // The deleted row's key goes; the row comes back with a new one where it stood.
    const int at = m_index;
    m_keys.erase(m_keys.begin() + at);
    invalidateCache();
    m_index = m_keys.empty() ? -1 : std::min<int>(at, int(m_keys.size()) - 1);
    Q_EMIT rowRemoved(at);
    m_state = State::Insert;
    // Each column counts as changed, so the whole buffer goes into the new row and not just what
    // was typed. The AutoNumber column is still skipped, and the database gives a new key.
    m_changed.assign(m_table.columns.size(), true);
    m_insertPos = at;
    post();
}

// Brings one row up to date without reading the list again: its page is dropped and read anew at
// the next access. A row deleted meanwhile leaves the list and gives false. The filter is not
// tested, so a row that no longer fits stays until a reload.
bool TableView::refreshCurrent()
{
    requireRow();
    if (m_state != State::Browse)
        throw DataError(QStringLiteral("%1 tablosunda kaydedilmemiş bir değişiklik var.").arg(m_table.qname()));
    const qint64 key = currentKey();
    const bool exists = m_db.scalar(QStringLiteral("SELECT count(*) FROM ") + Database::quoteIdentifier(m_table.qname()) +
                                        QStringLiteral(" WHERE ") + m_key + QStringLiteral(" = ?"),
                                    {QVariant(qlonglong(key))})
                            .toLongLong() > 0;
    if (exists) {
        dropPageOf(m_index);
        Q_EMIT rowChanged(m_index);
        return true;
    }
    leaveRow(m_index);
    return false;
}

// The row at `gone` is no longer in the view (deleted, or out of its filter): the next one
// becomes current.
void TableView::leaveRow(int gone)
{
    m_keys.erase(m_keys.begin() + gone);
    // The rows behind the gap have each moved up by one, so cached pages no longer match their
    // positions.
    invalidateCache();
    // With 3 rows, removing index 2 sets m_eof and puts the cursor on 1. Removing index 1 leaves
    // the cursor on 1, where the former third row now stands.
    m_eof = m_keys.empty() || gone >= int(m_keys.size());
    m_index = m_keys.empty() ? -1 : std::min<int>(gone, int(m_keys.size()) - 1);
    Q_EMIT rowRemoved(gone);
    // Sent even when the index is the same number as before, because another row stands there now.
    Q_EMIT currentChanged(m_index);
}

// Reads the row as it is now and compares it, as display text, with the values kept by edit(). No
// row means it was deleted. The list of columns can be empty when the version has moved but the
// texts are equal.
RowConflict TableView::conflictAt(qint64 key) const
{
    QStringList changed;
    bool found = false;
    m_db.query(QStringLiteral("SELECT ") + m_selectList + QStringLiteral(" FROM ") +
                   Database::quoteIdentifier(m_table.qname()) + QStringLiteral(" WHERE ") + m_key + QStringLiteral(" = ?"),
               m_selectParams + QVariantList{QVariant(qlonglong(key))}, [&](const SqlRow &r) {
                   found = true;
                   for (size_t c = 0; c < m_table.columns.size(); ++c) {
                       const ColumnDef &def = m_table.columns[c];
                       if (def.stored() &&
                           displayText(Database::fromStorage(def, r.value(int(c)))) != displayText(m_original.value(int(c))))
                           changed << def.qname();
                   }
                   return false;
               });
    return found ? RowConflict(RowConflict::Kind::Changed, changed) : RowConflict(RowConflict::Kind::Deleted, {});
}

void TableView::postRow(bool checkVersion)
{
    if (m_state == State::Browse)
        return;
    requireOpen();
    QStringList columns;
    QVariantList values;
    int markColumn = -1; // a changed mark, written to this workstation's marks
    for (size_t c = 0; c < m_table.columns.size(); ++c) {
        const ColumnDef &def = m_table.columns[c];
        if (def.type == ColumnType::AutoNumber)
            continue;
        if (!def.stored()) {
            if (m_changed[c] || (m_state == State::Insert && m_buffer.at(int(c)).toBool()))
                markColumn = int(c);
            continue;
        }
        if (m_state == State::Insert && !m_changed[c] && def.type != ColumnType::YesNo)
            continue;
        // An edit writes just the changed columns, so postOverwriting() leaves alone what another
        // workstation has put into the rest of the row.
        if (m_state == State::Edit && !m_changed[c])
            continue;
        columns << def.qname();
        values << m_db.toWritten(def, m_buffer.at(int(c)));
    }
    // A failed statement throws and leaves the view in its edit state; the caller cancels.
    if (m_state == State::Edit) {
        const qint64 key = currentKey();
        // Two statements only together: a mark click alone costs one.
        std::optional<Database::Transaction> tx;
        if (!columns.isEmpty() && markColumn >= 0)
            tx.emplace(m_db);
        if (!columns.isEmpty()) {
            QStringList sets;
            for (const QString &c : columns)
                sets << Database::quoteIdentifier(c) + QStringLiteral(" = ?");
            const bool versioned = m_versioned; // a mark is no column: it never counts as a change
            QString sql = QStringLiteral("UPDATE ") + Database::quoteIdentifier(m_table.qname()) + QStringLiteral(" SET ") +
                sets.join(u',') + (versioned ? m_db.rowVersionBump(m_table) : QString()) + QStringLiteral(" WHERE ") + m_key +
                QStringLiteral(" = ?");
            // Added after the new values because the WHERE follows the SET: first the key, then
            // the version if it is checked.
            values << QVariant(qlonglong(key));
            // The version is raised even when it is not compared, so a forced write still shows up
            // as a conflict to others who are editing the row.
            const bool checked = versioned && checkVersion;
            if (checked) {
                sql += QStringLiteral(" AND ") + Database::quoteIdentifier(schema::VersionColumn) + QStringLiteral(" = ?");
                values << QVariant(qlonglong(m_editVersion));
            }
            // No row changed: another connection changed the row since it was read, or deleted it.
            // Its cached values go too, so that after a cancel the row reads as it is now.
            if (m_db.exec(sql, values) == 0 && versioned) {
                // When the version was not compared, no changed row means that the row is gone,
                // and conflictAt() reports it as deleted.
                dropPageOf(m_index);
                throw conflictAt(key);
            }
        }
        if (markColumn >= 0)
            Marks(m_db).set(m_table, key, m_buffer.at(markColumn).toBool());
        if (tx)
            tx->commit();
        // State, cache and buffer are settled before the signals go out, so a slot that calls
        // value() reads the saved row and not the old buffer.
        m_state = State::Browse;
        if (columns.isEmpty())
            keepCachedValue(m_index, markColumn, m_buffer.at(markColumn)); // a mark click reads no page
        else
            dropPageOf(m_index);
        m_buffer.clear();
        if (!keyMatchesFilter(key)) {
            leaveRow(m_index);
        } else {
            Q_EMIT rowChanged(m_index);
        }
        Q_EMIT stateChanged();
        return;
    }
    std::optional<Database::Transaction> tx;
    if (markColumn >= 0)
        tx.emplace(m_db);
    const qint64 key = m_db.insert(m_table, columns, values);
    if (tx) {
        Marks(m_db).set(m_table, key, true);
        tx->commit();
    }
    m_state = State::Browse;
    m_buffer.clear();
    // A new row outside the filter is saved all the same, but it does not enter the list and the
    // cursor stays where it was.
    if (keyMatchesFilter(key)) {
        const int at = std::clamp(m_insertPos, 0, int(m_keys.size()));
        // The row stands where it was inserted, not where the sort would put it, until the next
        // reload. Keys 1, 2, 3 with a new key 4 at position 1 become 1, 4, 2, 3, which halving
        // could not search; at the end they stay ascending.
        m_keys.insert(m_keys.begin() + at, key);
        // A row inserted in the middle breaks the ascending order until the next read.
        if ((at > 0 && m_keys[size_t(at - 1)] > key) || (at + 1 < int(m_keys.size()) && m_keys[size_t(at + 1)] < key))
            m_keysAscending = false;
        invalidateCache();
        m_index = at;
        m_eof = false;
        m_bof = at == 0;
        Q_EMIT rowInserted(at);
        Q_EMIT currentChanged(m_index);
    }
    Q_EMIT stateChanged();
}

// Touches no database. insert() has not moved the cursor, so after a cancelled insert the row that
// was current before is current again.
void TableView::cancel()
{
    if (m_state == State::Browse)
        return;
    m_state = State::Browse;
    m_buffer.clear();
    m_original.clear();
    Q_EMIT stateChanged();
}

void TableView::remove()
{
    // The new row is not in the database yet, so dropping the buffer is the whole removal.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // A pending edit is discarded, since its row is about to go.
    cancel();
    requireRow();
    const int gone = m_index;
    // The row and its marks go in one transaction, so no mark stays behind for a key that has no
    // row. The version is not compared: a row changed elsewhere is deleted too.
    Database::Transaction tx(m_db);
    m_db.exec(QStringLiteral("DELETE FROM ") + Database::quoteIdentifier(m_table.qname()) + QStringLiteral(" WHERE ") +
                  m_key + QStringLiteral(" = ?"),
              {QVariant(qlonglong(m_keys[size_t(gone)]))});
    if (Marks::hasMarks(m_table))
        Marks(m_db).forget(m_table, m_keys[size_t(gone)]);
    tx.commit();
    leaveRow(gone);
}

// ---------------------------------------------------------------------------------------------
// Filter and sort

void TableView::setFilter(const QString &text)
{
    // Parsed first: a bad text changes nothing.
    filter::Sql compiled = filter::compile(text, m_table, m_db);
    // The pending row is posted while the old filter still holds. If the post throws, the filter
    // text and its compiled form are unchanged.
    if (m_open)
        postIfEditing();
    m_filterText = text;
    m_filterSql = std::move(compiled);
    // With the filter switched off the text is just stored, and setFiltered(true) puts it to use
    // later.
    if (m_open && m_filtered)
        reload(-1);
}

void TableView::setFiltered(bool on)
{
    if (m_filtered == on)
        return;
    if (m_open)
        postIfEditing();
    m_filtered = on;
    if (m_open)
        reload(-1);
}

void TableView::applyFilter(const QString &text)
{
    filter::Sql compiled = filter::compile(text, m_table, m_db);
    if (m_open)
        postIfEditing();
    m_filterText = text;
    m_filterSql = std::move(compiled);
    m_filtered = true;
    // Reads again even when the same filter was already on, so rows added elsewhere since the last
    // read appear.
    if (m_open)
        reload(-1);
}

// Turns "x, y desc" into column x ascending and column y descending. Empty pieces between commas
// are skipped, and an empty text gives no parts, which means key order. A second word other than
// ASC or DESC, or a third word, throws.
std::vector<TableView::SortPart> TableView::parseSort(const QString &text) const
{
    std::vector<SortPart> parts;
    for (const QString &raw : text.split(u',', Qt::SkipEmptyParts)) {
        QStringList words = raw.simplified().split(u' ');
        if (words.isEmpty() || words.front().isEmpty())
            continue;
        bool desc = false;
        if (words.size() == 2 &&
            (words[1].compare(u"DESC", Qt::CaseInsensitive) == 0 || words[1].compare(u"ASC", Qt::CaseInsensitive) == 0))
            desc = words[1].compare(u"DESC", Qt::CaseInsensitive) == 0;
        else if (words.size() != 1)
            throw DataError(QStringLiteral("Sıralama metni anlaşılamadı: %1").arg(text));
        const int c = m_table.indexOf(words[0]);
        // A mark column is refused along with unknown names: it is not stored in the table, and
        // orderClause() needs a real column.
        if (c < 0 || !m_table.columns[size_t(c)].stored())
            throw DataError(QStringLiteral("Sıralamada adı geçen alan %1 tablosunda yok: %2").arg(m_table.qname(), words[0]));
        parts.push_back({c, desc});
    }
    return parts;
}

void TableView::setSort(const QString &text)
{
    std::vector<SortPart> parts = parseSort(text);
    if (m_open)
        postIfEditing();
    m_sortText = text;
    m_sortParts = std::move(parts);
    // The current row stays current at its new place in the order, whereas a new filter starts at
    // the first row.
    if (m_open)
        reload(currentKey());
}

void TableView::applyFilterAndSort(const QString &filterText, const QString &sortText)
{
    // Both are read first: a bad text changes nothing.
    filter::Sql compiled = filter::compile(filterText, m_table, m_db);
    std::vector<SortPart> parts = parseSort(sortText);
    if (m_open)
        postIfEditing();
    m_filterText = filterText;
    m_filterSql = std::move(compiled);
    m_filtered = true;
    m_sortText = sortText;
    m_sortParts = std::move(parts);
    // One read serves both changes; on an open view applyFilter() and setSort() called in turn
    // would read the keys twice.
    if (m_open)
        reload(-1);
}

} // namespace lumo
