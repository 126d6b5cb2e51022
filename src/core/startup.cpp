/*
 * Prepares what the program needs at its start: the connection text, the open databases, warnings
 * about who may change the program folder, the credit file, the desktop shortcut and the time
 * zone. The contact database is opened from the template that the stored number names, its missing
 * tables are made, and the message table is checked before its view opens. A damaged file leads to
 * at most one offer of a backup per start. Most database failures there are shown and the start
 * goes on, but a rebuilt message table asks the caller to end the program. The permission checks
 * only read file modes and word the commands; they change nothing.
 */
#include "startup.h"

#include "backup.h"
#include "database.h"
#include "errors.h"
#include "installation.h"
#include "paths.h"
#include "seams.h"
#include "settings.h"
#include "store.h"
#include "tableview.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumo {

AccountValues accountFromRow(const TableView &k)
{
    AccountValues a;
    // A closed or empty view gives default values instead of an error, so callers tell "no
    // account" by the empty fields.
    if (!k.isOpen() || k.isEmpty())
        return a;
    a.gonderen = k.text(u"Gonderen");
    a.kullaniciAdi = k.text(u"nilosms_kullaniciAdi");
    a.sifre = k.text(u"nilosms_sifresi");
    a.weburl = k.text(u"weburl");
    a.kadi = k.text(u"KAdi");
    a.satir = k.currentKey();
    return a;
}

namespace startup {

QString templatePath(DegerDeposu &settings)
{
    // Read from the personal file directly, so a value of this name set for one run has no effect
    // here. No file gives "0" and so bag0.vtb, and "12" gives bag12.vtb; a stored empty text, "-1"
    // or "../x" gives an empty path, which callers treat as having no template.
    const QString bagNo = settings.personalExists(setting::BagNo) ? settings.readPersonal(setting::BagNo).trimmed()
                                                                  : QStringLiteral("0");
    // Only a number names a template: the setting never reaches outside the program folder.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    return digits.match(bagNo).hasMatch() ? settings.folder().file(QStringLiteral("bag") + bagNo + QStringLiteral(".vtb"))
                                          : QString();
}

namespace {
#ifdef Q_OS_UNIX
QString userName(uid_t uid)
{
    if (const passwd *pw = ::getpwuid(uid))
        return QString::fromLocal8Bit(pw->pw_name);
    // An owner without an account entry is named by number, so the warning can still tell who it
    // is.
    return QString::number(uid);
}

// A group that holds its owner alone (Debian gives every user one, and a umask of 002 makes
// files writable by it): its write bit lets nobody else in.
bool isPrivateGroup(gid_t gid, uid_t owner)
{
    const passwd *pw = ::getpwuid(owner);
    if (!pw)
        return false;
    // The record lies in storage the C library may reuse on a later call, so the name and group
    // are copied out first.
    const QByteArray ownerName(pw->pw_name);
    const gid_t ownerGroup = pw->pw_gid;
    const group *gr = ::getgrgid(gid);
    // The group must be the owner's primary one and bear the owner's name; a shared group such as
    // "users" fails here, and its write bit then counts as others writing.
    if (!gr || ownerGroup != gid || ownerName != gr->gr_name)
        return false;
    for (char **m = gr->gr_mem; m && *m; ++m)
        if (ownerName != *m)
            return false;
    return true;
}
#endif

QString quotedPath(const QString &path)
{
    QString p = path;
    // Nothing is special between single quotes in a POSIX shell except the quote itself, so each
    // one closes the text, stands escaped and opens it again: Ali's becomes 'Ali'\''s'.
    p.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + p + u'\'';
}

// The lines naming each unsafe path, and the commands that make them safe.
std::pair<QString, QString> describe(const QList<UnsafePath> &unsafe)
{
    QStringList lines, commands;
#ifdef Q_OS_UNIX
    const QString me = userName(::geteuid());
#else
    const QString me;
#endif
    for (const UnsafePath &u : unsafe) {
        QStringList why;
        if (u.othersMayWrite)
            why << QStringLiteral("başka kullanıcılar yazabiliyor");
        if (!u.otherOwner.isEmpty())
            why << QStringLiteral("sahibi başka bir kullanıcı (%1)").arg(u.otherOwner);
        lines << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(u.path), why.join(QStringLiteral(", ")));
        // The owner is changed before the mode. A path with both problems gets one line with two
        // reasons and two commands, in this order.
        if (!u.otherOwner.isEmpty())
            commands << QStringLiteral("chown %1 %2").arg(me, quotedPath(u.path));
        if (u.othersMayWrite)
            commands << QStringLiteral("chmod go-w %1").arg(quotedPath(u.path));
    }
    return {lines.join(u'\r'), commands.join(u'\r')};
}
} // namespace

QList<UnsafePath> unsafePaths(const QStringList &paths)
{
    QList<UnsafePath> unsafe;
#ifdef Q_OS_UNIX
    // Mode bits and owner, not access(): root may write anything, and the question is who else may.
    const uid_t me = ::geteuid();
    for (const QString &path : paths) {
        struct stat st {};
        // An empty path, as templatePath() returns for an unusable number, and a path that cannot
        // be examined are passed over, not reported.
        if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        UnsafePath u;
        u.path = path;
        // In a sticky directory others may add files but not remove or rename those of another
        // user, so a mode like 1777 is not reported for its write bits. A plain 0777 is; 0775
        // depends on the group.
        const bool sticky = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
        const bool groupWrite = (st.st_mode & S_IWGRP) && !isPrivateGroup(st.st_gid, st.st_uid);
        u.othersMayWrite = !sticky && (groupWrite || (st.st_mode & S_IWOTH));
        // Files of root are accepted as well as the user's own, since an installed program folder
        // commonly belongs to root.
        if (st.st_uid != me && st.st_uid != 0)
            u.otherOwner = userName(st.st_uid);
        if (u.othersMayWrite || !u.otherOwner.isEmpty())
            unsafe << u;
    }
#else
    Q_UNUSED(paths)
#endif
    return unsafe;
}

QString folderWarning(const ProgramFolder &folder)
{
    QStringList paths{folder.root(), folder.dataDir()};
    const QDir root(folder.root());
    // Every template in the folder is looked at, not just the one in use, because the stored
    // number may name another one later.
    for (const QFileInfo &f : root.entryInfoList({QStringLiteral("bag*.vtb")}, QDir::Files, QDir::Name))
        paths << f.filePath();
    const auto unsafe = unsafePaths(paths);
    if (unsafe.isEmpty())
        return {};
    const auto [lines, commands] = describe(unsafe);
    return MsgUnsafeFolder.arg(lines, commands);
}

QString accountWriteRefusal(DegerDeposu &settings)
{
    const QString file = templatePath(settings);
    // A folder that others may write lets them put any template in place of this one.
    const auto unsafe = unsafePaths({settings.folder().root(), file});
    if (unsafe.isEmpty())
        return {};
    const auto [lines, commands] = describe(unsafe);
    // Without a usable number there is no file to name, so the message names bag0.vtb.
    return MsgUnsafeTemplate.arg(QDir::toNativeSeparators(file.isEmpty() ? settings.folder().file(QStringLiteral("bag0.vtb"))
                                                                         : file),
                                 lines, commands);
}

QString connectionText(DegerDeposu &settings, Prompter &prompter)
{
    const ProgramFolder &folder = settings.folder();
    const QString dbPath = folder.contactDatabase();
    const QString dsnPath = folder.file(QStringLiteral("a.dsn"));
    const QString password = settings.setting(setting::DatabasePassword);
    const QString templatePath = startup::templatePath(settings);
    if (!templatePath.isEmpty() && QFileInfo(templatePath).isFile()) {
        try {
            return connection::fill(textfile::read(templatePath).text.trimmed(), dbPath, dsnPath, password);
        } catch (const FileError &e) {
            prompter.info(e.message());
        }
    }
    // Reached when the template is missing and also when reading it failed, after that error was
    // shown. The stored number goes back to 0, so the next start looks for bag0.vtb.
    prompter.info(MsgNoTemplate);
    settings.writePersonal(setting::BagNo, QStringLiteral("0"));
    return connection::fill(connection::DefaultTemplate, dbPath, dsnPath, password);
}

bool mesajlarNeedsRepair(Database &db)
{
    const auto cols = db.actualColumns(schema::mesajlar.qname());
    if (cols.isEmpty())
        return false; // missing table: created, not repaired
    for (const auto &c : schema::mesajlar.columns) {
        const auto it = std::find_if(cols.begin(), cols.end(), [&](const ActualColumn &a) {
            return a.name.compare(c.qname(), Qt::CaseInsensitive) == 0;
        });
        if (it == cols.end())
            return true;
        if (c.type == ColumnType::Memo) {
            // PostgreSQL must report exactly "text". Elsewhere the name must speak of text, clob
            // or memo and carry no length: "LONGTEXT" passes, while "VARCHAR(255)" and "TEXT(255)"
            // lead to a repair. Types of columns other than Memo are not compared.
            const QString t = it->type.toUpper();
            const bool longText = db.dialect() == Dialect::Postgres
                ? t == u"TEXT"
                : (t.contains(u"TEXT") || t.contains(u"CLOB") || t.contains(u"MEMO")) && !t.contains(u'(');
            if (!longText)
                return true;
        }
    }
    return false;
}

void repairMesajlar(Database &db)
{
    const auto cols = db.actualColumns(schema::mesajlar.qname());
    auto has = [&](const QString &name) {
        // Returns the column's name as the table spells it. Quoted identifiers keep their case in
        // PostgreSQL, so the schema's spelling could miss a column that differs in case.
        for (const auto &a : cols)
            if (a.name.compare(name, Qt::CaseInsensitive) == 0)
                return a.name;
        return QString();
    };
    Database::Transaction tx(db);
    if (db.dialect() == Dialect::Postgres) {
        for (const auto &c : schema::mesajlar.columns) {
            const QString q = Database::quoteIdentifier(c.qname());
            const QString existing = has(c.qname());
            if (existing.isEmpty())
                db.exec(QStringLiteral("ALTER TABLE mesajlar ADD COLUMN ") + q +
                        (c.type == ColumnType::Memo ? QStringLiteral(" text") : QStringLiteral(" integer")));
            else if (c.type == ColumnType::Memo)
                db.exec(QStringLiteral("ALTER TABLE mesajlar ALTER COLUMN ") + Database::quoteIdentifier(existing) +
                        QStringLiteral(" TYPE text"));
        }
        tx.commit();
        return;
    }
    // SQLite cannot change a column's type: build the table anew and copy every row, turning
    // each value into its column's kind (a value that cannot be turned becomes empty).
    const QString temp = QStringLiteral("mesajlar_onarim");
    // A table left under this name would make the CREATE below fail.
    db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + temp);
    db.exec(db.createTableSql(schema::mesajlar, temp));
    QStringList targets, sources;
    for (const auto &c : schema::mesajlar.columns) {
        const QString existing = has(c.qname());
        // A column the old table lacks stays out of the INSERT, so the new table fills it by its
        // own definition.
        if (existing.isEmpty())
            continue;
        const QString x = Database::quoteIdentifier(existing);
        QString expr;
        switch (c.type) {
        case ColumnType::AutoNumber:
        case ColumnType::Integer:
        case ColumnType::ShortInteger:
            // A real 3.6 is rounded to 4. Text counts only when it is exactly the number it
            // converts to, apart from spaces around it: " 12 " gives 12, while "12a" converts to
            // 12, differs from its own text and becomes NULL.
            expr = QStringLiteral("CASE WHEN typeof(%1)='integer' THEN %1 WHEN typeof(%1)='real' THEN CAST(round(%1) AS "
                                  "INTEGER) WHEN CAST(%1 AS INTEGER) || '' = trim(%1) THEN CAST(%1 AS INTEGER) ELSE NULL END")
                       .arg(x);
            break;
        case ColumnType::DateTime:
            // Brings the forms SQLite understands to one: "2024-03-05T08:30" becomes "2024-03-05
            // 08:30:00". Text it cannot read as a date becomes NULL.
            expr = QStringLiteral("datetime(%1)").arg(x);
            break;
        case ColumnType::Decimal:
            expr = QStringLiteral("CASE WHEN typeof(%1) IN ('integer','real') THEN %1 ELSE NULL END").arg(x);
            break;
        case ColumnType::YesNo:
            // Any nonzero number, -1 included, becomes 1; NULL falls to ELSE and becomes 0.
            expr = QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(x);
            break;
        case ColumnType::Text:
        case ColumnType::Memo:
            expr = QStringLiteral("CAST(%1 AS TEXT)").arg(x);
            break;
        }
        targets << Database::quoteIdentifier(c.qname());
        sources << expr;
    }
    if (!targets.isEmpty())
        db.exec(QStringLiteral("INSERT INTO ") + temp + QStringLiteral(" (") + targets.join(u',') +
                QStringLiteral(") SELECT ") + sources.join(u',') + QStringLiteral(" FROM mesajlar ORDER BY rowid"));
    // The old table goes only after its rows are copied, and before the rename, which needs the
    // name to be free.
    db.exec(QStringLiteral("DROP TABLE mesajlar"));
    db.exec(QStringLiteral("ALTER TABLE ") + temp + QStringLiteral(" RENAME TO mesajlar"));
    tx.commit();
}

Outcome openContactDatabase(Store &store, DegerDeposu &settings, Prompter &prompter, Shell &shell, const Clock *clock)
{
    Database &db = store.contacts();
    if (db.isOpen()) {
        prompter.info(MsgConnectionOpenBefore);
    }
    db.close();

    const ProgramFolder &folder = settings.folder();
    try {
        settings.writeTempLine(QStringLiteral("anaveriyeri"), folder.contactDatabase());
    } catch (const FileError &) {
        // Nothing reads it back; a temporary folder that cannot be written changes nothing.
    }

    const SystemClock systemClock;
    backup::Backups backups(store, settings, clock ? *clock : systemClock, prompter);
    // Asked once a start: a backup that does not help is not offered again.
    bool offered = false;
    // Shared by the opening and the table step below: whichever fails first uses up the offer, and
    // later calls return false at once, so the original error is thrown on.
    auto restoredFromBackup = [&] {
        if (offered)
            return false;
        offered = true;
        return backups.offerForDamaged();
    };

    const QString text = connectionText(settings, prompter);
    try {
        try {
            db.open(ConnectionSettings::parse(text));
        } catch (const DataError &) {
            if (!restoredFromBackup())
                throw;
            db.open(db.settings());
        }
    } catch (const DataError &e) {
        prompter.info(MsgCannotOpen);
        prompter.info(e.message());
        const QString extra = folder.file(QStringLiteral("Ekstra"));
        QDir().mkpath(extra);
        shell.openPath(extra);
    }
    // Ready does not mean open: the caller gets it here with a closed database and must check
    // isOpen() before using it.
    if (!db.isOpen()) {
        prompter.info(MsgStillClosed);
        return Outcome::Ready;
    }

    // Tables are made first, since a view cannot open on one that is missing. The mesajlar view is
    // left out because its table may have to be rebuilt before anything reads it.
    auto openViews = [&] {
        createMissingTables(db, false);
        store.teldefteri().open();
        store.kullanicilar().open();
    };
    try {
        try {
            openViews();
        } catch (const DataError &) {
            // A file whose header reads but whose pages do not.
            if (!restoredFromBackup())
                throw;
            openViews();
        }
    } catch (const DataError &e) {
        prompter.info(e.message());
    }
    try {
        // After a rebuild the mesajlar view stays closed and the caller has to end the program;
        // the next start finds the table in order and opens it.
        if (mesajlarNeedsRepair(db)) {
            repairMesajlar(db);
            prompter.info(MsgRepaired);
            return Outcome::MustEnd;
        }
        store.mesajlar().open();
    } catch (const DataError &e) {
        prompter.info(e.message());
    }
    return Outcome::Ready;
}

// A connection already open is kept as it is; otherwise the program folder's SQLite file is opened
// whatever the template says. Errors are not caught here, unlike in openContactDatabase(), so the
// caller handles DataError.
void openAbsenceDatabase(Store &store, DegerDeposu &settings)
{
    Database &db = store.absence();
    if (db.isOpen())
        return;
    ConnectionSettings s;
    s.driver = QStringLiteral("QSQLITE");
    s.database = settings.folder().absenceDatabase();
    db.open(s);
    createMissingTables(db, true);
}

QString readCreditFile(const QString &anadizin)
{
    // A missing file and an empty one both give an empty text; lines after the first are ignored.
    const auto text = textfile::readIfExists(resolvePath(anadizin, QStringLiteral("buff.txt")));
    if (!text)
        return {};
    const QStringList lines = textfile::splitLines(*text);
    return lines.isEmpty() ? QString() : lines.front();
}

void writeCreditFile(const QString &anadizin, const QString &credit)
{
    textfile::writeLines(resolvePath(anadizin, QStringLiteral("buff.txt")), {credit});
}

SetupGap setupGap(const QString &accountUser, const QString &gatewayAddress)
{
    // The account comes first: with both texts blank, the gateway address is reported only once
    // the account is filled in. Spaces alone count as blank.
    if (accountUser.trimmed().isEmpty())
        return SetupGap::Account;
    if (gatewayAddress.trimmed().isEmpty())
        return SetupGap::GatewayAddress;
    return SetupGap::None;
}

QString desktopShortcutPath(const QString &desktopDir)
{
#ifdef Q_OS_WIN
    return desktopDir + u'/' + program::ShortcutName + QStringLiteral(".lnk");
#else
    return desktopDir + u'/' + program::ShortcutName + QStringLiteral(".desktop");
#endif
}

bool createDesktopShortcut(const QString &desktopDir, const QString &executable, const QString &anadizin)
{
    if (desktopDir.isEmpty() || executable.isEmpty())
        return false;
    QDir().mkpath(desktopDir);
#ifdef Q_OS_WIN
    // A shell link needs COM; the link made by the installer stands in.
    return QFile::link(executable, desktopShortcutPath(desktopDir));
#else
    auto quoteArg = [](QString s) {
        // The backslash has to be doubled first; done later, it would also double those put before
        // the other characters. A name like a"b becomes "a\"b".
        s.replace(u'\\', QStringLiteral("\\\\"))
            .replace(u'"', QStringLiteral("\\\""))
            .replace(u'`', QStringLiteral("\\`"))
            .replace(u'$', QStringLiteral("\\$"));
        return u'"' + s + u'"';
    };
    const QString exeDir = QFileInfo(executable).absolutePath();
    // Both paths are cleaned so that a trailing slash or "." does not make them differ. The
    // shortcut carries --home only for a folder other than the default.
    const bool defaultFolder = QDir::cleanPath(QDir(anadizin).absolutePath()) ==
        QDir::cleanPath(ProgramFolder::defaultFor(exeDir));
    QString exec = quoteArg(executable);
    if (!defaultFolder)
        exec += QStringLiteral(" --home ") + quoteArg(anadizin);
    // "lumosms" is the icon the package installs into the hicolor theme.
    const QString content = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\nName=") + program::LongName +
        QStringLiteral("\nComment=") + program::Title + QStringLiteral("\nExec=") + exec +
        QStringLiteral("\nIcon=lumosms\nPath=") + exeDir + QStringLiteral("\nTerminal=false\nCategories=Office;Education;\n");
    QFile f(desktopShortcutPath(desktopDir));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(content.toUtf8());
    f.close();
    // Some desktops start a .desktop file only when it is marked executable.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return true;
#endif
}

void settleLocalTimeZone()
{
#ifdef Q_OS_LINUX
    // A TZ already set wins, even an empty one. Changing the environment is not thread-safe in
    // general, so this belongs before other threads start.
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QStringLiteral("/etc/localtime")))
        return;
    // Qt reads ":/etc/localtime" as the system zone too.
    qputenv("TZ", ":/etc/localtime");
#endif
}

} // namespace startup
} // namespace lumo
