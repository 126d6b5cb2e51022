#include "messaging/messagefiles.h"

#include "core/errors.h"
#include "support/programfixture.h"
#include "support/testseams.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

using namespace lumo;

namespace {
// Creates the missing folders on the way, so writing a nested path is also how the tests make
// folders. A failed open marks the test as failed but leaves only this helper.
void writeBytes(const QString &path, const QByteArray &b)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}
// A file that cannot be opened gives empty bytes, which then fail the caller's comparison.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
// Puts folder names in brackets so that they cannot be taken for files. Only the given level is
// listed; for a submenu it is called again with the children.
QStringList captions(const QList<ReadyMessageItem> &items)
{
    QStringList out;
    for (const auto &i : items)
        out << (i.isFolder ? u"["_qs + i.caption + u"]"_qs : i.caption);
    return out;
}
} // namespace

// Hidden files and an upper-case extension count, while "hmj" without a dot does not. A folder is
// shown only if its own name ends in ".hmj", so "duz klasor" is left out together with the message
// inside it.
TEST(ReadyMessageMenu, MatchingFilesAndFoldersInFileSystemOrder)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    writeBytes(root + u"/Veli Toplantısı.hmj"_qs, "a");
    writeBytes(root + u"/KARNE.HMJ"_qs, "b");
    writeBytes(root + u"/.gizli.hmj"_qs, "c");
    writeBytes(root + u"/not.txt"_qs, "d");
    writeBytes(root + u"/hmj"_qs, "e");
    writeBytes(root + u"/sablonlar.hmj/iç.hmj"_qs, "f");
    writeBytes(root + u"/sablonlar.hmj/derin.hmj/son.hmj"_qs, "g");
    writeBytes(root + u"/duz klasor/görünmez.hmj"_qs, "h");

    const auto items = readyMessageMenu(root);
    // The order is the file system's: the one a plain directory walk gives.
    QStringList walk;
    QDirIterator it(root, {u"*.hmj"_qs}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        // Four characters are the extension, so "KARNE.HMJ" becomes "KARNE". Folders keep their
        // full name.
        walk << (it.fileInfo().isDir() ? u"["_qs + it.fileName() + u"]"_qs : it.fileName().chopped(4));
    }
    EXPECT_EQ(captions(items), walk);
    // The walk above proves the order but not the content, as both could miss the same file.
    // Sorting makes a fixed list possible; "[" comes after the capital letters, which puts the
    // folder last.
    QStringList sorted = captions(items);
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{u".gizli"_qs, u"KARNE"_qs, u"Veli Toplantısı"_qs, u"[sablonlar.hmj]"_qs}));

    for (const auto &i : items) {
        if (i.isFolder) {
            EXPECT_EQ(i.hint, QString());
            QStringList inner = captions(i.children);
            inner.sort();
            // "derin.hmj" is a folder again, so "son.hmj" belongs to the next level and must not
            // appear here.
            EXPECT_EQ(inner, (QStringList{u"[derin.hmj]"_qs, u"iç"_qs}));
        } else if (i.caption == u"KARNE"_qs) {
            EXPECT_EQ(i.hint, root + u"/KARNE.HMJ"_qs);
        }
    }
    // A folder that does not exist gives an empty menu, not an error.
    EXPECT_TRUE(readyMessageMenu(root + u"/yok"_qs).isEmpty());
}

// An empty path means the caption was refused. The "&" signs are removed first, so "&&Karne" is
// accepted and "&" alone ends up as an empty name. A slash, backslash, colon or ".." is refused
// wherever it stands, even in "a..b", which keeps the result inside the folder.
TEST(ReadyMessagePath, CaptionBecomesAFileOfTheFolderOnly)
{
    const QString folder = QStringLiteral("/okul/veriler");
    struct Case {
        const char16_t *caption, *path;
    } cases[] = {
        {u"Veli &Toplantısı", u"/okul/veriler/Veli Toplantısı.hmj"},
        {u"&&Karne", u"/okul/veriler/Karne.hmj"},
        {u"..", u""},
        {u"../../etc/passwd", u""},
        {u"alt/dosya", u""},
        {u"alt\\dosya", u""},
        {u"C:dosya", u""},
        {u"", u""},
        {u"&", u""},
        {u"a..b", u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readyMessagePath(folder, QString::fromUtf16(c.caption)), QString::fromUtf16(c.path))
            << QString::fromUtf16(c.caption).toStdString();
}

TEST(ReadyMessage, LoadsFromTheTopFolderAndRefusesWhatItCannotRead)
{
    QTemporaryDir dir;
    writeBytes(dir.path() + u"/Tören.hmj"_qs, "Say\xFDn veli, t\xF6ren cuma.\r\n");
    writeBytes(dir.path() + u"/A&B.hmj"_qs, "x");
    writeBytes(dir.path() + u"/alt.hmj/İç.hmj"_qs, "y");
    EXPECT_EQ(loadReadyMessage(dir.path(), u"&Tören"_qs), u"Sayın veli, tören cuma.\r\n"_qs);

    struct Case {
        const char16_t *caption;
        bool refusedName;
    } cases[] = {
        {u"A&B", false}, // "&" removed: "AB.hmj" is not there
        {u"İç", false},  // a submenu item names a file of the top folder
        {u"../x", true},
    };
    for (const auto &c : cases) {
        const QString caption = QString::fromUtf16(c.caption);
        try {
            loadReadyMessage(dir.path(), caption);
            ADD_FAILURE() << caption.toStdString();
        } catch (const FileError &e) {
            if (c.refusedName)
                EXPECT_EQ(e.message(), u"\""_qs + caption + u"\" hazır mesajı açılamadı: geçersiz mesaj adı."_qs);
            else
                EXPECT_TRUE(e.message().contains(u"okunamadı"_qs)) << e.message().toStdString();
        }
    }
}

TEST(ReadyMessage, SaveThroughTheDialog)
{
    test::ProgramFixture fx;
    const QString target = fx.folder().dataDir() + u"/Yeni Mesaj"_qs;
    fx.prompter.queueFile(target);
    EXPECT_EQ(saveReadyMessage(fx.folder(), u"Öğrenci karnesi\r\nhazır"_qs, fx.prompter), target + u".hmj"_qs);
    EXPECT_EQ(fileBytes(target + u".hmj"_qs), QByteArray("\xD6\xF0renci karnesi\r\nhaz\xFDr"));
    ASSERT_EQ(fx.prompter.records().size(), 2u);
    EXPECT_EQ(fx.prompter.records()[0].kind, test::TestPrompter::Kind::SaveFile);
    EXPECT_EQ(fx.prompter.records()[0].text, u"Hazır Mesajlar|*.hmj"_qs);
    EXPECT_EQ(fx.prompter.infos(),
              (QStringList{u"Belirttiğiniz siimle kayıt yapıldı.\rBu mesaja sag ust koşedeki "
                           u"hazır mesajlardan ulaşabilirsiniz."_qs}));
    fx.prompter.clear();
    EXPECT_EQ(saveReadyMessage(fx.folder(), u"x"_qs, fx.prompter), QString()); // cancelled
    EXPECT_TRUE(fx.prompter.infos().isEmpty());
}

// Each "##" closes an entry, and text after the last one is not an entry: "a##b" gives only "a".
// The search goes from the left, so in "a#b###c##" the first two of the three signs close "a#b"
// and the third begins "#c".
TEST(History, AyirShowsTheNewestThirteen)
{
    struct Case {
        QString history;
        QStringList items;
    } cases[] = {
        {QString(), {}},
        {u"tek"_qs, {}},
        {u"a##"_qs, {u"a"_qs}},
        {u"a##b"_qs, {u"a"_qs}},
        {u"##"_qs, {QString()}},
        {u"yeni\r\nsatır##eski##"_qs, {u"yeni\r\nsatır"_qs, u"eski"_qs}},
        {u"a#b###c##"_qs, {u"a#b"_qs, u"#c"_qs}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ayir(c.history), c.items) << c.history.toStdString();

    QString history;
    // New messages go to the front. Of 20 entries the 13 newest remain visible, from 20 down to 8.
    for (int i = 1; i <= 20; ++i)
        history = addToHistory(history, u"mesaj "_qs + QString::number(i));
    const QStringList items = ayir(history);
    ASSERT_EQ(items.size(), 13);
    EXPECT_EQ(items.front(), u"mesaj 20"_qs);
    EXPECT_EQ(items.back(), u"mesaj 8"_qs);
}

TEST(MessageFiles, HistoryLastMessageAndNoteRoundTrip)
{
    test::ProgramFixture fx;
    const ProgramFolder &f = fx.folder();
    EXPECT_FALSE(readNote(f));
    EXPECT_FALSE(readLastMessage(f));

    const QString history = addToHistory(u"eski##"_qs, u"Çarşamba günü\r\ntoplantı"_qs);
    writeHistory(f, history);
    EXPECT_EQ(readHistory(f), history);
    EXPECT_EQ(fileBytes(f.dataFile(u"gcms.gcm"_qs)),
              QByteArray("\xC7"
                         "ar\xFE"
                         "amba g\xFCn\xFC\r\ntoplant\xFD##eski##"));

    writeLastMessage(f, u"son ğ"_qs);
    EXPECT_EQ(readLastMessage(f), u"son ğ"_qs);
    EXPECT_TRUE(QFile::exists(fx.root() + u"/sonmesaj.mss"_qs));

    writeNote(f, QString());
    EXPECT_EQ(readNote(f), QString());
    writeNote(f, u"not: İzmir"_qs);
    EXPECT_EQ(readNote(f), u"not: İzmir"_qs);
    EXPECT_TRUE(QFile::exists(fx.root() + u"/veriler/yndn.mtr"_qs));
}
