#pragma once

// Backups of the program folder in "yedekler": the two databases (SQLite's online backup,
// checked after writing) and the program's own text files, one folder per moment; their
// thinning, the copy to a second place, the list and the restore.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace lumo {

class Clock;
class DegerDeposu;
class ProgramFolder;
class Prompter;
class Store;

namespace backup {

// Why a backup was made. Daily backups are thinned by calendar, the others by count.
enum class Kind { Daily, BeforeChange, BeforeRestore, Manual, Damaged };

inline const QString FolderName = QStringLiteral("yedekler");
// The folder that a second place (a USB stick, a network folder) gets its copies in.
inline const QString SecondPlaceFolder = QStringLiteral("lumosms-yedekler");
inline const QString InfoFile = QStringLiteral("yedek.txt");
// A backup being written carries this prefix until it is complete.
inline const QString WritingPrefix = QStringLiteral(".yaziliyor-");

// Kept: the newest daily backup of each of the last 7 days, 4 weeks and 12 months that have
// one, and the last 10 of the others (made on demand, before a change or a restore).
inline constexpr int KeepDays = 7;
inline constexpr int KeepWeeks = 4;
inline constexpr int KeepMonths = 12;
inline constexpr int KeepBeforeChange = 10;

inline const QString MsgPostgres = QStringLiteral(
    "Öğrenci, personel ve gönderim kayıtları PostgreSQL sunucusunda tutuluyor; bu veri tabanının yedeğini "
    "sunucunun kendi yedekleri alır (örneğin her gece cron ile pg_dump).\rProgramın yedekleri yalnız bu "
    "bilgisayardaki SQLite veri tabanları içindir; sunucunun yedeklerini okulun bilişim öğretmenine sorunuz.");
// `lumosms-cli backup` on a server: a copy of the school as a program folder of its own.
inline const QString MsgServerCopy = QStringLiteral(
    "Kayıtlar PostgreSQL sunucusunda tutuluyor; sunucunun asıl yedeklerini okulun bilişim öğretmeni alır (örneğin "
    "her gece cron ile pg_dump). Okulun kayıtlarının bir kopyası SQLite dosyaları olarak şu klasöre yazıldı:\r%1\r"
    "Bu kopya \"lumosms --home KLASÖR\" ile açılabilir ya da \"lumosms-cli db copy --from KLASÖR\" ile boş bir "
    "sunucu veri tabanına geri yüklenebilir.");
inline const QString MsgFailed = QStringLiteral("Yedek alınamadı; işleme devam ediliyor.\r%1");
inline const QString MsgSecondPlaceFailed = QStringLiteral(
    "Yedeğin kopyası ikinci yedek yerine (%1) yazılamadı. Yedek bu bilgisayardaki \"yedekler\" klasöründe "
    "duruyor.\rYerin yazılabilir olduğunu ve dolu olmadığını kontrol ediniz (bu uyarı, kopya yeniden yazılana dek "
    "bir daha gösterilmez).\r%2");
inline const QString MsgSourceDamaged = QStringLiteral(
    "Veri tabanı dosyası bozuk olduğundan yedeği alınamadı: %1\rEski yedekler silinmedi; \"Yedekten Geri Yükle\" "
    "ile sağlam bir yedeği geri yükleyebilirsiniz.");
inline const QString MsgNotBackup = QStringLiteral("Bu klasör programın bir yedeği değil: %1");
inline const QString MsgBackupDamaged = QStringLiteral(
    "Yedekteki veri tabanı bozuk, geri yüklenmedi: %1\rBaşka bir yedek seçiniz.");
inline const QString MsgCannotWrite = QStringLiteral(
    "Yedek yazılamadı: %1\rKlasörün yazılabilir olduğunu ve diskte yer olduğunu kontrol ediniz.");
inline const QString AskDamagedRestore = QStringLiteral(
    "Veri tabanı dosyası bozuk: %1\r%2 tarihli yedek sağlam (%3).\rBu yedek geri yüklensin mi? Bozuk dosya "
    "\"yedekler\" klasörüne ayrıca saklanır.");
inline const QString TitleDamaged = QStringLiteral("Veri Tabanı Bozuk");
inline const QString TitleRestore = QStringLiteral("Yedekten Geri Yükle");
inline const QString AskRestore = QStringLiteral(
    "%1 tarihli yedek (%2; %3) geri yüklensin mi?\rŞimdiki durumun yedeği önce alınır; istenirse o da "
    "sonra geri yüklenebilir.");
inline const QString MsgRestored = QStringLiteral("Yedek geri yüklendi.\rGeri yüklemeden önceki durum şu yedekte: %1");
inline const QString MsgRestartAfterRestore = QStringLiteral("Programı kapatıp yeniden açınız.");
inline const QString MsgMade = QStringLiteral("Yedek alındı ve denetlendi: %1 (%2).");
inline const QString MsgNoBackups = QStringLiteral(
    "Henüz hiç yedek alınmamış. \"Şimdi Yedek Al\" ile ilk yedeği alabilirsiniz.");
inline const QString HintRestore = QStringLiteral(
    "Program her gün ilk açılışta ve toplu silme, sınıf değiştirme, aktarım gibi işlemlerden önce yedek alır. Geri "
    "yüklemek istediğiniz yedeği seçiniz.");
inline const QString MsgChooseFirst = QStringLiteral("Lütfen önce geri yüklenecek yedeği seçiniz.");

// "29 Aralık 2026 Salı 18:15", as the lists and questions show a backup's moment.
QString whenText(const QDateTime &made);

struct Counts {
    qint64 students = -1; // -1: the table could not be counted
    qint64 staff = -1;
    qint64 groups = -1;
    qint64 sentLog = -1;
};

struct Info {
    QString path; // the backup's folder
    QDateTime made;
    Kind kind = Kind::Daily;
    QString reason; // what was about to happen (before a change)
    Counts counts;
    bool secondPlace = false; // found in the second place, not in "yedekler"

    QString name() const;
    // "Günlük", "İşlem öncesi: Seçilen öğrencileri silme", ...
    QString why() const;
    // "öğrenci 5000, personel 80, grup 12, gönderim kaydı 100000"
    QString countsText() const;
};

// The word of a kind in folder names and in the info file.
QString kindWord(Kind kind);

// Reads a backup folder (or its info file); empty when it is no complete backup.
std::optional<Info> read(const QString &path);
// Empty when the SQLite file passes `PRAGMA integrity_check`, else what the engine found.
QString checkDatabase(const QString &file);

// True when the engine finds the SQLite file damaged (not when it is missing or locked).
bool isDamaged(const QString &file);

// Which backups of a list the thinning keeps (by path); the list in any order.
QStringList keptBy(const QList<Info> &backups);

// The backups of one program folder.
class Backups {
public:
    Backups(Store &store, DegerDeposu &settings, const Clock &clock, Prompter &prompter);

    // "yedekler" of the program folder.
    QString folder() const;
    // The second place named by the setting, or empty.
    QString secondPlace() const;
    // False when the contact database is a PostgreSQL server's.
    bool available() const;

    // Writes a backup into "yedekler" (or into `intoDir`, which is then left unthinned), thins
    // "yedekler" and copies the backup to the second place. Throws FileError or DataError.
    Info make(Kind kind, const QString &reason = {}, const QString &intoDir = {});
    // Newest first: "yedekler", then the second place's own backups that "yedekler" lacks.
    QList<Info> list() const;
    // The newest backup whose databases pass the integrity check.
    std::optional<Info> newestSound() const;

    // True when today has no daily backup yet.
    bool dailyDue() const;
    // The automatic backups (first start of the day, before a change): a failure is told and
    // the program goes on. Nothing on PostgreSQL.
    void daily();
    void beforeChange(const QString &what);
    // Makes `beforeChange` run before every bulk change of both databases (the store, settings,
    // clock and prompter must live as long as the store's databases).
    void installBeforeChangeHook();

    // Restores a backup: checks it, backs up the present state (or keeps the damaged files),
    // closes the open connections, puts every file of the backup in place and opens them
    // again. Returns the backup of the present state (empty when the present was damaged).
    // Throws FileError or DataError and then leaves the program folder as it was.
    std::optional<Info> restore(const QString &path);

    // At start, a contact database found damaged: offers the newest sound backup with its date
    // and restores it when the user agrees. True when it was restored.
    bool offerForDamaged();

private:
    QString contactsFile() const;
    QString absenceFile() const;
    void thin(const QString &dir) const;
    void copyToSecondPlace(const Info &made);
    Info keepDamaged();

    Store &m_store;
    DegerDeposu &m_settings;
    const Clock &m_clock;
    Prompter &m_prompter;
};

} // namespace backup
} // namespace lumo
