/*
 * Copies the contact and absence databases and the program's data files into dated folders, thins
 * old folders, and puts a chosen one back. A backup is built under a temporary name, gets its info
 * file last and becomes valid by a rename; listing, thinning and the daily check see only folders
 * that `read` accepts. A restore checks the chosen databases, stages the files beside their
 * targets, saves the present state, and only then closes the store's connections and swaps the
 * files in. Failures travel as FileError or DataError, which the automatic backups turn into a
 * message.
 */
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
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <filesystem>
#include <functional>

#ifdef LUMO_SQLITE_NATIVE
#include <sqlite3.h>
#endif

namespace lumo::backup {

namespace {

constexpr auto Private = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// The places inside a backup folder are fixed, even when the connection settings put the live
// database elsewhere; `contactsFile` and `absenceFile` give the live paths. `writeFolder` creates
// "veriler/1" beforehand, so a change here has to be made there too.
const QString ContactsRel = QStringLiteral("veriler/1/vt.db");
const QString AbsenceRel = QStringLiteral("vt1.db");
const QString RestoringSuffix = QStringLiteral(".geri-yukleniyor");
// No colons, which Windows forbids in file names, and the largest unit first, so that names in
// alphabetical order are also in time order.
const QString NameFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");
// Settings, line lists and the like that the program keeps beside the executable; the
// executable and its libraries are not the school's data.
const QSet<QString> RootSuffixes{QStringLiteral("txt"), QStringLiteral("mss"), QStringLiteral("vtb"), QStringLiteral("dsn"),
                                 QStringLiteral("mts"), QStringLiteral("lst"), QStringLiteral("hmj"), QStringLiteral("esl"),
                                 QStringLiteral("csv"), QStringLiteral("mtr"), QStringLiteral("gcm")};

[[noreturn]] void cannotWrite(const QString &path, const QString &detail = {})
{
    throw FileError(withDetail(MsgCannotWrite.arg(QDir::toNativeSeparators(path)), detail));
}

// These files are kept out of the plain file copies: a database may be written while it is read,
// so a backup takes it through `copyDatabase`, which gives one consistent state.
bool isDatabaseFile(const QString &name)
{
    return name.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive) || name.endsWith(QStringLiteral("-wal")) ||
        name.endsWith(QStringLiteral("-shm")) || name.endsWith(QStringLiteral("-journal"));
}

// The program's own files, relative to the program folder: everything in "veriler" but the
// databases, and the text files at the top.
QStringList programFiles(const ProgramFolder &folder)
{
    QStringList out;
    const QDir root(folder.root());
    for (const QFileInfo &f : root.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name))
        if (RootSuffixes.contains(f.suffix().toLower()) && !f.fileName().startsWith(u'.'))
            out << f.fileName();
    const QString data = folder.dataDir();
    QDirIterator it(data, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        // The suffix test matters during a restore: its staged copies already lie in the data
        // folder when `make(Kind::BeforeRestore)` runs, and a name such as "vt.db.geri-yukleniyor"
        // does not count as a database file. Without the test they would be taken into the new
        // backup.
        if (isDatabaseFile(f.fileName()) || f.fileName().startsWith(u'.') || f.fileName().endsWith(RestoringSuffix))
            continue;
        out << root.relativeFilePath(f.filePath());
    }
    out.sort();
    return out;
}

// What a backup may put back: the two databases and the kinds of files `programFiles` takes; a
// folder brought on a stick never writes anything else into the program folder.
bool belongsInBackup(const QString &rel)
{
    // The two databases have to be accepted first, because the next test turns away every database
    // name. So "veriler/1/vt.db" passes and "veriler/1/eski.db" does not; "veriler/a/b.txt"
    // passes, "a/b.txt" does not, and at the top level the suffix decides.
    if (rel.compare(ContactsRel, Qt::CaseInsensitive) == 0 || rel.compare(AbsenceRel, Qt::CaseInsensitive) == 0)
        return true;
    const QFileInfo f(rel);
    if (isDatabaseFile(f.fileName()) || f.fileName().startsWith(u'.') || rel.contains(QLatin1String("..")))
        return false;
    if (rel.startsWith(QLatin1String("veriler/"), Qt::CaseInsensitive))
        return true;
    return !rel.contains(u'/') && RootSuffixes.contains(f.suffix().toLower());
}

// A fresh private folder, its parents included.
void makeFolders(const QString &dir, const QString &top)
{
    QStringList missing;
    for (QString d = QDir::cleanPath(dir); !QFileInfo(d).isDir(); d = QFileInfo(d).absolutePath()) {
        missing.prepend(d);
        if (d == top || QFileInfo(d).absolutePath() == d)
            break;
    }
    for (const QString &d : std::as_const(missing))
        if (!makePrivateDir(d))
            cannotWrite(d);
}

void copyPrivate(const QString &from, const QString &to)
{
    // The old file is removed first because the permissions given to `open` apply only to a file
    // it creates, and NewOnly fails on an existing one.
    QFile::remove(to);
    QFile src(from);
    QFile dst(to);
    if (!src.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Dosya okunamadı: %1").arg(QDir::toNativeSeparators(from)));
    if (!dst.open(QIODevice::WriteOnly | QIODevice::NewOnly, Private))
        cannotWrite(to, dst.errorString());
    while (!src.atEnd()) {
        const QByteArray chunk = src.read(1 << 20);
        if (dst.write(chunk) != chunk.size())
            cannotWrite(to, dst.errorString());
    }
    // Buffered data may fail to reach a full disk only here; the destructor would close the file
    // without telling anyone.
    if (!dst.flush())
        cannotWrite(to, dst.errorString());
}

// A plain connection of its own, for files the program does not hold open.
class FileConnection {
public:
    // Does not throw: a file that cannot be opened leaves `ok` false and `error` filled. The
    // random name keeps the connection apart from the store's own, since `addDatabase` replaces an
    // existing connection of the same name.
    explicit FileConnection(const QString &file, bool readOnly = true)
        : m_name(QStringLiteral("lumo_backup_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                                      : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        m_ok = db.open();
        if (!m_ok)
            fail(db.lastError());
    }
    // Qt wants no QSqlDatabase or QSqlQuery on the connection to be alive when it is removed, so
    // the other methods hold them only as locals and the class keeps just the name.
    ~FileConnection() { QSqlDatabase::removeDatabase(m_name); }
    bool ok() const { return m_ok; }
    const QString &error() const { return m_error; }
    // The engine refused the file as damaged (SQLITE_CORRUPT, SQLITE_NOTADB), not as locked or
    // unreadable.
    bool damaged() const { return m_code == 11 || m_code == 26; }
    // The first column of every row; an error leaves `error` set.
    QStringList rows(const QString &sql, const QVariantList &params = {})
    {
        QStringList out;
        // `false` stops Qt from opening the connection again by itself; after a failed open the
        // query then fails and sets `error`.
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.prepare(sql)) {
            fail(q.lastError());
            return out;
        }
        for (const QVariant &p : params)
            q.addBindValue(p);
        if (!q.exec()) {
            fail(q.lastError());
            return out;
        }
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

private:
    void fail(const QSqlError &e)
    {
        m_error = e.text();
        // SQLite's extended codes carry the basic code in the low byte: 267, a form of
        // SQLITE_CORRUPT, gives 267 & 0xFF = 11, which `damaged` recognises. A code that is not a
        // number becomes 0 and does not count as damage.
        m_code = e.nativeErrorCode().toInt() & 0xFF;
    }
    QString m_name;
    bool m_ok = false;
    QString m_error;
    int m_code = 0;
};

// A count query gives one row even for an empty table, so no row means that it failed, for example
// because the table is missing. The -1 is written to the info file and shown as "?" by
// `countsText`.
qint64 countOf(FileConnection &c, const QString &table)
{
    const QStringList r = c.rows(QStringLiteral("SELECT count(*) FROM ") + Database::quoteIdentifier(table));
    return r.isEmpty() ? -1 : r.first().toLongLong();
}

// A consistent copy of a database that may be open and written meanwhile: SQLite's online
// backup into a new private file, which is then a one-file database (no write-ahead log).
void copyDatabase(const QString &from, const QString &to)
{
    // The empty file is created here with private permissions, and SQLite then opens it as an
    // existing, empty database. Left to create it, SQLite would choose the permissions itself.
    QFile::remove(to);
    {
        QFile f(to);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, Private))
            cannotWrite(to, f.errorString());
    }
#ifdef LUMO_SQLITE_NATIVE
    sqlite3 *src = nullptr;
    sqlite3 *dst = nullptr;
    QString failure;
    const QByteArray fromName = QFile::encodeName(from);
    const QByteArray toName = QFile::encodeName(to);
    // Neither open has the CREATE flag, so a missing source is an error and not a new, empty
    // database that would be backed up as if it were real.
    if (sqlite3_open_v2(fromName.constData(), &src, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_open_v2(toName.constData(), &dst, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        failure = QString::fromUtf8(sqlite3_errmsg(src && sqlite3_errcode(src) != SQLITE_OK ? src : dst));
    } else {
        sqlite3_busy_timeout(src, 5000);
        if (sqlite3_backup *b = sqlite3_backup_init(dst, "main", src, "main")) {
            int rc;
            // One step copies the whole file under one read lock; a writer in between (another
            // connection) only makes it wait.
            while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED)
                sqlite3_sleep(50);
            sqlite3_backup_finish(b);
            // Damage in the source is told apart from the other failures: it becomes a DataError
            // naming the source file, while the rest end in `cannotWrite`, which names the target.
            // Both handles are closed before the partial copy is removed, since Windows does not
            // delete an open file.
            if (rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB) {
                sqlite3_close(dst);
                sqlite3_close(src);
                QFile::remove(to);
                throw DataError(
                    withDetail(MsgSourceDamaged.arg(QDir::toNativeSeparators(from)), QString::fromUtf8(sqlite3_errstr(rc))));
            }
            if (rc != SQLITE_DONE)
                failure = QString::fromUtf8(sqlite3_errstr(rc));
        } else {
            failure = QString::fromUtf8(sqlite3_errmsg(dst));
        }
        // The copied pages include the header, which carries the source's write-ahead log mode.
        // Switching the copy to DELETE keeps later readers from needing "-wal" and "-shm" files
        // beside it in the backup folder.
        if (failure.isEmpty() && sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
            failure = QString::fromUtf8(sqlite3_errmsg(dst));
    }
    // SQLite normally hands out a handle even when opening fails, so both are closed on the
    // failure path too; closing a null handle does nothing.
    sqlite3_close(dst);
    sqlite3_close(src);
    if (!failure.isEmpty()) {
        QFile::remove(to);
        cannotWrite(to, failure);
    }
#else
    // Without the C library the driver's own engine writes the copy in one statement.
    QFile::remove(to);
    QString failure;
    {
        // The inner block ends the connection before the failed copy is removed below. VACUUM INTO
        // refuses a target that already has content, hence the removal above, and the permissions
        // can be set only once the file is there.
        FileConnection c(from, false);
        if (!c.ok())
            failure = c.error();
        else {
            c.rows(QStringLiteral("VACUUM INTO ?"), {to});
            failure = c.error();
        }
    }
    if (!failure.isEmpty()) {
        QFile::remove(to);
        cannotWrite(to, failure);
    }
    QFile(to).setPermissions(Private);
#endif
}

// One "key=value" per line, read back by `read`. A line break in the reason would start a line of
// its own and could pass for another key, so breaks become spaces. The time is written to the
// second.
QString infoText(const Info &i)
{
    QStringList lines{
        QStringLiteral("tarih=") + i.made.toString(Qt::ISODate),
        QStringLiteral("tur=") + kindWord(i.kind),
        QStringLiteral("neden=") + QString(i.reason).replace(u'\r', u' ').replace(u'\n', u' '),
        QStringLiteral("ogrenci=%1").arg(i.counts.students),
        QStringLiteral("personel=%1").arg(i.counts.staff),
        QStringLiteral("grup=%1").arg(i.counts.groups),
        QStringLiteral("gonderim=%1").arg(i.counts.sentLog),
        QStringLiteral("program=%1").arg(program::Version),
    };
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Words are matched against this list, so a new Kind has to be added here as well as in
// `kindWord`; otherwise `read` rejects its folders.
std::optional<Kind> kindOf(const QString &word)
{
    for (Kind k : {Kind::Daily, Kind::BeforeChange, Kind::BeforeRestore, Kind::Manual, Kind::Damaged})
        if (kindWord(k) == word)
            return k;
    return std::nullopt;
}

// Daily backups are thinned by calendar; those made on demand or before a change by count.
bool calendarKind(Kind k)
{
    return k == Kind::Daily;
}

// Names in "yedekler" that a backup could take; never two for one moment.
QString freeName(const QString &dir, const QDateTime &when, Kind kind)
{
    const QString base = when.toString(NameFormat) + u'_' + kindWord(kind);
    QString name = base;
    for (int n = 2; QFileInfo::exists(dir + u'/' + name) || QFileInfo::exists(dir + u'/' + WritingPrefix + name); ++n)
        name = base + u'-' + QString::number(n);
    return name;
}

// A backup folder left half written by a crash or a full disk; one being written by another
// run of the program is younger than this.
void removeStale(const QString &dir, const QDateTime &now)
{
    const auto dirs = QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot;
    // Six hundred seconds is the limit: a folder last changed at 10:00 is left alone at 10:05 and
    // removed at 10:11. One dated more than ten minutes ahead, as after the clock was set back, is
    // removed too, or it would look fresh until the clock caught up.
    for (const QFileInfo &f : QDir(dir).entryInfoList({WritingPrefix + u'*'}, dirs))
        if (f.lastModified().secsTo(now) > 600 || f.lastModified() > now.addSecs(600))
            QDir(f.filePath()).removeRecursively();
}

QList<Info> backupsIn(const QString &dir, bool secondPlace)
{
    QList<Info> out;
    for (const QFileInfo &f : QDir(dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // Folders that `read` does not accept are passed over, so `thin` never deletes an
        // unrelated folder. Those kept as damaged are left out too, which keeps them from being
        // thinned, listed, or offered as sound.
        if (auto i = read(f.filePath()); i && i->kind != Kind::Damaged) {
            i->secondPlace = secondPlace;
            out << *i;
        }
    }
    return out;
}

void newestFirst(QList<Info> &list)
{
    // Times read back from info files have whole seconds, so two backups can be equal; the name
    // then decides, and "..._elle-2" comes before "..._elle", the later one first.
    std::stable_sort(list.begin(), list.end(),
                     [](const Info &a, const Info &b) { return a.made != b.made ? a.made > b.made : a.name() > b.name(); });
}

// Replaces `to` by `from` in one step (the name never holds half a file).
void replaceFile(const QString &from, const QString &to)
{
    auto native = [](const QString &p) {
#ifdef Q_OS_WIN
        return std::filesystem::path(p.toStdWString());
#else
        return std::filesystem::path(QFile::encodeName(p).toStdString());
#endif
    };
    std::error_code ec;
    // The standard rename replaces an existing target, which QFile::rename refuses to do. It works
    // only within one file system, so callers stage the new file next to its target.
    std::filesystem::rename(native(from), native(to), ec);
    if (ec)
        cannotWrite(to, QString::fromLocal8Bit(ec.message().c_str()));
}

// Copies a whole backup folder to `dir`/name under a temporary name, renamed when complete.
void copyBackupFolder(const Info &b, const QString &dir)
{
    makeFolders(dir, dir);
    const QString final = dir + u'/' + b.name();
    // A folder of that name is taken as already copied: it gets its final name only after every
    // file in it is written.
    if (QFileInfo::exists(final))
        return;
    const QString temp = dir + u'/' + WritingPrefix + b.name();
    QDir(temp).removeRecursively();
    try {
        makeFolders(temp, dir);
        QDirIterator it(b.path, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString src = it.next();
            const QString rel = QDir(b.path).relativeFilePath(src);
            makeFolders(QFileInfo(temp + u'/' + rel).absolutePath(), temp);
            copyPrivate(src, temp + u'/' + rel);
        }
        if (!QDir().rename(temp, final))
            cannotWrite(final);
    } catch (...) {
        QDir(temp).removeRecursively();
        throw;
    }
}

// Writes a backup folder in `dir` under its temporary name: `fill` puts the files in it, the
// info file goes last, then the rename makes it a backup. Nothing is left when a step fails.
void writeFolder(const QString &dir, Info &info, const std::function<void(const QString &temp)> &fill)
{
    const QString name = freeName(dir, info.made, info.kind);
    const QString temp = dir + u'/' + WritingPrefix + name;
    try {
        makeFolders(temp + QStringLiteral("/veriler/1"), dir);
        fill(temp);
        textfile::writePrivate(temp + u'/' + InfoFile, infoText(info));
        info.path = dir + u'/' + name;
        if (!QDir().rename(temp, info.path))
            cannotWrite(info.path);
    } catch (...) {
        QDir(temp).removeRecursively();
        throw;
    }
}

// Runs an automatic backup: a failure is told and the program goes on.
void tellingFailure(Prompter &prompter, const std::function<void()> &job)
{
    // Only these two error types are handled; any other exception still reaches the caller.
    try {
        job();
    } catch (const FileError &e) {
        prompter.info(MsgFailed.arg(e.message()));
    } catch (const DataError &e) {
        prompter.info(MsgFailed.arg(e.message()));
    }
}

// Closes every connection and view of the store and opens them again, on the current rows.
class Pause {
public:
    explicit Pause(Store &store) : m_store(store)
    {
        for (TableView *v : store.openViews()) {
            m_views.push_back({v, v->currentKey()});
            // A row being edited or added is given up here; its unsaved values do not come back on
            // `resume`.
            if (v->state() != TableView::State::Browse)
                v->cancel();
            v->close();
        }
        for (Database *db : {&store.contacts(), &store.absence()}) {
            if (db->isOpen()) {
                m_open.push_back({db, db->settings()});
                db->close();
            }
        }
    }
    void resume()
    {
        // The databases come first because the views read from them. Only those that were open
        // before are opened again, and each view then looks for the row key it stood on.
        for (auto &[db, s] : m_open) {
            db->open(s);
            // A backup made by an older version: the tables it lacks, its own marks this PC's.
            createMissingTables(*db, db == &m_store.absence());
        }
        for (auto &[v, key] : m_views) {
            v->open();
            v->locateKey(key);
        }
    }

private:
    Store &m_store;
    std::vector<std::pair<TableView *, qint64>> m_views;
    std::vector<std::pair<Database *, ConnectionSettings>> m_open;
};

} // namespace

// These words are part of the folder names and of the info files. Changing one would make `read`
// reject the backups already on disk, and they would be neither listed nor thinned any more.
QString kindWord(Kind kind)
{
    switch (kind) {
    case Kind::Daily:
        return QStringLiteral("gunluk");
    case Kind::BeforeChange:
        return QStringLiteral("islem-oncesi");
    case Kind::BeforeRestore:
        return QStringLiteral("geri-yukleme-oncesi");
    case Kind::Manual:
        return QStringLiteral("elle");
    case Kind::Damaged:
        return QStringLiteral("bozuk");
    }
    return {};
}

QString whenText(const QDateTime &made)
{
    return QLocale(QLocale::Turkish).toString(made, QStringLiteral("d MMMM yyyy dddd HH:mm"));
}

QString Info::name() const
{
    return QFileInfo(path).fileName();
}

QString Info::why() const
{
    switch (kind) {
    case Kind::Daily:
        return QStringLiteral("Günlük");
    case Kind::BeforeChange:
        return reason.isEmpty() ? QStringLiteral("İşlem öncesi") : QStringLiteral("İşlem öncesi: ") + reason;
    case Kind::BeforeRestore:
        return QStringLiteral("Geri yükleme öncesi");
    case Kind::Manual:
        return QStringLiteral("Elle alınan");
    case Kind::Damaged:
        return QStringLiteral("Bozuk veri tabanı");
    }
    return {};
}

QString Info::countsText() const
{
    auto n = [](qint64 v) { return v < 0 ? QStringLiteral("?") : QString::number(v); };
    return QStringLiteral("öğrenci %1, personel %2, grup %3, gönderim kaydı %4")
        .arg(n(counts.students), n(counts.staff), n(counts.groups), n(counts.sentLog));
}

// Takes the backup folder or any file directly in it, so a picked info file works as well. Gives
// nothing for a folder still being written, without the info file or contact database, or with an
// unknown kind or date; a missing absence database is accepted.
std::optional<Info> read(const QString &path)
{
    QFileInfo f(path);
    const QString dir = f.isDir() ? f.absoluteFilePath() : f.absolutePath();
    if (QFileInfo(dir).fileName().startsWith(WritingPrefix))
        return std::nullopt;
    const auto text = textfile::readIfExists(dir + u'/' + InfoFile);
    if (!text || !QFileInfo(dir + u'/' + ContactsRel).isFile())
        return std::nullopt;
    QHash<QString, QString> v;
    // The first "=" divides the line, so a reason may contain more of them: "neden=a=b" gives
    // "a=b". Lines without a key are skipped.
    for (const QString &line : textfile::splitLines(*text))
        if (const qsizetype eq = line.indexOf(u'='); eq > 0)
            v.insert(line.left(eq), line.mid(eq + 1));
    const auto kind = kindOf(v.value(QStringLiteral("tur")));
    Info i;
    i.path = QDir::cleanPath(dir);
    i.made = QDateTime::fromString(v.value(QStringLiteral("tarih")), Qt::ISODate);
    if (!kind || !i.made.isValid())
        return std::nullopt;
    i.kind = *kind;
    i.reason = v.value(QStringLiteral("neden"));
    auto num = [&](const char *key) {
        bool ok = false;
        const qint64 n = v.value(QString::fromLatin1(key)).toLongLong(&ok);
        return ok ? n : -1;
    };
    i.counts = {num("ogrenci"), num("personel"), num("grup"), num("gonderim")};
    return i;
}

// An empty result means sound; otherwise the text says why not. SQLite answers an integrity check
// with the single row "ok" or with a row for each problem found, of which the first three are
// shown.
QString checkDatabase(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return QStringLiteral("dosya yok");
    FileConnection c(file);
    if (!c.ok())
        return c.error();
    const QStringList r = c.rows(QStringLiteral("PRAGMA integrity_check"));
    if (!c.error().isEmpty())
        return c.error();
    if (r == QStringList{QStringLiteral("ok")})
        return {};
    return r.isEmpty() ? QStringLiteral("denetim sonuç vermedi") : r.mid(0, 3).join(QStringLiteral("; "));
}

// Stricter than a failed `checkDatabase`: a file that is missing, locked or unreadable gives
// false, so the user is not asked to replace a database that another program merely holds.
bool isDamaged(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return false;
    FileConnection c(file);
    if (!c.ok())
        return c.damaged();
    const QStringList r = c.rows(QStringLiteral("PRAGMA integrity_check"));
    if (!c.error().isEmpty())
        return c.damaged();
    return r != QStringList{QStringLiteral("ok")};
}

// Works from the newest to the oldest. Manual backups and those before a change or a restore share
// one counter and stay while it is below KeepBeforeChange. A daily one stays if it is the first in
// a day, week or month that still has room, so one backup can fill all three. Limits count periods
// that hold a backup, so days without one use up nothing.
QStringList keptBy(const QList<Info> &backups)
{
    QList<Info> sorted = backups;
    newestFirst(sorted);
    QStringList kept;
    QSet<qint64> days, weeks, months;
    int changes = 0;
    for (const Info &b : std::as_const(sorted)) {
        if (b.kind == Kind::Damaged) {
            kept << b.path; // never thinned: the only copy of what was found damaged
            continue;
        }
        if (!calendarKind(b.kind)) {
            if (changes++ < KeepBeforeChange)
                kept << b.path;
            continue;
        }
        const QDate d = b.made.date();
        int weekYear = 0;
        const int week = d.weekNumber(&weekYear);
        bool keep = false;
        // The newest of each period: a bucket is taken by the first (newest) backup in it.
        auto take = [&](QSet<qint64> &seen, qint64 key, int limit) {
            if (seen.contains(key) || seen.size() >= limit)
                return;
            seen.insert(key);
            keep = true;
        };
        take(days, d.toJulianDay(), KeepDays);
        // The week's own year is needed at the turn of the year: 30 December 2024 lies in week 1
        // of 2025 and gives 202501, while its month key below is 202412.
        take(weeks, qint64(weekYear) * 100 + week, KeepWeeks);
        take(months, qint64(d.year()) * 100 + d.month(), KeepMonths);
        if (keep)
            kept << b.path;
    }
    return kept;
}

// ---------------------------------------------------------------------------------------------

Backups::Backups(Store &store, DegerDeposu &settings, const Clock &clock, Prompter &prompter)
    : m_store(store), m_settings(settings), m_clock(clock), m_prompter(prompter)
{}

QString Backups::folder() const
{
    return m_settings.folder().file(FolderName);
}

QString Backups::secondPlace() const
{
    return m_settings.setting(setting::SecondBackupPlace).trimmed();
}

// For a closed database the settings decide, and an empty driver counts as SQLite, in line with
// `contactsFile`, which then falls back to the default file.
bool Backups::available() const
{
    const Database &db = m_store.contacts();
    if (db.isOpen())
        return db.dialect() == Dialect::Sqlite;
    return db.settings().driver.isEmpty() || db.settings().driver == u"QSQLITE";
}

QString Backups::contactsFile() const
{
    const ConnectionSettings &s = m_store.contacts().settings();
    if (s.driver == u"QSQLITE" && !s.database.isEmpty())
        return s.database;
    return m_settings.folder().contactDatabase();
}

QString Backups::absenceFile() const
{
    const ConnectionSettings &s = m_store.absence().settings();
    if (s.driver == u"QSQLITE" && !s.database.isEmpty())
        return s.database;
    return m_settings.folder().absenceDatabase();
}

// Without `intoDir` the backup goes to the program's own folder, older ones are thinned and a copy
// goes to the second place. With it, the chosen folder gets the backup and nothing there is
// thinned. Throws when the contact database is not SQLite, or when a copy fails or turns out
// damaged.
Info Backups::make(Kind kind, const QString &reason, const QString &intoDir)
{
    if (!available())
        throw DataError(MsgPostgres);
    const QString dir = intoDir.isEmpty() ? folder() : QDir::cleanPath(QDir(intoDir).absolutePath());
    makeFolders(dir, intoDir.isEmpty() ? m_settings.folder().root() : dir);
    const QDateTime now = m_clock.now();
    removeStale(dir, now);

    Info info;
    info.made = now;
    info.kind = kind;
    info.reason = reason;
    writeFolder(dir, info, [&](const QString &temp) {
        const QString contacts = temp + u'/' + ContactsRel;
        copyDatabase(contactsFile(), contacts);
        // The check runs on the finished copy, so the live file is not held for its duration;
        // damage in the source pages is copied along and shows up here.
        if (const QString bad = checkDatabase(contacts); !bad.isEmpty())
            throw DataError(withDetail(MsgSourceDamaged.arg(QDir::toNativeSeparators(contactsFile())), bad));
        {
            // The block closes this connection before `writeFolder` renames the folder, which
            // Windows would refuse while a file in it is open.
            FileConnection c(contacts);
            info.counts = {countOf(c, QStringLiteral("teldefteri")), countOf(c, QStringLiteral("personel")),
                           countOf(c, QStringLiteral("gruplar")), countOf(c, QStringLiteral("mesajlar"))};
        }
        if (QFileInfo(absenceFile()).isFile()) {
            const QString absence = temp + u'/' + AbsenceRel;
            copyDatabase(absenceFile(), absence);
            if (const QString bad = checkDatabase(absence); !bad.isEmpty())
                throw DataError(withDetail(MsgSourceDamaged.arg(QDir::toNativeSeparators(absenceFile())), bad));
        }
        const ProgramFolder &program = m_settings.folder();
        for (const QString &rel : programFiles(program)) {
            const QString to = temp + u'/' + rel;
            makeFolders(QFileInfo(to).absolutePath(), temp);
            copyPrivate(program.file(rel), to);
        }
    });
    if (intoDir.isEmpty()) {
        thin(dir);
        copyToSecondPlace(info);
    }
    return info;
}

void Backups::thin(const QString &dir) const
{
    // The paths to keep come from the same list that is walked for deletion, so they can be
    // compared as plain text.
    const QList<Info> all = backupsIn(dir, false);
    const QStringList kept = keptBy(all);
    for (const Info &b : all)
        if (!kept.contains(b.path))
            QDir(b.path).removeRecursively();
}

void Backups::copyToSecondPlace(const Info &made)
{
    const QString place = secondPlace();
    // A stick that is not plugged in, a share that is not mounted: the next backup tries again.
    if (place.isEmpty() || !QFileInfo(place).isDir())
        return;
    // Remembers which place the user was already told about, so a write-protected stick brings one
    // message and not one at every backup. A different place is reported anew, and a successful
    // copy removes the marker. If the marker itself cannot be written, the message simply comes
    // again next time.
    const QString marker = folder() + QStringLiteral("/.ikinci-yer-yazilamadi");
    const QString dir = QDir(place).filePath(SecondPlaceFolder);
    try {
        copyBackupFolder(made, dir);
        thin(dir);
        QFile::remove(marker);
    } catch (const FileError &e) {
        if (const auto told = textfile::readIfExists(marker); told && told->trimmed() == place)
            return;
        try {
            textfile::writePrivate(marker, place);
        } catch (const FileError &) {}
        m_prompter.info(MsgSecondPlaceFailed.arg(QDir::toNativeSeparators(place), e.message()));
    }
}

QList<Info> Backups::list() const
{
    QList<Info> all = backupsIn(folder(), false);
    const QString place = secondPlace();
    if (!place.isEmpty() && QFileInfo(place).isDir()) {
        QSet<QString> local;
        // Copies in the second place keep their folder name, so a backup present in both is shown
        // once, as the local one.
        for (const Info &b : std::as_const(all))
            local.insert(b.name());
        for (const Info &b : backupsIn(QDir(place).filePath(SecondPlaceFolder), true))
            if (!local.contains(b.name()))
                all << b;
    }
    newestFirst(all);
    return all;
}

// Opens and checks the databases from the newest backup down and stops at the first that passes,
// so the cost grows with the number of bad ones. The absence database may be missing but must be
// sound if it is there.
std::optional<Info> Backups::newestSound() const
{
    for (const Info &b : list()) {
        if (!checkDatabase(b.path + u'/' + ContactsRel).isEmpty())
            continue;
        const QString absence = b.path + u'/' + AbsenceRel;
        if (QFileInfo(absence).isFile() && !checkDatabase(absence).isEmpty())
            continue;
        return b;
    }
    return std::nullopt;
}

bool Backups::dailyDue() const
{
    const QDate today = m_clock.today();
    // Only daily backups in the program's own folder count; a manual one made today does not
    // replace the daily one.
    for (const Info &b : backupsIn(folder(), false))
        if (b.kind == Kind::Daily && b.made.date() == today)
            return false;
    return true;
}

void Backups::daily()
{
    // A database that did not open (damaged, declined restore) makes no backup worth keeping.
    if (!available() || !m_store.contacts().isOpen() || !dailyDue())
        return;
    tellingFailure(m_prompter, [this] { make(Kind::Daily); });
}

void Backups::beforeChange(const QString &what)
{
    if (!available())
        return;
    tellingFailure(m_prompter, [&] { make(Kind::BeforeChange, what); });
}

void Backups::installBeforeChangeHook()
{
    // A backup object of its own at each change: the hook may outlive this one.
    auto hook = [&store = m_store, &settings = m_settings, &clock = m_clock, &prompter = m_prompter](const QString &what) {
        Backups(store, settings, clock, prompter).beforeChange(what);
    };
    m_store.contacts().setBeforeBulkChange(hook);
    m_store.absence().setBeforeBulkChange(hook);
}

// Does not go through `copyDatabase`, which would refuse a damaged file. The "-wal" file is kept
// because it may hold changes not yet in the database; "-shm" is only an index that SQLite
// rebuilds. The result is neither thinned nor copied to the second place.
Info Backups::keepDamaged()
{
    const QString dir = folder();
    makeFolders(dir, m_settings.folder().root());
    Info info;
    info.made = m_clock.now();
    info.kind = Kind::Damaged;
    writeFolder(dir, info, [&](const QString &temp) {
        // As found, byte for byte: no engine can read it.
        for (const auto &[from, rel] : {std::pair{contactsFile(), ContactsRel}, std::pair{absenceFile(), AbsenceRel}})
            for (const QString &suffix : {QString(), QStringLiteral("-wal")})
                if (QFileInfo(from + suffix).isFile())
                    copyPrivate(from + suffix, temp + u'/' + rel + suffix);
    });
    return info;
}

// True only after a completed restore; no damage, no sound backup, a refusal and a failed restore
// all give false. A database that was closed before is still closed afterwards, as `Pause` reopens
// only what it closed, so the caller has to open it.
bool Backups::offerForDamaged()
{
    if (!available() || !isDamaged(contactsFile()))
        return false;
    const auto sound = newestSound();
    if (!sound)
        return false;
    if (!m_prompter.ask(AskDamagedRestore.arg(QDir::toNativeSeparators(contactsFile()), whenText(sound->made),
                                              sound->countsText()),
                        TitleDamaged))
        return false;
    try {
        restore(sound->path);
    } catch (const FileError &e) {
        m_prompter.info(e.message());
        return false;
    } catch (const DataError &e) {
        m_prompter.info(e.message());
        return false;
    }
    return true;
}

// Returns the backup made of the present state, or nothing when the contact database did not pass
// its check and was set aside by `keepDamaged` instead. Files in the program folder that the
// chosen backup does not have stay as they are.
std::optional<Info> Backups::restore(const QString &path)
{
    const auto chosen = read(path);
    if (!chosen)
        throw DataError(MsgNotBackup.arg(QDir::toNativeSeparators(path)));
    QStringList files;
    QDirIterator it(chosen->path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = QDir(chosen->path).relativeFilePath(it.next());
        if (belongsInBackup(rel))
            files << rel;
    }
    // Both databases are checked before anything is written, so a damaged backup is refused with
    // the program folder untouched.
    for (const QString &rel : std::as_const(files)) {
        if (rel.compare(ContactsRel, Qt::CaseInsensitive) == 0 || rel.compare(AbsenceRel, Qt::CaseInsensitive) == 0)
            if (const QString bad = checkDatabase(chosen->path + u'/' + rel); !bad.isEmpty())
                throw DataError(withDetail(MsgBackupDamaged.arg(QDir::toNativeSeparators(chosen->path)), bad));
    }

    // Every file first beside its place, then all renamed: a failure on the way leaves the
    // folder as it was, never half of one backup over the other.
    const ProgramFolder &program = m_settings.folder();
    std::vector<std::pair<QString, QString>> moves; // temporary, final
    std::optional<Info> present;
    auto dropTemps = [&] {
        for (const auto &m : moves)
            QFile::remove(m.first);
    };
    try {
        for (const QString &rel : std::as_const(files)) {
            QString to;
            if (rel.compare(ContactsRel, Qt::CaseInsensitive) == 0)
                to = contactsFile();
            else if (rel.compare(AbsenceRel, Qt::CaseInsensitive) == 0)
                to = absenceFile();
            else
                to = program.file(rel);
            if (to.isEmpty())
                continue; // a name that would leave the program folder
            QDir().mkpath(QFileInfo(to).absolutePath());
            const QString temp = to + RestoringSuffix;
            // Recorded before the copy starts, so that `dropTemps` also removes a file whose
            // copying broke off halfway.
            moves.push_back({temp, to});
            copyPrivate(chosen->path + u'/' + rel, temp);
        }
        // The way back from this restore (after the copies: its thinning may take the chosen one).
        if (checkDatabase(contactsFile()).isEmpty())
            present = make(Kind::BeforeRestore);
        else
            keepDamaged();
    } catch (...) {
        dropTemps();
        throw;
    }

    // Comes after the copying and the backup of the present state, so a failure there leaves the
    // connections and the user's views undisturbed, and they are closed only for the renames.
    Pause pause(m_store);
    try {
        for (const auto &[temp, to] : moves) {
            if (isDatabaseFile(to))
                // A log left by the old file would be played into the restored one.
                for (const char *suffix : {"-wal", "-shm", "-journal"})
                    QFile::remove(to + QLatin1String(suffix));
            replaceFile(temp, to);
        }
    } catch (...) {
        dropTemps();
        pause.resume();
        throw;
    }
    pause.resume();
    return present;
}

} // namespace lumo::backup
