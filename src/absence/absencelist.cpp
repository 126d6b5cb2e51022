/*
 * Keeps the daily absence rows in a database table and shows them through the store's one view of
 * it. Bulk work (emptying, batch inserts, listing) goes to the database as SQL, so the view has to
 * be refreshed before it shows the result. Filters, counts and ticks go through the view and
 * therefore act on state that its users share. connect() comes first, then an import builds a
 * Batch, clears the list, adds rows and finishes.
 */
#include "absencelist.h"

#include "core/errors.h"
#include "core/filter.h"
#include "core/schema.h"
#include "core/seams.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/store.h"
#include "core/tableview.h"
#include "core/values.h"

namespace lumo {

namespace absence {
QString refusedRowMessage(qint64 ogrencino)
{
    const QString no = QString::number(ogrencino);
    return QStringLiteral("Sayın kullanıcı;\r") + no +
        QStringLiteral(" numaralı öğrenci aktarılırken bir hata oluştu ve listeye aktarılamadı") + u'\r' +
        QStringLiteral("Bu durum genellikle aynı numarada ve günde iki kaydın bulunması durumunda görülmektedir,") + u'\r' +
        QStringLiteral("Lütfen gösterdiğiniz dosyadaki ") + no +
        QStringLiteral(" numaralı öğrencinin kaydını gözden geçiriniz.");
}
} // namespace absence

namespace {
// Built on the first call and then reused, since the quoted name goes into several statements.
const QString &table()
{
    static const QString name = Database::quoteIdentifier(schema::devamBuffer.qname());
    return name;
}
} // namespace

// Holds references only, so the store and the settings must outlive the list.
AbsenceList::AbsenceList(Store &store, DegerDeposu &settings) : m_store(store), m_settings(settings) {}

bool AbsenceList::connect(Prompter &prompter)
{
    try {
        startup::openAbsenceDatabase(m_store, m_settings);
        if (!view().isOpen())
            view().open();
    } catch (const DataError &e) {
        // The fixed text for support, then what the engine said, so the school can act on it.
        prompter.info(absence::MsgOpenFailed + QStringLiteral("\r\r") + e.message());
    }
    // Checked apart from the catch: after a DataError that leaves the list closed, the user sees
    // both messages.
    if (!isOpen()) {
        prompter.info(absence::MsgStillClosed);
        return false;
    }
    return true;
}

bool AbsenceList::isOpen() const
{
    return m_store.absence().isOpen() && view().isOpen();
}

TableView &AbsenceList::view() const
{
    return m_store.devamBuffer();
}

void AbsenceList::clear()
{
    // The importers call this with a Batch already begun on the same database, so the delete
    // belongs to that transaction.
    m_store.absence().exec(QStringLiteral("DELETE FROM ") + table());
    view().refresh();
}

AbsenceList::Batch::Batch(AbsenceList &list)
    : m_list(list), m_tx(std::make_unique<Database::Transaction>(list.m_store.absence()))
{}

AbsenceList::Batch::~Batch()
{
    try {
        finish();
    } catch (const std::exception &) {
        // A batch unwound by an error keeps what it could; the error is the caller's to show.
    }
}

bool AbsenceList::Batch::add(const AbsenceRow &row)
{
    // The statement is prepared on the first add and then run again for each row, with only the
    // bound values changing.
    if (!m_insert) {
        Database &db = m_list.m_store.absence();
        // A row the table's key refuses (the same student twice on one day) is left out, not failed.
        const QString columns = QStringLiteral(" (\"sec\",\"ogrencino\",\"adisoyadi\",\"sinifi\",\"tarihi\",\"turu\","
                                               "\"miktari\") VALUES (?,?,?,?,?,?,?)");
        m_insert = std::make_unique<Database::Repeated>(db,
                                                        db.dialect() == Dialect::Sqlite
                                                            ? QStringLiteral("INSERT OR IGNORE INTO ") + table() + columns
                                                            : QStringLiteral("INSERT INTO ") + table() + columns +
                                                                QStringLiteral(" ON CONFLICT DO NOTHING"));
    }
    // Any empty text is passed on as a null QString. The date below goes the other way: a null one
    // is bound as an empty, non-null string.
    auto text = [](const QString &s) { return s.isEmpty() ? QString() : s; };
    Database::Repeated &q = *m_insert;
    q.bind(1, qint64(row.sec ? 1 : 0));
    q.bind(2, row.ogrencino);
    q.bind(3, text(row.adisoyadi));
    q.bind(4, text(row.sinifi));
    q.bind(5, row.tarihi.isNull() ? QStringLiteral("") : row.tarihi);
    q.bind(6, text(row.turu));
    q.bind(7, text(row.miktari));
    // An ignored duplicate changes no row, so a count of 0 means refused.
    return q.run() > 0;
}

void AbsenceList::Batch::finish()
{
    if (!m_tx)
        return;
    m_insert.reset();
    // Moving the transaction out empties m_tx before the commit, so a second finish(), or the
    // destructor after a commit that threw, returns at once.
    auto tx = std::move(m_tx);
    tx->commit();
    TableView &v = m_list.view();
    if (v.isOpen())
        v.refresh();
}

int AbsenceList::filterByClassPrefix(const QString &text)
{
    view().applyFilter(QStringLiteral("sinifi like ") + filter::quote(text + u'%'));
    return visibleCount();
}

int AbsenceList::hideUnknownClass()
{
    view().applyFilter(QStringLiteral("sinifi<>''"));
    return visibleCount();
}

int AbsenceList::filterByClasses(const QStringList &classes)
{
    // Without this return, an empty list would produce the filter "()", which holds no condition.
    if (classes.isEmpty()) {
        clearFilter();
        return visibleCount();
    }
    QStringList parts;
    for (const QString &c : classes)
        parts << QStringLiteral("(sinifi=") + filter::quote(c) + u')';
    view().applyFilter(u'(' + parts.join(QStringLiteral(" or ")) + u')');
    return visibleCount();
}

void AbsenceList::clearFilter()
{
    TableView &v = view();
    v.setFilter(QString());
    v.setFiltered(false);
}

// Counts what the current filter lets through; a closed view counts as 0.
int AbsenceList::visibleCount() const
{
    return view().isOpen() ? view().rowCount() : 0;
}

// Moves the shared current row to `index` and leaves it there.
void AbsenceList::toggle(int index)
{
    TableView &v = view();
    v.setCurrentIndex(index);
    v.edit();
    try {
        v.setValue(u"sec", !v.boolean(u"sec"));
        v.post();
    } catch (...) {
        // Drops the half-made edit so the view does not stay in edit mode, then lets the caller
        // see the error.
        v.cancel();
        throw;
    }
}

// Asks the table rather than the view, so a class hidden by the filter is still offered.
QStringList AbsenceList::classes() const
{
    return statements::distinctValues(m_store.absence(), schema::devamBuffer, QStringLiteral("sinifi"));
}

QList<AbsenceRow> allAbsenceRows(TableView &view)
{
    // The view only supplies the database; its filter has no effect here.
    Database &db = view.database();
    const TableDef &t = schema::devamBuffer;
    QList<AbsenceRow> out;
    db.query(QStringLiteral("SELECT \"sec\",\"ogrencino\",\"adisoyadi\",\"sinifi\",\"tarihi\",\"turu\",\"miktari\" FROM ") +
                 table() + QStringLiteral(" ORDER BY ") + db.rowKey(t),
             {}, [&](const SqlRow &r) {
                 AbsenceRow row;
                 // Values are read by position, 0 to 6, so this order must follow the SELECT list.
                 row.sec = Database::fromStorage(*t.column(u"sec"), r.value(0)).toBool();
                 row.ogrencino = r.int64(1);
                 row.adisoyadi = displayText(r.value(2));
                 row.sinifi = displayText(r.value(3));
                 row.tarihi = displayText(r.value(4));
                 row.turu = displayText(r.value(5));
                 row.miktari = displayText(r.value(6));
                 out << row;
                 return true;
             });
    return out;
}

QString absenceRowLine(const AbsenceRow &row)
{
    // The tick is left out, and an empty field keeps its place: 501, Ali, no class gives
    // "501|Ali||" and so on.
    return QStringList{QString::number(row.ogrencino), row.adisoyadi, row.sinifi, row.tarihi, row.turu, row.miktari}.join(
        u'|');
}

} // namespace lumo
