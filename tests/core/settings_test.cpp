/*
 * Writes and reads the program's settings in their different places: personal value files,
 * registry values, one-line temporary files, and named settings with defaults and overrides. Each
 * test has its own ProgramFixture, so values do not carry over, and several look at the raw file
 * as well as the value read back. A bad name is answered with FileError, while a failed registry
 * write returns false and leaves a notice with the prompter.
 */
#include "core/errors.h"
#include "core/settings.h"
#include "core/textfile.h"
#include "support/programfixture.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

using namespace lumo;
using lumo::test::ProgramFixture;

TEST(Settings, PersonalValueRoundTripCarriesEndMark)
{
    ProgramFixture fx(false);
    fx.settings->writePersonal(QStringLiteral("bagNO"), QStringLiteral("0"));
    const QString file = fx.path(QStringLiteral("documents/sms_gonderme/bagNO.mts"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The value is followed by an end mark and a line break. Reading stops at the mark, which is
    // why the next line gets "0" without the break.
    EXPECT_EQ(f.readAll(), QByteArray("0##$00TR\r\n"));
    EXPECT_EQ(fx.settings->readPersonal(QStringLiteral("bagNO")), QStringLiteral("0"));
    EXPECT_TRUE(fx.settings->personalExists(QStringLiteral("bagNO")));
}

TEST(Settings, PersonalValueReadingCases)
{
    ProgramFixture fx(false);
    // Made by hand because the cases write their bytes straight to the file instead of going
    // through writePersonal.
    QDir().mkpath(fx.path(QStringLiteral("documents/sms_gonderme")));
    // The byte FD is not valid UTF-8 and is expected as the Turkish dotless ı, its meaning in
    // Windows-1254. The case with a byte-order mark is read as UTF-8, and the mark does not become
    // part of the value.
    struct Case {
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"elle yaz\xFDld\xFD\r\n", QStringLiteral("elle yazıldı\r\n")}, // no end mark: whole text, line break included
        {"a##$00TRb##$00TR\r\n", QStringLiteral("a")},                  // text before the first mark
        {"\xEF\xBB\xBF\xC3\xA7##$00TR", QStringLiteral("ç")},           // byte-order mark accepted
        {"", QString()},
    };
    for (const auto &c : cases) {
        QFile f(fx.path(QStringLiteral("documents/sms_gonderme/x.mts")));
        // Opening for writing truncates the file, so nothing of a longer earlier case remains
        // behind a shorter one.
        f.open(QIODevice::WriteOnly);
        f.write(c.bytes);
        f.close();
        EXPECT_EQ(fx.settings->readPersonal(QStringLiteral("x")), c.expected) << c.bytes.constData();
    }
    // A missing file reads as an empty string, just as the empty file above did, so callers who
    // need to know whether a value is present have to ask personalExists.
    EXPECT_EQ(fx.settings->readPersonal(QStringLiteral("yok")), QString());
    EXPECT_FALSE(fx.settings->personalExists(QStringLiteral("yok")));
}

TEST(Settings, NamesNeverLeaveTheFolder)
{
    ProgramFixture fx(false);
    // Covers a parent folder, both kinds of slash, an empty name and a leading dot. The backslash
    // is refused on all platforms, not only where it separates folders.
    for (const char *bad : {"../x", "a/b", "", ".gizli", "a\\b"})
        EXPECT_THROW(fx.settings->writePersonal(QString::fromLatin1(bad), QStringLiteral("v")), FileError) << bad;
}

TEST(Settings, RegistryValues)
{
    ProgramFixture fx(false);
    // A value that was never written reads as "0", which counts as false.
    EXPECT_EQ(fx.settings->readRegistry(QStringLiteral("gond_ekle1")), QStringLiteral("0"));
    EXPECT_FALSE(fx.settings->readRegistryBool(QStringLiteral("gond_ekle1")));
    EXPECT_TRUE(fx.settings->writeRegistryBool(QStringLiteral("gond_ekle1"), true));
    // True is stored as "-1", so code that reads the raw text must not compare it with "1".
    EXPECT_EQ(fx.settings->readRegistry(QStringLiteral("gond_ekle1")), QStringLiteral("-1"));
    EXPECT_TRUE(fx.settings->readRegistryBool(QStringLiteral("gond_ekle1")));
    // An empty value reads back empty: the write reports false.
    EXPECT_FALSE(fx.settings->writeRegistry(QStringLiteral("kadi"), QString()));
    // The false result for the empty value came without a notice, unlike the real write failure in
    // the next test.
    EXPECT_TRUE(fx.prompter.records().empty());
}

TEST(Settings, RegistryFailureShowsTheNotice)
{
    ProgramFixture fx(false);
    // A registry file that cannot be written: its folder is a file.
    QFile blocker(fx.path(QStringLiteral("blocked")));
    blocker.open(QIODevice::WriteOnly);
    blocker.close();
    // A separate store is built here because the fixture's own one has a registry file that can be
    // written.
    DegerDeposu store(fx.folder(), fx.shell, fx.prompter,
                      std::make_unique<QSettings>(fx.path(QStringLiteral("blocked/reg.ini")), QSettings::IniFormat));
    EXPECT_FALSE(store.writeRegistry(QStringLiteral("sondevam"), QStringLiteral("01.02.2026")));
    // Stops the test when there is no notice, as the lines below access the first record directly.
    ASSERT_EQ(fx.prompter.records().size(), 1u);
    EXPECT_EQ(fx.prompter.records()[0].title, QStringLiteral("Bildirim"));
    EXPECT_TRUE(fx.prompter.records()[0].text.contains(QStringLiteral("sondevam")));
    EXPECT_TRUE(fx.prompter.records()[0].text.endsWith(
        QStringLiteral("\rProgramı çalıştırırken üzerine sağ tıklayıp yönetici olarak çalıştır deyiniz")));
}

TEST(Settings, TemporaryOneLineFile)
{
    ProgramFixture fx(false);
    fx.settings->writeTempLine(QStringLiteral("anaveriyeri"), QStringLiteral("/okul/veriler/1/vt.db"));
    EXPECT_EQ(textfile::read(fx.path(QStringLiteral("temp/anaveriyeri.mts"))).text,
              QStringLiteral("/okul/veriler/1/vt.db\r\n"));
}

TEST(Settings, NamedSettingsDefaultsAndRunOverrides)
{
    ProgramFixture fx(false);
    // With nothing stored, the password and the timeout fall back to built-in defaults, while the
    // gateway address has none and stays empty.
    EXPECT_EQ(fx.settings->setting(setting::DatabasePassword), QStringLiteral("kestane8152"));
    EXPECT_EQ(fx.settings->setting(setting::TransportTimeout), QStringLiteral("60"));
    EXPECT_EQ(fx.settings->setting(setting::GatewayUrl), QString());
    fx.settings->setSetting(setting::GatewayUrl, QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(fx.settings->setting(setting::GatewayUrl), QStringLiteral("http://127.0.0.1:9"));
    // An override wins over the stored value, which in turn wins over the default: the port read
    // goes from 9 to 10 although the file still says 9.
    fx.settings->overrideForRun(setting::GatewayUrl, QStringLiteral("http://127.0.0.1:10"));
    EXPECT_EQ(fx.settings->setting(setting::GatewayUrl), QStringLiteral("http://127.0.0.1:10"));
    // The override is never written.
    EXPECT_EQ(fx.settings->readPersonal(setting::GatewayUrl), QStringLiteral("http://127.0.0.1:9"));
}
