/*
 * Sets up, fills, chooses and tries the database server from the command line. dbCommand parses
 * the options once and hands them to the function of the single verb. The init and copy commands
 * open a connection made by serverConnection, while use and test work on a ServerAddress, because
 * they save or try an address instead of keeping a database open. Wrong usage and unusable data
 * are thrown as UsageError and DataError; outcomes such as differing tables or a failed try come
 * back as exit codes.
 */
#include "db_cmd.h"

#include "cli.h"
#include "cliprogram.h"
#include "secretinput.h"

#include "core/database.h"
#include "core/errors.h"
#include "core/installation.h"
#include "core/serverdb.h"
#include "core/textfile.h"

#include <QDir>
#include <QFileInfo>

namespace lumo::cli {

namespace {
const QString Usage = QStringLiteral(
    "Kullanım: lumosms-cli db init [--url ADRES] [--password]\n"
    "          lumosms-cli db copy --from KLASÖR | --to KLASÖR [--url ADRES] [--password]\n"
    "          lumosms-cli db use --url ADRES | --host SUNUCU [--port P] --database VT --user K [--sslmode MOD] "
    "[--password]\n"
    "          lumosms-cli db use --local\n"
    "          lumosms-cli db test [--url ADRES] [--password]\n"
    "ADRES: postgresql://kullanici@sunucu:5432/veritabani?sslmode=require (şifre adrese yazılmaz)");

// "--password" reads the database password from standard input, hidden on a terminal.
QString passwordFromInput()
{
    // Only an absent line is an error here; a line that was read is returned as it is, even when
    // empty.
    const auto line = readSecretLine(QStringLiteral("Veri tabanı şifresi: "));
    if (!line)
        throw UsageError{QStringLiteral("Şifre standart girişten okunamadı.")};
    return *line;
}

// The server named by --url, else by the connection template in use.
ConnectionSettings serverConnection(Program &p, const Parsed &a)
{
    // An address given with --url is combined with the stored database password unless --password
    // asks for another one, so trying a second server with the same password needs no typing.
    if (a.has(QStringLiteral("url"))) {
        const ServerAddress address = serverdb::parseUrl(a.value(QStringLiteral("url")));
        const QString password = a.has(QStringLiteral("password")) ? passwordFromInput()
                                                                   : p.settings->setting(setting::DatabasePassword);
        return serverdb::connectionFor(address, password);
    }
    ConnectionSettings s = ConnectionSettings::parse(startup::connectionText(*p.settings, p.prompter));
    // Without --url the connection text in use decides. If it names another driver than PostgreSQL
    // there is no server to work on, and the command stops here before anything is opened.
    if (s.driver != u"QPSQL")
        throw DataError(QStringLiteral("Bu bilgisayar verilerini kendi dosyalarında (SQLite) tutuyor. Sunucuyu --url ile "
                                       "veriniz ya da önce \"lumosms-cli db use\" ile seçiniz."));
    // The typed password replaces the one in this local copy only; the stored setting keeps its
    // value.
    if (a.has(QStringLiteral("password")))
        s.password = passwordFromInput();
    return s;
}

void printDifferences(QTextStream &out, const QStringList &differences)
{
    out << QStringLiteral("Veri tabanındaki tablolar programın beklediğinden farklı:") << Qt::endl;
    for (const QString &d : differences)
        out << QStringLiteral("  - ") << d << Qt::endl;
}

int initCommand(Program &p, const Parsed &a, QTextStream &out)
{
    Database db(QStringLiteral("lumo_db_init"));
    db.open(serverConnection(p, a));
    // The schema step creates tables or compares them, and only the result tells which. Created
    // and Matches both count as success, so init can be repeated on a finished database.
    const serverdb::InitOutcome o = serverdb::initSchema(db);
    switch (o.result) {
    case serverdb::InitResult::Created:
        out << QStringLiteral("Veri tabanı kuruldu: %1 veri tabanında programın bütün tabloları ve dizinleri "
                              "oluşturuldu.")
                   .arg(db.databaseName())
            << Qt::endl;
        return Ok;
    case serverdb::InitResult::Matches:
        out << QStringLiteral("%1 veri tabanındaki tablolar programın beklediği gibi; bir şey değiştirilmedi.")
                   .arg(db.databaseName())
            << Qt::endl;
        return Ok;
    // Differing tables are listed and reported as a failure, so that a script notices that the
    // database is not the one the program expects.
    case serverdb::InitResult::Differs:
        printDifferences(out, o.differences);
        return DataFailure;
    }
    return Ok;
}

Database &openFile(Database &db, const QString &path)
{
    // SQLite creates a missing file when it is opened. Without this check a mistyped folder would
    // give a new empty database to copy from instead of an error.
    if (!QFileInfo(path).isFile())
        throw DataError(QStringLiteral("Veri tabanı dosyası bulunamadı: %1").arg(QDir::toNativeSeparators(path)));
    ConnectionSettings s;
    s.driver = QStringLiteral("QSQLITE");
    s.database = path;
    db.open(s);
    return db;
}

int copyCommand(Program &p, const Parsed &a, QTextStream &out)
{
    const bool from = a.has(QStringLiteral("from"));
    // Exactly one direction must be named. With both options the two sides are true, with neither
    // they are both false, and either case is refused.
    if (from == a.has(QStringLiteral("to")))
        throw UsageError{Usage};
    const QString dir = QDir(a.value(from ? QStringLiteral("from") : QStringLiteral("to"))).absolutePath();
    Database server(QStringLiteral("lumo_db_server"));
    server.open(serverConnection(p, a));
    QList<serverdb::CopyCount> counts;
    if (from) {
        // The server's tables are created or compared before any row is copied. If they differ,
        // the command ends here with nothing copied.
        if (const auto o = serverdb::initSchema(server); o.result == serverdb::InitResult::Differs) {
            printDifferences(out, o.differences);
            return DataFailure;
        }
        const ProgramFolder folder(dir);
        // The folder keeps its data in two SQLite files, while the server holds both sets in one
        // database. The lists given to copyRows therefore have two entries each, and the server
        // stands in both places of the second one.
        Database contacts(QStringLiteral("lumo_db_folder")), absence(QStringLiteral("lumo_db_folder_absence"));
        openFile(contacts, folder.contactDatabase());
        openFile(absence, folder.absenceDatabase());
        counts = serverdb::copyRows({contacts, absence}, {server, server}, p.store.workstation());
    } else {
        // In this direction the server is the source, so its schema is neither created nor
        // compared here; copyToFolder receives the folder path and not opened files.
        counts = serverdb::copyToFolder(server, dir, p.store.workstation());
    }
    int total = 0;
    for (const auto &c : counts) {
        out << c.table << QStringLiteral(": ") << c.rows << QStringLiteral(" kayıt") << Qt::endl;
        total += c.rows;
    }
    // The count fills %1 first, then the two-argument call fills %2 with the folder and %3 with
    // the database. The numbers decide, not the position in the text, so both sentences can share
    // the same argument order although the second names the database first.
    out << (from ? QStringLiteral("%1 kayıt %2 klasöründen %3 veri tabanına kopyalandı.")
                       .arg(total)
                       .arg(QDir::toNativeSeparators(dir), server.databaseName())
                 : QStringLiteral("%1 kayıt %3 veri tabanından %2 klasörüne kopyalandı.")
                       .arg(total)
                       .arg(QDir::toNativeSeparators(dir), server.databaseName()))
        << Qt::endl;
    return Ok;
}

int useCommand(Program &p, const Parsed &a, QTextStream &out)
{
    if (a.has(QStringLiteral("local"))) {
        // Going back to the local files contradicts naming a server, so --local together with
        // --url or --host is refused before the choice is saved.
        if (a.has(QStringLiteral("url")) || a.has(QStringLiteral("host")))
            throw UsageError{Usage};
        serverdb::saveChoice(*p.settings, std::nullopt, QString());
        out << serverdb::MsgSavedNextStart << Qt::endl;
        return Ok;
    }
    ServerAddress address;
    if (a.has(QStringLiteral("url"))) {
        address = serverdb::parseUrl(a.value(QStringLiteral("url")));
    } else {
        if (!a.has(QStringLiteral("host")))
            throw UsageError{Usage};
        address.host = a.value(QStringLiteral("host"));
        if (a.has(QStringLiteral("port"))) {
            // A port that is not a number, such as "54x", becomes 0 and goes on to addressProblem
            // with the rest of the address. Without --port the default of ServerAddress stays.
            bool ok = false;
            address.port = a.value(QStringLiteral("port")).toInt(&ok);
            if (!ok)
                address.port = 0;
        }
        address.database = a.value(QStringLiteral("database"));
        address.user = a.value(QStringLiteral("user"));
        address.sslMode = a.has(QStringLiteral("sslmode")) ? a.value(QStringLiteral("sslmode"))
                                                           : serverdb::defaultSslMode(address.host);
    }
    // The address is checked before the password is read, so nobody has to type a password for an
    // address that is then refused.
    if (const QString problem = serverdb::addressProblem(address); !problem.isEmpty()) {
        p.prompter.info(problem);
        return BadInput;
    }
    // Without --password an empty text is handed to saveChoice; the stored password is not looked
    // up here, unlike in the test command.
    const QString password = a.has(QStringLiteral("password")) ? passwordFromInput() : QString();
    serverdb::saveChoice(*p.settings, address, password);
    out << serverdb::MsgSavedNextStart << Qt::endl;
    return Ok;
}

int testCommand(Program &p, const Parsed &a, QTextStream &out)
{
    ServerAddress address;
    QString password;
    if (a.has(QStringLiteral("url"))) {
        address = serverdb::parseUrl(a.value(QStringLiteral("url")));
        password = a.has(QStringLiteral("password")) ? passwordFromInput() : p.settings->setting(setting::DatabasePassword);
    } else {
        // With no --url the server already chosen in the settings is tried. A computer working on
        // its own files has none, which is a DataError and not a failed try.
        const auto current = serverdb::currentServer(*p.settings);
        if (!current)
            throw DataError(QStringLiteral("Bu bilgisayar verilerini kendi dosyalarında (SQLite) tutuyor; denenecek bir "
                                           "sunucu yok. Sunucuyu --url ile veriniz."));
        address = *current;
        password = a.has(QStringLiteral("password")) ? passwordFromInput() : p.settings->setting(setting::DatabasePassword);
    }
    // The attempt reports through its outcome: the message is printed whether it worked or not,
    // and only the exit code tells a script the difference.
    const serverdb::TryOutcome o = serverdb::tryServer(address, password);
    out << textfile::toLf(o.message) << Qt::endl;
    return o.ok ? Ok : DataFailure;
}
} // namespace

int dbCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &)
{
    // One option list serves the four verbs, so parse refuses only unknown names and missing
    // values. Which options belong together is left to each command.
    const Parsed a = parse(args,
                           {QStringLiteral("url"), QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("host"),
                            QStringLiteral("port"), QStringLiteral("database"), QStringLiteral("user"),
                            QStringLiteral("sslmode")},
                           {QStringLiteral("password"), QStringLiteral("local")});
    // value(0) gives an empty text for an empty list, so it can be read before the count is
    // checked. The verb must be the only word: "db init extra" shows the usage.
    const QString verb = a.words.value(0);
    if (a.words.size() != 1)
        throw UsageError{Usage};
    if (verb == u"init")
        return initCommand(p, a, out);
    if (verb == u"copy")
        return copyCommand(p, a, out);
    if (verb == u"use")
        return useCommand(p, a, out);
    if (verb == u"test")
        return testCommand(p, a, out);
    throw UsageError{Usage};
}

} // namespace lumo::cli
