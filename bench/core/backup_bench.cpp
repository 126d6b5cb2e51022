// One backup of a 5,000-student school with a 100,000-row sent log (the start of a day, the
// moment before a bulk delete), beside SQLite's own online backup of the same file alone, as
// `sqlite3 vt.db ".backup x"` does it.
#include "benchprompter.h"
#include "benchschool.h"

#include "core/backup.h"
#include "core/database.h"
#include "core/installation.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/store.h"

#include "benchmain.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace lumo;
using namespace lumo::bench;

namespace {

// Time moves only through advance(), one second a call from the fixed start, so each backup of a
// run is made at a time of its own: the first at 08:00:01, the second at 08:00:02.
class FixedClock : public Clock {
public:
    QDateTime now() const override { return m_now; }
    void advance() { m_now = m_now.addSecs(1); }

private:
    QDateTime m_now{QDate(2026, 12, 15), QTime(8, 0)};
};

// The folder is declared first and so destroyed last, after the store that has its database open.
struct Fixture {
    QTemporaryDir dir;
    ProgramFolder folder;
    SilentPrompter prompter;
    StandardShell shell;
    FixedClock clock;
    std::unique_ptr<DegerDeposu> settings;
    Store store;
    qint64 bytes = 0;

    Fixture()
    {
        // A copy of the shared school, so the sent log added here stays here.
        const ProgramFolder school(schoolFolder(scaled(5000, 500)));
        folder = ProgramFolder(dir.filePath(QStringLiteral("okul")));
        QDir().mkpath(folder.file(QStringLiteral("veriler/1")));
        prepareProgramFolder(folder);
        // QFile::copy refuses to overwrite, so a database already at this path has to go before
        // the school's is copied in.
        QFile::remove(folder.contactDatabase());
        QFile::copy(school.contactDatabase(), folder.contactDatabase());
        settings = std::make_unique<DegerDeposu>(folder, shell, prompter,
                                                 std::make_unique<QSettings>(dir.filePath(QStringLiteral("r.ini")),
                                                                             QSettings::IniFormat));
        ConnectionSettings s;
        s.driver = QStringLiteral("QSQLITE");
        s.database = folder.contactDatabase();
        store.contacts().open(s);
        Database &db = store.contacts();
        // One transaction around the whole loop; without it SQLite would commit each row on its
        // own.
        Database::Transaction tx(db);
        const QString text = QStringLiteral("Sayın veli, öğrenciniz bugün okula gelmemiştir. Bilgilerinize rica ederiz.");
        // The recipients repeat every 5,000 rows, so a log of 100,000 rows holds 20 messages for
        // each student number. Row 5,003 gets number 100003 again, and its month is 1 + 5003 % 12
        // = 12.
        for (int i = 0; i < scaled(100000, 2000); ++i)
            db.exec(QStringLiteral("INSERT INTO mesajlar (mesaj, kime, durumu, tarihsaat) VALUES (?,?,?,?)"),
                    {text, QStringLiteral("0599%1 \"%2,Öğrenci Adı\";").arg(1000000 + i % 5000).arg(100000 + i % 5000),
                     QStringLiteral("iletildi(Beklemede)"),
                     QStringLiteral("2026-%1-10 09:00:00").arg(1 + i % 12, 2, 10, QLatin1Char('0'))});
        tx.commit();
        bytes = QFileInfo(folder.contactDatabase()).size();
    }
};

Fixture &fx()
{
    return shared<Fixture>();
}

void BackupOfSchool(benchmark::State &state)
{
    Fixture &f = fx();
    backup::Backups backups(f.store, *f.settings, f.clock, f.prompter);
    const QString into = f.dir.filePath(QStringLiteral("kopya"));
    for (auto _ : state) {
        f.clock.advance();
        const backup::Info made = backups.make(backup::Kind::Manual, {}, into);
        // Deleting the copy is untimed, and keeps the copies from piling up on the disk.
        state.PauseTiming();
        QDir(made.path).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["vt_db_MB"] = double(f.bytes) / 1e6;
}

// Opening both connections and closing them is timed too, since the command-line backup pays for
// that as well.
void BackupOfSchool_baseline(benchmark::State &state)
{
    Fixture &f = fx();
    const QByteArray to = QFile::encodeName(f.dir.filePath(QStringLiteral("x.db")));
    for (auto _ : state) {
        RawDb src(f.folder.contactDatabase());
        sqlite3 *dst = nullptr;
        sqlite3_open(to.constData(), &dst);
        sqlite3_backup *b = sqlite3_backup_init(dst, "main", src.handle(), "main");
        // -1 copies all remaining pages in one step.
        sqlite3_backup_step(b, -1);
        // The backup must be finished before dst is closed: sqlite3_close refuses a connection
        // that still has one.
        sqlite3_backup_finish(b);
        sqlite3_close(dst);
        state.PauseTiming();
        // Each iteration so starts without a target file.
        QFile::remove(QString::fromLocal8Bit(to));
        state.ResumeTiming();
    }
    state.counters["vt_db_MB"] = double(f.bytes) / 1e6;
}

} // namespace

BENCHMARK(BackupOfSchool)->Unit(benchmark::kMillisecond);
BENCHMARK(BackupOfSchool_baseline)->Unit(benchmark::kMillisecond);

LUMO_BENCHMARK_MAIN(QCoreApplication)
