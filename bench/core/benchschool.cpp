/*
 * Makes the school that the benchmarks read and gives them a raw SQLite connection and a memory
 * reading to measure with. A school is filled once per student count and kept in the temporary
 * folder, where later calls and other programs find it by its database file. All its values are
 * computed from the row index, so two schools of the same size hold the same students.
 */
#include "benchschool.h"

#include "core/database.h"
#include "core/installation.h"
#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <unistd.h>

namespace lumo::bench {

namespace {
void fillSchool(const ProgramFolder &folder, int students)
{
    prepareProgramFolder(folder);
    Database db(QStringLiteral("bench_fill"));
    ConnectionSettings s;
    s.driver = QStringLiteral("QSQLITE");
    s.database = folder.contactDatabase();
    db.open(s);
    const QStringList first = {"Ayşe", "Mehmet", "Zeynep", "Mustafa", "Elif", "Ahmet", "Büşra", "Çağrı", "Şeyma", "Ömer"};
    const QStringList last = {"Yılmaz", "Kaya", "Demir", "Şahin", "Çelik", "Öztürk", "Aydın", "Özdemir", "Arslan", "Doğan"};
    Database::Transaction tx(db);
    for (int i = 0; i < students; ++i) {
        // 25 students to a class, four grades to a letter, repeating after 1,200: student 130 gets
        // 9 + 5 % 4 = 10 and letter 1, so "10B".
        const QString cls = QString::number(9 + (i / 25) % 4) + QChar(u'A' + (i / 100) % 12);
        // The index at the end of the name keeps names unique, and every 50th student has no
        // phone.
        db.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Sinifi, Telefon1, toplamDevamsizlik, "
                               "dogumgunu) VALUES (?,?,?,?,?,?)"),
                {100000 + i, first[i % 10] + u' ' + last[(i / 10) % 10] + u' ' + QString::number(i), cls,
                 i % 50 == 0 ? QVariant() : QVariant(QStringLiteral("0599%1").arg(1000000 + i)), double(i % 13),
                 QStringLiteral("2010-%1-%2 00:00:00")
                     .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                     .arg(1 + i % 28, 2, 10, QLatin1Char('0'))});
    }
    tx.commit();
    // Closed here because the caller renames the folder next.
    db.close();
}
} // namespace

QString schoolFolder(int students)
{
    // "m": the marks kept per workstation, so a file cached before them is not taken.
    const QString root = QDir::tempPath() + QStringLiteral("/lumo-bench-school-m-%1").arg(students);
    if (QFile::exists(ProgramFolder(root).contactDatabase()))
        return root;
    // Made beside its place and renamed into it: programs run side by side (the tests) never
    // see a half-filled school.
    const QString making = root + QStringLiteral(".%1").arg(::getpid());
    // Clears what an earlier process with the same id may have left.
    QDir(making).removeRecursively();
    fillSchool(ProgramFolder(making), students);
    if (!QDir().rename(making, root))
        QDir(making).removeRecursively(); // another program made it first
    return root;
}

RawDb::RawDb(const QString &path)
{
    sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    // Waits up to five seconds for another connection's lock instead of failing at once.
    sqlite3_busy_timeout(m_db, 5000);
}

RawDb::~RawDb()
{
    sqlite3_close(m_db);
}

long residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    // The second field is the resident page count: 2,560 pages of 4,096 bytes give 10 MiB.
    return parts.size() > 1 ? parts[1].toLong() * sysconf(_SC_PAGESIZE) : 0;
}

} // namespace lumo::bench
