/*
 * Connects the program to a PostgreSQL server and moves its records there or back into a folder of
 * SQLite files. An address comes from a URL or a stored template, and is turned into a template
 * file or live connection settings. The connection test opens it, sorts a failure into a message
 * with advice, then checks the tables. That check compares the server's catalogue with tables
 * built for the moment in a temporary schema. The copy runs over the same table list inside
 * transactions on the target, whose tables must already exist and hold no records beyond an
 * untouched main account.
 */
#include "serverdb.h"

#include "errors.h"
#include "installation.h"
#include "marks.h"
#include "schema.h"
#include "settings.h"
#include "startup.h"
#include "textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace lumo::serverdb {

// Ordered from no encryption to the strictest check. addressProblem tests membership here and
// prints the list in its message, so a libpq mode left out of it, such as "allow", is refused
// there.
const QStringList &sslModes()
{
    static const QStringList modes = {QStringLiteral("disable"), QStringLiteral("prefer"), QStringLiteral("require"),
                                      QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return modes;
}

bool isLocalHost(const QString &host)
{
    // An empty host counts as local. Brackets come off first, so "[::1]" is compared as "::1".
    QString h = host.trimmed().toLower();
    if (h.startsWith(u'[') && h.endsWith(u']'))
        h = h.mid(1, h.size() - 2);
    static const QRegularExpression loopback4(QStringLiteral("^127\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}$"));
    return h.isEmpty() || h == u"localhost" || h == u"::1" || loopback4.match(h).hasMatch();
}

QString defaultSslMode(const QString &host)
{
    // Across a network encryption is demanded unless the user chooses otherwise; on this computer
    // it is used if the server offers it.
    return isLocalHost(host) ? QStringLiteral("prefer") : QStringLiteral("require");
}

// Returns the first problem found, as text for the user, or an empty string when the address
// passes. parseUrl, saveChoice and tryServer share it, so a rule added here holds for the command
// line, the saved template and the connection test.
QString addressProblem(const ServerAddress &a)
{
    // Enough for names, IPv4 and IPv6 addresses with or without brackets. A pasted URL fails on
    // its slashes, and ";" or "=" cannot get into the connection text through the host.
    static const QRegularExpression hostChars(QStringLiteral("^[A-Za-z0-9._:\\[\\]-]+$"));
    if (a.host.trimmed().isEmpty())
        return QStringLiteral("Sunucunun adını ya da IP adresini yazınız (örnek: 192.168.1.10).");
    if (!hostChars.match(a.host.trimmed()).hasMatch())
        return QStringLiteral("Sunucu adı anlaşılamadı: \"%1\". Yalnız sunucunun adını ya da IP adresini yazınız.")
            .arg(a.host);
    if (a.port < 1 || a.port > 65535)
        return QStringLiteral("Port 1 ile 65535 arasında bir sayı olmalıdır (PostgreSQL'in portu genellikle 5432).");
    if (a.database.trimmed().isEmpty())
        return QStringLiteral("Veri tabanının adını yazınız (okulun sunucudaki veri tabanı).");
    if (a.user.trimmed().isEmpty())
        return QStringLiteral("Veri tabanı kullanıcısının adını yazınız.");
    // optionsOf puts the mode into the options unescaped, so this test also keeps separators out
    // of them.
    if (!sslModes().contains(a.sslMode))
        return QStringLiteral("TLS modu şunlardan biri olmalıdır: %1").arg(sslModes().join(QStringLiteral(", ")));
    return {};
}

ServerAddress parseUrl(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"postgresql" && url.scheme() != u"postgres"))
        throw DataError(QStringLiteral("Sunucu adresi anlaşılamadı: \"%1\". Örnek: "
                                       "postgresql://kullanici@192.168.1.10:5432/okul?sslmode=require")
                            .arg(text));
    if (!url.password().isEmpty())
        throw DataError(QStringLiteral("Adrese şifre yazılmamalıdır: komut satırındaki şifreyi bu bilgisayarın öteki "
                                       "kullanıcıları da görebilir. Şifreyi --password ile standart girişten veriniz."));
    ServerAddress a;
    a.host = url.host();
    a.port = url.port(5432);
    // The path starts with its slash: "/okul" becomes "okul". A URL without a path leaves the name
    // empty, which addressProblem then refuses.
    a.database = url.path().mid(1);
    a.user = url.userName();
    const QUrlQuery q(url);
    a.sslMode = q.hasQueryItem(QStringLiteral("sslmode")) ? q.queryItemValue(QStringLiteral("sslmode"))
                                                          : defaultSslMode(a.host);
    // A misspelt option is refused, because ignoring "sslmod=verify-full" would quietly leave the
    // default mode in force.
    for (const auto &[key, value] : q.queryItems())
        if (key != u"sslmode")
            throw DataError(QStringLiteral("Sunucu adresinde bilinmeyen seçenek: %1").arg(key));
    if (const QString problem = addressProblem(a); !problem.isEmpty())
        throw DataError(problem);
    return a;
}

namespace {
// A value holding ";" or braces goes between braces, "}" doubled (the connection text's rule).
QString braced(const QString &value)
{
    // Spaces at either end also call for braces, since they would otherwise be hard to tell from
    // padding around the value.
    if (!value.contains(u';') && !value.contains(u'{') && !value.contains(u'}') && value.trimmed() == value)
        return value;
    // Doubling comes before the outer braces are added, or the closing one would be doubled too:
    // "a}b" becomes "{a}}b}".
    QString v = value;
    v.replace(u'}', QStringLiteral("}}"));
    return u'{' + v + u'}';
}

// Shared by templateText and connectionFor, so an address is tested with the same options that its
// saved template will carry.
QString optionsOf(const QString &sslMode)
{
    // A server that does not answer ends the attempt instead of holding the window.
    return QStringLiteral("sslmode=") + sslMode + QStringLiteral(";connect_timeout=10");
}
} // namespace

QString templateText(const ServerAddress &a)
{
    // The password's place holds a marker; the password itself goes into the personal settings in
    // saveChoice. The options stand in braces because they contain a ";" of their own.
    return QStringLiteral("Driver=QPSQL;Host=") + braced(a.host.trimmed()) + QStringLiteral(";Port=") +
        QString::number(a.port) + QStringLiteral(";Database=") + braced(a.database.trimmed()) + QStringLiteral(";User=") +
        braced(a.user.trimmed()) + QStringLiteral(";Password={#SIFRE#};Options={") + optionsOf(a.sslMode) +
        QStringLiteral("};");
}

// Fills the settings directly instead of parsing a template, so the values need no braces here.
// Trimming matches templateText, so both lead to the same server.
ConnectionSettings connectionFor(const ServerAddress &a, const QString &password)
{
    ConnectionSettings s;
    s.driver = QStringLiteral("QPSQL");
    s.host = a.host.trimmed();
    s.port = a.port;
    s.database = a.database.trimmed();
    s.user = a.user.trimmed();
    s.password = password;
    s.options = optionsOf(a.sslMode);
    return s;
}

// Reads back what templateText writes. Text that cannot be parsed and text for another driver both
// give nothing, which is how currentServer and templateNumber tell a server template from a local
// one.
std::optional<ServerAddress> addressOf(const QString &text)
{
    ConnectionSettings s;
    try {
        s = ConnectionSettings::parse(text);
    } catch (const DataError &) {
        return std::nullopt;
    }
    if (s.driver != u"QPSQL")
        return std::nullopt;
    ServerAddress a;
    a.host = s.host;
    // A template without a usable port means PostgreSQL's usual one.
    a.port = s.port > 0 ? s.port : 5432;
    a.database = s.database;
    a.user = s.user;
    // The key must stand at the start or after a separator, so a longer key that merely ends in
    // "sslmode" is not taken for it. "sslmode=require;connect_timeout=10" yields "require".
    static const QRegularExpression mode(QStringLiteral("(?:^|[;\\s])sslmode\\s*=\\s*([a-z-]+)"));
    const auto m = mode.match(s.options);
    a.sslMode = m.hasMatch() ? m.captured(1) : QStringLiteral("prefer"); // libpq's own default
    return a;
}

namespace {
QString templateFile(const ProgramFolder &folder, int n)
{
    return folder.file(QStringLiteral("bag%1.vtb").arg(n));
}

// A missing file and one that cannot be read give the same answer, so callers treat both as having
// no template.
std::optional<QString> templateOf(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    try {
        return textfile::read(path).text.trimmed();
    } catch (const FileError &) {
        return std::nullopt;
    }
}

bool isSqliteTemplate(const QString &text)
{
    // The markers are filled with throwaway values so that the text can be parsed; the driver is
    // the one thing looked at afterwards.
    try {
        return ConnectionSettings::parse(connection::fill(text, QStringLiteral("x"), QStringLiteral("x"), {})).driver ==
            u"QSQLITE";
    } catch (const DataError &) {
        return false;
    }
}

// The number of the template in use when it matches, else the lowest number without a file
// (from 1: "bag0.vtb" is the installation's own).
int templateNumber(DegerDeposu &settings, bool server)
{
    const ProgramFolder &folder = settings.folder();
    const QString current = startup::templatePath(settings);
    // Looks for the template in use among bag0.vtb to bag999.vtb; a path elsewhere matches none.
    // When the file is of the other kind the search stops without reusing it, so choosing a server
    // does not overwrite the template of the local database, nor the reverse.
    for (int n = 0; n < 1000; ++n)
        if (QDir::cleanPath(templateFile(folder, n)) == QDir::cleanPath(current)) {
            if (const auto text = templateOf(current);
                text && (server ? addressOf(*text).has_value() : isSqliteTemplate(*text)))
                return n;
            break;
        }
    // Going back to local files takes the installation's own template again while it still
    // describes SQLite, instead of using up a new number.
    if (!server)
        if (const auto text = templateOf(templateFile(folder, 0)); text && isSqliteTemplate(*text))
            return 0;
    // Gaps are filled: with bag1.vtb and bag3.vtb present the answer is 2.
    for (int n = 1; n < 1000; ++n)
        if (!QFileInfo::exists(templateFile(folder, n)))
            return n;
    throw FileError(QStringLiteral("Program klasöründe yeni bir bağlantı şablonu için yer kalmadı: %1")
                        .arg(QDir::toNativeSeparators(folder.root())));
}
} // namespace

// Nothing is returned both when the program works on local files and when its template cannot be
// read, so a caller cannot tell these two apart by the result.
std::optional<ServerAddress> currentServer(DegerDeposu &settings)
{
    const auto text = templateOf(startup::templatePath(settings));
    if (!text)
        return std::nullopt;
    return addressOf(*text);
}

// Without a server the choice is the local database, written from the default template. A bad
// address throws before anything is written. Returns the path of the template file.
QString saveChoice(DegerDeposu &settings, const std::optional<ServerAddress> &server, const QString &password)
{
    if (server)
        if (const QString problem = addressProblem(*server); !problem.isEmpty())
            throw DataError(problem);
    const int n = templateNumber(settings, server.has_value());
    const QString path = templateFile(settings.folder(), n);
    // The template decides where the database password goes: its owner alone may change it.
    textfile::writePrivate(path, (server ? templateText(*server) : connection::DefaultTemplate) + QStringLiteral("\r\n"));
    // An empty password leaves the stored one alone, so an address can be changed without typing
    // the password again.
    if (server && !password.isEmpty())
        settings.writePersonal(setting::DatabasePassword, password);
    // Switched last: if an earlier step throws, the settings still name the template they named
    // before.
    settings.writePersonal(setting::BagNo, QString::number(n));
    return path;
}

// ---------------------------------------------------------------------------------------------
// Connection test

namespace {
enum class Refusal { Unreachable, Password, NoDatabase, Tls, NotAllowed, Other };

// The order of the tests decides, because one message can match several. libpq may write
// "connection to server ... failed: FATAL: password authentication failed", which contains
// "failed:" as well, so Unreachable is tried last. A missing pg_hba.conf entry may mention SSL, so
// NotAllowed comes before Tls.
Refusal refusalOf(const QString &text)
{
    const QString t = text.toLower();
    // "database" is required as well, since the server also says "does not exist" about a role.
    if (t.contains(u"does not exist") && t.contains(u"database"))
        return Refusal::NoDatabase;
    if (t.contains(u"password") || t.contains(u"authentication failed"))
        return Refusal::Password;
    if (t.contains(u"pg_hba.conf"))
        return Refusal::NotAllowed;
    if (t.contains(u"ssl") || t.contains(u"certificate") || t.contains(u"tls"))
        return Refusal::Tls;
    if (t.contains(u"could not connect") || t.contains(u"connection refused") || t.contains(u"timeout") ||
        t.contains(u"translate host name") || t.contains(u"no route") || t.contains(u"unreachable") || t.contains(u"failed:"))
        return Refusal::Unreachable;
    // Messages in another language usually end here; tryServer's second login can still recognise
    // a missing database.
    return Refusal::Other;
}

QString refusalMessage(Refusal r, const ServerAddress &a, const QString &detail)
{
    QString text;
    switch (r) {
    case Refusal::Unreachable:
        // arg() replaces the lowest numbered marker wherever it stands, so the single port value
        // fills both places of %2.
        text = QStringLiteral("%1 sunucusuna ulaşılamadı (port %2).\rSunucunun açık olduğunu, adının ya da IP adresinin "
                              "doğru yazıldığını ve bu bilgisayarın ağa bağlı olduğunu kontrol ediniz. Sunucuda "
                              "PostgreSQL'in ağdan bağlantı kabul ettiğini (listen_addresses) ve güvenlik duvarının "
                              "%2 portuna izin verdiğini kontrol ediniz.")
                   .arg(a.host)
                   .arg(a.port);
        break;
    case Refusal::Password:
        text = QStringLiteral("Sunucu %1 kullanıcısının şifresini kabul etmedi.\rŞifreyi yeniden yazınız; sunucuda bu "
                              "kullanıcının şifresini kontrol ediniz.")
                   .arg(a.user);
        break;
    case Refusal::NoDatabase:
        text = QStringLiteral("Sunucuda %1 adlı bir veri tabanı yok.\rVeri tabanının adını kontrol ediniz ya da sunucuda "
                              "oluşturunuz (createdb).")
                   .arg(a.database);
        break;
    case Refusal::Tls:
        text = QStringLiteral("Sunucuyla şifreli (TLS) bağlantı kurulamadı (TLS modu: %1).\rSunucuda ssl = on ve "
                              "sertifika ayarlarını kontrol ediniz; verify-ca ve verify-full için sunucunun sertifikası "
                              "bu bilgisayarda da bulunmalıdır.")
                   .arg(a.sslMode);
        break;
    case Refusal::NotAllowed:
        text = QStringLiteral("Sunucu bu bilgisayardan %1 kullanıcısıyla %2 veri tabanına bağlanılmasına izin vermiyor "
                              "(TLS modu: %3).\rSunucunun pg_hba.conf dosyasında okulun ağı için bir hostssl satırı "
                              "olduğunu kontrol ediniz.")
                   .arg(a.user, a.database, a.sslMode);
        break;
    case Refusal::Other:
        text = QStringLiteral("Veri tabanı sunucusuna bağlanılamadı.");
        break;
    }
    return withDetail(text, detail);
}

// The client library's own words, not the program's wrapping of them.
QString openFailure(Database &db, const ConnectionSettings &s)
{
    // Success is reported as an empty string, and callers test for exactly that.
    try {
        db.open(s);
        return {};
    } catch (const DataError &e) {
        const QString m = e.message();
        const QString mark = QStringLiteral("Ayrıntı: ");
        const qsizetype at = m.indexOf(mark);
        // Cuts away everything up to and including the mark, which leaves the text refusalOf
        // searches. An error without any text becomes "?", because an empty string would pass for
        // a successful login.
        return at >= 0 ? m.mid(at + mark.size()) : (m.isEmpty() ? QStringLiteral("?") : m);
    }
}
} // namespace

// Goes from address to login to tables and stops at the first obstacle. A login that works is
// still reported as false while the program's tables are absent or differ, since the program could
// not work on that database.
TryOutcome tryServer(const ServerAddress &a, const QString &password)
{
    if (const QString problem = addressProblem(a); !problem.isEmpty())
        return {false, problem};
    // A fresh name keeps this attempt apart from the program's own connection and from earlier
    // attempts; the second login below adds a suffix for the same reason.
    const QString name = QStringLiteral("lumo_try_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    Database db(name);
    const ConnectionSettings s = connectionFor(a, password);
    const QString failure = openFailure(db, s);
    if (!failure.isEmpty()) {
        Refusal r = refusalOf(failure);
        if (r != Refusal::NoDatabase) {
            // The same login into the database every cluster has tells a missing database from
            // the rest, whatever language the client library speaks.
            ConnectionSettings probe = s;
            probe.database = QStringLiteral("template1");
            Database other(name + QStringLiteral("_probe"));
            if (openFailure(other, probe).isEmpty())
                r = Refusal::NoDatabase;
        }
        // The detail stays that of the first attempt, even where the second login changed the
        // verdict.
        return {false, refusalMessage(r, a, failure)};
    }
    QString tls = QStringLiteral("şifresiz");
    try {
        // The server is asked about this very session, because under "prefer" the mode does not
        // tell whether the connection ended up encrypted.
        if (db.scalar(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")).toBool())
            tls = QStringLiteral("TLS ile şifreli");
        // Found out first, so that a new database gets the advice to run the set-up instead of a
        // long list of absent tables. Once one table is found, the || spares the remaining
        // queries.
        bool anyTable = false;
        for (const TableDef *t : schema::contactTables())
            anyTable = anyTable || db.tableExists(t->qname());
        const QStringList differences = anyTable ? schemaDifferences(db) : QStringList();
        if (!anyTable)
            return {false,
                    QStringLiteral("%1 sunucusundaki %2 veri tabanına bağlanıldı (%3), ama programın tabloları "
                                   "henüz yok.\rSunucuyu kuran kişi bir kez \"lumosms-cli db init\" komutunu "
                                   "çalıştırmalıdır.")
                        .arg(a.host, a.database, tls)};
        if (!differences.isEmpty())
            return {false,
                    QStringLiteral("%1 sunucusundaki %2 veri tabanına bağlanıldı (%3), ama tabloları programın "
                                   "beklediğinden farklı:\r%4\r\"lumosms-cli db init\" farkları yeniden listeler.")
                        .arg(a.host, a.database, tls, differences.join(u'\r'))};
    } catch (const DataError &e) {
        return {false, e.message()};
    }
    return {true,
            QStringLiteral("Bağlantı başarılı: %1 sunucusundaki %2 veri tabanına %3 kullanıcısıyla bağlanıldı "
                           "(%4); programın tabloları tamam.")
                .arg(a.host, a.database, a.user, tls)};
}

// ---------------------------------------------------------------------------------------------
// Schema

namespace {
// One reading of a schema, in a form that lets two readings be compared as plain text. Index
// definitions lose their schema because the expected tables stand in a temporary schema with
// another name.
struct Catalogue {
    QMap<QString, QList<ActualColumn>> columns; // table -> columns in order
    QMap<QString, QString> indexes;             // index name -> definition without its schema
    QMap<QString, QString> indexTable;          // index name -> table
};

const QList<const TableDef *> &allTables()
{
    // The order matters to copyRows: the marks table must come after the tables that carry marks,
    // because its count is their sum.
    static const QList<const TableDef *> tables = [] {
        QList<const TableDef *> t;
        for (const TableDef *c : schema::contactTables())
            t << c;
        t << &schema::devamBuffer;
        return t;
    }();
    return tables;
}

// `ns`: an SQL expression giving the namespace's oid.
Catalogue readCatalogue(Database &db, const QString &ns)
{
    // `ns` is joined into the SQL as it stands, so it must be a fixed expression from the code and
    // not a value from outside.
    Catalogue c;
    // Takes ordinary tables, without system columns (attnum below 1) and without dropped columns,
    // which stay in pg_attribute. format_type includes the length, as in "character varying(50)",
    // so a changed width shows up as a changed type.
    db.query(QStringLiteral("SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_attribute a "
                            "JOIN pg_class c ON c.oid = a.attrelid WHERE c.relnamespace = ") +
                 ns +
                 QStringLiteral(" AND c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped "
                                "ORDER BY c.relname, a.attnum"),
             {}, [&](const SqlRow &r) {
                 c.columns[r.value(0).toString()].append({r.value(1).toString(), r.value(2).toString()});
                 return true;
             });
    // Matches a plain or quoted schema after ON: "ON public.gruplar USING" and "ON
    // pg_temp_3.gruplar USING" both become "ON gruplar USING".
    static const QRegularExpression schemaPart(QStringLiteral(" ON (?:\"[^\"]+\"|[^ .\"]+)\\."));
    db.query(QStringLiteral("SELECT t.relname, i.relname, pg_get_indexdef(i.oid) FROM pg_index x "
                            "JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON t.oid = x.indrelid "
                            "WHERE t.relnamespace = ") +
                 ns + QStringLiteral(" ORDER BY i.relname"),
             {}, [&](const SqlRow &r) {
                 QString def = r.value(2).toString();
                 def.replace(schemaPart, QStringLiteral(" ON "));
                 c.indexes.insert(r.value(1).toString(), def);
                 c.indexTable.insert(r.value(1).toString(), r.value(0).toString());
                 return true;
             });
    return c;
}

QString catalogueName(const TableDef &t)
{
    // Unquoted names are folded to small letters, quoted ones kept (Database::quoteIdentifier).
    return t.qname();
}

// What this program makes, read back from the same catalogue: the tables are made in the
// session's temporary schema inside a transaction that is rolled back.
Catalogue expectedCatalogue(Database &db)
{
    // A savepoint, so that even inside a caller's transaction nothing of it stays (the search
    // path included).
    Database::Transaction tx(db);
    db.exec(QStringLiteral("SAVEPOINT lumo_beklenen"));
    Catalogue c;
    try {
        // Unqualified names now resolve to the session's temporary schema, so the program's tables
        // can be made while real ones of the same names exist. LOCAL limits the setting to this
        // transaction, and the rollback below ends it sooner.
        db.exec(QStringLiteral("SET LOCAL search_path TO pg_temp"));
        for (const TableDef *t : allTables())
            db.createTable(*t);
        // Has to be read before the rollback, which takes the tables away again.
        c = readCatalogue(db, QStringLiteral("pg_my_temp_schema()"));
    } catch (...) {
        // After an error PostgreSQL refuses further commands in the transaction until it is rolled
        // back to a savepoint; this makes a caller's transaction usable again before the error
        // goes on.
        db.exec(QStringLiteral("ROLLBACK TO SAVEPOINT lumo_beklenen"));
        throw;
    }
    // Removes the tables and restores the search path. The savepoint itself survives a rollback to
    // it, hence the RELEASE that follows.
    db.exec(QStringLiteral("ROLLBACK TO SAVEPOINT lumo_beklenen"));
    db.exec(QStringLiteral("RELEASE SAVEPOINT lumo_beklenen"));
    tx.commit();
    return c;
}

QStringList names(const QList<ActualColumn> &cols)
{
    QStringList n;
    for (const auto &c : cols)
        n << c.name;
    return n;
}
} // namespace

// An empty list means the tables match. The comparison starts from what the program expects:
// further tables or indexes on the server are not mentioned, but an unknown column in one of the
// program's tables is.
QStringList schemaDifferences(Database &db)
{
    if (db.dialect() != Dialect::Postgres)
        throw DataError(QStringLiteral("Bu işlem yalnız PostgreSQL sunucusundaki veri tabanında yapılır."));
    // current_schema() is the first existing schema on the search path, where tables made without
    // a schema name would go.
    const Catalogue actual = readCatalogue(db,
                                           QStringLiteral("(SELECT oid FROM pg_namespace WHERE nspname = current_schema())"));
    const Catalogue expected = expectedCatalogue(db);
    QStringList out;
    for (const TableDef *t : allTables()) {
        const QString name = catalogueName(*t);
        const auto want = expected.columns.value(name);
        if (!actual.columns.contains(name)) {
            out << QStringLiteral("%1 tablosu yok.").arg(name);
            // One line is enough for an absent table; going on would add a line for its columns
            // and indexes too.
            continue;
        }
        const auto have = actual.columns.value(name);
        bool columnsPresent = true;
        // Columns are paired by name, so a type is compared correctly even when the positions
        // differ.
        for (const ActualColumn &w : want) {
            const auto it = std::find_if(have.begin(), have.end(), [&](const ActualColumn &h) { return h.name == w.name; });
            if (it == have.end()) {
                out << QStringLiteral("%1 tablosunda %2 alanı yok.").arg(name, w.name);
                columnsPresent = false;
            } else if (it->type != w.type) {
                out << QStringLiteral("%1 tablosunun %2 alanının türü %3; beklenen %4.").arg(name, w.name, it->type, w.type);
            }
        }
        for (const ActualColumn &h : have)
            if (std::none_of(want.begin(), want.end(), [&](const ActualColumn &w) { return w.name == h.name; }))
                out << QStringLiteral("%1 tablosunda programın bilmediği %2 alanı var.").arg(name, h.name);
        // Order is judged only between equal sets of columns. With one missing or extra the lists
        // differ anyway, and the lines above have already said why.
        if (columnsPresent && names(have) != names(want) && have.size() == want.size())
            out << QStringLiteral("%1 tablosunun alanları beklenen sırada değil: %2 (beklenen: %3).")
                       .arg(name, names(have).join(QStringLiteral(", ")), names(want).join(QStringLiteral(", ")));
        for (auto it = expected.indexes.begin(); it != expected.indexes.end(); ++it) {
            // The expected indexes of all tables share one map, so those of other tables are
            // passed over here.
            if (expected.indexTable.value(it.key()) != name)
                continue;
            if (!actual.indexes.contains(it.key()))
                out << QStringLiteral("%1 tablosunda %2 dizini (index) yok.").arg(name, it.key());
            else if (actual.indexes.value(it.key()) != it.value())
                out << QStringLiteral("%1 dizini farklı: %2; beklenen: %3.")
                           .arg(it.key(), actual.indexes.value(it.key()), it.value());
        }
    }
    return out;
}

// Creates the tables in a database that has none of them. If even one of the ten exists, nothing
// is created or altered, and the differences are returned for a person to deal with.
InitOutcome initSchema(Database &db)
{
    if (db.dialect() != Dialect::Postgres)
        throw DataError(QStringLiteral("Bu işlem yalnız PostgreSQL sunucusundaki veri tabanında yapılır."));
    bool anyTable = false;
    for (const TableDef *t : allTables())
        anyTable = anyTable || db.tableExists(t->qname());
    if (!anyTable) {
        // One transaction around the contact tables and the absence table, so a failure midway
        // does not leave a partial set that the next run would take for an existing database.
        Database::Transaction tx(db);
        initialiseContactDatabase(db);
        db.createTable(schema::devamBuffer);
        tx.commit();
        return {InitResult::Created, {}};
    }
    InitOutcome out;
    out.differences = schemaDifferences(db);
    out.result = out.differences.isEmpty() ? InitResult::Matches : InitResult::Differs;
    return out;
}

// ---------------------------------------------------------------------------------------------
// Copy

namespace {
// Splits the tables between the two databases of a side. On a server both references may name the
// same Database, and then the split has no effect.
Database &sideOf(Side s, const TableDef &t)
{
    return t.file == DatabaseFile::Absence ? s.absence : s.contacts;
}

QString quotedTable(const TableDef &t)
{
    return Database::quoteIdentifier(t.qname());
}

// The main account row a new installation writes, untouched: one row with its user name alone.
QString untouchedMainAccount()
{
    // Requires NULL in every column but the user name, so an account row in which any other value
    // was entered counts as used and stops the copy.
    QStringList empty;
    for (const ColumnDef &c : schema::kullanicilar.columns)
        if (QStringView(c.name) != u"KAdi")
            empty << Database::quoteIdentifier(c.qname()) + QStringLiteral(" IS NULL");
    return QStringLiteral("\"KAdi\"='admin' AND ") + empty.join(QStringLiteral(" AND "));
}

// Why `to` cannot take the copy; empty when it is unused.
QString targetInUse(Side to)
{
    // Stops at the first obstacle. A missing table is one as well, because the copy inserts rows
    // and does not create tables.
    for (const TableDef *t : allTables()) {
        Database &db = sideOf(to, *t);
        if (!db.tableExists(t->qname()))
            return QStringLiteral("Hedef veri tabanında %1 tablosu yok; önce \"lumosms-cli db init\" çalıştırınız.")
                .arg(t->qname());
        const int rows = db.scalar(QStringLiteral("SELECT count(*) FROM ") + quotedTable(*t)).toInt();
        if (rows == 0)
            continue;
        // The account row of a new installation is not counted as use; copyRows deletes it before
        // the source's accounts arrive.
        if (t == &schema::kullanicilar && rows == 1 &&
            db.scalar(QStringLiteral("SELECT count(*) FROM kullanicilar WHERE ") + untouchedMainAccount()).toInt() == 1)
            continue;
        return QStringLiteral("Hedef veri tabanı boş değil: %1 tablosunda %2 kayıt var.\rKopyalama yalnız yeni kurulmuş, "
                              "boş bir veri tabanına yapılır; var olan kayıtların üzerine yazılmaz.")
            .arg(t->qname())
            .arg(rows);
    }
    return {};
}

// The columns of `t` that the source has, by the program's names.
QList<const ColumnDef *> sourceColumns(Database &db, const TableDef &t)
{
    // A source made by an older version may lack a column. Leaving it out of the list keeps both
    // the SELECT and the INSERT valid, and the target's default fills it. Selection marks are not
    // stored columns, so copyMarks handles them.
    const auto actual = db.actualColumns(t.qname());
    QList<const ColumnDef *> out;
    for (const ColumnDef &c : t.columns)
        if (c.stored() && std::any_of(actual.begin(), actual.end(), [&](const ActualColumn &a) {
                return a.name.compare(c.qname(), Qt::CaseInsensitive) == 0;
            }))
            out << &c;
    return out;
}

int copyTable(Database &from, Database &to, const TableDef &t, std::vector<qint64> &sourceKeys)
{
    // Returns the number of rows copied; a table the source lacks counts as 0. `sourceKeys`
    // receives the source's row keys in reading order, which copyMarks relies on to pair the rows.
    if (!from.tableExists(t.qname()))
        return 0;
    const auto cols = sourceColumns(from, t);
    if (cols.isEmpty())
        return 0;
    QStringList quoted;
    for (const ColumnDef *c : cols)
        quoted << Database::quoteIdentifier(c->qname());
    const QString insertHead = QStringLiteral("INSERT INTO ") + quotedTable(t) + QStringLiteral(" (") + quoted.join(u',') +
        QStringLiteral(") VALUES ");
    const QString oneRow = u'(' + QStringList(cols.size(), QStringLiteral("?")).join(u',') + u')';
    // Several rows a statement (a round trip each on a server), within every engine's bound limit.
    const int perStatement = std::max<int>(1, 900 / int(cols.size()));
    // Holds the values of the waiting rows one after another, in column order. A table of 12
    // columns gets 900 / 12 = 75 rows a statement, one of 7 gets 128 rows with 896 values.
    QVariantList params;
    int pending = 0;
    int copied = 0;
    auto flush = [&] {
        if (pending == 0)
            return;
        // The groups of question marks are built from `pending`, so a last batch smaller than the
        // others still has as many places as values.
        to.exec(insertHead + QStringList(pending, oneRow).join(u','), params);
        copied += pending;
        params.clear();
        pending = 0;
    };
    // Rows are read whole first: one connection may be both sides' (never here, but cheap to keep).
    QList<QVariantList> rows;
    // The row key is read as an additional last column, at index cols.size(), and also sets the
    // order, which must be the one copyMarks uses at the target.
    from.query(QStringLiteral("SELECT ") + quoted.join(u',') + u',' + from.rowKey(t) + QStringLiteral(" FROM ") +
                   quotedTable(t) + QStringLiteral(" ORDER BY ") + from.rowKey(t),
               {}, [&](const SqlRow &r) {
                   QVariantList row;
                   row.reserve(cols.size());
                   // Goes through the program's own form of the value, as the two engines may
                   // store the same type differently.
                   for (int i = 0; i < cols.size(); ++i)
                       row << to.toStorage(*cols[i], Database::fromStorage(*cols[i], r.value(i)));
                   rows << row;
                   sourceKeys.push_back(r.int64(int(cols.size())));
                   return true;
               });
    for (const QVariantList &row : std::as_const(rows)) {
        params += row;
        if (++pending == perStatement)
            flush();
    }
    // Sends the rows that did not fill a batch. This must precede the numbering below, which reads
    // max() from the target: after a highest copied number of 57 the next is 58, while an empty
    // table starts at 1.
    flush();
    // The server's own numbering goes on after the copied row numbers.
    if (to.dialect() == Dialect::Postgres)
        for (const ColumnDef *c : cols)
            if (c->type == ColumnType::AutoNumber)
                to.scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), GREATEST(COALESCE(max(%1), 0), 1), "
                                         "max(%1) IS NOT NULL) FROM %2")
                              .arg(Database::quoteIdentifier(c->qname()), quotedTable(t)),
                          {quotedTable(t), c->qname()});
    return copied;
}

// This workstation's marks of `t` at the source (its rows of `secimler`, or the `sec` column of
// a file an older version made), put on the same rows at the target. The target was empty, so
// its keys in order are the copied rows in the source's order.
int copyMarks(Database &from, Database &to, const TableDef &t, const std::vector<qint64> &sourceKeys,
              const QString &workstation)
{
    if (sourceKeys.empty())
        return 0;
    std::vector<qint64> marked;
    if (from.tableExists(schema::secimler.qname()))
        marked = Marks(from, workstation).keys(t);
    // An older file's marks are added to those from `secimler`; a row found in both is reduced to
    // one further down.
    for (const ActualColumn &a : from.actualColumns(t.qname()))
        if (a.name.compare(u"sec", Qt::CaseInsensitive) == 0)
            from.query(QStringLiteral("SELECT ") + from.rowKey(t) + QStringLiteral(" FROM ") + quotedTable(t) +
                           QStringLiteral(" WHERE ") + Database::quoteIdentifier(a.name) + QStringLiteral(" = 1"),
                       {}, [&](const SqlRow &r) {
                           marked.push_back(r.int64(0));
                           return true;
                       });
    if (marked.empty())
        return 0;
    // Pairs rows by position, not by key, because the target may number its rows differently. With
    // source keys 3, 7, 9 and target keys 1, 2, 3, a mark on 7 is at position 1 and lands on 2.
    QHash<qint64, qsizetype> position;
    for (size_t i = 0; i < sourceKeys.size(); ++i)
        position.insert(sourceKeys[i], qsizetype(i));
    const QVariantList targetKeys = to.firstColumn(QStringLiteral("SELECT ") + to.rowKey(t) + QStringLiteral(" FROM ") +
                                                   quotedTable(t) + QStringLiteral(" ORDER BY ") + to.rowKey(t));
    std::vector<qint64> keys;
    // A mark whose row was not copied, for instance one left from a deleted row, has no position
    // and is dropped.
    for (const qint64 k : marked)
        if (const auto it = position.constFind(k); it != position.cend() && *it < targetKeys.size())
            keys.push_back(targetKeys.at(*it).toLongLong());
    // std::unique removes equal neighbours, so the keys must be sorted first. The returned count
    // is thus of rows marked, not of marks read.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    Marks(to, workstation).markKeys(t, keys);
    return int(keys.size());
}
} // namespace

QList<CopyCount> copyRows(Side from, Side to, const QString &workstation)
{
    // Opened before the target is examined, so the check, the delete and the inserts belong to the
    // same transaction. The workstation name selects whose marks are taken over.
    Database::Transaction contactsTx(to.contacts);
    Database::Transaction absenceTx(to.absence); // the same transaction when both are one database
    if (const QString why = targetInUse(to); !why.isEmpty())
        throw DataError(why);
    // targetInUse has let through at most the untouched main account. It goes now, so that it
    // neither clashes with the source's accounts nor remains beside them.
    to.contacts.exec(QStringLiteral("DELETE FROM kullanicilar"));
    QList<CopyCount> counts;
    int marks = 0;
    for (const TableDef *t : allTables()) {
        if (t == &schema::secimler) { // the marks went with their rows, copied before it
            // The number given for this table is that of the rows marked at the target, gathered
            // in the earlier rounds of the loop.
            counts << CopyCount{t->qname(), marks};
            continue;
        }
        // New for each table, since row keys of different tables can be equal and would mix up the
        // positions.
        std::vector<qint64> keys;
        counts << CopyCount{t->qname(), copyTable(sideOf(from, *t), sideOf(to, *t), *t, keys)};
        if (Marks::hasMarks(*t))
            marks += copyMarks(sideOf(from, *t), sideOf(to, *t), *t, keys, workstation);
    }
    // Committed in the reverse of the opening order, so with a single database the outer
    // transaction closes last.
    absenceTx.commit();
    contactsTx.commit();
    return counts;
}

// Brings a server's records into a program folder. A folder whose databases already hold records
// is refused by the check in copyRows.
QList<CopyCount> copyToFolder(Database &server, const QString &dir, const QString &workstation)
{
    const ProgramFolder folder(dir);
    // A new folder gets the files of a new installation, whose databases the copy then fills.
    prepareProgramFolder(folder);
    const auto open = [](Database &db, const QString &path) {
        // SQLite creates a missing file when it opens one, so without this test a wrong path would
        // yield a new, empty database instead of a clear message.
        if (!QFileInfo(path).isFile())
            throw DataError(QStringLiteral("Veri tabanı dosyası bulunamadı: %1").arg(QDir::toNativeSeparators(path)));
        ConnectionSettings s;
        s.driver = QStringLiteral("QSQLITE");
        s.database = path;
        db.open(s);
    };
    Database contacts(QStringLiteral("lumo_copy_folder")), absence(QStringLiteral("lumo_copy_folder_absence"));
    open(contacts, folder.contactDatabase());
    open(absence, folder.absenceDatabase());
    // The server keeps contacts and absence in one database and is therefore named for both sides;
    // the folder has a file for each.
    return copyRows({server, server}, {contacts, absence}, workstation);
}

} // namespace lumo::serverdb
