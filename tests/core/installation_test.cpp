#include "core/installation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumo;

namespace {
void makeData(const QString &dir)
{
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile f(dir + QStringLiteral("/bag0.vtb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
} // namespace

// Where the installation data is found for an executable in a given folder.
TEST(InstallationData, FoundRelativeToTheExecutableOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = QDir(dir.path()).canonicalPath();
    struct Case {
        const char *name;
        QString exeDir;
        QString dataDir; // made before the lookup; empty: none
        QString expected;
    };
    const Case cases[] = {
        {"installed prefix", root + QStringLiteral("/usr/bin"), root + QStringLiteral("/usr/share/lumosms/data"),
         root + QStringLiteral("/usr/share/lumosms/data")},
        {"one folder", root + QStringLiteral("/LumoSMS"), root + QStringLiteral("/LumoSMS/data"),
         root + QStringLiteral("/LumoSMS/data")},
        // Outside the build tree the source tree's copy is never taken.
        {"installed without data", root + QStringLiteral("/bos/bin"), {}, {}},
        {"build tree",
         QStringLiteral(LUMO_TEST_BUILD_DIR "/app"),
         {},
         QDir(QStringLiteral(LUMO_TEST_SOURCE_DIR "/data")).absolutePath()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(c.exeDir);
        if (!c.dataDir.isEmpty())
            makeData(c.dataDir);
        EXPECT_EQ(installationDataDir(c.exeDir), c.expected);
    }
}
