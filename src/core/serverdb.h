#pragma once

// A school's PostgreSQL server as the contact database of several PCs: its address in the
// connection template, the connection test, the schema made and checked on the server, and the
// rows of a program folder copied there and back. Shared by the settings window and
// `lumosms-cli db`.

#include "database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace lumo {

class DegerDeposu;
class ProgramFolder;

struct ServerAddress {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString sslMode; // disable, prefer, require, verify-ca or verify-full
};

namespace serverdb {

// The TLS modes libpq knows, weakest first.
const QStringList &sslModes();
// This machine by name or loopback address.
bool isLocalHost(const QString &host);
// "require" for another machine; "prefer" for this one.
QString defaultSslMode(const QString &host);

// "postgresql://user@host:port/database?sslmode=require" (also "postgres://"). A password in
// the address is refused, so it never stands on a command line. Throws DataError.
ServerAddress parseUrl(const QString &url);
// Empty when the address can be used, else what is wrong with it.
QString addressProblem(const ServerAddress &address);

// The connection template of the address; the password stays "#SIFRE#" (the personal value).
QString templateText(const ServerAddress &address);
ConnectionSettings connectionFor(const ServerAddress &address, const QString &password);
// The server a connection text names; empty for an SQLite text or one that does not parse.
std::optional<ServerAddress> addressOf(const QString &connectionText);

// The server the template in use names, or empty when this PC keeps its data in SQLite.
std::optional<ServerAddress> currentServer(DegerDeposu &settings);

inline const QString MsgSavedNextStart = QStringLiteral(
    "Veri tabanı ayarı kaydedildi. Değişiklik program kapatılıp yeniden açıldığında geçerli olur.");

// Points this PC at `server` (or back at its own SQLite files when empty): writes the
// connection template, readable by its owner only (the template in use when it already is of
// that kind, else a new "bag<N>.vtb"), the setting `bagNO`, and the database password unless
// `password` is empty (the stored one is kept). Returns the template written. Throws DataError
// for an unusable address, FileError when a file cannot be written.
QString saveChoice(DegerDeposu &settings, const std::optional<ServerAddress> &server, const QString &password);

// "Bağlantıyı Dene": opens a connection to the server and says in Turkish what worked or what
// is wrong (unreachable, password refused, no such database, TLS, no schema yet).
struct TryOutcome {
    bool ok = false;
    QString message;
};
TryOutcome tryServer(const ServerAddress &address, const QString &password);

// What differs between the server's tables and the ones this program makes (missing table,
// column or index, a column of another type or out of order), one Turkish line each; empty
// when they match. PostgreSQL only.
QStringList schemaDifferences(Database &db);

enum class InitResult { Created, Matches, Differs };
struct InitOutcome {
    InitResult result = InitResult::Matches;
    QStringList differences;
};
// On a database without any of the program's tables: every table (contacts and the absence
// list) with its indexes and the main account row, as a new installation has them. Otherwise
// the check above. Throws DataError.
InitOutcome initSchema(Database &db);

// The contact database and the absence list of one side of a copy (the same connection on a
// server, two files in a program folder).
struct Side {
    Database &contacts;
    Database &absence;
};
struct CopyCount {
    QString table;
    int rows = 0;
};
// Copies every row of every table from `from` into `to`, in table order, in one transaction
// per target database. The target must be unused: empty tables, apart from the main account
// row of a new installation, which the copy replaces. Of the selection marks only those of
// `workstation` go along (other PCs' marks are their own; the count names them "secimler").
// Throws DataError (nothing is copied then).
QList<CopyCount> copyRows(Side from, Side to, const QString &workstation);
// The server's rows into the program folder `dir` (made a new installation's folder when it is
// not one), through copyRows. Throws DataError.
QList<CopyCount> copyToFolder(Database &server, const QString &dir, const QString &workstation);

} // namespace serverdb
} // namespace lumo
