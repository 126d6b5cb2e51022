/*
 * Runs the program's SQL on a SQLite file or a PostgreSQL server and converts values between typed
 * columns and what each engine stores. exec and query choose between three routes: native SQLite
 * on the Qt driver's handle, kept prepared statements for server statements with parameters, and a
 * plain Qt query for the rest. open must come first and decides dialect and route; on SQLite it
 * also sets up the Turkish text functions that the SQL-building helpers then rely on. Transactions
 * and repeated statements remember the session they began in, so after a dropped server connection
 * they are refused instead of landing in the new session. Failures leave as DataError, whose reach
 * says whether just the statement, the database or the connection is concerned.
 */
#include "database.h"

#include "errors.h"
#include "turkish.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <optional>
#include <vector>

#ifdef LUMO_SQLITE_NATIVE
#include <sqlite3.h>
#endif

#ifdef LUMO_LIBPQ
#include <libpq-fe.h>
#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <poll.h>
#endif
#endif

#ifdef Q_OS_UNIX
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumo {

// ---------------------------------------------------------------------------------------------
// Engine failures in the user's words

namespace {
// The engine-neutral reasons to which both engines' codes are mapped. Other is what remains for a
// refused statement or value, such as a broken constraint, and reachOf treats it as the one reason
// that does not concern the whole database.
enum class Failure { Other, Locked, NotDatabase, ReadOnly, CannotOpen, DiskFull, DiskError, NoServer, NoRight };

Failure sqliteFailure(int code)
{
    // Extended result codes carry the primary code in their low byte, so the mask lets one case
    // cover all variants: 261 (busy during recovery) & 0xFF is 5 and counts as Locked, while 2067
    // (unique constraint) gives 19 and falls to Other.
    switch (code & 0xFF) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return Failure::Locked;
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return Failure::NotDatabase;
    case 8: // SQLITE_READONLY
    case 3: // SQLITE_PERM
        return Failure::ReadOnly;
    case 14: // SQLITE_CANTOPEN
        return Failure::CannotOpen;
    case 13: // SQLITE_FULL
        return Failure::DiskFull;
    case 10: // SQLITE_IOERR
        return Failure::DiskError;
    default:
        return Failure::Other;
    }
}

Failure postgresFailure(const QString &sqlState)
{
    // Whole classes are matched by prefix: 08 is connection trouble, 28 a refused login. Of class
    // 57 just the 57P states (the server shutting down or ending the session) belong here; a
    // cancelled query, 57014, must stay Other.
    if (sqlState.startsWith(QLatin1String("08")) || sqlState.startsWith(QLatin1String("28")) ||
        sqlState.startsWith(QLatin1String("57P")))
        return Failure::NoServer;
    // Lock not available, deadlock and serialization failure: in each case the same work can
    // succeed when it is tried again, which is what the Locked message tells the user.
    if (sqlState == u"55P03" || sqlState == u"40P01" || sqlState == u"40001")
        return Failure::Locked;
    if (sqlState == u"25006")
        return Failure::ReadOnly;
    if (sqlState == u"42501")
        return Failure::NoRight;
    if (sqlState.startsWith(QLatin1String("53")))
        return Failure::DiskFull;
    return Failure::Other;
}

// A Turkish message that says what happened and what to do; the engine's text follows as a detail.
QString failureMessage(Failure f, const QString &engineText, const QString &file)
{
    // The path is shown with the system's own separators, and just the messages that concern a
    // file carry it; a lock, a full disk, a server or a missing right is told without one.
    const QString where = QDir::toNativeSeparators(file);
    QString text;
    switch (f) {
    case Failure::Locked:
        text = QStringLiteral("Veri tabanı şu anda başka bir işlem tarafından kullanılıyor (kilitli), işlem yapılamadı.\r"
                              "Programın başka bir kopyası ya da veri tabanını açan başka bir program açıksa kapatıp "
                              "yeniden deneyiniz.");
        break;
    case Failure::NotDatabase:
        text = QStringLiteral("Veri tabanı dosyası bozuk ya da bir veri tabanı dosyası değil: %1\rDosyanın yedeğini geri "
                              "yükleyiniz; yedeğiniz yoksa destek alınız.")
                   .arg(where);
        break;
    case Failure::ReadOnly:
        text = QStringLiteral("Veri tabanına yazılamıyor (salt okunur): %1\rDosyanın ve bulunduğu klasörün yazma "
                              "izinlerini kontrol ediniz. Program klasörü bir CD'den ya da başka bir kullanıcıdan "
                              "kopyalandıysa dosyaların \"Salt okunur\" işaretini kaldırıp klasöre yazma izni veriniz.")
                   .arg(where);
        break;
    case Failure::CannotOpen:
        text = QStringLiteral("Veri tabanı dosyası açılamadı: %1\rDosyanın yerinde olduğunu ve okuma-yazma izninizin "
                              "olduğunu kontrol ediniz.")
                   .arg(where);
        break;
    case Failure::DiskFull:
        text = QStringLiteral("Diskte yer kalmadığı için veri tabanına yazılamadı.\rDiskte yer açıp yeniden deneyiniz.");
        break;
    case Failure::DiskError:
        text = QStringLiteral("Veri tabanı dosyası okunurken ya da yazılırken disk hatası oluştu: %1\rDiski kontrol edip "
                              "yeniden deneyiniz.")
                   .arg(where);
        break;
    case Failure::NoServer:
        text = QStringLiteral("Veri tabanı sunucusuna bağlanılamadı ya da bağlantı koptu.\rSunucunun çalıştığını, "
                              "bağlantı şablonundaki sunucu adını, kullanıcı adını ve şifreyi kontrol ediniz.");
        break;
    case Failure::NoRight:
        text = QStringLiteral("Veri tabanında bu işlem için yetkiniz yok.\rVeri tabanı yöneticinize başvurunuz.");
        break;
    case Failure::Other:
        text = QStringLiteral("Veri tabanı işlemi yapılamadı.\rİşlemi yeniden deneyiniz; sorun sürerse destek alınız.");
        break;
    }
    return withDetail(text, engineText);
}

// Every failure but a refused statement or value is the database's own: the next row meets it too.
DataError::Reach reachOf(Failure f)
{
    return f == Failure::Other ? DataError::Reach::Statement : DataError::Reach::Database;
}

// nativeErrorCode holds a five-character state with QPSQL but a decimal result code with QSQLITE,
// so the driver name decides how it is read. An empty or non-numeric SQLite code becomes 0 and
// therefore Other.
DataError engineError(const QSqlError &e, const QString &driver, const QString &file)
{
    const QString code = e.nativeErrorCode();
    Failure f = Failure::Other;
    if (driver == u"QPSQL") {
        // The server gives every refusal a state; the client's own failure without one (the
        // connection lost) still carries the client library's text.
        const bool clientSide = code.isEmpty() && (e.type() == QSqlError::ConnectionError || !e.databaseText().isEmpty());
        f = clientSide ? Failure::NoServer : postgresFailure(code);
    } else {
        f = sqliteFailure(code.toInt());
    }
    return DataError(failureMessage(f, e.text(), file), reachOf(f));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// What a read-only episode leaves behind

namespace {
// SQLite makes the "-shm" and "-wal" files of a database with the database file's mode. Opened
// once while the file could not be written (copied from a CD, another user's folder), they stay
// read-only after the file is made writable again, and every later connection is read-only
// through them. The -shm is an index that SQLite rebuilds from the -wal, so when no connection
// uses it, it may go; the -wal holds data and only gets its owner's write right back.
void repairReadOnlyLeftovers(const QString &path)
{
#ifdef Q_OS_UNIX
    // A descriptor of the file closed here would drop the locks another connection of this
    // program holds on it, so nothing is touched while one is open.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The second argument, false, keeps Qt from opening a connection just because it is looked at.
    // Canonical paths are compared, so a symbolic link or a relative path to the same file is
    // recognised as well.
    for (const QString &name : QSqlDatabase::connectionNames()) {
        const QSqlDatabase other = QSqlDatabase::database(name, false);
        if (other.isOpen() && other.driverName() == u"QSQLITE" &&
            QFileInfo(other.databaseName()).canonicalFilePath() == canonical)
            return;
    }
    // AT_EACCESS asks with the effective user, the one that a later open is judged by. A missing
    // file counts as writable, because there is nothing left behind to repair.
    const auto writable = [](const QByteArray &file) {
        return ::faccessat(AT_FDCWD, file.constData(), W_OK, AT_EACCESS) == 0 || errno == ENOENT;
    };
    // Done just for a file that this user owns. The mask 07777 keeps the permission bits and drops
    // the file type from st_mode; mode 0444, for example, becomes 0644.
    const auto giveOwnerWrite = [](const QByteArray &file) {
        struct stat st {};
        if (::stat(file.constData(), &st) == 0 && st.st_uid == ::geteuid())
            ::chmod(file.constData(), (st.st_mode & 07777) | S_IWUSR);
    };
    const QByteArray db = QFile::encodeName(path);
    const QByteArray shm = db + "-shm";
    const QByteArray wal = db + "-wal";
    if (::faccessat(AT_FDCWD, db.constData(), W_OK, AT_EACCESS) != 0)
        return; // the database itself is read-only: so are its companions, rightly
    // The -wal is repaired before the -shm is looked at, because the function returns early once
    // the -shm turns out to be writable or in use.
    if (!writable(wal))
        giveOwnerWrite(wal);
    if (writable(shm))
        return;
    // Reading is enough: the file is not writable at this point, and F_GETLK below merely asks
    // about locks without placing one.
    const int fd = ::open(shm.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Every connection of another program that uses the -shm holds a read lock on its byte 128
    // (SQLite's "dead man switch") while it is open.
    struct flock lock {};
    // A write lock conflicts with read and write locks alike, so asking whether one could be
    // placed on this byte finds a holder of either kind.
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 128;
    lock.l_len = 1;
    // F_GETLK changes l_type to F_UNLCK when nothing stands in the way. A failed question counts
    // as "in use", which leaves the file alone. Locks of this same process are not reported, which
    // is why its own connections had to be ruled out above.
    const bool inUse = ::fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
    ::close(fd);
    if (inUse)
        return;
    // Removing needs write permission on the folder, not on the file. Where the folder refuses,
    // the file stays and gets its owner's write right back instead.
    if (::unlink(shm.constData()) != 0)
        giveOwnerWrite(shm);
#else
    Q_UNUSED(path);
#endif
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Connection text

ConnectionSettings ConnectionSettings::parse(const QString &text)
{
    // Walks the text pair by pair with i at the start of the next key.
    // "Driver=qsqlite;Database={okul;2024}" gives the driver QSQLITE and the database "okul;2024".
    // Keys are compared without regard to case, and a key given twice keeps its last value.
    ConnectionSettings s;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype eq = text.indexOf(u'=', i);
        // Without another "=" the rest may just be blank. Anything else is a half-written pair and
        // is refused, so that a mistyped setting does not vanish silently.
        if (eq < 0) {
            if (!text.mid(i).trimmed().isEmpty())
                throw DataError(QStringLiteral("Bağlantı metni anlaşılamadı: \"%1\"").arg(text.mid(i).trimmed()));
            break;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        QString value;
        qsizetype j = eq + 1;
        // Braces count just directly after the "=". Inside them a value keeps its edge spaces and
        // semicolons, whereas a value without braces ends at the next ";" and is trimmed.
        if (j < n && text.at(j) == u'{') { // {value; with separators}, "}}" standing for "}"
            qsizetype k = j + 1;
            bool closed = false;
            while (k < n) {
                // A doubled brace is taken as one and the scan goes on; a single one ends the
                // value. In "{a}}b;c}" the value becomes "a}b;c".
                if (text.at(k) == u'}') {
                    if (k + 1 < n && text.at(k + 1) == u'}') {
                        value += u'}';
                        k += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                value += text.at(k++);
            }
            if (!closed)
                throw DataError(QStringLiteral("Bağlantı metninde kapanmayan { var: \"%1\"").arg(key));
            j = k + 1;
            // What stands between the closing brace and the next ";" is skipped, so spaces after
            // the brace do no harm.
            const qsizetype semi = text.indexOf(u';', j);
            j = semi < 0 ? n : semi + 1;
        } else {
            const qsizetype semi = text.indexOf(u';', j);
            value = text.mid(j, (semi < 0 ? n : semi) - j).trimmed();
            j = semi < 0 ? n : semi + 1;
        }
        i = j;
        const QString k = key.toLower();
        // The driver name is put in capitals because it is compared exactly below and in open. A
        // port that is no number becomes 0, which open treats as not given, leaving the driver's
        // own default.
        if (k == u"driver")
            s.driver = value.toUpper();
        else if (k == u"database" || k == u"dbq")
            s.database = value;
        else if (k == u"host" || k == u"server")
            s.host = value;
        else if (k == u"port")
            s.port = value.toInt();
        else if (k == u"user" || k == u"uid" || k == u"user id")
            s.user = value;
        else if (k == u"password" || k == u"pwd")
            s.password = value;
        else if (k == u"options")
            s.options = value;
        // Other keys belong to other engines' connection texts and are ignored.
    }
    // open relies on this check: it takes every driver other than QPSQL for SQLite. A third engine
    // would need its own dialect there first.
    if (s.driver != u"QSQLITE" && s.driver != u"QPSQL")
        throw DataError(QStringLiteral("Bağlantı metninde desteklenen bir veri sürücüsü yok (QSQLITE ya da QPSQL): \"%1\"")
                            .arg(s.driver));
    if (s.database.isEmpty())
        throw DataError(QStringLiteral("Bağlantı metninde veri tabanı (Database=) yok."));
    return s;
}

namespace {
// A value holding ";", a brace or edge spaces goes between braces with "}" doubled, so that a
// folder such as "okul;2024" is read back whole.
QString connectionValue(const QString &value, bool alreadyInBraces)
{
    QString v = value;
    v.replace(u'}', QStringLiteral("}}"));
    // The template supplies the braces here, so doubling the closing braces within the value is
    // enough; a second pair would become part of the value when parse reads it.
    if (alreadyInBraces)
        return v;
    // parse trims a value without braces, so one with edge spaces needs them as much as one with a
    // ";". For example "okul;2024" becomes "{okul;2024}" and "a}b" becomes "{a}}b}".
    const bool plain = !value.contains(u';') && !value.contains(u'{') && !value.contains(u'}') && value.trimmed() == value;
    return plain ? value : u'{' + v + u'}';
}
} // namespace

// Copies the template character by character and puts a value in wherever a placeholder begins.
// With the path "okul;2024", both "Database=#MDBYERI#" and "Database={#MDBYERI#}" end up as
// "Database={okul;2024}", which parse reads back as one value.
QString connection::fill(const QString &templateText, const QString &databasePath, const QString &dsnPath,
                         const QString &password)
{
    const std::pair<QString, const QString *> placeholders[] = {{QStringLiteral("#MDBYERI#"), &databasePath},
                                                                {QStringLiteral("#DSNYERI#"), &dsnPath},
                                                                {QStringLiteral("#SIFRE#"), &password}};
    // One pass over the template, so a value is never searched for placeholders itself.
    QString out;
    qsizetype i = 0;
    const qsizetype n = templateText.size();
    while (i < n) {
        bool matched = false;
        for (const auto &[name, value] : placeholders) {
            if (!QStringView(templateText).mid(i).startsWith(name))
                continue;
            const qsizetype end = i + name.size();
            // The value counts as wrapped just when a brace touches the placeholder on both sides.
            // The test reads the template rather than the output, so a brace that came with an
            // earlier value cannot mislead it.
            const bool wrapped = i > 0 && templateText.at(i - 1) == u'{' && end < n && templateText.at(end) == u'}';
            out += connectionValue(*value, wrapped);
            i = end;
            matched = true;
            break;
        }
        if (!matched)
            out += templateText.at(i++);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Native SQLite: prepared statements on the Qt driver's own handle.

#ifdef LUMO_SQLITE_NATIVE
class Database::Native {
public:
    // The handle is borrowed: the Qt driver opened it and closes it. This object must go before
    // the connection does, so that its statements are finalized while the handle is still valid.
    explicit Native(sqlite3 *h) : m_handle(h) {}
    ~Native() { clear(); }

    // Finalizes the cached statements; an uncached one belongs to its Lease. No Lease may be alive
    // here, since its destructor would then reset a statement that is already gone.
    void clear()
    {
        for (auto *st : std::as_const(m_cache))
            sqlite3_finalize(st);
        m_cache.clear();
        m_busy.clear();
    }

    // Gives a statement back when the caller's scope ends, by an exception too. It must not be
    // copied: prepare builds it directly in the caller's variable, and a second copy would release
    // the same statement twice.
    struct Lease {
        Native *owner;
        sqlite3_stmt *st;
        bool cached;
        ~Lease()
        {
            if (!st)
                return;
            // The reset ends the read and the locks it holds. The bindings are cleared because
            // bound texts point into the caller's buffers, which are freed right after the lease
            // ends.
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            if (cached)
                owner->m_busy.remove(st);
            else
                sqlite3_finalize(st);
        }
    };

    // The SQL text itself is the cache key. Each distinct text stays cached until clear, so
    // changing values belong in parameters: written into the text, they would add a new statement
    // every time.
    Lease prepare(const QString &sql)
    {
        sqlite3_stmt *st = m_cache.value(sql);
        if (st && !m_busy.contains(st)) {
            m_busy.insert(st);
            return {this, st, true};
        }
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt *fresh = nullptr;
        // The engine compiles just the first statement of a text, and the place for the remainder
        // is passed as null. Whatever follows the first ";" would therefore not run.
        if (sqlite3_prepare_v2(m_handle, utf8.constData(), int(utf8.size()), &fresh, nullptr) != SQLITE_OK)
            throw error();
        // A text seen for the first time enters the cache. If it is cached but busy, the fresh
        // statement belongs to this lease alone and is finalized with it, so a query can run
        // inside a loop over the same query.
        if (!st) {
            m_cache.insert(sql, fresh);
            m_busy.insert(fresh);
            return {this, fresh, true};
        }
        return {this, fresh, false}; // the cached one is in use by an outer loop
    }

    // The UTF-8 texts of one statement's values, kept until the statement is reset, so that the
    // engine reads them where they are instead of copying each one.
    using Texts = std::vector<QByteArray>;

    void bind(sqlite3_stmt *st, const QVariantList &params, Texts &texts)
    {
        // Each value adds at most one text, so the list does not grow while values are being
        // bound. Positions count from 1 in SQLite and from 0 in the list.
        texts.reserve(size_t(params.size()));
        for (int i = 0; i < params.size(); ++i) {
            const QVariant &v = params.at(i);
            const int idx = i + 1;
            int rc = SQLITE_OK;
            if (v.isNull()) {
                rc = sqlite3_bind_null(st, idx);
            } else {
                switch (v.typeId()) {
                case QMetaType::Bool:
                    rc = sqlite3_bind_int(st, idx, v.toBool() ? 1 : 0);
                    break;
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                case QMetaType::Short:
                case QMetaType::UShort:
                case QMetaType::Long:
                case QMetaType::ULong:
                    rc = sqlite3_bind_int64(st, idx, v.toLongLong());
                    break;
                case QMetaType::Double:
                case QMetaType::Float:
                    rc = sqlite3_bind_double(st, idx, v.toDouble());
                    break;
                case QMetaType::QByteArray: {
                    // Unlike the texts, a blob is copied by the engine (SQLITE_TRANSIENT), because
                    // b ends with this case, before the statement runs.
                    const QByteArray b = v.toByteArray();
                    rc = sqlite3_bind_blob(st, idx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                    break;
                }
                // Dates are bound in the form in which DateTime columns store them, "yyyy-MM-dd
                // HH:mm:ss". The engine compares them as texts, and in this form text order is
                // also time order.
                case QMetaType::QDateTime:
                    rc = bindText(st, idx, dateTimeText(v.toDateTime()), texts);
                    break;
                case QMetaType::QDate:
                    rc = bindText(st, idx, dayText(v.toDate()), texts);
                    break;
                default:
                    rc = bindText(st, idx, v.toString(), texts);
                    break;
                }
            }
            if (rc != SQLITE_OK)
                throw error();
        }
    }

    static int bindText(sqlite3_stmt *st, int idx, const QString &s, Texts &texts)
    {
        // Handed over as UTF-8, the file's own encoding, so the engine takes it without translating.
        texts.push_back(s.toUtf8());
        // The reference is taken after the text is in the list, because SQLITE_STATIC makes the
        // engine read these very bytes when the statement runs. They must stay unchanged until it
        // is reset.
        const QByteArray &utf8 = texts.back();
        return sqlite3_bind_text(st, idx, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    }

    class Row final : public SqlRow {
    public:
        // Shows the statement's current row and copies nothing. After the next step the same
        // object shows the next row, so a callback has to take out what it wants to keep.
        explicit Row(sqlite3_stmt *st) : m_st(st), m_count(sqlite3_column_count(st)) {}
        int count() const override { return m_count; }
        qint64 int64(int c) const override { return sqlite3_column_int64(m_st, c); }
        QVariant value(int c) const override
        {
            // The kind of the stored value decides, not the column's declared type, since SQLite
            // lets the two differ. A yes/no column thus arrives as a number; turning it into a
            // bool is left to fromStorage.
            switch (sqlite3_column_type(m_st, c)) {
            case SQLITE_INTEGER:
                return QVariant(qlonglong(sqlite3_column_int64(m_st, c)));
            case SQLITE_FLOAT:
                return QVariant(sqlite3_column_double(m_st, c));
            case SQLITE_NULL:
                return {};
            case SQLITE_BLOB:
                return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_st, c)), sqlite3_column_bytes(m_st, c));
            default: {
                // The file keeps UTF-8; Qt's decoder is faster than the engine's own translation.
                const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_st, c));
                return QString::fromUtf8(p, sqlite3_column_bytes(m_st, c));
            }
            }
        }

        bool isNull(int c) const override { return sqlite3_column_type(m_st, c) == SQLITE_NULL; }
        // Adds the column to a string the caller already has, sparing a temporary one for each
        // cell. NULL adds nothing, and numbers and blobs go through value.
        void appendText(int c, QString &out) const override
        {
            switch (sqlite3_column_type(m_st, c)) {
            case SQLITE_NULL:
                return;
            case SQLITE_TEXT:
                break;
            default:
                out += value(c).toString();
                return;
            }
            // The text is asked for before its length, so that the byte count belongs to the UTF-8
            // form that was just fetched.
            const auto *p = sqlite3_column_text(m_st, c);
            const auto n = qsizetype(sqlite3_column_bytes(m_st, c));
            if (!appendValidUtf8(out, p, n))
                out += QString::fromUtf8(reinterpret_cast<const char *>(p), n);
        }

    private:
        // Well-formed UTF-8 straight into `out`'s room (never more UTF-16 units than bytes);
        // false, with `out` as it was, for anything QString::fromUtf8 might read otherwise (a
        // broken sequence, a leading byte-order mark, which it drops).
        static bool appendValidUtf8(QString &out, const unsigned char *p, qsizetype n)
        {
            if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
                return false;
            const qsizetype start = out.size();
            // Room for the largest possible result is made first, written through a raw pointer
            // and cut back at the end. "Ayşe" is 5 bytes in UTF-8, so 5 units are added and 4 are
            // used. The final cut counts from the start of the string, which keeps the text that
            // was there before.
            out.resize(start + n);
            char16_t *o = reinterpret_cast<char16_t *>(out.data()) + start;
            const unsigned char *end = p + n;
            // Tells whether the byte k places on exists and lies in the given range. The narrower
            // ranges for second bytes refuse what well-formed UTF-8 forbids: after E0 or F0 an
            // overlong form, after ED a lone surrogate, after F4 a value above U+10FFFF. The lead
            // bytes C0 and C1 are left out for the same reason as E0 and F0.
            auto cont = [&](int k, unsigned lo = 0x80, unsigned hi = 0xBF) {
                return p + k < end && p[k] >= lo && p[k] <= hi;
            };
            while (p < end) {
                const unsigned b = *p;
                if (b < 0x80) {
                    *o++ = char16_t(b);
                    ++p;
                } else if (b >= 0xC2 && b <= 0xDF && cont(1)) {
                    *o++ = char16_t(((b & 0x1F) << 6) | (p[1] & 0x3F));
                    p += 2;
                } else if (b >= 0xE0 && b <= 0xEF && cont(1, b == 0xE0 ? 0xA0 : 0x80, b == 0xED ? 0x9F : 0xBF) && cont(2)) {
                    *o++ = char16_t(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
                    p += 3;
                } else if (b >= 0xF0 && b <= 0xF4 && cont(1, b == 0xF0 ? 0x90 : 0x80, b == 0xF4 ? 0x8F : 0xBF) && cont(2) &&
                           cont(3)) {
                    // Code points above U+FFFF need two UTF-16 units. The bytes F0 9F 98 80 give
                    // U+1F600, written as D83D DE00, so four bytes still take no more room than
                    // was reserved.
                    const char32_t cp = ((b & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
                    *o++ = QChar::highSurrogate(cp);
                    *o++ = QChar::lowSurrogate(cp);
                    p += 4;
                } else {
                    out.truncate(start);
                    return false;
                }
            }
            out.truncate(o - reinterpret_cast<const char16_t *>(out.constData()));
            return true;
        }

        sqlite3_stmt *m_st;
        int m_count;
    };

    int exec(const QString &sql, const QVariantList &params)
    {
        Texts texts; // outlives the lease, which resets the statement
        Lease l = prepare(sql);
        bind(l.st, params, texts);
        int rc;
        while ((rc = sqlite3_step(l.st)) == SQLITE_ROW) {}
        if (rc != SQLITE_DONE)
            throw error();
        // The engine updates this count for INSERT, UPDATE and DELETE. After other statements it
        // still holds the previous number, so the result means something for row changes alone.
        return sqlite3_changes(m_handle);
    }

    // The callback may run further statements, the same text included, since prepare then hands
    // out a separate one. When it returns false or throws, the lease resets the statement halfway
    // and the remaining rows are not read.
    void query(const QString &sql, const QVariantList &params, const std::function<bool(const SqlRow &)> &onRow)
    {
        Texts texts; // outlives the lease, which resets the statement
        Lease l = prepare(sql);
        bind(l.st, params, texts);
        Row row(l.st);
        int rc;
        while ((rc = sqlite3_step(l.st)) == SQLITE_ROW) {
            if (!onRow(row))
                return;
        }
        if (rc != SQLITE_DONE)
            throw error();
    }

    // LIKE, a digits function and two collations that treat letters the Turkish way. Returns
    // false when the engine refuses one of them; the connection then keeps the ASCII rules.
    bool registerTurkish()
    {
        // Deterministic lets the engine work out a call with constant arguments once instead of
        // for each row. Registering "like" with two and three arguments replaces the function
        // behind the LIKE operator, without and with ESCAPE.
        const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        return sqlite3_create_function_v2(m_handle, "like", 2, flags, nullptr, &like, nullptr, nullptr, nullptr) ==
            SQLITE_OK &&
            sqlite3_create_function_v2(m_handle, "like", 3, flags, nullptr, &like, nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_create_function_v2(m_handle, "lumo_digits", 1, flags, nullptr, &digits, nullptr, nullptr, nullptr) ==
            SQLITE_OK &&
            sqlite3_create_collation_v2(m_handle, "LUMO_TR", SQLITE_UTF8, nullptr, &collateSort, nullptr) == SQLITE_OK &&
            sqlite3_create_collation_v2(m_handle, "LUMO_NOCASE", SQLITE_UTF8, nullptr, &collateFolded, nullptr) == SQLITE_OK;
    }

    // The sort key function, on a file that keeps its texts in UTF-8 (every file the program
    // makes). False when the engine refuses it; sorts then use the collation.
    bool registerSortKey()
    {
        sqlite3_stmt *st = nullptr;
        bool utf8 = false;
        if (sqlite3_prepare_v2(m_handle, "PRAGMA encoding", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            utf8 = qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "UTF-8") == 0;
        // Finalizing a null statement does nothing, so this single call also covers a prepare that
        // was refused.
        sqlite3_finalize(st);
        return utf8 &&
            sqlite3_create_function_v2(m_handle, "lumo_sortkey", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &sortKey,
                                       nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    qint64 lastInsertId() const { return sqlite3_last_insert_rowid(m_handle); }
    sqlite3 *handle() const { return m_handle; }
    DataError error() const
    {
        // Reads the last error kept in the connection, so it must be called before anything else
        // succeeds on the handle. In exec and query the exception is built before the lease resets
        // the statement.
        const Failure f = sqliteFailure(sqlite3_errcode(m_handle));
        return DataError(failureMessage(f, QString::fromUtf8(sqlite3_errmsg(m_handle)),
                                        QString::fromUtf8(sqlite3_db_filename(m_handle, "main"))),
                         reachOf(f));
    }

private:
    static std::string_view textOf(sqlite3_value *v)
    {
        // The text is fetched before its length, because fetching may convert the value. The view
        // points into the engine's memory and holds for the current call; a null pointer becomes
        // an empty text.
        const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
        return {t ? t : "", size_t(sqlite3_value_bytes(v))};
    }

    // like(pattern, text [, escape]): the pattern is read once per statement.
    static void like(sqlite3_context *ctx, int argc, sqlite3_value **argv)
    {
        // Returning without setting a result gives NULL, which is what LIKE has to yield when one
        // of its operands is NULL.
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL ||
            (argc == 3 && sqlite3_value_type(argv[2]) == SQLITE_NULL))
            return;
        // The engine keeps this object with argument 0 while that argument is constant for the
        // statement. Searching 5,000 rows for one pattern therefore reads the pattern once and
        // matches it 5,000 times.
        auto *pattern = static_cast<turkish::LikePattern *>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) {
            char32_t escape = 0;
            if (argc == 3) {
                const QString e = QString::fromUtf8(textOf(argv[2]));
                // Counted in code points, so an escape character outside the basic plane, two
                // units in a QString, still passes as one character.
                if (e.toUcs4().size() != 1) {
                    sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
                    return;
                }
                escape = e.toUcs4().front();
            }
            pattern = new turkish::LikePattern(textOf(argv[0]), escape);
            sqlite3_set_auxdata(ctx, 0, pattern, [](void *p) { delete static_cast<turkish::LikePattern *>(p); });
            // SQLite may drop the pattern at once; read it back before use.
            pattern = static_cast<turkish::LikePattern *>(sqlite3_get_auxdata(ctx, 0));
            if (!pattern) {
                sqlite3_result_int(ctx, turkish::LikePattern(textOf(argv[0]), escape).matches(textOf(argv[1])));
                return;
            }
        }
        sqlite3_result_int(ctx, pattern->matches(textOf(argv[1])));
    }

    // "0 (532) 111-22" becomes "053211122". Looking at single bytes is enough, since the bytes of
    // a non-ASCII letter in UTF-8 are all above the digits. A number is read as its text, and NULL
    // stays NULL.
    static void digits(sqlite3_context *ctx, int, sqlite3_value **argv)
    {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
            return;
        const std::string_view t = textOf(argv[0]);
        std::string out;
        out.reserve(t.size());
        for (const char c : t)
            if (c >= '0' && c <= '9')
                out += c;
        sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
    }

    // lumo_sortkey(x) orders as x COLLATE LUMO_TR does: a text becomes its sort key, compared
    // bytewise; NULL, numbers and blobs stay as they are and keep their places. The engine then
    // keys each row once and sorts bytes. Only on a UTF-8 file: the key must reach the sort as
    // written.
    static void sortKey(sqlite3_context *ctx, int, sqlite3_value **argv)
    {
        if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
            sqlite3_result_value(ctx, argv[0]);
            return;
        }
        // The buffer keeps its room from row to row, which spares an allocation per key. The
        // engine copies the result (SQLITE_TRANSIENT), so the next call may overwrite it.
        thread_local std::string key;
        key.clear();
        turkish::appendSortKey(textOf(argv[0]), key);
        sqlite3_result_text(ctx, key.data(), int(key.size()), SQLITE_TRANSIENT);
    }

    // The order behind LUMO_TR, which sortKeySql uses when the sort key function could not be
    // registered. The engine passes lengths because the texts need not end in a zero byte.
    static int collateSort(void *, int na, const void *a, int nb, const void *b)
    {
        return turkish::compareForSort({static_cast<const char *>(a), size_t(na)},
                                       {static_cast<const char *>(b), size_t(nb)});
    }

    static int collateFolded(void *, int na, const void *a, int nb, const void *b)
    {
        return turkish::compareFolded({static_cast<const char *>(a), size_t(na)}, {static_cast<const char *>(b), size_t(nb)});
    }

    sqlite3 *m_handle;
    QHash<QString, sqlite3_stmt *> m_cache;
    // The cached statements that are out on a lease; prepare reads it to decide whether a second
    // statement is needed. Uncached ones are not entered.
    QSet<sqlite3_stmt *> m_busy;
};
#else
// Without the native library this class is empty, but it must be complete so that Database can
// still delete its pointer to it. That pointer stays null, and all calls take the Qt route.
class Database::Native {};
#endif

// ---------------------------------------------------------------------------------------------
// Qt SQL path

namespace {
// The Qt counterpart of Native::Row. It refers to the caller's query, which must outlive it, and
// takes the column count once, so it has to be built after the query has been executed.
class QtRow final : public SqlRow {
public:
    explicit QtRow(const QSqlQuery &q) : m_q(q), m_count(q.record().count()) {}
    int count() const override { return m_count; }
    QVariant value(int c) const override
    {
        QVariant v = m_q.value(c);
        // Qt's null can still carry the column's type. An empty QVariant is returned instead, as
        // the native row does, so callers see one kind of NULL on every route.
        if (v.isNull())
            return {};
        return v;
    }

private:
    const QSqlQuery &m_q;
    int m_count;
};

// True when the server has closed this idle connection (restarted, ended the session): what
// it sent last (its farewell and the end of the stream) waits unread on the socket, so nothing
// needs to travel to find out. False when nothing is pending or it cannot be told.
bool serverClosed(const QSqlDatabase &db)
{
#ifdef LUMO_LIBPQ
    // The driver hands out its connection as a typed pointer inside a QVariant. The type name is
    // checked before the pointer is unpacked, because reading another type as PGconn would be
    // undefined.
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    // Qt names the handle's type by the struct behind libpq's typedef.
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        return false;
    PGconn *conn = *static_cast<PGconn *const *>(h.constData());
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return true;
    const int fd = PQsocket(conn);
    if (fd < 0)
        return true;
    // A few reads at most: the farewell message, then the end of the stream.
    for (int i = 0; i < 4; ++i) {
#ifdef Q_OS_WIN
        WSAPOLLFD p{};
        p.fd = SOCKET(fd);
        p.events = POLLRDNORM;
        if (::WSAPoll(&p, 1, 0) <= 0)
            break;
#else
        // The zero time-out makes the question return at once. Nothing waiting means a quiet,
        // living connection; pending input is read so that a closed stream shows itself. If the
        // connection still looks good after four reads it is reported as open, and the next
        // statement finds out.
        pollfd p{};
        p.fd = fd;
        p.events = POLLIN;
        if (::poll(&p, 1, 0) <= 0)
            break;
#endif
        if (!PQconsumeInput(conn) || PQstatus(conn) != CONNECTION_OK)
            return true;
    }
    return PQstatus(conn) != CONNECTION_OK;
#else
    Q_UNUSED(db);
    return false;
#endif
}
} // namespace

// PostgreSQL: Qt's driver sends PREPARE, EXECUTE and DEALLOCATE for every statement with
// parameters, three round trips to the server. Kept here, a statement is prepared once per
// connection and each later run is one EXECUTE.
class Database::Prepared {
public:
    // One prepared statement and whether someone is reading from it. Forward-only is switched off
    // so that the whole answer is fetched at once and the connection is free for other statements
    // while the rows are read.
    struct Slot {
        explicit Slot(const QSqlDatabase &db) : query(db) { query.setForwardOnly(false); }
        QSqlQuery query;
        bool busy = false;
    };
    // A statement in use: back in the cache when the lease ends.
    class Lease {
    public:
        Lease(Prepared *owner, const QString &sql, std::shared_ptr<Slot> s) : m_owner(owner), m_sql(sql), m_slot(std::move(s))
        {}
        // Moving takes the slot out of the other lease, whose destructor then does nothing. Just
        // the last owner gives the statement back.
        Lease(Lease &&other) noexcept : m_owner(other.m_owner), m_sql(std::move(other.m_sql)), m_slot(std::move(other.m_slot))
        {}
        ~Lease()
        {
            if (!m_slot)
                return;
            // finish ends this run but leaves the statement prepared, so that the next run does
            // not need a PREPARE again.
            m_slot->query.finish();
            m_slot->busy = false;
            // The driver keeps a statement's last answer until its next run: a large one is let
            // go with the statement rather than held for the rest of the day.
            if (m_slot->query.size() > kMaxKeptRows)
                m_owner->forget(m_sql, m_slot);
        }
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        Lease &operator=(Lease &&) = delete;
        QSqlQuery &query() { return m_slot->query; }

    private:
        Prepared *m_owner;
        QString m_sql;
        std::shared_ptr<Slot> m_slot;
    };

    Lease run(Database &owner, const QString &sql, const QVariantList &params)
    {
        // Must come before the cache is looked at: when the connection has to be opened anew,
        // ensureConnected empties the cache, and a slot taken earlier would belong to the old
        // session.
        owner.ensureConnected();
        const QSqlDatabase db = owner.qdb();
        std::shared_ptr<Slot> slot = m_slots.value(sql);
        const bool cached = slot && !slot->busy; // a busy one belongs to an outer loop
        if (!cached) {
            slot = std::make_shared<Slot>(db);
            if (!slot->query.prepare(sql))
                throw owner.failure(slot->query.lastError());
            // A second statement made because the cached one is busy is not stored; it ends with
            // its lease. When 64 texts are kept, the one prepared first leaves, however recently
            // it was used. If it is being read at that moment, its lease still holds it and it
            // ends with that lease.
            if (!m_slots.contains(sql)) {
                // The oldest goes first; each one leaving costs its DEALLOCATE.
                if (m_order.size() >= kMaxStatements)
                    m_slots.remove(m_order.takeFirst());
                m_slots.insert(sql, slot);
                m_order << sql;
            }
        }
        for (int i = 0; i < params.size(); ++i)
            slot->query.bindValue(i, params.at(i));
        slot->busy = true;
        Lease lease(this, sql, slot);
        if (!lease.query().exec()) {
            // The error is copied before the slot is given up. Preparing again can happen just
            // once: the repeated call no longer finds the text in the cache, so its own failure is
            // thrown.
            const QSqlError error = lease.query().lastError();
            // Prepared again next time: the failure may have been the session itself.
            forget(sql, slot);
            // A session that no longer knows the statement (opened anew, or DEALLOCATE ALL):
            // prepared once more at once.
            if (cached && error.nativeErrorCode() == QLatin1String("26000"))
                return run(owner, sql, params);
            throw owner.failure(error);
        }
        return lease;
    }

    // Drops the cache's share of the statements. One that is still leased lives on until its lease
    // ends.
    void clear()
    {
        m_slots.clear();
        m_order.clear();
    }

private:
    void forget(const QString &sql, const std::shared_ptr<Slot> &slot)
    {
        // The same text may have two slots, the cached one and one made for a nested loop.
        // Comparing the slot keeps a failure of the nested one from throwing out the cached one.
        if (m_slots.value(sql) != slot)
            return;
        m_slots.remove(sql);
        m_order.removeOne(sql);
    }

    static constexpr qsizetype kMaxStatements = 64;
    static constexpr int kMaxKeptRows = 10000; // a sending of 5,000 stays, a whole school goes
    QHash<QString, std::shared_ptr<Slot>> m_slots;
    // The texts of m_slots in the order in which they were prepared. Both must change together, or
    // the limit would remove the wrong statement or none.
    QStringList m_order;
};

// Just keeps the name; nothing is opened yet. Qt registers connections by name for the whole
// process, so two Database objects must not share one.
Database::Database(const QString &connectionName) : m_name(connectionName) {}

Database::~Database()
{
    close();
}

QSqlDatabase Database::qdb() const
{
    // With false, Qt does not reopen a closed connection on its own. Otherwise a dropped server
    // session would be replaced unnoticed, past the checks in ensureConnected.
    return QSqlDatabase::database(m_name, false);
}

namespace {
// A server whose cable was pulled answers nothing at all: without these a waiting statement
// ends only at the system's TCP time-out (many minutes). Options the template names win.
QString withLinkChecks(QString options)
{
    // A silent link is probed after 30 seconds and given up after 3 probes 10 seconds apart, about
    // 60 seconds in all. tcp_user_timeout counts in milliseconds and sets the same 60 seconds for
    // data that was sent but not acknowledged.
    static const char *const checks[][2] = {{"keepalives_idle", "30"},
                                            {"keepalives_interval", "10"},
                                            {"keepalives_count", "3"},
                                            {"tcp_user_timeout", "60000"}};
    for (const auto &c : checks) {
        const QString key = QString::fromLatin1(c[0]);
        // The template's own value stays: "keepalives_idle=5" is kept and just the other three
        // settings are added behind it, separated by ";".
        if (options.contains(key))
            continue;
        if (!options.isEmpty() && !options.endsWith(u';'))
            options += u';';
        options += key + u'=' + QString::fromLatin1(c[1]);
    }
    return options;
}
} // namespace

void Database::open(const ConnectionSettings &s)
{
    // An open connection is closed first, so the same object can be opened again with other
    // settings. Statements prepared and facts learnt about the old database go with it.
    close();
    m_rowVersion.clear();
    m_settings = s;
    m_dialect = s.driver == u"QPSQL" ? Dialect::Postgres : Dialect::Sqlite;
    // SQLite would create a missing file and open it empty. This check turns a wrong path into an
    // error instead of an empty database.
    if (m_dialect == Dialect::Sqlite && !QFileInfo(s.database).isFile())
        throw DataError(QStringLiteral("Veri tabanı dosyası bulunamadı: %1").arg(s.database));
    // Has to come before the connection is made: the repair does nothing while this program has
    // the file open, and a connection opened through read-only companions stays read-only.
    if (m_dialect == Dialect::Sqlite)
        repairReadOnlyLeftovers(s.database);
    if (!QSqlDatabase::isDriverAvailable(s.driver))
        throw DataError(QStringLiteral("%1 veri sürücüsü bu bilgisayarda yüklü değil.").arg(s.driver));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(s.driver, m_name);
        db.setDatabaseName(s.database);
        if (!s.host.isEmpty())
            db.setHostName(s.host);
        if (s.port > 0)
            db.setPort(s.port);
        if (!s.user.isEmpty())
            db.setUserName(s.user);
        if (!s.password.isEmpty())
            db.setPassword(s.password);
        // Without options of its own a SQLite connection waits up to 5000 ms for another program's
        // lock before it reports Locked. Options in the settings replace this text rather than
        // adding to it.
        if (m_dialect == Dialect::Postgres)
            db.setConnectOptions(withLinkChecks(s.options));
        else if (!s.options.isEmpty())
            db.setConnectOptions(s.options);
        else
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            // The order matters: the error is read while the connection exists, then this handle
            // is let go, and just then is the name removed. Qt expects no handle in use when a
            // connection is removed.
            const DataError err = engineError(db.lastError(), s.driver, s.database);
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throw err;
        }
    }
    // Set before the session is set up, because close does nothing to the connection while this is
    // false. A file that turns out to be no database could otherwise not be cleaned up below.
    m_open = true;
    // Counts the sessions, here and at each reconnection. begin and Repeated note the number and
    // compare it later, so work from an earlier session is recognised.
    ++m_session;
    if (m_dialect == Dialect::Postgres)
        m_prepared = std::make_unique<Prepared>();
    try {
        setUpSession();
    } catch (...) {
        close();
        throw;
    }
}

void Database::setUpSession()
{
    if (m_dialect != Dialect::Sqlite)
        return; // the driver sets a server session's encoding and date style itself
    // Reading the catalogue fails at once on a file that is not a database.
    runQt(QStringLiteral("SELECT count(*) FROM sqlite_master"), {});
    // WAL lets other connections read while one writes. It also goes with the next line: in this
    // mode NORMAL can cost the last commits at a power failure but does not damage the file.
    runQt(QStringLiteral("PRAGMA journal_mode=WAL"), {});
    runQt(QStringLiteral("PRAGMA synchronous=NORMAL"), {});
    // A school's phone book fits in memory: read it mapped rather than page by page.
    runQt(QStringLiteral("PRAGMA mmap_size=268435456"), {});
    // A negative size is in KiB, so this is about 16 MB; the map set above is 256 MB, given in
    // bytes.
    runQt(QStringLiteral("PRAGMA cache_size=-16000"), {});
#ifdef LUMO_SQLITE_NATIVE
    const QVariant h = qdb().driver()->handle();
    // A driver may carry its own copy of SQLite, and a handle from one copy must not be passed to
    // functions of another. The version text is what is compared. If it differs, m_native stays
    // empty, statements run through Qt and textRule falls back to the ASCII rules.
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
        // Only when the driver runs on this very library.
        bool sameLibrary = false;
        {
            QSqlQuery v = runQt(QStringLiteral("SELECT sqlite_version()"), {});
            sameLibrary = v.next() && v.value(0).toString() == QString::fromLatin1(sqlite3_libversion());
        } // no statement may be running while functions are added
        if (sameLibrary) {
            m_native = std::make_unique<Native>(*static_cast<sqlite3 *const *>(h.constData()));
            m_turkish = m_native->registerTurkish();
            // Sort keys are tried just when the Turkish functions were accepted, since sortKeySql
            // looks at this flag under the Turkish rule alone. Without keys, sorting still works
            // through the collation.
            m_sortKeys = m_turkish && m_native->registerSortKey();
        }
    }
#endif
}

void Database::ensureConnected()
{
    if (m_dialect != Dialect::Postgres)
        return;
    // The flag may already be set by a statement that failed. Otherwise the socket is asked here,
    // so a connection that the server closed while idle is noticed before a statement is sent into
    // it.
    if (!m_lost) {
        const QSqlDatabase db = qdb();
        if (db.isOpen() && !serverClosed(db))
            return;
        // Stays set while a transaction is open, so every further statement in it is refused as
        // well. The first statement after the transaction has ended opens the connection again.
        m_lost = true;
    }
    // Statements after a drop must not land in a new session as if the transaction still held.
    if (m_txDepth > 0)
        throw DataError(connection::MsgLost, DataError::Reach::Connection);
    if (m_prepared)
        m_prepared->clear(); // they belonged to the session the server dropped
    QSqlDatabase db = qdb();
    db.close();
    if (!db.open())
        throw DataError(withDetail(connection::MsgNotBack, db.lastError().text()), DataError::Reach::Connection);
    // Cleared just after the connection opened. When the server is still away, the flag remains
    // and the next statement tries again.
    m_lost = false;
    ++m_session;
    ++m_reconnects;
    setUpSession();
}

DataError Database::failure(const QSqlError &error)
{
    const QSqlDatabase db = qdb();
    // The driver marks a connection the server dropped as closed; the server's farewell (its
    // session ended, the server shutting down) may come before the end of the stream is read.
    const QString state = error.nativeErrorCode();
    if (m_dialect == Dialect::Postgres &&
        (!db.isOpen() || state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))) {
        // Marks the connection for reopening but does not run the statement again: the server may
        // have carried it out before the link broke, and a second run could write twice.
        m_lost = true;
        return DataError(withDetail(connection::MsgLost, error.text()), DataError::Reach::Connection);
    }
    return engineError(error, db.driverName(), db.databaseName());
}

// The plain route through Qt: for setting up a session, for SQLite without the native statements
// and for server statements without parameters. The query is returned already executed and stands
// before its first row.
QSqlQuery Database::runQt(const QString &sql, const QVariantList &params)
{
    ensureConnected();
    const QSqlDatabase db = qdb();
    if (!db.isOpen())
        throw DataError(failureMessage(Failure::CannotOpen, {}, db.databaseName()), DataError::Reach::Database);
    QSqlQuery q(db);
    // On SQLite forward-only spares Qt from keeping every row it has passed. On PostgreSQL it
    // would fetch row by row and keep the connection occupied, so a statement run from inside a
    // loop would disturb the loop.
    q.setForwardOnly(m_dialect != Dialect::Postgres);
    // PostgreSQL prepares only queries and row changes, not BEGIN/COMMIT or CREATE TABLE: a
    // statement without parameters runs as it is.
    if (params.isEmpty() && m_dialect == Dialect::Postgres) {
        if (!q.exec(sql))
            throw failure(q.lastError());
        return q;
    }
    if (!q.prepare(sql))
        throw failure(q.lastError());
    for (const QVariant &p : params)
        q.addBindValue(p);
    if (!q.exec())
        throw failure(q.lastError());
    return q;
}

void Database::close()
{
    // Native statements are finalized before the connection that they were prepared on is closed.
    // All this runs even when nothing is open, so close may be called twice.
    m_native.reset();
    m_prepared.reset(); // its statements go before their connection
    m_turkish = false;
    m_lost = false;
    m_rowVersion.clear();
    m_sortKeys = false;
    if (!m_open)
        return;
    {
        // The inner block ends the local handle before removeDatabase, which expects that no copy
        // of the connection is in use any more.
        QSqlDatabase db = qdb();
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_open = false;
    m_txDepth = 0;
}

bool Database::isOpen() const
{
    // A dropped server connection is opened again by the next statement.
    return m_open && (m_dialect == Dialect::Postgres || qdb().isOpen());
}

QString Database::databaseName() const
{
    return qdb().databaseName();
}

QString Database::quoteIdentifier(const QString &name)
{
    // Both engines write a quote inside a quoted name twice: a"b becomes "a""b". Quoting also
    // keeps capitals on PostgreSQL, which would otherwise fold the name to small letters.
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

QString Database::rowKey(const TableDef &table) const
{
    // The expression that identifies one row: the table's own number when it has one, otherwise
    // SQLite's built-in rowid or the lumo_rowid column that createTableSql adds on PostgreSQL. The
    // two functions must agree on that name.
    for (const auto &c : table.columns)
        if (c.type == ColumnType::AutoNumber)
            return quoteIdentifier(c.qname());
    return m_dialect == Dialect::Sqlite ? QStringLiteral("rowid") : QStringLiteral("lumo_rowid");
}

// Tells whether the version column is really there, since an older table may lack it. The answer
// is kept by the definition's address until the database is opened, closed or the table created,
// so the TableDef must stay in place.
bool Database::hasRowVersion(const TableDef &table)
{
    if (!table.versioned)
        return false;
    if (const auto it = m_rowVersion.constFind(&table); it != m_rowVersion.constEnd())
        return *it;
    const QString sql = m_dialect == Dialect::Sqlite
        ? QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE lower(name)=lower(?)")
        : QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_schema=current_schema() AND "
                         "table_name=? AND column_name=?");
    const bool has = scalar(sql, {table.qname(), schema::VersionColumn}).toInt() > 0;
    m_rowVersion.insert(&table, has);
    return has;
}

void Database::addMissingRowVersion(const TableDef &table)
{
    if (!table.versioned || hasRowVersion(table))
        return;
    // Both engines need the default here: with NOT NULL alone, the rows already in the table would
    // have no allowed value. They all start at version 0.
    exec(QStringLiteral("ALTER TABLE ") + quoteIdentifier(table.qname()) + QStringLiteral(" ADD COLUMN ") +
         quoteIdentifier(schema::VersionColumn) + QStringLiteral(" integer NOT NULL DEFAULT 0"));
    m_rowVersion.insert(&table, true);
}

// For a version column named v the result is ,"v"="v"+1 with its leading comma, to be put after
// the last assignment of an UPDATE. A table without the column gets an empty text, so the same
// UPDATE still works.
QString Database::rowVersionBump(const TableDef &table)
{
    if (!hasRowVersion(table))
        return {};
    const QString v = quoteIdentifier(schema::VersionColumn);
    return u',' + v + u'=' + v + QStringLiteral("+1");
}

// Keeps other writers out while readers go on. The server holds the lock until the transaction
// ends and refuses LOCK TABLE outside one, so begin must come first. SQLite needs nothing here,
// since BEGIN IMMEDIATE already reserves writing.
void Database::lockForWriting(const TableDef &table)
{
    if (m_dialect == Dialect::Postgres)
        exec(QStringLiteral("LOCK TABLE ") + quoteIdentifier(table.qname()) + QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE"));
}

// The one place that decides how texts are compared: by folding in SQL on the server, by the
// registered functions on SQLite, or by the engine's ASCII rules when those functions are missing.
// digitsSql and sortKeySql both follow it.
Database::TextRule Database::textRule() const
{
    if (m_dialect == Dialect::Postgres)
        return TextRule::FoldInSql;
    return m_turkish ? TextRule::Turkish : TextRule::AsciiOnly;
}

// translate replaces each letter by the one at the same position, and I, İ and ı all become i.
// "IŞIK" and "ışık" therefore both fold to "işik". The expression is put into the SQL as it
// stands, so it must be a column or a marker, not a user's text.
QString Database::foldSql(const QString &expr)
{
    // Turkish and ASCII capitals by name, whatever the server's character type; lower() takes
    // the rest.
    return QStringLiteral("lower(translate(%1, 'ABCÇDEFGĞHIİJKLMNOÖPQRSŞTUÜVWXYZı', "
                          "'abcçdefgğhiijklmnoöpqrsştuüvwxyzi'))")
        .arg(expr);
}

QString Database::digitsSql(const QString &expr) const
{
    switch (textRule()) {
    case TextRule::Turkish:
        return QStringLiteral("lumo_digits(%1)").arg(expr);
    case TextRule::FoldInSql:
        return QStringLiteral("regexp_replace(%1, '[^0-9]', '', 'g')").arg(expr);
    case TextRule::AsciiOnly:
        break;
    }
    // Plain SQLite has no function that keeps just digits, so one replace is wrapped around
    // another for each sign. "0(532) 111" gives "0532111", but letters and signs outside the list
    // remain, unlike under the other two rules.
    QString e = expr;
    for (const char *sign : {" ", "-", "(", ")", "+", ".", "/"})
        e = QStringLiteral("replace(%1, '%2', '')").arg(e, QLatin1String(sign));
    return e;
}

// Returns what goes behind ORDER BY. The sort key and the LUMO_TR collation give the same order;
// the key is computed once per row, while the collation is called for each comparison.
QString Database::sortKeySql(const QString &quotedColumn) const
{
    switch (textRule()) {
    case TextRule::Turkish:
        return m_sortKeys ? QStringLiteral("lumo_sortkey(%1)").arg(quotedColumn)
                          : quotedColumn + QStringLiteral(" COLLATE LUMO_TR");
    case TextRule::AsciiOnly:
        return quotedColumn + QStringLiteral(" COLLATE NOCASE");
    case TextRule::FoldInSql:
        break;
    }
    return foldSql(quotedColumn);
}

// Asks whether open has succeeded, not whether the link is alive: a dropped server connection
// still passes here and is opened again further down.
static void requireOpen(bool open)
{
    if (!open)
        throw DataError(QStringLiteral("Veri tabanı bağlantısı açık değil."), DataError::Reach::Database);
}

int Database::exec(const QString &sql, const QVariantList &params)
{
    requireOpen(m_open);
#ifdef LUMO_SQLITE_NATIVE
    if (m_native)
        return m_native->exec(sql, params);
#endif
    // The lease is a temporary that lives to the end of this statement, so the row count is read
    // before it goes back. Without parameters the text goes to runQt, which sends it unprepared,
    // as BEGIN and COMMIT need.
    if (m_prepared && !params.isEmpty())
        return m_prepared->run(*this, sql, params).query().numRowsAffected();
    return runQt(sql, params).numRowsAffected();
}

// Calls onRow for each row until it returns false. The row object is reused, so its values are
// valid during that call. On all three routes the callback may run other statements on the same
// database.
void Database::query(const QString &sql, const QVariantList &params, const std::function<bool(const SqlRow &)> &onRow)
{
    requireOpen(m_open);
#ifdef LUMO_SQLITE_NATIVE
    if (m_native) {
        m_native->query(sql, params, onRow);
        return;
    }
#endif
    if (m_prepared && !params.isEmpty()) {
        Prepared::Lease lease = m_prepared->run(*this, sql, params);
        QtRow row(lease.query());
        while (lease.query().next())
            if (!onRow(row))
                break;
        return;
    }
    QSqlQuery q = runQt(sql, params);
    QtRow row(q);
    while (q.next())
        if (!onRow(row))
            break;
}

// Returns an empty QVariant both when no row comes back and when the value is NULL; a caller that
// must tell these apart needs query. toInt on it gives 0.
QVariant Database::scalar(const QString &sql, const QVariantList &params)
{
    QVariant result;
    query(sql, params, [&](const SqlRow &r) {
        result = r.value(0);
        return false;
    });
    return result;
}

QVariantList Database::firstColumn(const QString &sql, const QVariantList &params)
{
    QVariantList out;
    query(sql, params, [&](const SqlRow &r) {
        out << r.value(0);
        return true;
    });
    return out;
}

qint64 Database::insert(const TableDef &table, const QStringList &columns, const QVariantList &values)
{
    QString sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(table.qname());
    // An empty list of columns cannot be written as "() VALUES ()" in these engines, so a row made
    // of defaults has its own form.
    if (columns.isEmpty()) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList quoted, marks;
        for (const QString &c : columns) {
            quoted << quoteIdentifier(c);
            marks << QStringLiteral("?");
        }
        sql += QStringLiteral(" (") + quoted.join(u',') + QStringLiteral(") VALUES (") + marks.join(u',') + u')';
    }
    if (m_dialect == Dialect::Postgres) {
        // The new key comes back with the INSERT itself, so it needs no second round trip and
        // cannot be mixed up with the row of another connection.
        sql += QStringLiteral(" RETURNING ") + rowKey(table);
        return scalar(sql, values).toLongLong();
    }
    requireOpen(m_open);
#ifdef LUMO_SQLITE_NATIVE
    if (m_native) {
        m_native->exec(sql, values);
        return m_native->lastInsertId();
    }
#endif
    return runQt(sql, values).lastInsertId().toLongLong();
}

// The engine keeps one last id per connection. Another insert in between, by whatever part of the
// program uses this connection, replaces it, so it must be read straight after the insert it
// belongs to.
qint64 Database::lastInsertId()
{
    requireOpen(m_open);
#ifdef LUMO_SQLITE_NATIVE
    if (m_native)
        return m_native->lastInsertId();
#endif
    return scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
}

// ---------------------------------------------------------------------------------------------
// Transactions

void Database::begin()
{
    // IMMEDIATE takes SQLite's write lock at the start. A plain BEGIN would take it at the first
    // change, where another writer could make the transaction fail halfway through its work.
    exec(m_dialect == Dialect::Sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    // Noted after BEGIN, because running it may have opened a new session and raised the number.
    // Noted earlier, it would make commit refuse a sound transaction.
    m_txSession = m_session;
}

void Database::commit()
{
    // The server dropped the session this transaction wrote in: nothing of it was kept.
    if (m_lost || m_txSession != m_session)
        throw DataError(connection::MsgLost, DataError::Reach::Connection);
    exec(QStringLiteral("COMMIT"));
}

void Database::rollback()
{
    if (m_lost || m_txSession != m_session)
        return; // the server ended the transaction with the session
    // Called from the destructor of Transaction, where an exception leaving it would end the
    // program, so an engine's refusal stops here.
    try {
        exec(QStringLiteral("ROLLBACK"));
    } catch (const DataError &) {
        // Nothing to roll back: the engine already ended the transaction.
    }
}

// Transactions may be nested: just the outermost one sends BEGIN, and the inner ones raise the
// depth. The depth goes up after begin, so a BEGIN that fails leaves it at 0.
Database::Transaction::Transaction(Database &db) : m_db(db)
{
    if (m_db.m_txDepth == 0)
        m_db.begin();
    ++m_db.m_txDepth;
}

// An inner transaction left without commit just lowers the depth. Its changes are undone with the
// outermost one, which normally goes the same way because the exception passes through it too.
Database::Transaction::~Transaction()
{
    if (m_done)
        return;
    if (--m_db.m_txDepth == 0)
        m_db.rollback();
}

void Database::Transaction::commit()
{
    if (m_done)
        return;
    // Marked before COMMIT is sent: if that throws, the destructor must not lower the depth a
    // second time.
    m_done = true;
    if (--m_db.m_txDepth == 0)
        m_db.commit();
}

// ---------------------------------------------------------------------------------------------
// Repeated statements

struct Database::Repeated::Impl {
    // Holds one of two things: st on the native route, or q with the session it was prepared in.
    // The methods test st first and use q when it is null. The Database must outlive this object.
    Database &db;
#ifdef LUMO_SQLITE_NATIVE
    sqlite3_stmt *st = nullptr;
    std::vector<QByteArray> texts; // bound without copying, kept until the next run
#endif
    std::optional<QSqlQuery> q;
    int session = 0;
    explicit Impl(Database &d) : db(d) {}
};

Database::Repeated::Repeated(Database &db, const QString &sql) : m(std::make_unique<Impl>(db))
{
    requireOpen(db.m_open);
#ifdef LUMO_SQLITE_NATIVE
    if (db.m_native) {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(db.m_native->handle(), utf8.constData(), int(utf8.size()), &m->st, nullptr) != SQLITE_OK)
            throw db.m_native->error();
        // One entry more than there are parameters, so that SQLite's positions, counted from 1,
        // serve as indexes: three parameters give four entries and entry 0 stays unused.
        m->texts.resize(size_t(sqlite3_bind_parameter_count(m->st)) + 1);
        return;
    }
#endif
    db.ensureConnected();
    // Read after ensureConnected, which may have started a new session. run compares it with the
    // current number.
    m->session = db.m_session;
    m->q.emplace(db.qdb());
    m->q->setForwardOnly(true);
    if (!m->q->prepare(sql))
        throw db.failure(m->q->lastError());
}

Database::Repeated::~Repeated()
{
#ifdef LUMO_SQLITE_NATIVE
    // This statement is not in the cache of Native, so clearing that cache does not finalize it.
    // The object must therefore end before its Database is closed.
    if (m->st)
        sqlite3_finalize(m->st);
#endif
}

// Positions count from 1, as in SQLite; Qt counts from 0, so position 3 becomes 2 there.
void Database::Repeated::bind(int position, qint64 value)
{
#ifdef LUMO_SQLITE_NATIVE
    if (m->st) {
        sqlite3_bind_int64(m->st, position, value);
        return;
    }
#endif
    m->q->bindValue(position - 1, QVariant(value));
}

// A null QString is written as NULL, an empty one as an empty text; the two are different values
// in the database.
void Database::Repeated::bind(int position, const QString &text)
{
#ifdef LUMO_SQLITE_NATIVE
    if (m->st) {
        if (text.isNull()) {
            sqlite3_bind_null(m->st, position);
            return;
        }
        // Storing the new text may free the bytes that the previous binding points to, so the new
        // binding follows at once. The engine reads this entry during run, without a copy of its
        // own.
        QByteArray &b = m->texts.at(size_t(position));
        b = text.toUtf8();
        sqlite3_bind_text(m->st, position, b.constData(), int(b.size()), SQLITE_STATIC);
        return;
    }
#endif
    m->q->bindValue(position - 1, text.isNull() ? QVariant() : QVariant(text));
}

int Database::Repeated::run()
{
#ifdef LUMO_SQLITE_NATIVE
    if (m->st) {
        int rc;
        while ((rc = sqlite3_step(m->st)) == SQLITE_ROW) {}
        // Resetting makes the statement ready for new values but keeps those already bound, so a
        // value that stays the same need not be bound again. After a failed step the reset leaves
        // that step's error in the connection, where error() finds it.
        sqlite3_reset(m->st);
        if (rc != SQLITE_DONE)
            throw m->db.m_native->error();
        return sqlite3_changes(m->db.m_native->handle());
    }
#endif
    // Prepared in a session the server has dropped since: it is gone with it.
    if (m->db.m_lost || m->session != m->db.m_session)
        throw DataError(connection::MsgLost, DataError::Reach::Connection);
    if (!m->q->exec())
        throw m->db.failure(m->q->lastError());
    return m->q->numRowsAffected();
}

// ---------------------------------------------------------------------------------------------
// Schema

bool Database::tableExists(const QString &table)
{
    if (m_dialect == Dialect::Sqlite)
        return scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND lower(name)=lower(?)"),
                      {table})
                   .toInt() > 0;
    return scalar(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema=current_schema() "
                                 "AND lower(table_name)=lower(?)"),
                  {table})
               .toInt() > 0;
}

// The columns as the database has them, in their order there; empty when the table does not exist.
// On PostgreSQL the name must match in capitals too, unlike in tableExists.
QList<ActualColumn> Database::actualColumns(const QString &table)
{
    QList<ActualColumn> cols;
    // The row version is no column of the program's views.
    const TableDef *def = schema::find(table);
    const auto hidden = [def](const QString &name) {
        return def && def->versioned && name.compare(schema::VersionColumn, Qt::CaseInsensitive) == 0;
    };
    if (m_dialect == Dialect::Sqlite) {
        query(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {table}, [&](const SqlRow &r) {
            if (!hidden(r.value(0).toString()))
                cols.append({r.value(0).toString(), r.value(1).toString()});
            return true;
        });
    } else {
        query(QStringLiteral("SELECT column_name, data_type FROM information_schema.columns WHERE "
                             "table_schema=current_schema() AND table_name=? ORDER BY ordinal_position"),
              {table}, [&](const SqlRow &r) {
                  // lumo_rowid is the key that createTableSql adds for the program's own use. Like
                  // the row version, it is no column of the definition and is left out.
                  if (r.value(0).toString() != u"lumo_rowid" && !hidden(r.value(0).toString()))
                      cols.append({r.value(0).toString(), r.value(1).toString()});
                  return true;
              });
    }
    return cols;
}

// Builds the statement from the stored columns and leaves out those the definition does not store.
// With nameOverride the same table is described under another name.
QString Database::createTableSql(const TableDef &table, const QString &nameOverride) const
{
    QStringList defs;
    for (const auto &c : table.columns) {
        if (!c.stored())
            continue;
        const QString q = quoteIdentifier(c.qname());
        QString d = q + u' ';
        if (m_dialect == Dialect::Sqlite) {
            // SQLite takes a value of any type into any column: "12a" would stay a text in an
            // INTEGER column. The CHECKs refuse that, with the same ranges that toStorage applies
            // beforehand.
            switch (c.type) {
            case ColumnType::Integer:
                d += QStringLiteral("INTEGER CHECK (%1 IS NULL OR (typeof(%1)='integer' AND %1 BETWEEN -2147483648 AND "
                                    "2147483647))")
                         .arg(q);
                break;
            case ColumnType::ShortInteger:
                d += QStringLiteral("SMALLINT CHECK (%1 IS NULL OR (typeof(%1)='integer' AND %1 BETWEEN -32768 AND 32767))")
                         .arg(q);
                break;
            // The engine does not enforce this width; toWritten does, for columns whose definition
            // asks for it.
            case ColumnType::Text:
                d += QStringLiteral("VARCHAR(%1)").arg(c.width);
                break;
            case ColumnType::Memo:
                d += QStringLiteral("LONGTEXT");
                break;
            case ColumnType::Decimal:
                d += QStringLiteral("DECIMAL(18,0) CHECK (%1 IS NULL OR typeof(%1) IN ('integer','real'))").arg(q);
                break;
            // datetime() yields NULL for a text that it cannot read as a date, so this CHECK lets
            // through just texts that SQLite's date functions understand.
            case ColumnType::DateTime:
                d += QStringLiteral("DATETIME CHECK (%1 IS NULL OR (typeof(%1)='text' AND datetime(%1) IS NOT NULL))").arg(q);
                break;
            case ColumnType::YesNo:
                d += QStringLiteral("BOOLEAN NOT NULL DEFAULT 0 CHECK (%1 IN (0,1))").arg(q);
                break;
            // An INTEGER PRIMARY KEY is the rowid itself, so lastInsertId returns this column's
            // value. AUTOINCREMENT keeps the number of a deleted row from being given out again.
            case ColumnType::AutoNumber:
                d += QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
                break;
            }
        } else {
            // PostgreSQL enforces the types itself, so just the yes/no column, kept as a small
            // number, needs a CHECK.
            switch (c.type) {
            case ColumnType::Integer:
                d += QStringLiteral("integer");
                break;
            case ColumnType::ShortInteger:
                d += QStringLiteral("smallint");
                break;
            case ColumnType::Text:
            case ColumnType::Memo:
                d += QStringLiteral("text");
                break;
            case ColumnType::Decimal:
                d += QStringLiteral("numeric");
                break;
            case ColumnType::DateTime:
                d += QStringLiteral("timestamp");
                break;
            case ColumnType::YesNo:
                d += QStringLiteral("smallint NOT NULL DEFAULT 0 CHECK (%1 IN (0,1))").arg(q);
                break;
            case ColumnType::AutoNumber:
                d += QStringLiteral("serial PRIMARY KEY");
                break;
            }
        }
        defs << d;
    }
    // Without an own number column PostgreSQL has no lasting row number to rely on, so a table
    // gets one here. rowKey refers to it by this name.
    if (m_dialect == Dialect::Postgres && !table.hasAutoNumber())
        defs << QStringLiteral("lumo_rowid bigserial PRIMARY KEY");
    // Last, where adding it to an earlier program's table puts it too (addMissingRowVersion).
    if (table.versioned)
        defs << quoteIdentifier(schema::VersionColumn) + QStringLiteral(" integer NOT NULL DEFAULT 0");
    const QString name = nameOverride.isEmpty() ? table.qname() : nameOverride;
    return QStringLiteral("CREATE TABLE ") + quoteIdentifier(name) + QStringLiteral(" (\n  ") +
        defs.join(QStringLiteral(",\n  ")) + QStringLiteral("\n)");
}

void Database::createTable(const TableDef &table)
{
    // hasRowVersion may have been asked while the table was missing and remembered "no". The table
    // about to be made can have the column, so that answer is dropped.
    m_rowVersion.remove(&table);
    // Both engines can undo CREATE TABLE, so a failure at an index does not leave a table behind
    // without its protection against duplicates.
    Transaction tx(*this);
    exec(createTableSql(table));
    createIndexes(table);
    tx.commit();
}

// Tables are recognised by address, so just the schema's own definitions match and a copied
// TableDef would get no index. IF NOT EXISTS allows it to be called again on a finished table.
void Database::createIndexes(const TableDef &table)
{
    // A second student with the same school number is refused; so is the same student twice
    // on the same day in the absence list.
    if (&table == &schema::teldefteri)
        exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS teldefteri_ogrencino ON teldefteri (\"ogrencino\")"));
    else if (&table == &schema::devamBuffer)
        exec(QStringLiteral(
            "CREATE UNIQUE INDEX IF NOT EXISTS devambuffer_ogrencino_tarihi ON \"devamBuffer\" (\"ogrencino\", \"tarihi\")"));
    else if (&table == &schema::teldefteri2)
        exec(QStringLiteral("CREATE INDEX IF NOT EXISTS teldefteri2_ogrencino ON teldefteri2 (\"ogrencino\")"));
    else if (&table == &schema::secimler)
        // Leads with the table and the workstation: a count, a clear and a lookup each read one range.
        exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS secimler_anahtar ON secimler (\"tablo\", \"istasyon\", "
                            "\"kayit\")"));
}

// ---------------------------------------------------------------------------------------------
// Values

QString Database::dateTimeText(const QDateTime &dt)
{
    // Written by hand: QDateTime::toString goes through the locale machinery, which imports
    // feel at tens of thousands of rows.
    if (!dt.isValid())
        return {};
    const QDate d = dt.date();
    const QTime t = dt.time();
    // The fixed layout below has four places for the year, so other years take the slower general
    // way.
    if (d.year() < 0 || d.year() > 9999)
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Exactly the 19 characters of "yyyy-MM-dd HH:mm:ss"; milliseconds are dropped. put writes
    // from the right and fills with zeros, so month 3 at place 5 with width 2 becomes "03".
    char16_t out[19];
    auto put = [&out](int at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            out[at + i] = char16_t(u'0' + value % 10);
    };
    put(0, d.year(), 4);
    out[4] = u'-';
    put(5, d.month(), 2);
    out[7] = u'-';
    put(8, d.day(), 2);
    out[10] = u' ';
    put(11, t.hour(), 2);
    out[13] = u':';
    put(14, t.minute(), 2);
    out[16] = u':';
    put(17, t.second(), 2);
    return QString::fromUtf16(out, 19);
}

QString Database::dayText(const QDate &d)
{
    // UTC is used just to carry the day: it has a midnight on every day and needs no time zone
    // lookup. The text contains no zone, so the result is the plain day at 00:00:00.
    return dateTimeText(QDateTime(d, QTime(0, 0), Qt::UTC));
}

namespace {
// A comma is the decimal sign just when no point is present: "12,5" gives 12.5, while "1.234,5"
// keeps its comma and is refused. "nan" and "inf" are refused as well, since no column here can
// hold them.
std::optional<double> parseNumber(QString s)
{
    s = s.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    if (!s.contains(u'.'))
        s.replace(u',', u'.');
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// "yyyy-MM-dd HH:mm:ss", the stored form, read without the general parser.
std::optional<QDateTime> parseStored(const QString &s)
{
    if (s.size() != 19 || s.at(4) != u'-' || s.at(7) != u'-' || s.at(10) != u' ' || s.at(13) != u':' || s.at(16) != u':')
        return std::nullopt;
    // Returns -1 when a place holds no digit. QDate and QTime then come out invalid, so one check
    // after them covers wrong characters and impossible days alike.
    auto num = [&](int from, int len) {
        int v = 0;
        for (int i = from; i < from + len; ++i) {
            const int d = s.at(i).unicode() - '0';
            if (d < 0 || d > 9)
                return -1;
            v = v * 10 + d;
        }
        return v;
    };
    const QDate date(num(0, 4), num(5, 2), num(8, 2));
    const QTime time(num(11, 2), num(14, 2), num(17, 2));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

std::optional<QDateTime> parseDateTime(const QString &text)
{
    // The stored form is tried first since it is the cheapest to read; the list follows in order
    // and the first format that fits wins. Text with dots is read day first, so "5.3.2024" is 5
    // March.
    if (auto stored = parseStored(text))
        return stored;
    const QString s = text.trimmed();
    static const QStringList formats = {
        QStringLiteral("yyyy-MM-dd HH:mm:ss"),    QStringLiteral("yyyy-MM-ddTHH:mm:ss"), QStringLiteral("yyyy-MM-dd"),
        QStringLiteral("d.M.yyyy H:mm:ss"),       QStringLiteral("d.M.yyyy H:mm"),       QStringLiteral("d.M.yyyy"),
        QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")};
    for (const QString &f : formats) {
        QDateTime dt = QDateTime::fromString(s, f);
        if (dt.isValid())
            return dt;
        // For a format without a time the day alone is tried as well. startOfDay gives the first
        // moment that exists on it, which matters where the clock is put forward at midnight.
        if (!f.contains(u'H')) {
            const QDate d = QDate::fromString(s, f);
            if (d.isValid())
                return d.startOfDay();
        }
    }
    return std::nullopt;
}

// "d.M.yyyy", "d.M.yyyy H:mm" and "d.M.yyyy H:mm:ss" (the Turkish forms the program writes) and
// the stored "yyyy-MM-dd HH:mm:ss", as the stored text, read without building a QDateTime, which
// consults the time zone for every value. Empty when the text has another form or no such day.
std::optional<QString> storedText(QStringView s)
{
    // Splits the text into up to six numbers, n being the one in progress. "5.3.2024 9:07" fills
    // 5, 3, 2024, 9 and 7, ends with n = 4 and gives "2024-03-05 09:07:00".
    s = s.trimmed();
    int part[6] = {0, 0, 0, 0, 0, 0};
    int digits[6] = {0, 0, 0, 0, 0, 0};
    int n = 0;
    // A "-" after four characters marks the year-first form; it changes the expected separators
    // and which part is the year.
    const bool iso = s.size() >= 10 && s.at(4) == u'-';
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t ch = s.at(i).unicode();
        if (ch >= u'0' && ch <= u'9') {
            // Four digits are the most that a part can need, the year. The limit also keeps a long
            // run of digits from overflowing the number.
            if (++digits[n] > 4)
                return std::nullopt;
            part[n] = part[n] * 10 + (ch - u'0');
            continue;
        }
        // The expected separator depends on how many parts are done: two date signs, then one
        // space, then colons. An empty part, as in "5..2024", and anything after the seconds are
        // refused.
        const char16_t sep = n < 2 ? (iso ? u'-' : u'.') : n == 2 ? u' ' : u':';
        if (ch != sep || digits[n] == 0 || n == 5)
            return std::nullopt;
        ++n;
    }
    // A date alone ends at n = 2, hours and minutes at 4, seconds at 5. An hour without minutes (n
    // = 3) is not one of the accepted forms.
    if (digits[n] == 0 || (n != 2 && n != 4 && n != 5))
        return std::nullopt;
    const int day = iso ? part[2] : part[0];
    const int year = iso ? part[0] : part[2];
    // A year of two digits, as in "5.3.24", would otherwise be read as the year 24.
    if (digits[iso ? 0 : 2] != 4)
        return std::nullopt;
    const QDate date(year, part[1], day);
    const QTime time(part[3], part[4], part[5]);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    QString out(19, u'0');
    auto put = [&out](int at, int value, int width) {
        for (int i = at + width - 1; i >= at; --i, value /= 10)
            out[i] = QChar(u'0' + value % 10);
    };
    put(0, year, 4);
    out[4] = u'-';
    put(5, part[1], 2);
    out[7] = u'-';
    put(8, day, 2);
    out[10] = u' ';
    put(11, part[3], 2);
    out[13] = u':';
    put(14, part[4], 2);
    out[16] = u':';
    put(17, part[5], 2);
    return out;
}

// Does not return, so callers may go on after it as if the value were good, for example by reading
// an optional they have just tested.
[[noreturn]] void refuse(const ColumnDef &c, const QVariant &v, const char *what)
{
    throw DataError(QStringLiteral("\"%1\" değeri %2 alanına yazılamaz (%3 bekleniyor).")
                        .arg(v.toString(), c.qname(), QString::fromUtf8(what)));
}
} // namespace

// toStorage plus the width check for text columns that ask for it. Too long a text is refused
// rather than cut, so nothing is lost unnoticed.
QVariant Database::toWritten(const ColumnDef &c, const QVariant &v) const
{
    QVariant stored = toStorage(c, v);
    if (c.type != ColumnType::Text || c.width <= 0 || !c.widthEnforced || stored.typeId() != QMetaType::QString)
        return stored;
    const QString text = stored.toString();
    // A text has at most as many characters as UTF-16 units, so one that fits by units needs no
    // counting.
    if (text.size() <= c.width)
        return stored;
    // Characters as the server counts them: a pair of surrogates is one.
    qsizetype length = 0;
    // Two letters and one emoji are 4 units but 3 characters, and therefore fit a width of 3.
    for (const QChar ch : text)
        if (!ch.isLowSurrogate())
            ++length;
    if (length > c.width)
        throw DataError(QStringLiteral("%1 alanına en çok %2 karakter yazılabilir; yazılmak istenen değer %3 karakter.")
                            .arg(c.qname())
                            .arg(c.width)
                            .arg(length));
    return stored;
}

// Brings a value of whatever type into the form that the column stores, or refuses it with a
// message that names the column. An empty text becomes NULL in number and date columns and "no" in
// a yes/no column; text columns keep it.
QVariant Database::toStorage(const ColumnDef &c, const QVariant &v) const
{
    // Yes/no columns are NOT NULL in both engines, so a missing value is written as "no"; every
    // other type stores NULL.
    if (v.isNull() || !v.isValid())
        return c.type == ColumnType::YesNo ? QVariant(0) : QVariant();
    const int t = v.typeId();
    const bool isText = t == QMetaType::QString || t == QMetaType::QByteArray;
    switch (c.type) {
    case ColumnType::Integer:
    case ColumnType::ShortInteger:
    case ColumnType::AutoNumber: {
        qint64 n = 0;
        if (t == QMetaType::Bool) {
            // True is -1 in a number column but 1 in a yes/no column. The yes/no branch below
            // accepts both spellings in a text.
            n = v.toBool() ? -1 : 0;
        } else if (isText) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return {};
            bool ok = false;
            // Whole numbers are read directly, which keeps them exact. Just a text such as "12,5"
            // goes through a double and is rounded, here to 13.
            n = s.toLongLong(&ok);
            if (!ok) {
                const auto d = parseNumber(s);
                if (!d)
                    refuse(c, v, "tam sayı");
                n = qRound64(*d);
            }
        } else if (t == QMetaType::Double || t == QMetaType::Float) {
            const double d = v.toDouble();
            // Checked before rounding, because turning an infinite or undefined number into an
            // integer has no defined result.
            if (!std::isfinite(d))
                refuse(c, v, "tam sayı");
            n = qRound64(d);
        } else {
            bool ok = false;
            n = v.toLongLong(&ok);
            if (!ok)
                refuse(c, v, "tam sayı");
        }
        // The same limits as the CHECKs in createTableSql: 40000 fits an Integer but is refused
        // for a ShortInteger. AutoNumber shares the Integer range.
        const qint64 lo = c.type == ColumnType::ShortInteger ? -32768 : -2147483648LL;
        const qint64 hi = c.type == ColumnType::ShortInteger ? 32767 : 2147483647LL;
        if (n < lo || n > hi)
            refuse(c, v, "aralıkta bir tam sayı");
        return QVariant(qlonglong(n));
    }
    case ColumnType::Decimal: {
        if (isText) {
            if (v.toString().trimmed().isEmpty())
                return {};
            const auto d = parseNumber(v.toString());
            if (!d)
                refuse(c, v, "sayı");
            return *d;
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            refuse(c, v, "sayı");
        return d;
    }
    case ColumnType::DateTime: {
        QDateTime dt;
        if (t == QMetaType::QDateTime)
            dt = v.toDateTime();
        else if (t == QMetaType::QDate) {
            // A day is written as its midnight text without a local time: building one asks
            // the C library for the time zone, which reads the zone file at every call.
            if (m_dialect == Dialect::Sqlite && v.toDate().isValid())
                return dayText(v.toDate());
            dt = v.toDate().startOfDay();
        } else if (isText) {
            if (v.toString().trimmed().isEmpty())
                return {};
            // A quick way for the usual forms, on SQLite alone, because PostgreSQL is given a
            // QDateTime. An empty answer does not mean a bad date: parseDateTime still tries its
            // other formats before the value is refused.
            if (m_dialect == Dialect::Sqlite) {
                if (auto stored = storedText(v.toString()))
                    return *stored;
            }
            const auto parsed = parseDateTime(v.toString());
            if (!parsed)
                refuse(c, v, "tarih");
            dt = *parsed;
        } else {
            refuse(c, v, "tarih");
        }
        if (!dt.isValid())
            refuse(c, v, "tarih");
        // The server column is a real timestamp and the driver writes the value for it; SQLite
        // keeps the text form that dateTimeText produces.
        if (m_dialect == Dialect::Postgres)
            return dt;
        return dateTimeText(dt);
    }
    case ColumnType::YesNo: {
        if (t == QMetaType::Bool)
            return v.toBool() ? 1 : 0;
        if (isText) {
            const QString s = v.toString().trimmed().toLower();
            if (s.isEmpty() || s == u"0" || s == u"false" || s == u"hayır")
                return 0;
            if (s == u"-1" || s == u"1" || s == u"true" || s == u"evet")
                return 1;
            refuse(c, v, "evet/hayır");
        }
        bool ok = false;
        // Any number other than 0 is a yes, so -1 and 1 are both stored as 1, which the column's
        // CHECK demands.
        const double d = v.toDouble(&ok);
        if (!ok)
            refuse(c, v, "evet/hayır");
        return d != 0 ? 1 : 0;
    }
    case ColumnType::Text:
    case ColumnType::Memo:
        // A date in a text column is written day first, as 05.03.2024, a form that parseDateTime
        // can read back.
        if (t == QMetaType::QDate)
            return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        if (t == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        return v.toString();
    }
    return v;
}

// Turns a stored value into the type that its column promises, whatever the route delivered. It
// does not throw: a date that cannot be read comes back empty, so one bad row does not stop the
// reading of a table.
QVariant Database::fromStorage(const ColumnDef &c, const QVariant &stored)
{
    if (stored.isNull() || !stored.isValid())
        return {};
    switch (c.type) {
    case ColumnType::YesNo:
        // Any number other than 0 counts as yes, as it does on writing. NULL was answered above
        // and stays empty rather than becoming "no".
        return stored.toLongLong() != 0;
    case ColumnType::DateTime: {
        if (stored.typeId() == QMetaType::QDateTime)
            return stored;
        const auto dt = parseDateTime(stored.toString());
        return dt ? QVariant(*dt) : QVariant();
    }
    case ColumnType::Decimal:
        return stored.toDouble();
    case ColumnType::Integer:
    case ColumnType::ShortInteger:
    case ColumnType::AutoNumber:
        return stored.toLongLong();
    case ColumnType::Text:
    case ColumnType::Memo:
        return stored.toString();
    }
    return stored;
}

} // namespace lumo
