// Files that hold secrets, and files written where other users can write, on a shared school PC.
#include "core/database.h"
#include "core/errors.h"
#include "core/installation.h"
#include "core/settings.h"
#include "core/textfile.h"
#include "support/programfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace lumo;
using lumo::test::ProgramFixture;

#ifdef Q_OS_UNIX
namespace {
// Uses lstat so that a symbolic link is reported itself rather than its target. The mask drops the
// file type and keeps the permission bits. A failed call gives 0, which equals none of the modes
// expected in these tests.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// The usual umask of a desktop session, for the length of one test.
class UsualUmask {
public:
    // Under 022 a file created with default rights becomes 0644 and a folder 0755, so a result of
    // 0600 or 0700 shows that the program restricted it itself. The mask belongs to the whole
    // process, hence the old one is kept for the destructor.
    UsualUmask() : m_old(::umask(022)) {}
    ~UsualUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// A file that cannot be opened gives an empty array, which then fails the comparison with the
// expected bytes.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
} // namespace

TEST(PrivateFiles, ANewProgramFolderAndItsDatabasesAreTheOwnersAlone)
{
    UsualUmask umask;
    QTemporaryDir dir;
    // The parent folder "kullanici" does not exist either, so the whole path has to be created.
    const ProgramFolder folder(dir.filePath(QStringLiteral("kullanici/sms_gonderme")));
    prepareProgramFolder(folder);
    EXPECT_EQ(modeOf(folder.root()), 0700u);
    EXPECT_EQ(modeOf(folder.contactDatabase()), 0600u);
    EXPECT_EQ(modeOf(folder.absenceDatabase()), 0600u);

    // The engine's journal files take the database's mode.
    Database db(QStringLiteral("privatefiles"));
    ConnectionSettings s;
    s.driver = QStringLiteral("QSQLITE");
    s.database = folder.contactDatabase();
    db.open(s);
    // A write is needed before the next check, since the -wal file appears when the database is
    // changed.
    db.exec(QStringLiteral("UPDATE kullanicilar SET nilosms_sifresi = 'gizli'"));
    // Has to be checked while the connection is open: SQLite normally removes the -wal file when
    // the last connection closes.
    ASSERT_TRUE(QFileInfo::exists(folder.contactDatabase() + QStringLiteral("-wal")));
    EXPECT_EQ(modeOf(folder.contactDatabase() + QStringLiteral("-wal")), 0600u);
    db.close();
}

TEST(PrivateFiles, ASharedInstallationFolderKeepsItsMode)
{
    UsualUmask umask;
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("okul"));
    ASSERT_TRUE(QDir().mkdir(root));
    ASSERT_TRUE(QFile::setPermissions(root,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    prepareProgramFolder(ProgramFolder(root));
    EXPECT_EQ(modeOf(root), 0775u);
}

TEST(PrivateFiles, PersonalValuesAreTheOwnersAlone)
{
    UsualUmask umask;
    ProgramFixture fx(false);
    fx.settings->writePersonal(setting::DatabasePassword, QStringLiteral("kestane"));
    EXPECT_EQ(modeOf(fx.settings->personalDir()), 0700u);
    const QString file = fx.settings->personalDir() + QStringLiteral("/vtSifre.mts");
    EXPECT_EQ(modeOf(file), 0600u);
    // A file left readable by an earlier version is tightened when it is written again.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // The permissions were just widened to 0644, so this write has to restrict an existing file, a
    // different case from creating a new one.
    fx.settings->writePersonal(setting::DatabasePassword, QStringLiteral("kestane2"));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(fx.settings->readPersonal(setting::DatabasePassword), QStringLiteral("kestane2"));
}

TEST(PrivateFiles, ALinkPlantedInTheTemporaryFolderIsNotFollowed)
{
    UsualUmask umask;
    ProgramFixture fx(false);
    // The exact path writeTempLine uses for this name, so the write is bound to meet the link.
    const QString planted = fx.path(QStringLiteral("temp/anaveriyeri.mts"));
    const QString victim = fx.path(QStringLiteral("kurban.txt"));
    {
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("önemli");
    }
    // The two targets fail in different ways if a link is followed: the first file would lose its
    // content, and the second would come into being through a dangling link.
    struct Case {
        const char *name;
        QString target; // what the planted link points at
    } cases[] = {
        {"an existing file", victim},
        {"a file yet to be made", fx.path(QStringLiteral("yeni.txt"))},
    };
    for (const auto &c : cases) {
        // The first round leaves a regular file at this path, and QFile::link does not replace an
        // existing file.
        QFile::remove(planted);
        ASSERT_TRUE(QFile::link(c.target, planted)) << c.name;
        fx.settings->writeTempLine(QStringLiteral("anaveriyeri"), QStringLiteral("/okul/veriler/1/vt.db"));
        // This must hold before the content check means anything, because bytesOf would read
        // through a link and find the same text.
        EXPECT_FALSE(QFileInfo(planted).isSymLink()) << c.name;
        EXPECT_EQ(bytesOf(planted), QByteArray("/okul/veriler/1/vt.db\r\n")) << c.name;
        EXPECT_EQ(modeOf(planted), 0600u) << c.name;
    }
    // Checked after both rounds, together with the absence of the second target, so that neither
    // write went through its link.
    EXPECT_EQ(bytesOf(victim), QByteArray("önemli"));
    EXPECT_FALSE(QFileInfo::exists(fx.path(QStringLiteral("yeni.txt"))));
    // Nothing else is left behind in the shared folder.
    EXPECT_EQ(QDir(fx.path(QStringLiteral("temp"))).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("anaveriyeri.mts")});
}
#endif

TEST(PrivateFiles, AFolderThatCannotTakeTheFileNamesItInTurkish)
{
    QTemporaryDir dir;
    // A regular file stands where a folder is needed, so creating something beneath it fails
    // whatever rights the user running the test has.
    const QString blocked = dir.filePath(QStringLiteral("dosya"));
    {
        QFile f(blocked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    try {
        textfile::writePrivate(blocked + QStringLiteral("/x.mts"), QStringLiteral("a"));
        ADD_FAILURE() << "written";
    } catch (const FileError &e) {
        // Only the start is compared, since the detail after the last label is left open. The path
        // appears with the platform's own separators.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("\"%1\" dosyası yazılamadı.\rKlasörün yazılabilir olduğunu ve "
                                                          "diskte yer olduğunu kontrol ediniz.\rAyrıntı: ")
                                               .arg(QDir::toNativeSeparators(blocked + QStringLiteral("/x.mts")))))
            << e.message().toStdString();
    }
}
