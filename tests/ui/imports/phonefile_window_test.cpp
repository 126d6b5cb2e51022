/*
 * Drives the contact-file import window through its own widgets and compares what it lists, counts
 * and extracts. Each test builds a temporary folder, then passes its steps to fromMenu, which
 * opens the window modally from the main menu and runs them while it is open. File choices are
 * queued in the harness's prompter before the click that asks for them, and messages are read back
 * from the same prompter, so it has to be cleared wherever only later messages matter.
 */
#include "ui/uiharness.h"

#include "imports/vcard.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::test;

namespace {
// The path is joined by the compiler from adjacent literals, so LUMO_TEST_SOURCE_DIR must be
// defined as a quoted string, without a closing slash.
QString fixture(const QString &name)
{
    return QStringLiteral(LUMO_TEST_SOURCE_DIR "/tests/fixtures/vcard/") + name;
}

class PhoneFileWindowTest : public ::testing::Test {
protected:
    PhoneFileWindowTest() : ui(UiHarness::Options{true, {}, {}, true}) {}
    Tfceptel *w() { return ui.ceptel.get(); }
    QString result() { return child<QPlainTextEdit>(w(), QStringLiteral("Memo1"))->toPlainText(); }
    QString count() { return child<QLabel>(w(), QStringLiteral("Label1"))->text(); }
    // Sends a real press and release, so it belongs inside fromMenu, where the window is on
    // screen.
    void click(const char *name) { QTest::mouseClick(child<QPushButton>(w(), QString::fromLatin1(name)), Qt::LeftButton); }
    // The main window's menu command opens the window modally; `inside` runs while it is open.
    void fromMenu(const std::function<void()> &inside)
    {
        // Looks one level deep: each entry of the menu bar must carry a menu, and a command inside
        // a submenu would not be found.
        QAction *command = nullptr;
        for (QAction *menu : ui.form1->menuBar()->actions())
            for (QAction *a : menu->menu()->actions())
                if (a->text() == QStringLiteral("Cep Telefonundan telefon numaralarını al( vcf formatında)"))
                    command = a;
        // A failed ASSERT leaves only fromMenu; the calling test goes on after it.
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->isEnabled());
        // Stays false if the window never opens, so steps that never ran cannot pass unnoticed.
        bool opened = false;
        whileModal(
            w(),
            [&] {
                opened = w()->isModal() && w()->isVisible();
                inside();
            },
            [&] { command->trigger(); });
        EXPECT_TRUE(opened);
    }
    UiHarness ui;
};
} // namespace

TEST_F(PhoneFileWindowTest, ListsTheFoldersContactFilesAndExtractsTheirMobileNumbers)
{
    QTemporaryDir dir;
    for (const char *name : {"ios_kisiler.vcf", "android_rehber.vcf", "notlar.vcf"})
        ASSERT_TRUE(QFile::copy(fixture(QString::fromLatin1(name)), dir.filePath(QString::fromLatin1(name))));
    // The same contents under two names: only the ending decides that Yedek.VCF is listed and
    // okul.txt is not.
    QFile::copy(fixture(QStringLiteral("google_v4.vcf")), dir.filePath(QStringLiteral("Yedek.VCF")));
    QFile::copy(fixture(QStringLiteral("google_v4.vcf")), dir.filePath(QStringLiteral("okul.txt")));
    fromMenu([&] {
        EXPECT_EQ(w()->windowTitle(), QStringLiteral("fceptel"));
        EXPECT_EQ(result(), QStringLiteral("Memo1"));
        // The chosen file merely points to its folder; it is not itself in the list below.
        ui.prompter().queueFile(dir.filePath(QStringLiteral("okul.txt")));
        click("Button1");
        auto *list = child<QListWidget>(w(), QStringLiteral("FileListBox1"));
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text();
        // The order ignores case: by character code, Y would come before the small letters.
        EXPECT_EQ(shown, (QStringList{"android_rehber.vcf", "ios_kisiler.vcf", "notlar.vcf", "Yedek.VCF"}));
        EXPECT_EQ(count(), QStringLiteral("4"));

        ui.prompter().clear();
        click("Button2");
        // Results are added below the text the memo starts with. Lines go by number, not by
        // person, so Elif Çelik has two, and the closing 9 counts the number lines.
        EXPECT_EQ(result(),
                  QStringLiteral("Memo1\n"
                                 "05321112233 \"Ayşe Yılmaz\"\n"
                                 "+905321112244 \"Ali Kaya\"\n"
                                 "05441112255 \"Şule Gülşen İpekçi Öztürk\"\n"
                                 "05051112277 \"Servis\"\n"
                                 "+905321112288 \"Elif Çelik\"\n"
                                 "05551112299 \"Elif Çelik\"\n"
                                 "+905321112345 \"Ömer Işık\"\n"
                                 "05321112200 \"Hatice Nur Doğan\"\n"
                                 "+905321112300 \"Zeynep Şahin\"\n"
                                 "9"));
        // notlar.vcf has the right ending but not the right contents: it is listed, told once, and
        // does not stop the extraction.
        EXPECT_EQ(ui.prompter().infos(), QStringList{vcard::notVCardText(QStringLiteral("notlar.vcf"))});
    });
}

TEST_F(PhoneFileWindowTest, AFolderWithoutContactFilesIsTold)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("liste.xls")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    fromMenu([&] {
        // Extracting before a folder is chosen gives the first of the two messages; choosing a
        // folder without contact files gives the second.
        click("Button2");
        ui.prompter().queueFile(f.fileName());
        click("Button1");
        EXPECT_EQ(count(), QStringLiteral("0"));
        click("Button1"); // cancelled: nothing changes
        EXPECT_EQ(ui.prompter().infos(), (QStringList{vcard::MsgNoFiles, vcard::MsgNoFiles}));
        EXPECT_EQ(result(), QStringLiteral("Memo1"));
    });
}
