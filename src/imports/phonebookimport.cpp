/*
 * Copies spreadsheet rows into the teldefteri (students) and personel (staff) tables, matching
 * records already there by school number or by name. An import resolves its headings, turns any
 * mapping lines into Rule objects, opens a Run, and lets eachRow drive a lambda that fills a
 * RowWriter::Row and saves it under a RowSavepoint. The Run owns the transaction and the table
 * lock; a DataError caught for a row costs that row alone, unless stopsRun() is true, and then the
 * error leaves the loop while the rows saved so far are still committed. Summary messages come
 * after the Run has ended, because the transaction stays open until then. The helpers at the end
 * open the sheet, fill empty absence counts and build mapping lists for the free transfer.
 */
#include "phonebookimport.h"

#include "eslfile.h"
#include "sheetreader.h"

#include "core/errors.h"
#include "core/marks.h"
#include "core/schema.h"
#include "core/seams.h"
#include "core/settings.h"
#include "core/store.h"
#include "core/tableview.h"
#include "core/values.h"

#include <QHash>
#include <QRegularExpression>
#include <optional>
#include <utility>
#include <vector>

namespace lumo {

// ---------------------------------------------------------------------------------------------
// Messages

namespace importmsg {
QString willImport(int rows)
{
    return QString::number(rows) + QStringLiteral(" adet kayıt aktarılACAK...");
}
QString rowsRead(int rows)
{
    return QString::number(rows) + QStringLiteral(" adet kayıt alındı...");
}
QString absenceDone(int saved)
{
    return QStringLiteral("Aktarım Tamamlandı, ") + QString::number(saved) +
        QStringLiteral(" adet kayıt güncellendi, son DEVAM gücellenme tarihi kaydedildi.");
}
QString unmatched(int count)
{
    return QString::number(count) +
        QStringLiteral(" kayıt var olan kayıtlarla eşleşmediğinden sadece isim olarak "
                       "aktarıldı. Telefon bilgileri yok lütfen kontrol ediniz.");
}
QString rowFailed(const QString &firstColumn)
{
    return QStringLiteral("Birinci alanı ") + firstColumn + QStringLiteral(" olan kayıt aktarılamadı...");
}
QString registrationRowFailed(const QString &second)
{
    return QStringLiteral("Numarası ") + second + QStringLiteral(" olan kayıt aktarılamadı...");
}
QString transferred(int saved)
{
    return QString::number(saved) + QStringLiteral(" adet kayıt aktarıldı...");
}
QString missingDataFile(const QString &code)
{
    return QStringLiteral("aktarım ile ilgili veri dosyası bulunamadı...") + code;
}
// Can promise that the counted rows are kept because a cancelled loop still goes on to
// Run::finish(), which commits them.
QString cancelled(int saved)
{
    return QStringLiteral("Aktarım durduruldu. O ana kadar ") + QString::number(saved) +
        QStringLiteral(" adet kayıt aktarıldı; bunlar kaydedildi, kalan satırlar aktarılmadı.");
}
QString emptySheet(const QString &sheet)
{
    return QStringLiteral("\"%1\" sayfasında aktarılacak kayıt yok.").arg(sheet);
}
QString classListDone(int saved, int added)
{
    return QStringLiteral("Aktarım Tamamlandı, %1 öğrenci aktarıldı (%2 yeni kayıt).").arg(saved).arg(added);
}
QString classListRowUnread(int sheetRow, const QString &text)
{
    return QStringLiteral("%1. satır okunamadı, aktarılmadı: %2").arg(sheetRow).arg(text);
}
// Joins the grade and the upper-cased branch of a class title: "9. Sınıf / a Şubesi" gives "9A".
// Text that does not match gives an empty string, which classList takes to mean that the cell is
// no title.
QString classFromTitle(const QString &text)
{
    // "i", "ı", "I" and "İ" are one letter here: e-Okul writes the title in either case.
    static const QRegularExpression title(QStringLiteral(
                                              "(\\d+)\\s*\\.?\\s*S[iıIİ]n[iıIİ]f[iıIİ]?\\s*/\\s*(\\S+)\\s+Şubes[iıIİ]"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::UseUnicodePropertiesOption);
    const auto m = title.match(text);
    return m.hasMatch() ? m.captured(1) + m.captured(2).toUpper() : QString();
}
} // namespace importmsg

namespace {

const QString NumberColumn = QStringLiteral("numarasI");
const QString RegistrationNumber = QStringLiteral("OgrenciNo");
// Settings entry where absenceTotals keeps the date of the last run that reached the end of its
// sheet.
const QString SondevamKey = QStringLiteral("sondevam");

QString noColumn(const SheetRows &sheet, const QString &column)
{
    return QStringLiteral("\"%1\" sayfasında \"%2\" adlı bir sütun yok.").arg(sheet.sheetName(), column);
}

// Turns a heading into its position, counted from 1; zero or less from columnIndex means the
// heading is missing. The advice is put straight after the message, so a caller can say which kind
// of sheet was expected.
int requireSheetColumn(const SheetRows &sheet, const QString &column, const QString &advice = {})
{
    const int pos = sheet.columnIndex(column);
    if (pos <= 0)
        throw DataError(noColumn(sheet, column) + advice);
    return pos;
}

// One mapping line made ready for use: sheet positions and the target field.
struct Rule {
    // Column takes the cell at a, and Sum adds the cells at a and b. AutoNumber reads no cell, so
    // a and b stay 0 and must not be used as positions.
    enum Kind { Column, Sum, AutoNumber };
    Kind kind = Column;
    int a = 0; // sheet positions (from 1)
    int b = 0;
    int target = -1;    // column index in the table
    QString targetText; // as the line writes it
};

// Checks the whole mapping before the row loop starts, so a wrong line stops the import with no
// row written. Blank lines are skipped and the others keep their order, which matters to
// freeTransfer, where neighbouring rules may share a target. The two flags say which special
// sources the calling import can handle; without its flag such a source is looked up as an
// ordinary heading.
std::vector<Rule> compileRules(const QStringList &lines, const SheetRows &sheet, const TableDef &table, bool allowSum,
                               bool allowAutoNumber)
{
    std::vector<Rule> rules;
    for (const QString &text : lines) {
        if (text.trimmed().isEmpty())
            continue;
        const esl::Line line = esl::split(text);
        if (!line.valid)
            throw DataError(
                QStringLiteral("Eşleştirme satırı anlaşılamadı: \"%1\" (örnek: Adı Soyadı -> AdiSoyadi)").arg(text));
        Rule r;
        r.targetText = line.target;
        r.target = table.indexOf(line.target.trimmed());
        if (r.target < 0)
            throw DataError(QStringLiteral("%1 tablosunda %2 alanı yok (eşleştirme satırı \"%3\").")
                                .arg(table.qname(), line.target, text));
        // The full source text is tried as a heading before any split at "+", so a column really
        // named "A+B" is read as one column and not as a sum of A and B.
        const int whole = sheet.columnIndex(line.source);
        if (allowAutoNumber && line.source == esl::AutoNumber) {
            r.kind = Rule::AutoNumber;
        } else if (whole > 0) {
            r.a = whole;
        } else if (allowSum && line.source.contains(u'+')) {
            // Splits at the first plus only: "A+B" needs the headings A and B, while "A+B+C" needs
            // A and "B+C".
            const qsizetype plus = line.source.indexOf(u'+');
            r.kind = Rule::Sum;
            r.a = requireSheetColumn(sheet, line.source.left(plus));
            r.b = requireSheetColumn(sheet, line.source.mid(plus + 1));
        } else {
            throw DataError(noColumn(sheet, line.source));
        }
        rules.push_back(r);
    }
    return rules;
}

// An integer value of any width, as the engines hand them back.
std::optional<qint64> integerOf(const QVariant &v)
{
    // Texts, doubles and an invalid variant fall to the default and give nullopt. The index in
    // RowWriter relies on this: indexBy leaves such values out, and keepIndex gives the index up
    // when one is written.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return v.toLongLong();
    default:
        return std::nullopt;
    }
}

// Rows of one table written by key, in the engine's own form. Values are converted when set, so
// a value the field cannot take fails the row before anything is written. Statement texts are
// made once per column set: an import writes thousands of rows with the same few columns.
class RowWriter {
public:
    struct Row {
        qint64 key = -1; // -1: a new row
        // One entry per table column, in table order, so a column index from TableDef::indexOf
        // addresses it directly.
        QVariantList stored;
        // Only the columns marked here are written, so entries of stored that were never read or
        // set cannot overwrite the database. Bit c stands for column c, which limits a table to 64
        // columns.
        quint64 changed = 0;           // one bit a column
        std::optional<qint64> foundBy; // the indexed column's value it was found by
    };

    // The table definition is held by reference and must outlive the writer. A fresh row starts
    // with 0 in its yes/no columns and null elsewhere, but none of these count as changed, so an
    // INSERT leaves them to the database. Columns that are not stored in the table are gathered in
    // m_markColumns, for save() to write through Marks.
    RowWriter(Database &db, const TableDef &table)
        : m_db(db), m_table(table), m_key(db.rowKey(table)), m_tableName(Database::quoteIdentifier(table.qname()))
    {
        for (int c = 0; c < int(m_table.columns.size()); ++c) {
            m_fresh << (m_table.columns[size_t(c)].type == ColumnType::YesNo ? QVariant(0) : QVariant());
            if (!m_table.columns[size_t(c)].stored())
                m_markColumns |= quint64(1) << c;
        }
    }

    const TableDef &table() const { return m_table; }
    const ColumnDef &def(int column) const { return m_table.columns[size_t(column)]; }

    Row fresh() const { return {-1, m_fresh, 0, std::nullopt}; }

    // The key of the first row (in table order) whose column equals the value, through the
    // column's index, with the values of the columns in `reads` (the others stay empty).
    std::optional<Row> findBy(int column, const QVariant &value, quint64 reads = 0)
    {
        // The index holds keys only, so it can answer just when no other column is asked for and
        // the value is an integer. A miss is then final: the number is in no row, and no statement
        // is run.
        const std::optional<qint64> asInteger = integerOf(value);
        if (m_indexed == column && reads == 0 && asInteger) {
            const qint64 v = *asInteger;
            const auto it = m_keys.constFind(v);
            if (it == m_keys.cend())
                return std::nullopt;
            Row r = fresh();
            r.key = *it;
            r.foundBy = v;
            return r;
        }
        // The text is cached by the searched column in the top byte and the reads mask below it.
        // The two stay apart only while the columns being read lie below bit 56.
        QString &sql = m_find[(quint64(column) << 56) | reads];
        if (sql.isEmpty()) {
            sql = QStringLiteral("SELECT ") + m_key;
            // A column that is not stored is selected as the constant 0, so the result still has
            // one value for each bit in reads and the running position in the callback stays in
            // step.
            for (int c = 0; c < int(m_table.columns.size()); ++c)
                if (reads & (quint64(1) << c))
                    sql += u',' + (def(c).stored() ? Database::quoteIdentifier(def(c).qname()) : QStringLiteral("0"));
            sql += QStringLiteral(" FROM ") + m_tableName + QStringLiteral(" WHERE ") +
                Database::quoteIdentifier(def(column).qname()) + QStringLiteral(" = ? ORDER BY ") + m_key +
                QStringLiteral(" LIMIT 1");
        }
        std::optional<Row> found;
        m_db.query(sql, {value}, [&](const SqlRow &q) {
            Row r = fresh();
            r.key = q.int64(0);
            int at = 1;
            for (int c = 0; c < int(m_table.columns.size()); ++c)
                if (reads & (quint64(1) << c))
                    r.stored[c] = q.value(at++);
            // Remembered so that keepIndex can later tell whether the row still has the number it
            // was found by.
            if (column == m_indexed)
                r.foundBy = asInteger;
            found = std::move(r);
            return false;
        });
        return found;
    }

    // New rows' keys are read back only when asked for.
    void setWantKeys(bool on) { m_wantKeys = on; }

    // The keys of every row by the integer values of `column`, read in one pass: findBy then
    // answers from them (without reads) instead of a statement a row; the rows this writer adds
    // join them. A value stored as anything but an integer never equals an integer looked for.
    void indexBy(int column)
    {
        m_keys.clear();
        const QString col = Database::quoteIdentifier(def(column).qname());
        m_db.query(QStringLiteral("SELECT ") + m_key + u',' + col + QStringLiteral(" FROM ") + m_tableName +
                       QStringLiteral(" WHERE ") + col + QStringLiteral(" IS NOT NULL ORDER BY ") + m_key,
                   {}, [&](const SqlRow &q) {
                       const qint64 key = q.int64(0);
                       if (const auto v = integerOf(q.value(1)); v && !m_keys.contains(*v))
                           m_keys.insert(*v, key); // the first in table order stays
                       return true;
                   });
        // From here on findBy may trust m_keys. Keys of new rows are needed as well, because
        // keepIndex puts them into the index; without the flag an insert outside PostgreSQL would
        // leave 0 as the key.
        m_indexed = column;
        m_wantKeys = true;
    }

    void set(Row &r, int column, const QVariant &value) const
    {
        // The conversion comes first: if it throws, neither the stored value nor the changed bit
        // has been touched. Setting an empty variant still marks the column as changed, so an
        // empty cell can clear a field.
        r.stored[column] = m_db.toWritten(def(column), value);
        r.changed |= quint64(1) << column;
    }

    // The field as the program reads it (null stays null).
    QVariant value(const Row &r, int column) const { return Database::fromStorage(def(column), r.stored.at(column)); }
    // Null and empty text count as empty, the number 0 does not.
    bool isEmpty(const Row &r, int column) const
    {
        const QVariant &v = r.stored.at(column);
        return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    }

    // Throws DataError when the engine refuses the row.
    void save(Row &r)
    {
        // Inserts when the key is negative, otherwise updates the row with that key, and
        // afterwards fills in the key and clears the changed bits. Callers that need to know
        // whether a row was added must look at the key before this call.
        const bool isNew = r.key < 0;
        // A mark given by the sheet is this workstation's, written after the row.
        const quint64 markChanged = r.changed & m_markColumns;
        // A mark is set by row key, so an insert that carries one has to read its key back. The
        // flag then stays on for the later rows too.
        if (markChanged && isNew)
            m_wantKeys = true;
        // Mark columns are not in the table, so they must be gone from the mask before it selects
        // the statement and its values.
        r.changed &= ~m_markColumns;
        QVariantList values;
        for (int c = 0; c < int(m_table.columns.size()); ++c)
            if (r.changed & (quint64(1) << c))
                values << r.stored.at(c);
        if (r.key < 0) {
            QString &sql = m_insert[r.changed];
            if (sql.isEmpty()) {
                QStringList cols, marks;
                for (const QString &c : columnsOf(r.changed)) {
                    cols << Database::quoteIdentifier(c);
                    marks << QStringLiteral("?");
                }
                // A new row with nothing set cannot be written with an empty column list, so it
                // uses DEFAULT VALUES.
                sql = QStringLiteral("INSERT INTO ") + m_tableName +
                    (cols.isEmpty()
                         ? QStringLiteral(" DEFAULT VALUES")
                         : QStringLiteral(" (") + cols.join(u',') + QStringLiteral(") VALUES (") + marks.join(u',') + u')');
                if (m_db.dialect() == Dialect::Postgres)
                    sql += QStringLiteral(" RETURNING ") + m_key;
            }
            // On PostgreSQL the INSERT returns the key itself. Elsewhere it takes a second call,
            // made only when the key is wanted; the 0 stored otherwise means "written" and is not
            // a usable key.
            if (m_db.dialect() == Dialect::Postgres) {
                r.key = m_db.scalar(sql, values).toLongLong();
            } else {
                m_db.exec(sql, values);
                r.key = m_wantKeys ? m_db.lastInsertId() : 0;
            }
        } else if (r.changed) {
            // Reached by an existing row with at least one stored column changed. A row with
            // nothing but a mark changed runs no UPDATE and goes straight on to the marks.
            QString &sql = m_update[r.changed];
            if (sql.isEmpty()) {
                QStringList sets;
                for (const QString &c : columnsOf(r.changed))
                    sets << Database::quoteIdentifier(c) + QStringLiteral(" = ?");
                sql = QStringLiteral("UPDATE ") + m_tableName + QStringLiteral(" SET ") + sets.join(u',') +
                    m_db.rowVersionBump(m_table) + QStringLiteral(" WHERE ") + m_key + QStringLiteral(" = ?");
            }
            // The key is bound last because the WHERE clause holds the last placeholder. The
            // column values before it follow ascending bit order, the same order in which
            // columnsOf lists the names.
            values << QVariant(qlonglong(r.key));
            m_db.exec(sql, values);
        }
        for (int c = 0; c < int(m_table.columns.size()); ++c)
            if (markChanged & (quint64(1) << c))
                Marks(m_db).set(m_table, r.key, r.stored.at(c).toBool());
        // Has to run before the bits are cleared, since keepIndex looks at them to see whether the
        // indexed column was written.
        keepIndex(r, isNew);
        r.changed = 0;
    }

private:
    // After a row was written: a new row's value joins the index (a later key never displaces an
    // earlier one); an old row whose value changed, or a value that is no integer, leaves the
    // index unsure, so lookups go back to statements.
    void keepIndex(const Row &r, bool isNew)
    {
        // Without an index, or when the indexed column was not written, the index still tells the
        // truth and nothing needs doing.
        if (m_indexed < 0 || !(r.changed & (quint64(1) << m_indexed)))
            return;
        const QVariant &v = r.stored.at(m_indexed);
        if (v.isNull() && isNew)
            return;
        const std::optional<qint64> value = integerOf(v);
        if (!value) {
            m_indexed = -1;
            return;
        }
        const qint64 n = *value;
        if (isNew) {
            // Two new rows with number 12 leave the first one's key in place, which agrees with
            // the ORDER BY key of the statement in findBy.
            if (!m_keys.contains(n))
                m_keys.insert(n, r.key);
        } else if (!r.foundBy || *r.foundBy != n) {
            // Setting the column to -1 switches the index off for the rest of the writer's life,
            // unless indexBy is called again. m_keys keeps its contents, but findBy no longer
            // looks at them.
            m_indexed = -1;
        }
    }

    // Gives the quoted-ready names of the columns in a mask, in ascending bit order. The result
    // refers into m_columns, so use it at once and do not keep it over a call with another mask.
    const QStringList &columnsOf(quint64 mask)
    {
        QStringList &names = m_columns[mask];
        if (names.isEmpty())
            for (int c = 0; c < int(m_table.columns.size()); ++c)
                if (mask & (quint64(1) << c))
                    names << m_table.columns[size_t(c)].qname();
        return names;
    }

    Database &m_db;
    const TableDef &m_table;
    QString m_key;
    QString m_tableName;
    QVariantList m_fresh;
    quint64 m_markColumns = 0;
    bool m_wantKeys = false;
    int m_indexed = -1; // the column m_keys indexes, -1: none
    QHash<qint64, qint64> m_keys;
    QHash<quint64, QString> m_find;
    QHash<quint64, QString> m_update;
    QHash<quint64, QString> m_insert;
    QHash<quint64, QStringList> m_columns;
};

// PostgreSQL ends the whole transaction at a refused statement; a savepoint keeps one row's
// failure to that row. SQLite undoes just the refused statement, which is all a row writes.
class RowSavepoint {
public:
    explicit RowSavepoint(Database &db) : m_db(db), m_on(db.dialect() == Dialect::Postgres)
    {
        if (m_on)
            m_db.exec(QStringLiteral("SAVEPOINT lumo_satir"));
    }
    void release()
    {
        if (m_on)
            m_db.exec(QStringLiteral("RELEASE SAVEPOINT lumo_satir"));
        // Cleared only after RELEASE has succeeded; if that statement throws, the destructor still
        // rolls the row back.
        m_on = false;
    }
    // Undoes the row unless release() was reached. The imports declare the savepoint outside their
    // try, so after a caught error this runs when the row's scope ends, later than the catch
    // block; on PostgreSQL a statement placed in that catch block would meet the failed
    // transaction. When the error is thrown on, this still runs before the Run's destructor
    // commits.
    ~RowSavepoint()
    {
        if (!m_on)
            return;
        // A destructor must not let an exception out, above all while another one is unwinding the
        // stack, so a failing rollback is swallowed.
        try {
            m_db.exec(QStringLiteral("ROLLBACK TO SAVEPOINT lumo_satir"));
            m_db.exec(QStringLiteral("RELEASE SAVEPOINT lumo_satir"));
        } catch (const DataError &) {}
    }

private:
    Database &m_db;
    bool m_on;
};

// A typed cell as the field takes it: texts as the program shows them, other values as they are.
QVariant typedValue(const Cell &cell, const ColumnDef &def)
{
    // An empty cell becomes an empty variant, which set() writes as a change. Callers that want to
    // keep the old value have to test the cell first, as registration does.
    if (cell.isEmpty())
        return {};
    if (def.type == ColumnType::Text || def.type == ColumnType::Memo)
        return cell.toText();
    return cell.value;
}

// Used where numbers are added together. The exception fails the row, so a text in a count column
// is reported instead of being counted as zero.
double cellNumber(const Cell &cell)
{
    const auto n = cell.toNumber();
    if (!n)
        throw DataError(QStringLiteral("\"%1\" değeri sayıya çevrilemedi.").arg(cell.toText()));
    return *n;
}

// Runs the loop of an import in one transaction. Rows saved before a stopping error stay; the
// shared views of the table are re-read at the end either way.
class Run {
public:
    Run(Database &db, std::initializer_list<TableView *> views) : m_db(db), m_tx(db), m_views(views)
    {
        // The transaction is already open here, started in the initialiser list. A half-typed edit
        // in a view is posted into it first, so the import finds and changes the record as the
        // user left it.
        for (TableView *v : m_views)
            if (v->isOpen() && v->state() != TableView::State::Browse)
                v->post();
        // Rows found by school number or name, sums added to what a row holds: no other PC
        // writes the table between the reading and the writing.
        for (TableView *v : m_views)
            m_db.lockForWriting(v->table());
    }
    // Does its work only when an error left the loop before finish(). Rows whose savepoint was
    // released are committed, and the failed one has been rolled back by then.
    ~Run()
    {
        if (m_finished)
            return;
        try {
            m_tx.commit();
            refreshViews();
        } catch (const DataError &) {
            // The error that stopped the import is the one the user sees.
        }
    }
    void finish()
    {
        // Set before the commit, so that a commit that throws is reported to the caller once and
        // not tried again by the destructor.
        m_finished = true;
        m_tx.commit();
        refreshViews();
    }

private:
    void refreshViews()
    {
        for (TableView *v : m_views)
            if (v->isOpen())
                v->refresh();
    }
    Database &m_db;
    Database::Transaction m_tx;
    std::vector<TableView *> m_views;
    bool m_finished = false;
};

} // namespace

// ---------------------------------------------------------------------------------------------

PhoneBookImport::PhoneBookImport(Store &store, DegerDeposu &settings, Prompter &prompter, const Clock &clock)
    : m_store(store), m_settings(settings), m_prompter(prompter), m_clock(clock)
{}

// Calls row() with the sheet standing on each data row in turn. Progress is reported after the
// row, so when the callback answers false the row just handled is kept and the rest are left out;
// the false result is what the imports store as cancelled. A return inside the lambda skips one
// row, while an exception ends the loop.
bool PhoneBookImport::eachRow(SheetRows &sheet, const std::function<void()> &row)
{
    const int total = sheet.rowCount();
    int done = 0;
    for (sheet.first(); !sheet.eof(); sheet.next()) {
        row();
        if (m_progress && !m_progress(++done, total))
            return false;
    }
    return true;
}

// Finds students by school number and writes their absence counts by the rules of a mapping file.
// FirstTerm replaces counts, SecondTerm adds to what the student already has, and HighSchool adds
// only when consecutive rows carry the same number. Students not found are added.
ImportResult PhoneBookImport::absenceTotals(SheetRows &sheet, AbsenceVariant variant, bool replaceNames)
{
    ImportResult result;
    const int numarasI = requireSheetColumn(sheet, NumberColumn, importmsg::NotTotalsReport);
    if (sheet.rowCount() == 0) {
        // Leaves before beforeBulkChange, because an empty sheet changes nothing.
        m_prompter.info(importmsg::emptySheet(sheet.sheetName()));
        return result;
    }
    m_store.contacts().beforeBulkChange(QStringLiteral("e-Okul devamsızlık toplamlarını aktarma"));
    sheet.first();
    QString numberColumn = NumberColumn;
    // The first data row decides where the numbers stand. If its cell under the usual heading is
    // blank, column F3 is used, or F4 when there is no F3; the same choice picks the mapping file,
    // so both must be made before the list is read.
    if (sheet.text(numarasI).isEmpty())
        numberColumn = sheet.hasColumn(QStringLiteral("F3")) ? QStringLiteral("F3") : QStringLiteral("F4");
    const esl::MappingList list = esl::read(m_settings.folder().dataFile(esl::absenceFileFor(numberColumn)));
    result.mapping = list.lines;
    const int numberPos = requireSheetColumn(sheet, numberColumn);
    RowWriter writer(m_store.contacts(), schema::teldefteri);
    const std::vector<Rule> rules = compileRules(list.lines, sheet, schema::teldefteri, true, false);
    const int ogrencino = schema::teldefteri.indexOf(u"ogrencino");
    const int adiSoyadi = schema::teldefteri.indexOf(u"AdiSoyadi");
    // The counts that sums add to are read from the found student; the first term reads nothing.
    quint64 reads = 0;
    // Adding needs the old counts, so every decimal target is read along with the key. With the
    // mask at 0 findBy can use the index, which is why the index is built only in that case.
    if (variant != AbsenceVariant::FirstTerm)
        for (const Rule &r : rules)
            if (writer.def(r.target).type == ColumnType::Decimal)
                reads |= quint64(1) << r.target;

    int unmatched = 0;
    // School number of the row before, for recognising a HighSchool student who goes on over
    // several rows; -1 means no row yet.
    double previous = -1;
    RunMessages failures(m_prompter);
    {
        Run run(m_store.contacts(), {&m_store.teldefteri()});
        if (reads == 0)
            writer.indexBy(ogrencino);
        result.cancelled = !eachRow(sheet, [&] {
            if (sheet.text(numberPos).isEmpty()) {
                // A blank row ends the run of one student. If number 12 comes again after it, its
                // counts are set anew and not added.
                if (variant == AbsenceVariant::HighSchool)
                    previous = 0;
            } else {
                const qint64 number = sheet.integer(numberPos);
                std::optional<RowWriter::Row> found = writer.findBy(ogrencino, QVariant(qlonglong(number)), reads);
                RowWriter::Row row = found ? std::move(*found) : writer.fresh();
                const bool sameStudent = variant == AbsenceVariant::HighSchool && double(number) == previous;
                if (!found)
                    ++unmatched;
                RowSavepoint sp(m_store.contacts());
                try {
                    if (!found)
                        writer.set(row, ogrencino, QVariant(qlonglong(number)));
                    for (const Rule &r : rules) {
                        // With replaceNames off, a student already in the table keeps the name; a
                        // new one still gets it from the sheet.
                        if (!replaceNames && found && r.target == adiSoyadi)
                            continue;
                        // Sums go only into the absence counts; a number, name or class is set.
                        const bool count = writer.def(r.target).type == ColumnType::Decimal;
                        if (r.kind == Rule::Sum) {
                            // Example for SecondTerm: cells 1.5 and 2 with 3 already stored give
                            // 3.5 + 3 = 6.5. A target that is not a count just receives 3.5.
                            double v = cellNumber(sheet.cell(r.a)) + cellNumber(sheet.cell(r.b));
                            if (count && (variant == AbsenceVariant::SecondTerm || sameStudent))
                                v += writer.value(row, r.target).toDouble();
                            writer.set(row, r.target, v);
                            continue;
                        }
                        const Cell cell = sheet.cell(r.a);
                        // SecondTerm adds for every decimal target. On a HighSchool student's
                        // further rows only the two named counts grow, say 2 and then 1 to 3,
                        // while other counts take the value of the latest row. A new student's
                        // count reads as 0, so adding gives the cell's own number.
                        const bool add = count &&
                            (variant == AbsenceVariant::SecondTerm ||
                             (sameStudent &&
                              (r.targetText == u"ozurluDevamsizlik" || r.targetText == u"ozursuzDevamsizlik")));
                        if (add)
                            writer.set(row, r.target, writer.value(row, r.target).toDouble() + cellNumber(cell));
                        else
                            writer.set(row, r.target, typedValue(cell, writer.def(r.target)));
                    }
                    // Save, release, then count: a row enters the totals only after its savepoint
                    // is gone and nothing can undo it on its own.
                    writer.save(row);
                    sp.release();
                    ++result.saved;
                    if (!found)
                        ++result.added;
                } catch (const DataError &e) {
                    // Errors that concern more than this row are passed on and end the import; the
                    // others are listed and the loop goes on.
                    if (e.stopsRun())
                        throw;
                    ++result.failed;
                    failures.add(importmsg::FailedList, importmsg::rowFailed(sheet.text(1)));
                }
                previous = double(number);
            }
        });
        // Runs while the Run still holds the table. After a cancel it is left out, so empty counts
        // stay empty.
        if (!result.cancelled)
            zeroFillAbsences(m_store);
        run.finish();
    }
    // Messages wait for the end of the Run's scope, so that an open dialog does not hold the
    // transaction and the table lock.
    failures.show();
    if (unmatched != 0)
        m_prompter.info(importmsg::unmatched(unmatched));
    if (result.cancelled) {
        m_prompter.info(importmsg::cancelled(result.saved));
        return result;
    }
    // Written once a day: rewriting the settings file took a quarter of an import of 5,000 rows.
    // A registry that cannot be read has told so already (a null text).
    const QString today = shortDate(m_clock.today());
    if (const QString last = m_settings.readRegistry(SondevamKey); !last.isNull() && last != today)
        m_settings.writeRegistry(SondevamKey, today);
    m_prompter.info(importmsg::absenceDone(result.saved));
    return result;
}

// Fills student records from the registration form, found by school number, and adds those that
// are missing. Sums and automatic numbers are not accepted in the mapping. The heading and the
// mapping are checked before beforeBulkChange, so a wrong sheet is refused early.
ImportResult PhoneBookImport::registration(SheetRows &sheet, const QStringList &mapping)
{
    ImportResult result;
    result.mapping = mapping;
    const int numberPos = requireSheetColumn(sheet, RegistrationNumber, importmsg::NotRegistrationForm);
    const std::vector<Rule> rules = compileRules(mapping, sheet, schema::teldefteri, false, false);
    m_store.contacts().beforeBulkChange(QStringLiteral("e-Okul kayıt formunu aktarma"));
    RowWriter writer(m_store.contacts(), schema::teldefteri);
    const int ogrencino = schema::teldefteri.indexOf(u"ogrencino");
    RunMessages failures(m_prompter);
    {
        Run run(m_store.contacts(), {&m_store.teldefteri()});
        writer.indexBy(ogrencino);
        result.cancelled = !eachRow(sheet, [&] {
            if (!sheet.text(numberPos).isEmpty()) {
                const qint64 number = sheet.integer(numberPos);
                std::optional<RowWriter::Row> found = writer.findBy(ogrencino, QVariant(qlonglong(number)));
                RowWriter::Row row = found ? std::move(*found) : writer.fresh();
                RowSavepoint sp(m_store.contacts());
                try {
                    if (!found)
                        writer.set(row, ogrencino, QVariant(qlonglong(number)));
                    for (const Rule &r : rules) {
                        const Cell cell = sheet.cell(r.a);
                        // An empty cell on the form leaves the stored value alone; absenceTotals,
                        // by contrast, writes it as empty.
                        if (!cell.isEmpty())
                            writer.set(row, r.target, typedValue(cell, writer.def(r.target)));
                    }
                    writer.save(row);
                    sp.release();
                    ++result.saved;
                    if (!found)
                        ++result.added;
                } catch (const DataError &e) {
                    if (e.stopsRun())
                        throw;
                    ++result.failed;
                    // The message names the row by the text in its second column, or by nothing
                    // when the sheet has only one column.
                    failures.add(importmsg::FailedList,
                                 importmsg::registrationRowFailed(sheet.columnCount() >= 2 ? sheet.text(2) : QString()));
                }
            }
        });
        run.finish();
    }
    failures.show();
    m_prompter.info(result.cancelled ? importmsg::cancelled(result.saved) : importmsg::Done);
    return result;
}

namespace {
// Where one block's headings stand; 0 when a heading is missing.
struct ClassListColumns {
    int number = 0, first = 0, last = 0, gender = 0;
    // The gender column is optional: a block without it is still read, and the students' gender is
    // then left as it is.
    bool valid() const { return number > 0 && first > 0 && last > 0; }
};

// Looks for the headings in the row the sheet stands on, so it is called for row after row. Runs
// of blanks and line breaks inside a heading are reduced to one blank before comparing, and if a
// heading appears twice the rightmost wins. An ordinary row gives an invalid result.
ClassListColumns classListHeadings(const SheetRows &sheet)
{
    ClassListColumns c;
    const QString number = sheetNameKey(QStringLiteral("Öğrenci No"));
    for (int p = 1; p <= sheet.columnCount(); ++p) {
        const QString key = sheetNameKey(sheet.cell(p).toText().simplified());
        if (key == number)
            c.number = p;
        else if (key == sheetNameKey(QStringLiteral("Adı")))
            c.first = p;
        else if (key == sheetNameKey(QStringLiteral("Soyadı")))
            c.last = p;
        else if (key == sheetNameKey(QStringLiteral("Cinsiyeti")) || key == sheetNameKey(QStringLiteral("Cinsiyet")))
            c.gender = p;
    }
    return c;
}

// "Kız Öğrenci Sayısı :", "Toplam :": a label ending in ":" and its count.
bool isCounterRow(const SheetRows &sheet)
{
    for (int p = 1; p <= sheet.columnCount(); ++p)
        if (const Cell c = sheet.cell(p); c.type == Cell::Text && c.toText().trimmed().endsWith(u':'))
            return true;
    return false;
}

// The row's texts, for a message.
QString rowTexts(const SheetRows &sheet)
{
    QStringList parts;
    for (int p = 1; p <= sheet.columnCount(); ++p)
        if (const QString t = sheet.cell(p).toText().simplified(); !t.isEmpty())
            parts << t;
    return parts.join(u' ');
}
} // namespace

// Reads class lists placed one below another in a sheet. A title row announces a class, the
// heading row after it fixes the columns, and the following rows are students until the next title
// or headings. State passes from row to row through title, cls and columns, so the order of the
// tests in the loop matters.
ImportResult PhoneBookImport::classList(SheetRows &sheet)
{
    // Without a heading row the sheet hands over the headings as ordinary rows, which is how the
    // blocks are recognised.
    sheet.useHeadingRow(-1);
    // The blocks are found first, so that another workbook is refused before anything is written.
    bool anyBlock = false;
    for (sheet.first(); !sheet.eof() && !anyBlock; sheet.next())
        anyBlock = classListHeadings(sheet).valid();
    if (!anyBlock)
        throw DataError(importmsg::NotClassList);

    ImportResult result;
    const TableDef &table = schema::teldefteri;
    RowWriter writer(m_store.contacts(), table);
    const int ogrencino = table.indexOf(u"ogrencino");
    const int adiSoyadi = table.indexOf(u"AdiSoyadi");
    const int sinifi = table.indexOf(u"Sinifi");
    const int cinsiyeti = table.indexOf(u"Cinsiyeti");
    QString cls;              // the class of the block being read
    QString title;            // the class of the last title, for the headings that follow it
    ClassListColumns columns; // its headings; invalid before the first block
    RunMessages failures(m_prompter);
    {
        Run run(m_store.contacts(), {&m_store.teldefteri()});
        result.cancelled = !eachRow(sheet, [&] {
            if (const ClassListColumns h = classListHeadings(sheet); h.valid()) {
                // A block takes the class of the title above it; one without a title none, never
                // the class of the block before.
                columns = h;
                // Taking the title empties it, so it serves one block. After "9. Sınıf / A Şubesi"
                // the next headings give cls "9A"; further headings with no title between give an
                // empty cls, and those students' class is not touched.
                cls = std::exchange(title, QString());
                return;
            }
            QString named;
            for (int p = 1; p <= sheet.columnCount() && named.isEmpty(); ++p)
                if (const Cell c = sheet.cell(p); c.type == Cell::Text)
                    named = importmsg::classFromTitle(c.toText());
            if (!named.isEmpty()) {
                title = named;
                // Rows between this title and its headings are now skipped by the validity test
                // below, and not read with the columns of the previous block.
                columns = {}; // the new block's headings follow
                return;
            }
            if (!columns.valid())
                return; // titles above the first headings
            const Cell numberCell = sheet.cell(columns.number);
            const QString name =
                (sheet.text(columns.first).simplified() + u' ' + sheet.text(columns.last).simplified()).trimmed();
            if ((numberCell.isEmpty() && name.isEmpty()) || isCounterRow(sheet))
                return; // blank rows and the counters after a block ("Kız Öğrenci Sayısı :" ...)
            const auto number = numberCell.toWholeNumber();
            // A row with a name but no usable number, or a positive number but no name, is
            // reported with its position in the sheet and not written. Wholly blank rows and
            // counters have already been passed over.
            if (!number || *number <= 0 || name.isEmpty()) {
                ++result.failed;
                failures.add(importmsg::UnreadList, importmsg::classListRowUnread(sheet.sheetRowNumber(), rowTexts(sheet)));
                return;
            }
            std::optional<RowWriter::Row> found = writer.findBy(ogrencino, QVariant(qlonglong(*number)));
            RowWriter::Row row = found ? std::move(*found) : writer.fresh();
            RowSavepoint sp(m_store.contacts());
            try {
                if (!found)
                    writer.set(row, ogrencino, QVariant(qlonglong(*number)));
                writer.set(row, adiSoyadi, QVariant(name));
                if (!cls.isEmpty())
                    writer.set(row, sinifi, QVariant(cls));
                if (columns.gender > 0)
                    if (const QString g = sheet.text(columns.gender).simplified(); !g.isEmpty())
                        writer.set(row, cinsiyeti, QVariant(g));
                writer.save(row);
                sp.release();
                ++result.saved;
                if (!found)
                    ++result.added;
            } catch (const DataError &e) {
                if (e.stopsRun())
                    throw;
                ++result.failed;
                failures.add(importmsg::FailedList, importmsg::registrationRowFailed(QString::number(*number)));
            }
        });
        run.finish();
    }
    failures.show();
    m_prompter.info(result.cancelled ? importmsg::cancelled(result.saved)
                                     : importmsg::classListDone(result.saved, result.added));
    return result;
}

// Transfers any sheet by a mapping the user put together, into students or staff. With replaceSame
// a row updates the record with the same school number or staff name; otherwise each one is added.
// Sums are not accepted, and automatic numbers only for students.
ImportResult PhoneBookImport::freeTransfer(SheetRows &sheet, const QStringList &mapping, FreeTarget target, bool replaceSame)
{
    ImportResult result;
    result.mapping = mapping;
    const bool students = target == FreeTarget::Students;
    const TableDef &table = students ? schema::teldefteri : schema::personel;
    TableView &view = students ? m_store.teldefteri() : m_store.personel();
    const std::vector<Rule> rules = compileRules(mapping, sheet, table, false, students);
    m_store.contacts().beforeBulkChange(students ? QStringLiteral("Excel'den öğrenci aktarma")
                                                 : QStringLiteral("Excel'den personel aktarma"));
    RowWriter writer(m_store.contacts(), table);
    // Keys of added staff go into staffByName, so they have to be real ones. Students are looked
    // up by a statement and need no key back.
    writer.setWantKeys(replaceSame && !students);

    // The automatic number follows the last student of the main window's filter and order.
    qint64 autoNumber = 1;
    if (students) {
        if (!view.isOpen())
            view.open();
        // If the last student shown has number 412, the first automatic number is 413; with no
        // student shown it is 1.
        if (!view.isEmpty())
            autoNumber = view.valueAt(view.rowCount() - 1, table.indexOf(u"ogrencino")).toLongLong() + 1;
    }
    // The key a row is the same by: the school number, or the staff member's name.
    const int sameBy = table.indexOf(students ? u"ogrencino" : u"AdiSoyadi");
    QHash<QString, qint64> staffByName;
    if (replaceSame && !students)
        m_store.contacts().query(QStringLiteral("SELECT ") + m_store.contacts().rowKey(table) +
                                     QStringLiteral(", \"AdiSoyadi\" FROM personel ORDER BY 1 DESC"),
                                 {}, [&](const SqlRow &q) {
                                     // Rows come with the highest key first and insert() replaces,
                                     // so of several staff with one name the lowest key remains.
                                     // Names are trimmed and case-folded, and the lookups below
                                     // must do the same.
                                     staffByName.insert(foldCase(q.value(1).toString().trimmed()), q.int64(0));
                                     return true;
                                 });
    int previousTarget = -1; // carries over from row to row
    RunMessages failures(m_prompter);
    {
        Run run(m_store.contacts(), {&view});
        result.cancelled = !eachRow(sheet, [&] {
            // A row is judged by its first column alone: if that is blank the row is skipped,
            // whatever the other cells hold.
            if (sheet.columnCount() >= 1 && !sheet.text(1).isEmpty()) {
                RowWriter::Row row = writer.fresh();
                RowSavepoint sp(m_store.contacts());
                try {
                    for (const Rule &r : rules) {
                        // Neighbouring rules with one target act as alternatives: with A and then
                        // B both going to Telefon1, B is used only when A left the field empty. A
                        // rule whose target differs from the one before sets its field in any
                        // case, even over an earlier value. An automatic number is used up even if
                        // the row fails, so 413 lost there makes the next one 414.
                        if (r.kind == Rule::AutoNumber) {
                            writer.set(row, r.target, QVariant(qlonglong(autoNumber++)));
                        } else if (r.target != previousTarget || writer.isEmpty(row, r.target)) {
                            writer.set(row, r.target, typedValue(sheet.cell(r.a), writer.def(r.target)));
                        }
                        previousTarget = r.target;
                    }
                    // Filling in the key turns save() from an insert into an update of that
                    // record. Every mapped column is then written, empty cells included. A row
                    // without a number or name to compare is added.
                    if (replaceSame && !writer.isEmpty(row, sameBy)) {
                        if (students) {
                            if (const auto same = writer.findBy(sameBy, row.stored.at(sameBy)))
                                row.key = same->key;
                        } else if (const auto it = staffByName.constFind(
                                       foldCase(writer.value(row, sameBy).toString().trimmed()));
                                   it != staffByName.constEnd()) {
                            row.key = *it;
                        }
                    }
                    // Must be read before save(), which gives a new row its key.
                    const bool adding = row.key < 0;
                    writer.save(row);
                    sp.release();
                    // Lets a later row with the same name update this new member when replaceSame
                    // is on.
                    if (adding && !students)
                        staffByName.insert(foldCase(writer.value(row, sameBy).toString().trimmed()), row.key);
                    ++result.saved;
                    if (adding)
                        ++result.added;
                } catch (const DataError &e) {
                    if (e.stopsRun())
                        throw;
                    // The error may have cut the rules short. The last target is what a complete
                    // row leaves behind, so the next row begins as it would after a good one.
                    if (!rules.empty())
                        previousTarget = rules.back().target;
                    ++result.failed;
                    failures.add(importmsg::FailedList, importmsg::rowFailed(sheet.text(1)));
                }
            }
        });
        run.finish();
    }
    failures.show();
    // A completed staff transfer shows no closing message here; its counts are in the result.
    if (result.cancelled)
        m_prompter.info(importmsg::cancelled(result.saved));
    else if (students)
        m_prompter.info(importmsg::transferred(result.saved));
    return result;
}

// Matches students by name form. One who is found gets only the mobile number, while one who is
// not is added with both phones, the father's name and a number of its own.
ImportResult PhoneBookImport::updateByName(SheetRows &sheet)
{
    ImportResult result;
    const int name = requireSheetColumn(sheet, QStringLiteral("Adı Soyadı"), importmsg::NameListColumns);
    const int mobile = requireSheetColumn(sheet, QStringLiteral("Cep tel"), importmsg::NameListColumns);
    const int home = requireSheetColumn(sheet, QStringLiteral("EV Tel"), importmsg::NameListColumns);
    const int father = requireSheetColumn(sheet, QStringLiteral("Baba Adı"), importmsg::NameListColumns);
    m_store.contacts().beforeBulkChange(QStringLiteral("Öğrencileri adlarıyla güncelleme"));

    TableView &view = m_store.teldefteri();
    if (!view.isOpen())
        view.open();
    // Pending edits are posted first, then the filter is dropped, because the name lookup below is
    // built from the view's rows and would miss students hidden by a filter. The filter is not put
    // back.
    if (view.state() != TableView::State::Browse)
        view.post();
    view.setFilter(QString());
    view.setFiltered(false);

    const TableDef &table = schema::teldefteri;
    const int adiSoyadi = table.indexOf(u"AdiSoyadi");
    RowWriter writer(m_store.contacts(), table);
    // Keys of added students go into byName, where a later row with the same name finds them.
    writer.setWantKeys(true);
    // Positions used below: 0 school number, 1 name, 2 mobile phone, 3 home phone, 4 the father's
    // name, which goes into Aciklama.
    const int cols[] = {table.indexOf(u"ogrencino"), adiSoyadi, table.indexOf(u"Telefon1"), table.indexOf(u"Telefon2"),
                        table.indexOf(u"Aciklama")};
    // Raised before use, so the first added student gets 6001. A row that fails uses up its number
    // as well.
    qint64 newNumber = 6000;
    RunMessages failures(m_prompter);
    {
        Run run(m_store.contacts(), {&view});
        // The names are read under the run's lock: no student another PC adds or renames now
        // is missed or taken for another.
        view.refresh();
        // The first student of each name form, in the view's order; students added here join it.
        QHash<QString, qint64> byName;
        // Goes from the last row up, and insert() replaces, so the first of several students with
        // the same form is the one left.
        for (int i = view.rowCount() - 1; i >= 0; --i)
            byName.insert(bulForm(view.valueAt(i, adiSoyadi).toString()), view.keyAt(i));
        result.cancelled = !eachRow(sheet, [&] {
            const QString studentName = sheet.text(name);
            const QString form = bulForm(studentName);
            if (const auto it = byName.constFind(form); it != byName.constEnd()) {
                // An empty row with only the key filled in is enough for an update, since save()
                // writes nothing but the changed columns.
                RowWriter::Row row = writer.fresh();
                row.key = *it;
                RowSavepoint sp(m_store.contacts());
                writer.set(row, cols[2], typedValue(sheet.cell(mobile), writer.def(cols[2])));
                writer.save(row); // a refusal here stops the update
                sp.release();
                ++result.saved;
            } else {
                ++newNumber;
                RowWriter::Row row = writer.fresh();
                RowSavepoint sp(m_store.contacts());
                try {
                    writer.set(row, cols[0], QVariant(qlonglong(newNumber)));
                    writer.set(row, cols[1], studentName.isEmpty() ? QVariant() : QVariant(studentName));
                    writer.set(row, cols[2], typedValue(sheet.cell(mobile), writer.def(cols[2])));
                    writer.set(row, cols[3], typedValue(sheet.cell(home), writer.def(cols[3])));
                    writer.set(row, cols[4], typedValue(sheet.cell(father), writer.def(cols[4])));
                    writer.save(row);
                    sp.release();
                    // Entered only after the row is written. A second sheet row with this name
                    // then updates the mobile number instead of adding another student, whereas a
                    // failed row leaves no key behind.
                    byName.insert(form, row.key);
                    ++result.saved;
                    ++result.added;
                } catch (const DataError &e) {
                    if (e.stopsRun())
                        throw;
                    ++result.failed;
                    failures.add(importmsg::FailedList, importmsg::rowFailed(sheet.text(1)));
                }
            }
        });
        run.finish();
    }
    failures.show();
    if (result.cancelled)
        m_prompter.info(importmsg::cancelled(result.saved));
    return result;
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<SheetRows> openImportSheet(const Workbook &workbook, Prompter &prompter)
{
    // Tries "Sayfa1" first and asks only if it cannot be opened. A dismissed question counts as
    // "Sheet1"; an error on this second try goes to the caller.
    try {
        return workbook.sheet(QStringLiteral("Sayfa1"));
    } catch (const DataError &) {
        // the user names the sheet
    }
    const QString name = prompter.input(importmsg::SheetNameTitle, importmsg::SheetNamePrompt, QStringLiteral("Sheet1"))
                             .value_or(QStringLiteral("Sheet1"));
    return workbook.sheet(name);
}

std::unique_ptr<SheetRows> openClassListSheet(const Workbook &workbook)
{
    // Takes the first sheet whatever its name, and opens it without a heading row, as classList
    // expects.
    const QStringList names = workbook.sheetNames();
    if (names.isEmpty())
        throw DataError(importmsg::NotClassList);
    auto sheet = workbook.sheet(names.first());
    sheet->useHeadingRow(-1);
    return sheet;
}

// Sets empty absence counts to 0 for every student and returns the number of rows changed. A side
// effect for callers: the student view loses its filter.
int zeroFillAbsences(Store &store)
{
    TableView &view = store.teldefteri();
    // An edit still open in the view is written first, so the update sees its counts too.
    if (view.isOpen() && view.state() != TableView::State::Browse)
        view.post();
    Database &db = store.contacts();
    int changed = 0;
    {
        Database::Transaction tx(db);
        // coalesce keeps counts that have a value. The WHERE clause limits the update to rows with
        // at least one null, so other rows keep their row version and are not counted.
        changed = db.exec(QStringLiteral("UPDATE teldefteri SET "
                                         "\"ozurluDevamsizlik\" = coalesce(\"ozurluDevamsizlik\", 0), "
                                         "\"ozursuzDevamsizlik\" = coalesce(\"ozursuzDevamsizlik\", 0), "
                                         "\"toplamDevamsizlik\" = coalesce(\"toplamDevamsizlik\", 0)") +
                          db.rowVersionBump(schema::teldefteri) +
                          QStringLiteral(" WHERE \"ozurluDevamsizlik\" IS NULL OR \"ozursuzDevamsizlik\" IS NULL OR "
                                         "\"toplamDevamsizlik\" IS NULL"));
        tx.commit();
    }
    if (view.isOpen()) {
        if (view.isFiltered())
            view.setFiltered(false); // re-reads
        else
            view.refresh();
    } else {
        view.setFiltered(false);
    }
    return changed;
}

// Reduces a name to the form updateByName compares; both sides must go through it. Only a to z are
// raised, each listed Turkish capital is replaced at its first place, and the first double blank
// loses one blank. "Ayşe  Şahin" becomes "AYşE SAHIN", and "ŞÜKRÜ" becomes "SUKRÜ".
QString bulForm(const QString &name)
{
    QString s = name;
    for (QChar &c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    static const std::pair<char16_t, char16_t> firsts[] = {{u'Ş', u'S'}, {u'İ', u'I'}, {u'Ö', u'O'},
                                                           {u'Ğ', u'G'}, {u'Ü', u'U'}, {u'Ç', u'C'}};
    for (const auto &[from, to] : firsts) {
        const qsizetype at = s.indexOf(QChar(from));
        if (at >= 0)
            s[at] = QChar(to);
    }
    const qsizetype blanks = s.indexOf(QStringLiteral("  "));
    if (blanks >= 0)
        s.remove(blanks, 1);
    return s;
}

namespace freeimport {
const QStringList &studentTargets()
{
    static const QStringList t = [] {
        // The choice follows the order of the table definition: a column moved into or out of the
        // first twelve changes what can be chosen as a target.
        QStringList names = schema::teldefteri.columnNames();
        return names.mid(0, 12);
    }();
    return t;
}

const QStringList &staffTargets()
{
    static const QStringList t = schema::personel.columnNames().mid(0, 5);
    return t;
}

// Pairs the two lists by position, so they must be in the same order; the shorter one sets the
// end. An empty choice leaves its target out: choices "Ad", "" and "Tel" give two lines, for the
// first and third targets.
QStringList buildList(const QStringList &choices, const QStringList &targets)
{
    QStringList lines;
    for (qsizetype i = 0; i < choices.size() && i < targets.size(); ++i)
        if (!choices[i].isEmpty())
            lines << esl::join(choices[i], targets[i]);
    return lines;
}

// Shows up to twelve values of a column, each followed by a comma. It moves the sheet's current
// row, so a caller has to call first() before reading on. An automatic number has no column and
// gives an empty text.
QString preview(SheetRows &sheet, const QString &column)
{
    sheet.first();
    if (column == esl::AutoNumber)
        return {};
    const int pos = requireSheetColumn(sheet, column);
    QString text;
    for (int i = 0; i < 12 && !sheet.eof(); ++i, sheet.next())
        text += sheet.text(pos) + QStringLiteral(", ");
    return text;
}
} // namespace freeimport

} // namespace lumo
