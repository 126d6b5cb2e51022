#pragma once

#include "schema.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

namespace lumo {

class DataError;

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
QString fill(const QString &templateText, const QString &databasePath, const QString &dsnPath, const QString &password);

// A server connection that dropped while in use (server restarted, cable pulled): the step ends
// with this text, and the next statement opens the connection again.
inline const QString MsgLost = QStringLiteral(
    "Veri tabanı sunucusuyla bağlantı koptu; son işlem yarıda kaldı ve bitmemiş değişiklikleri kaydedilmedi "
    "(daha önce kaydedilenler yerinde).\rSunucunun ve ağ bağlantısının çalıştığını kontrol edip işlemi yeniden "
    "yapınız; program sunucuya kendisi yeniden bağlanır, kapatıp açmanız gerekmez.");
// The next step after such a drop, while the server cannot be reached yet.
inline const QString MsgNotBack = QStringLiteral(
    "Veri tabanı sunucusuyla bağlantı koptu ve yeniden bağlanılamadı; işlem yapılmadı.\rSunucunun çalıştığını ve "
    "ağ bağlantısını kontrol edip işlemi biraz sonra yeniden deneyiniz; sunucu geri geldiğinde program kendisi "
    "yeniden bağlanır.");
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
    // Open, as the program left it: a server connection that dropped counts as open, since the
    // next statement opens it again (a step that meets the drop ends with connection::MsgLost).
    bool isOpen() const;
    // How many times the server connection was opened again after a drop.
    int reconnects() const { return m_reconnects; }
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

    // The workstation whose selection marks this connection reads and writes (`Marks`): one id
    // per PC and user, so PCs sharing a server never see each other's marks.
    void setWorkstation(const QString &id) { m_workstation = id; }
    const QString &workstation() const { return m_workstation; }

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

    // Row versions (schema::VersionColumn) of the versioned tables. A table of a database made
    // by an earlier program has none until addMissingRowVersion gives it the column.
    bool hasRowVersion(const TableDef &table);
    void addMissingRowVersion(const TableDef &table);
    // ",\"surum\"=\"surum\"+1", the tail of the SET list of every UPDATE that changes a row's
    // values (not its selection mark); empty for a table without versions.
    QString rowVersionBump(const TableDef &table);
    // Inside a transaction: no other connection writes `table` until the transaction ends,
    // readers go on. For a run that reads rows and writes what it read into them again (sums,
    // swaps, an index of school numbers): PostgreSQL locks the table (SHARE ROW EXCLUSIVE, which
    // two such runs never hold at once); SQLite's transaction holds the file's write lock from
    // its start already.
    void lockForWriting(const TableDef &table);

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
    class Prepared;
    void begin();
    void commit();
    void rollback();
    QSqlDatabase qdb() const;
    // What every connection needs beyond the driver's own opening: run at open and again after a
    // server connection was opened anew.
    void setUpSession();
    // Before a statement on a server: a connection the server closed (seen without a round trip)
    // is opened anew between steps; inside a transaction the step ends instead, since what the
    // transaction wrote is gone with the session. Throws DataError.
    void ensureConnected();
    // A statement's failure as the user reads it; a server connection found dropped is marked so.
    DataError failure(const QSqlError &error);
    QSqlQuery runQt(const QString &sql, const QVariantList &params);

    QString m_name;
    ConnectionSettings m_settings;
    std::function<void(const QString &)> m_beforeBulkChange;
    QString m_workstation;
    Dialect m_dialect = Dialect::Sqlite;
    bool m_open = false;
    bool m_turkish = false;
    bool m_sortKeys = false; // lumo_sortkey() orders the Turkish way on this connection
    int m_txDepth = 0;
    bool m_lost = false; // the server connection dropped; opened anew before the next statement
    int m_session = 0;   // counts the connections to the server, so a transaction knows its own
    int m_txSession = 0; // the connection the outermost transaction began on
    int m_reconnects = 0;
    QHash<const TableDef *, bool> m_rowVersion; // hasRowVersion, asked once a connection
    std::unique_ptr<Native> m_native;           // SQLite C API on the driver's handle, when available
    std::unique_ptr<Prepared> m_prepared;       // PostgreSQL: statements prepared once per connection
};

} // namespace lumo
