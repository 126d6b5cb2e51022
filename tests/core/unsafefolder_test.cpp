// Program folders that another user of the computer could change: warned about at start, and no
// account password is written through a connection template that someone else could swap.
#include "core/settings.h"
#include "core/startup.h"
#include "support/programfixture.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace lumo;
using lumo::test::ProgramFixture;

#ifdef Q_OS_UNIX
namespace {
// Each case starts from a fresh ProgramFixture, changes modes or owners inside its folder, then
// compares two answers: startup::folderWarning for the whole folder and
// startup::accountWriteRefusal for the template that the settings point to. The two may differ,
// because a problem outside the template in use is worth a warning but does not block the account
// password. Expected paths and commands are kept relative to the fixture and completed with its
// root at check time. The second test switches the template number and shows that the refusal
// follows it.
void chmodTo(const QString &path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// Another user's file: only root can give one away, so the case runs where the tests run as root.
bool giveToNobody(const QString &path)
{
    // False covers both a system without such a user and a chown that is not permitted, so the
    // caller can skip the case either way. The group id of -1 leaves the group as it is; just the
    // owner changes.
    const passwd *nobody = ::getpwnam("nobody");
    return nobody && ::chown(QFile::encodeName(path).constData(), nobody->pw_uid, gid_t(-1)) == 0;
}

// An empty warned list means that no warning at all is expected. An entry of "" stands for the
// program folder itself, and %1 in a fix is later replaced by the folder's root.
struct Case {
    const char *name;
    std::function<bool(ProgramFixture &)> make; // false: this machine cannot make the case
    QStringList warned;                         // paths (relative to the program folder) in the warning
    QStringList fixes;                          // commands the warning must hold
    bool refused;                               // `account set` refused through bag0.vtb
};
} // namespace

TEST(UnsafeFolder, WarnsAtStartAndRefusesTheAccountPasswordThroughAnUnsafeTemplate)
{
    const QString me = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    // Captures by copy, because the returned function runs long after this call has ended.
    auto mode = [](const char *rel, mode_t m) {
        return [=](ProgramFixture &fx) {
            chmodTo(fx.folder().file(QString::fromLatin1(rel)), m);
            return true;
        };
    };
    // 0777 and 01777 differ by the sticky bit, which stops other users from renaming or deleting
    // files they do not own, so just the first is warned about.
    const Case cases[] = {
        {"a safe folder", [](ProgramFixture &) { return true; }, {}, {}, false},
        {"program folder writable by all", mode(".", 0777), {""}, {"chmod go-w '%1'"}, true},
        {"shared sticky folder", mode(".", 01777), {}, {}, false},
        {"veriler writable by all", mode("veriler", 0777), {"/veriler"}, {"chmod go-w '%1/veriler'"}, false},
        {"template writable by all", mode("bag0.vtb", 0666), {"/bag0.vtb"}, {"chmod go-w '%1/bag0.vtb'"}, true},
        {"template writable by a shared group",
         [](ProgramFixture &fx) {
             const QString t = fx.folder().file(QStringLiteral("bag0.vtb"));
             chmodTo(t, 0664);
             // The owner is kept and the group set to 100. Without root this succeeds only for a
             // member of that group; otherwise the case is skipped.
             return ::chown(QFile::encodeName(t).constData(), uid_t(-1), 100) == 0; // "users"
         },
         {"/bag0.vtb"},
         {"chmod go-w '%1/bag0.vtb'"},
         true},
        {"another template writable by all",
         [](ProgramFixture &fx) {
             // bag0.vtb stays the template in use, so the copy must show up in the warning yet
             // cause no refusal.
             QFile::copy(fx.folder().file(QStringLiteral("bag0.vtb")), fx.folder().file(QStringLiteral("bag1.vtb")));
             chmodTo(fx.folder().file(QStringLiteral("bag1.vtb")), 0666);
             return true;
         },
         {"/bag1.vtb"},
         {"chmod go-w '%1/bag1.vtb'"},
         false},
        {"template of another user",
         [](ProgramFixture &fx) { return giveToNobody(fx.folder().file(QStringLiteral("bag0.vtb"))); },
         {"/bag0.vtb"},
         {"chown " + me + " '%1/bag0.vtb'"},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture fx;
        if (!c.make(fx))
            continue;
        const QString root = fx.folder().root();
        const QString warning = startup::folderWarning(fx.folder());
        const QString refusal = startup::accountWriteRefusal(*fx.settings);
        if (c.warned.isEmpty()) {
            EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
        } else {
            ASSERT_TRUE(warning.startsWith(QStringLiteral("GÜVENLİK UYARISI"))) << warning.toStdString();
            // Lines are separated by \r, and the match runs from there to the colon. The root
            // alone therefore cannot be satisfied by a line about a file below it.
            for (const QString &rel : c.warned)
                EXPECT_TRUE(warning.contains(u'\r' + root + rel + QStringLiteral(": "))) << warning.toStdString();
            for (const QString &fix : c.fixes)
                EXPECT_TRUE(warning.contains(u'\r' + fix.arg(root))) << warning.toStdString();
        }
        EXPECT_EQ(!refusal.isEmpty(), c.refused) << refusal.toStdString();
        if (c.refused) {
            // The refusal names bag0.vtb even when the program folder is what others can write to,
            // since the template could be replaced through it.
            EXPECT_TRUE(refusal.startsWith(QStringLiteral("SMS hesap ayarları kaydedilmedi: veri tabanına ") + root +
                                           QStringLiteral("/bag0.vtb bağlantı şablonuyla")))
                << refusal.toStdString();
            for (const QString &fix : c.fixes)
                EXPECT_TRUE(refusal.contains(u'\r' + fix.arg(root))) << refusal.toStdString();
        }
    }
}

TEST(UnsafeFolder, TheTemplateInUseIsTheOneChecked)
{
    ProgramFixture fx;
    QFile::copy(fx.folder().file(QStringLiteral("bag0.vtb")), fx.folder().file(QStringLiteral("bag2.vtb")));
    chmodTo(fx.folder().file(QStringLiteral("bag2.vtb")), 0666);
    // bag2.vtb is already writable by all here, but it does not count until BagNo selects it.
    EXPECT_TRUE(startup::accountWriteRefusal(*fx.settings).isEmpty());
    fx.settings->writePersonal(setting::BagNo, QStringLiteral("2"));
    EXPECT_TRUE(startup::accountWriteRefusal(*fx.settings).contains(fx.folder().file(QStringLiteral("bag2.vtb"))));
}
#endif
