#include "installation.h"

#include "database.h"
#include "errors.h"
#include "marks.h"
#include "schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace lumo {

QString installationDataDir()
{
    return installationDataDir(QCoreApplication::applicationDirPath());
}

QString installationDataDir(const QString &executableDir)
{
    QStringList candidates = {
        // Installed: <prefix>/bin beside <prefix>/share/lumosms/data.
        executableDir + QStringLiteral("/../share/lumosms/data"),
        // Everything in one folder (a copied Windows installation).
        executableDir + QStringLiteral("/data"),
    };
#if defined(LUMO_SOURCE_DATA_DIR) && defined(LUMO_BUILD_DIR)
    // Only a program run from its own build tree may use the source tree's copy; an installed
    // one must never pick up the build machine's folders.
    const QString buildDir = QFileInfo(QStringLiteral(LUMO_BUILD_DIR)).canonicalFilePath();
    const QString exeDir = QFileInfo(executableDir).canonicalFilePath();
    if (!buildDir.isEmpty() && (exeDir == buildDir || exeDir.startsWith(buildDir + u'/')))
        candidates << QStringLiteral(LUMO_SOURCE_DATA_DIR);
#endif
    for (const QString &c : std::as_const(candidates))
        if (QFileInfo(c + QStringLiteral("/bag0.vtb")).isFile())
            return QDir(c).absolutePath();
    return {};
}

namespace {
[[noreturn]] void cannotWrite(const QString &folder)
{
    throw FileError(QStringLiteral("Program klasörüne yazılamıyor: %1\rKlasörün yazılabilir olduğundan emin olunuz.")
                        .arg(QDir::toNativeSeparators(folder)));
}

void createDatabaseFile(const QString &path, bool absence)
{
    Database db(QStringLiteral("lumo_create_") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    // The file must exist before the connection opens it.
    // It will hold the gateway password: readable by its owner only (SQLite gives its journal
    // files the same mode).
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            cannotWrite(QFileInfo(path).absolutePath());
    }
    try {
        ConnectionSettings s;
        s.driver = QStringLiteral("QSQLITE");
        s.database = path;
        db.open(s);
        if (absence)
            createMissingTables(db, true);
        else
            initialiseContactDatabase(db);
        db.close();
    } catch (...) {
        db.close();
        QFile::remove(path);
        throw;
    }
}
} // namespace

void createMissingTables(Database &db, bool absenceFile)
{
    Database::Transaction tx(db);
    if (absenceFile) {
        if (!db.tableExists(schema::devamBuffer.qname()))
            db.createTable(schema::devamBuffer);
    } else {
        for (const TableDef *t : schema::contactTables()) {
            if (!db.tableExists(t->qname()))
                db.createTable(*t);
            else
                db.addMissingRowVersion(*t);
        }
        Marks(db).settle();
    }
    tx.commit();
}

void initialiseContactDatabase(Database &db)
{
    Database::Transaction tx(db);
    createMissingTables(db, false);
    // The first row of the users table is the main account.
    db.exec(QStringLiteral("INSERT INTO kullanicilar (\"KAdi\") VALUES ('admin')"));
    tx.commit();
}

void prepareProgramFolder(const ProgramFolder &folder, const QString &dataDir)
{
    const QString root = folder.root();
    // A folder made here is the user's own; a shared installation folder keeps its mode.
    if (!makePrivateDir(root))
        cannotWrite(root);
    const QString dbDir = folder.file(QStringLiteral("veriler/1"));
    if (!QDir().mkpath(dbDir))
        cannotWrite(root);

    // Installation files first, so that a shipped database file would be taken as it is.
    if (!dataDir.isEmpty()) {
        QDirIterator it(dataDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString src = it.next();
            const QString rel = QDir(dataDir).relativeFilePath(src);
            const QString dst = folder.file(rel);
            if (QFileInfo::exists(dst))
                continue;
            QDir().mkpath(QFileInfo(dst).absolutePath());
            if (!QFile::copy(src, dst))
                cannotWrite(QFileInfo(dst).absolutePath());
            if (dst.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive))
                QFile(dst).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            else
                QFile(dst).setPermissions(QFile(dst).permissions() | QFileDevice::WriteOwner);
        }
    }
    const QString contacts = folder.contactDatabase();
    if (!QFileInfo::exists(contacts))
        createDatabaseFile(contacts, false);
    const QString absence = folder.absenceDatabase();
    if (!QFileInfo::exists(absence))
        createDatabaseFile(absence, true);
}

} // namespace lumo
