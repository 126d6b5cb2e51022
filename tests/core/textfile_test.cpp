/*
 * Checks how text files are written, read, decoded and split into lines, and how file paths and
 * the program folder are chosen. Expected file contents are raw bytes, which two small helpers put
 * on disk and fetch back without the textfile code, so an error in reading cannot cancel out one
 * in writing. The code page encoder is compared with Qt's own converter. The folder test works
 * through a process-wide environment variable, so its steps depend on their order.
 */
#include "core/errors.h"
#include "core/paths.h"
#include "core/textfile.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumo;

namespace {
// Opened without the Text flag, so CR LF comes back as stored. If the file cannot be opened the
// result is empty, and the caller's comparison fails.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
void writeBytes(const QString &path, const QByteArray &b)
{
    // WriteOnly truncates, which matters where one name is reused for several cases. The
    // destructor closes the file, so the bytes can be read as soon as this returns.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(b);
}
} // namespace

TEST(TextFile, WritesTurkishCodePageWithCrLfAndNoBom)
{
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("a.mts"));
    textfile::write(p, QStringLiteral("Şükrü Öğün\nçığ"));
    EXPECT_EQ(fileBytes(p), QByteArray("\xDE\xFCkr\xFC \xD6\xF0\xFCn\r\n\xE7\xFD\xF0"));
    // Reading does not undo the line end conversion: the "\n" that was written comes back as
    // "\r\n".
    EXPECT_EQ(textfile::read(p).text, QStringLiteral("Şükrü Öğün\r\nçığ"));
}

TEST(TextFile, ByteOrderMarkOrValidUtf8SelectsEncoding)
{
    QTemporaryDir dir;
    // The UTF-16 cases pass their length, 2 bytes of mark plus 4 letters of 2 bytes, because a
    // zero byte would otherwise end the array. Literals are split where a letter such as "a" would
    // be taken as another digit of the hex escape. In the Windows1254 case 0xF0 would open a UTF-8
    // sequence, but "a" cannot continue it, so the code page is chosen.
    struct Case {
        QByteArray bytes;
        textfile::Encoding encoding;
    } cases[] = {
        {QByteArray("\xEF\xBB\xBF") + QStringLiteral("Ağaç").toUtf8(), textfile::Encoding::Utf8Bom},
        {QByteArray("\xFF\xFE"
                    "A\0\x1F\x01"
                    "a\0\xE7\0",
                    10),
         textfile::Encoding::Utf16LE},
        {QByteArray("\xFE\xFF"
                    "\0A\x01\x1F"
                    "\0a\0\xE7",
                    10),
         textfile::Encoding::Utf16BE},
        {QByteArray("A\xF0"
                    "a\xE7"),
         textfile::Encoding::Windows1254},
        // Without a mark, as the text editors of Pardus save.
        {QStringLiteral("Ağaç").toUtf8(), textfile::Encoding::Utf8},
    };
    for (const auto &c : cases) {
        const QString p = dir.filePath(QStringLiteral("f.txt"));
        writeBytes(p, c.bytes);
        const auto content = textfile::read(p);
        EXPECT_EQ(content.text, QStringLiteral("Ağaç"));
        EXPECT_EQ(content.encoding, c.encoding);
        // Written back in the encoding it came in.
        textfile::write(p, content.text, content.encoding);
        // Equal bytes also show that a mark is put back where there was one and not added to plain
        // UTF-8.
        EXPECT_EQ(fileBytes(p), c.bytes);
    }
}

TEST(TextFile, CodePageBytesAreTheSystemConvertersForEveryCharacter)
{
    QStringEncoder icu("windows-1254");
    if (!icu.isValid())
        GTEST_SKIP() << "no converter for the code page on this system";
    // Every character alone (between two letters, so that a dropped one shows), then the
    // surrogates in every order a broken text may hold them.
    QString all;
    for (char32_t c = 0; c < 0x110000; ++c) {
        // Surrogates are not characters by themselves; they are tried separately below.
        if (c >= 0xD800 && c < 0xE000)
            continue;
        all += u'a';
        all += QString::fromUcs4(&c, 1);
    }
    // hi and lo together make U+1F600, hi2 and lo2 make U+E0001.
    const QChar hi(0xD83D), lo(0xDE00), hi2(0xDB40), lo2(0xDC01);
    const QString surrogates[] = {QString(hi) + lo,
                                  QString(hi) + u'a',
                                  QString(lo) + u'a',
                                  QString(hi) + hi + lo,
                                  QString(lo) + lo,
                                  QString(hi) + QChar(0x130),
                                  QString(hi) + QChar(0x200B) + u'a',
                                  QString(hi2) + lo2 + u'a',
                                  QString(hi) + hi2 + lo2,
                                  QStringLiteral("a") + hi};
    for (const QString &text :
         std::initializer_list<QString>{all, QStringLiteral("Ağaç İŞÇİ ığüşöç ĞÜŞİÖÇ € “…”"),
                                        QStringLiteral("101;Ali Yılmaz;9A;;0532;;;3;;;15.12.2010;;;False\r\nabc")}) {
        // A fresh encoder for each text, because it keeps state between calls and an unpaired high
        // surrogate at the end of one text would carry into the next.
        QStringEncoder e("windows-1254");
        ASSERT_EQ(textfile::encode(text), QByteArray(e.encode(text)));
    }
    for (const QString &text : surrogates) {
        QStringEncoder e("windows-1254");
        EXPECT_EQ(textfile::encode(text).toHex(), QByteArray(e.encode(text)).toHex()) << text.size();
    }
}

TEST(TextFile, SplitLinesHandlesEveryLineEnd)
{
    EXPECT_EQ(textfile::splitLines(QStringLiteral("a\r\nb\rc\nd")), (QStringList{"a", "b", "c", "d"}));
    // A line end closes a line and opens no empty one after it, while a blank line in the middle
    // is kept.
    EXPECT_EQ(textfile::splitLines(QStringLiteral("a\r\n")), QStringList{"a"});
    EXPECT_EQ(textfile::splitLines(QStringLiteral("a\r\n\r\nb")), (QStringList{"a", "", "b"}));
    EXPECT_TRUE(textfile::splitLines({}).isEmpty());
}

TEST(TextFile, MissingFileNamesThePath)
{
    try {
        textfile::read(QStringLiteral("/nonexistent/yok.mts"));
        // Reached only if read does not throw.
        FAIL();
    } catch (const FileError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("yok.mts")));
    }
    EXPECT_FALSE(textfile::readIfExists(QStringLiteral("/nonexistent/yok.mts")).has_value());
}

TEST(Paths, ResolvesEachComponentWithoutRegardToCase)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("veriler/1"));
    writeBytes(dir.filePath(QStringLiteral("veriler/Siniflar.mts")), "x");
    EXPECT_EQ(resolvePath(dir.path(), QStringLiteral("\\Veriler\\siniflar.mts")),
              dir.path() + QStringLiteral("/veriler/Siniflar.mts"));
    EXPECT_EQ(resolvePath(dir.path(), QStringLiteral("VERILER/1/vt.db")), dir.path() + QStringLiteral("/veriler/1/vt.db"));
    // A missing component keeps the case given.
    EXPECT_EQ(resolvePath(dir.path(), QStringLiteral("Yeni/Dosya.txt")), dir.path() + QStringLiteral("/Yeni/Dosya.txt"));
    // Never outside the base.
    EXPECT_TRUE(resolvePath(dir.path(), QStringLiteral("../x")).isEmpty());
    // Goes down one folder and up two, so it ends above the base although it starts inside it.
    EXPECT_TRUE(resolvePath(dir.path(), QStringLiteral("veriler/../../x")).isEmpty());
}

TEST(Paths, ProgramFolderChoice)
{
    QTemporaryDir exe, home;
    // A value inherited from the environment could otherwise decide the result. The variable is
    // removed again before the portable case for the same reason.
    qunsetenv("LUMOSMS_HOME");
    EXPECT_EQ(ProgramFolder::choose(home.path(), exe.path()), home.path());
    qputenv("LUMOSMS_HOME", home.path().toUtf8());
    EXPECT_EQ(ProgramFolder::choose({}, exe.path()), home.path());
    qunsetenv("LUMOSMS_HOME");
    // A portable install: the executable's folder holds "veriler" (any case).
    QDir(exe.path()).mkpath(QStringLiteral("Veriler"));
    EXPECT_EQ(ProgramFolder::choose({}, exe.path()), exe.path());
    QDir(exe.path()).rmdir(QStringLiteral("Veriler"));
    EXPECT_NE(ProgramFolder::choose({}, exe.path()), exe.path());
}
