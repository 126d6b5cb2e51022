#pragma once

#include "schema.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QSqlDatabase;

namespace lumo {

enum class Dialect { Sqlite, Postgres };

// A connection text is "key=value;" pairs naming the Qt SQL driver, for example
// "Driver=QSQLITE;Database=/path/vt.db;" or
// "Driver=QPSQL;Host=h;Port=5432;Database=okul;User=u;Password=p;".
struct ConnectionSettings {
    QString driver;
    QString database;
    QString host;
    int port = -1;
    QString user;
    QString password;
    QString options;

    // Throws DataError for a text without a known driver or without a database.
    static ConnectionSettings parse(const QString &text);
};

namespace connection {
inline const QString DefaultTemplate = QStringLiteral("Driver=QSQLITE;Database=#MDBYERI#;");
// Replaces "#MDBYERI#", "#DSNYERI#" and "#SIFRE#" at every occurrence, letter case exact.
QString fill(const QString &templateText, const QString &databasePath, const QString &dsnPath,
             const QString &password);
} // namespace connection

// One row of a query result, handed to the caller's row function.
class SqlRow {
public:
    virtual ~SqlRow() = default;
    virtual int count() const = 0;
    virtual QVariant value(int column) const = 0; // SQL NULL is a null QVariant
    // A whole number without going through QVariant (the hot key loops).
    virtual qint64 int64(int column) const { return value(column).toLongLong(); }
    // Without building a QVariant (exports of whole tables): whether the value is SQL NULL, and
    // its text appended to `out` exactly as value(column).toString() gives it.
    virtual bool isNull(int column) const { return value(column).isNull(); }
    virtual void appendText(int column, QString &out) const { out += value(column).toString(); }
};

struct ActualColumn {
    QString name;
    QString type; // as declared (SQLite) or as the catalogue names it (PostgreSQL)
};

// One connection. Statements take bound parameters only; no outside text is pasted into SQL.
class Database {
public:
    explicit Database(const QString &connectionName);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Throws DataError with the engine's message.
    void open(const ConnectionSettings &settings);
    void close();
    bool isOpen() const;
    Dialect dialect() const { return m_dialect; }
    QString connectionName() const { return m_name; }
    QString databaseName() const;
    // What the connection was last opened with (to open it again after a restore).
    const ConnectionSettings &settings() const { return m_settings; }

    // Called before a change that can delete or overwrite many rows (a bulk delete, a class
    // change, an import), with what is about to happen in the user's words; the program makes
    // a backup there. Nothing happens when no hook is set.
    void setBeforeBulkChange(std::function<void(const QString &what)> hook) { m_beforeBulkChange = std::move(hook); }
    void beforeBulkChange(const QString &what) const
    {
        if (m_beforeBulkChange)
            m_beforeBulkChange(what);
    }

    static QString quoteIdentifier(const QString &name);

    // How text comparisons, likes and sorts ignore letter case the Turkish way (İ, I, ı and i
    // as one letter): through the functions and collations registered on a native SQLite
    // connection, through an explicit fold on PostgreSQL; without either only the engine's
    // ASCII rules hold.
    enum class TextRule { Turkish, AsciiOnly, FoldInSql };
    TextRule textRule() const;
    // PostgreSQL: `expr` folded as turkish::fold folds it.
    static QString foldSql(const QString &expr);
    // The digits of `expr` ("digits(telefon1)" in a filter).
    QString digitsSql(const QString &expr) const;
    // An ORDER BY term for a text column: Turkish alphabetical order, capitals with small letters.
    QString sortKeySql(const QString &quotedColumn) const;
    // The column that identifies a row of `table` in statements (hidden from the views).
    QString rowKey(const TableDef &table) const;

    // Statements. All throw DataError with the engine's message.
    int exec(const QString &sql, const QVariantList &params = {});
    void query(const QString &sql, const QVariantList &params, const std::function<bool(const SqlRow &)> &onRow);
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    QVariantList firstColumn(const QString &sql, const QVariantList &params = {});
    // Runs an INSERT and gives the new row's key.
    qint64 insert(const TableDef &table, const QStringList &columns, const QVariantList &values);
    // SQLite: the key of the row this connection added last.
    qint64 lastInsertId();

    // Nested use is allowed; only the outermost guard begins and commits.
    class Transaction {
    public:
        explicit Transaction(Database &db);
        ~Transaction();
        void commit();

    private:
        Database &m_db;
        bool m_done = false;
    };

    // One statement run many times with new values (bulk stores): prepared once, its values
    // bound by position (from 1) without going through QVariant on the embedded engine. It must
    // end before the connection closes. Throws DataError.
    class Repeated {
    public:
        Repeated(Database &db, const QString &sql);
        ~Repeated();
        Repeated(const Repeated &) = delete;
        Repeated &operator=(const Repeated &) = delete;
        void bind(int position, qint64 value);
        void bind(int position, const QString &text); // a null text binds NULL
        // Runs with the values bound; returns the rows changed.
        int run();

    private:
        struct Impl;
        std::unique_ptr<Impl> m;
    };

    // Schema.
    bool tableExists(const QString &table);
    QList<ActualColumn> actualColumns(const QString &table);
    void createTable(const TableDef &table);
    QString createTableSql(const TableDef &table, const QString &nameOverride = {}) const;
    void createIndexes(const TableDef &table);

    // A value as the engine stores it for a column of that type; throws DataError when the
    // value cannot be taken (letters for a whole number, a text that is no date).
    QVariant toStorage(const ColumnDef &column, const QVariant &value) const;
    // toStorage for a value about to be written: a text longer than the column's width is
    // refused with the field named, on every engine alike (SQLite itself keeps any length).
    QVariant toWritten(const ColumnDef &column, const QVariant &value) const;
    // A stored value as the program reads it (dates and yes/no turned back).
    static QVariant fromStorage(const ColumnDef &column, const QVariant &stored);
    static QString dateTimeText(const QDateTime &dt);
    // The day at midnight in the same form, without a trip through the local time zone.
    static QString dayText(const QDate &d);

private:
    class Native;
    void begin();
    void commit();
    void rollback();
    QSqlDatabase qdb() const;

    QString m_name;
    ConnectionSettings m_settings;
    std::function<void(const QString &)> m_beforeBulkChange;
    Dialect m_dialect = Dialect::Sqlite;
    bool m_open = false;
    bool m_turkish = false;
    bool m_sortKeys = false; // lumo_sortkey() orders the Turkish way on this connection
    int m_txDepth = 0;
    std::unique_ptr<Native> m_native; // SQLite C API on the driver's handle, when available
};

} // namespace lumo
