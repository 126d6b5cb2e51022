/*
 * Checks the way from the bytes of a contact file to lines of a mobile number and a quoted name.
 * The tests start with single numbers and names, go on to whole cards read from fixtures or from
 * bytes in memory, then to extractMobileNumbers() over several files, and end with the
 * command-line program. A TestPrompter collects the messages about files that gave nothing. The
 * memory test extracts in a forked child, which sends its figures back through a pipe, so a reader
 * that takes too much ends the child and not the test run.
 */
#include "imports/vcard.h"

#include "core/errors.h"
#include "support/cliprocess.h"
#include "support/testseams.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lumo;
using namespace lumo::test;

namespace {
// An empty name gives the folder itself, which the command-line test uses to pass a whole
// directory.
QString fixture(const char *name)
{
    return QStringLiteral(LUMO_TEST_SOURCE_DIR "/tests/fixtures/vcard/") + QString::fromLatin1(name);
}

// Keeps the order of the cards and leaves out numbers that isMobile() refuses; numbers() below
// shows those too.
QStringList mobileLines(const VCardContent &c)
{
    QStringList out;
    for (const VCardPhone &p : c.phones)
        if (vcard::isMobile(p.number))
            out << vcard::resultLine(p);
    return out;
}

// With its byte-order mark, as Windows programs write UTF-16.
QByteArray utf16le(const QString &text)
{
    QByteArray out("\xFF\xFE");
    for (const QChar c : text) {
        // Low byte first, as the mark FF FE announces: Ş, U+015E, becomes 5E 01.
        out += char(c.unicode() & 0xff);
        out += char(c.unicode() >> 8);
    }
    return out;
}

// The normalised numbers, landlines and incomplete ones included, so a test can tell a number that
// was not read from one that was read but is not mobile.
QStringList numbers(const VCardContent &c)
{
    QStringList out;
    for (const VCardPhone &p : c.phones)
        out << p.number;
    return out;
}
} // namespace

TEST(VCardNumbers, WrittenAsPhonesWriteThem)
{
    // number is what normalise() makes of value, empty when the value is no phone number. mobile
    // is what isMobile() says of that result, not of the raw text. A mobile number is 05 and nine
    // more digits, or +905 and nine more: 05321112233 passes, while 0532111223 is one digit short
    // and 053211122334 one too long. A leading 00 becomes +, and an extension after the semicolon
    // is dropped.
    const struct {
        const char *value;
        const char *number;
        bool mobile;
    } cases[] = {
        {"0532 111 22 33", "05321112233", true},
        {"+90 (532) 111 22 33", "+905321112233", true},
        {"0-532-111-2200", "05321112200", true},
        {"0532.111.22.33", "05321112233", true},
        {"tel:+90-532-111-2300", "+905321112300", true},
        {"TEL:+90-532-111-2300;ext=5", "+905321112300", true},
        {"0090 532 111 22 33", "+905321112233", true},
        {"+90\u00a0532\u00a0111\u00a02233", "+905321112233", true},
        {"532 111 22 33", "5321112233", false}, // without its leading 0
        {"0312 444 55 66", "03124445566", false},
        {"+90 (212) 333 44 55", "+902123334455", false},
        {"905321112233", "905321112233", false},
        {"Annem", "", false},
        {"0532 ABC", "", false},
        {"05+32", "", false},
        {"", "", false},
        {"+", "", false},
        // The start of a mobile number, but not its length.
        {"053", "053", false},
        {"0532 111 22 3", "0532111223", false},
        {"0532 111 22 334", "053211122334", false},
        {"+90 532 111 22 3", "+90532111223", false},
        {"+90 532 111 22 334", "+9053211122334", false},
        {"0090 532 111 22 334", "+9053211122334", false},
    };
    for (const auto &c : cases) {
        const QString n = vcard::normalise(QString::fromUtf8(c.value));
        EXPECT_EQ(n, QString::fromUtf8(c.number)) << c.value;
        EXPECT_EQ(vcard::isMobile(n), c.mobile) << c.value;
    }
    // 601 digits are cut to MaxNumber. The result still starts with 05, but its length keeps it
    // from passing as a mobile number.
    const QString longest = vcard::normalise(QString(600, u'5').prepend(u'0'));
    EXPECT_EQ(longest.size(), vcard::MaxNumber);
    EXPECT_FALSE(vcard::isMobile(longest));
}

TEST(VCardNumbers, NamesBecomeTagsTheComposeWindowKeepsWhole)
{
    // The hyphen becomes a blank, the quotes, semicolon, comma, # and | go, and runs of blanks
    // shrink to one. The slash stays, so a class such as 9/A survives.
    EXPECT_EQ(vcard::tagName(QStringLiteral(" Ayşe-Nur \"Anne\"; Kaya, 9/A # | ")), QStringLiteral("Ayşe Nur Anne Kaya 9/A"));
    EXPECT_EQ(vcard::resultLine({QString(), QStringLiteral("05321112233"), QStringLiteral("Ali Kaya")}),
              QStringLiteral("05321112233 \"Ali Kaya\""));
    // Nothing is left of a name made only of separators, and the number then stands alone, without
    // an empty pair of quotes.
    EXPECT_EQ(vcard::resultLine({QString(), QStringLiteral("05321112233"), QStringLiteral(" ; ")}),
              QStringLiteral("05321112233"));
}

// Fixtures written by hand the way the phones' contact apps export them.
TEST(VCardFiles, AndroidExport)
{
    // vCard 2.1, CR LF, quoted-printable UTF-8 names with soft line breaks, parameters without
    // TYPE=, the same number twice in one card, a folded photo whose lines hold "TEL;CELL:".
    const VCardContent c = readVCardFile(fixture("android_rehber.vcf"));
    EXPECT_TRUE(c.isVCard);
    EXPECT_EQ(c.cards, 5);
    // The number that stands twice in one card gives one line. A number keeps the form it was
    // written in: +90 is not turned into a leading 0.
    EXPECT_EQ(mobileLines(c),
              (QStringList{QStringLiteral("05321112233 \"Ayşe Yılmaz\""), QStringLiteral("+905321112244 \"Ali Kaya\""),
                           QStringLiteral("05441112255 \"Şule Gülşen İpekçi Öztürk\""),
                           QStringLiteral("05051112277 \"Servis\"")}));
    // Seven numbers were read but only four are mobile: two are landlines, and 5051112266 lacks
    // its leading 0.
    EXPECT_EQ(numbers(c),
              (QStringList{"05321112233", "03124445566", "+905321112244", "05441112255", "5051112266", "05051112277",
                           "03125556677"}));
    // value keeps the text as the card has it, blanks included, beside the normalised number.
    EXPECT_EQ(c.phones[2].value, QStringLiteral("+90 532 111 22 44"));
}

TEST(VCardFiles, IPhoneExport)
{
    // vCard 3.0, CR LF, item1.TEL with its label, type=CELL;type=VOICE;type=pref, a number
    // folded across two lines, an escaped comma in the name, a number inside a NOTE (not a phone).
    const VCardContent c = readVCardFile(fixture("ios_kisiler.vcf"));
    EXPECT_EQ(c.cards, 3);
    // A person with two mobile numbers gets two lines, each with the name.
    EXPECT_EQ(mobileLines(c),
              (QStringList{QStringLiteral("+905321112288 \"Elif Çelik\""), QStringLiteral("05551112299 \"Elif Çelik\""),
                           QStringLiteral("+905321112345 \"Ömer Işık\""),
                           QStringLiteral("05321112200 \"Hatice Nur Doğan\"")}));
    // One more than the mobile lines: the fifth is a phone that is not mobile. The number in the
    // NOTE would make it six.
    EXPECT_EQ(c.phones.size(), 5);
}

TEST(VCardFiles, OtherWritersAndLineEnds)
{
    // vCard 4.0 with LF and tel: values; an old phone's Windows-1254 card with lone CR line ends.
    const VCardContent v4 = readVCardFile(fixture("google_v4.vcf"));
    EXPECT_EQ(mobileLines(v4), QStringList{QStringLiteral("+905321112300 \"Zeynep Şahin\"")});
    EXPECT_EQ(numbers(v4), (QStringList{"+905321112300", "+903121112301"}));
    const VCardContent old = readVCardFile(fixture("eski_telefon.vcf"));
    EXPECT_EQ(mobileLines(old), QStringList{QStringLiteral("05331112211 \"Ümit Güneş\"")});

    // Each entry is a whole file and the lines it must give. Some literals are split after a \x
    // escape, because the escape takes in all hex digits that follow: \xBF directly before BEGIN
    // would swallow the B and the E. N holds the family name first, so Koç;Can is shown as Can
    // Koç. A second BEGIN without an END closes the first card, but inside an AGENT it opens a
    // card whose numbers are left out.
    const struct {
        const char *name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"UTF-8 mark, N only",
         QByteArray("\xEF\xBB\xBF"
                    "BEGIN:VCARD\nN:Ko\xC3\xA7;Can\nTEL:05321110001\nEND:VCARD\n"),
         {QStringLiteral("05321110001 \"Can Koç\"")}},
        {"UTF-16 with its mark",
         utf16le(QStringLiteral("BEGIN:VCARD\r\nFN:Şule\r\nTEL;CELL:0532 111 00 02\r\nEND:VCARD\r\n")),
         {QStringLiteral("05321110002 \"Şule\"")}},
        {"no END at the end", QByteArray("BEGIN:VCARD\r\nFN:A\r\nTEL:05321110003"), {QStringLiteral("05321110003 \"A\"")}},
        {"a missing END between cards",
         QByteArray("BEGIN:VCARD\nFN:A\nTEL:05321110004\nBEGIN:VCARD\nFN:B\nTEL:05321110005\nEND:VCARD\n"),
         {QStringLiteral("05321110004 \"A\""), QStringLiteral("05321110005 \"B\"")}},
        {"an agent's card inside a card",
         QByteArray("BEGIN:VCARD\nFN:A\nAGENT:\nBEGIN:VCARD\nFN:B\nTEL:05321110006\nEND:VCARD\nTEL:05321110007\nEND:VCARD\n"),
         {QStringLiteral("05321110007 \"A\"")}},
        {"quoted-printable number, charset in lower case",
         QByteArray("BEGIN:VCARD\r\nFN;charset=utf-8;encoding=quoted-printable:=C3=87a=\r\n=C4=9Fla\r\n"
                    "TEL;CELL;ENCODING=QUOTED-PRINTABLE:0532=20111=\r\n0008\r\nEND:VCARD\r\n"),
         {QStringLiteral("05321110008 \"Çağla\"")}},
        {"a card without a name",
         QByteArray("BEGIN:VCARD\nTEL;TYPE=cell:05321110009\nEND:VCARD"),
         {QStringLiteral("05321110009")}},
        // A CHARSET names the value's bytes whether or not they are quoted-printable.
        {"a Shift_JIS name, not quoted-printable",
         QByteArray("BEGIN:VCARD\r\nFN;CHARSET=SHIFT_JIS:\x8E\x52\x93\x63\x91\xBE\x98\x59\r\n"
                    "TEL;CELL:05321110010\r\nEND:VCARD\r\n"),
         {QStringLiteral("05321110010 \"山田太郎\"")}},
        {"a Shift_JIS N folded inside a value",
         QByteArray("BEGIN:VCARD\nN;CHARSET=Shift_JIS:\x8E\x52\x93\x63;\x91\xBE\n \x98\x59\nTEL:05321110011\nEND:VCARD\n"),
         {QStringLiteral("05321110011 \"太郎 山田\"")}},
        {"an unknown charset: read as without one",
         QByteArray("BEGIN:VCARD\nFN;CHARSET=X-BILINMEYEN:\xC3\x87"
                    "a\xC4\x9F"
                    "la\nTEL:05321110012\nEND:VCARD\n"),
         {QStringLiteral("05321110012 \"Çağla\"")}},
        {"UTF-8 named but not valid UTF-8: the Turkish code page",
         QByteArray("BEGIN:VCARD\nFN;CHARSET=UTF-8:G\xFCl\xFE"
                    "en\nTEL:05321110013\nEND:VCARD\n"),
         {QStringLiteral("05321110013 \"Gülşen\"")}},
        {"UTF-16: the file's own mark, not a CHARSET, tells the text",
         utf16le(QStringLiteral("BEGIN:VCARD\r\nFN;CHARSET=ISO-8859-1:Şule\r\nTEL;CELL:05321110014\r\nEND:VCARD\r\n")),
         {QStringLiteral("05321110014 \"Şule\"")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mobileLines(readVCard(c.bytes)), c.lines) << c.name;
}

TEST(VCardFiles, FilesThatAreNotContactCards)
{
    // A TEL line outside a card does not count. The third entry needs its length given, as it
    // starts with a zero byte and would otherwise be an empty array. The last is one line of
    // 200,000 letters without an end.
    for (const QByteArray &bytes :
         {QByteArray(), QByteArray("TEL:05321112233\r\n"), QByteArray("\x00\x01\x02\xff", 4), QByteArray(200000, 'x')}) {
        const VCardContent c = readVCard(bytes);
        EXPECT_FALSE(c.isVCard);
        EXPECT_TRUE(c.phones.isEmpty());
    }
}

TEST(PhoneFiles, ExtractionTellsWhatEachFileGaveAndGoesOn)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("silinmis.vcf"));
    TestPrompter prompter;
    // The files that give nothing stand between two good ones, so the last number arrives only if
    // extraction goes on after a missing file and a file without cards.
    const PhoneFileExtract e = extractMobileNumbers({fixture("android_rehber.vcf"), fixture("notlar.vcf"), missing,
                                                     fixture("yalniz_sabit.vcf"), fixture("google_v4.vcf")},
                                                    prompter);
    // Four from android_rehber.vcf and one from google_v4.vcf.
    EXPECT_EQ(e.count, 5);
    EXPECT_EQ(e.lines.size(), 5);
    EXPECT_EQ(e.lines.last(), QStringLiteral("+905321112300 \"Zeynep Şahin\""));
    const QStringList told = prompter.infos();
    // ASSERT, because the lines below index into the list.
    ASSERT_EQ(told.size(), 3);
    EXPECT_EQ(told[0],
              QStringLiteral("notlar.vcf bir vCard (.vcf) dosyası değil, içinden numara alınamadı. Lütfen "
                             "telefonunuzdan rehberi vCard (.vcf) olarak dışa aktarınız."));
    // Only the opening quote and the part around the file name are compared. The directory differs
    // from run to run, and the reason after the colon is left open.
    EXPECT_TRUE(told[1].startsWith(QStringLiteral("\"")) &&
                told[1].contains(QStringLiteral("silinmis.vcf\" dosyası okunamadı: ")))
        << told[1].toStdString();
    EXPECT_EQ(told[2], QStringLiteral("yalniz_sabit.vcf: çıkmadı"));
}

TEST(PhoneFiles, LargeExportsAreReadWhole)
{
    // About 10 MB: 20,000 cards, each with a folded photo of about 500 bytes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("buyuk.vcf"));
    {
        // The block closes the file at its end, so the buffered data is on disk before the size is
        // taken and the file is read.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A line that starts with a blank continues the one before it, so the seven copies all
        // belong to the PHOTO value.
        const QByteArray photo = " " + QByteArray(74, 'A') + "\r\n";
        // The numbers run from 05321000000 to 05321019999, all different and all of mobile length,
        // so a lost card or a cut file shows in the count.
        for (int i = 0; i < 20000; ++i) {
            QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Veli " + QByteArray::number(i) + "\r\nTEL;type=CELL:0532 " +
                QByteArray::number(1000000 + i) + "\r\nPHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\n";
            for (int k = 0; k < 7; ++k)
                card += photo;
            f.write(card + "END:VCARD\r\n");
        }
    }
    // Makes sure that the file was really written before the reader is judged by it.
    ASSERT_GT(QFile(path).size(), 10'000'000 - 2'000'000);
    TestPrompter prompter;
    const PhoneFileExtract e = extractMobileNumbers({path}, prompter);
    EXPECT_EQ(e.count, 20000);
    EXPECT_EQ(e.lines.first(), QStringLiteral("05321000000 \"Veli 0\""));
    EXPECT_EQ(e.lines.last(), QStringLiteral("05321019999 \"Veli 19999\""));
    EXPECT_TRUE(prompter.infos().isEmpty());
}

namespace {
// Writes a file block by block, so that making it costs the test no memory.
void writeFile(const QString &path, const std::function<void(QFile &)> &fill)
{
    QFile f(path);
    // ASSERT returns from this helper only, which is why the helper has to be void.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    fill(f);
}

void writeRepeated(QFile &f, char c, qint64 count)
{
    // One block of 1 MiB is written again and again, then the rest. For 100 KiB the loop does not
    // run and left() cuts the block; for 64 MiB it runs 64 times and the last write is empty.
    const QByteArray block(1 << 20, c);
    for (; count >= block.size(); count -= block.size())
        f.write(block);
    f.write(block.left(count));
}

// What a child process read from a file, and how far its peak resident size grew doing it.
struct ChildExtract {
    bool ended = false; // false: the child died (out of memory under its limit, a crash)
    // On Linux ru_maxrss counts in KiB, hence the unit.
    long grownKiB = 0;
    int count = 0;
    QString firstLine;
};

// Extracts in a child process, whose peak resident size starts at what the child holds, and whose
// address space is limited so that a reader that keeps what it should not fails there instead of
// taking the machine down.
ChildExtract extractInChild(const QString &path)
{
    // The child writes to fds[1] and the parent reads from fds[0]; each closes the end it does not
    // use.
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        rlimit limit{};
        // Reads the present limits first, so that only the soft one is changed and the hard one is
        // passed back as it was.
        getrlimit(RLIMIT_AS, &limit);
        long pages = 0;
        if (FILE *statm = fopen("/proc/self/statm", "r")) {
            // The first number in statm is the whole address space of the process, in pages.
            if (fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            fclose(statm);
        }
        // The limit counts what the child inherited as well, so it is set to the present size plus
        // 1 GiB and not to a fixed figure.
        limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 30);
        setrlimit(RLIMIT_AS, &limit);
        rusage before{}, after{};
        // Taken after the fork and just before the extraction. The difference is growth of the
        // peak, so memory that was used and freed again still counts.
        getrusage(RUSAGE_SELF, &before);
        TestPrompter prompter;
        const PhoneFileExtract e = extractMobileNumbers({path}, prompter);
        getrusage(RUSAGE_SELF, &after);
        // Three lines: growth, count, first result. value(0) gives an empty text when there are no
        // results, so the report still splits into three parts.
        const QByteArray report = QByteArray::number(after.ru_maxrss - before.ru_maxrss) + '\n' +
            QByteArray::number(e.count) + '\n' + e.lines.value(0).toUtf8();
        const ssize_t written = write(fds[1], report.constData(), size_t(report.size()));
        // _exit() and not a return: the child is a copy of the test program and would otherwise
        // run the remaining tests and flush the inherited output a second time.
        _exit(written == report.size() ? 0 : 1);
    }
    // Must come before the reading. While the parent holds this end open, read() never reports the
    // end and the loop below would not stop.
    close(fds[1]);
    QByteArray report;
    char buf[4096];
    // Reads to the end before waiting. If the child dies, its end of the pipe closes and the loop
    // stops all the same.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        report.append(buf, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ChildExtract out;
    const QList<QByteArray> parts = report.split('\n');
    // A signal, an exit code other than 0 and an incomplete report all leave ended false, and then
    // the figures are not used.
    out.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0 && parts.size() == 3;
    if (out.ended) {
        out.grownKiB = parts[0].toLong();
        out.count = parts[1].toInt();
        out.firstLine = QString::fromUtf8(parts[2]);
    }
    return out;
}
} // namespace

// Files made to hurt: what the reader holds is bounded by a fixed amount and what the file gives,
// never by a line's length or by the name times the numbers.
TEST(PhoneFiles, HostileCardsCostAFixedAmountOfMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory";
#endif
    QTemporaryDir dir;
    // A name is cut to 50 characters, so both long names below give lines of this size.
    const QString name50 = QString(50, u'A');
    const struct Case {
        const char *name;
        std::function<void(QFile &)> fill;
        int count;
        QString firstLine;
    } cases[] = {
        {"a 100 KiB name on a card of 2,000 mobile numbers",
         [](QFile &f) {
             f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:");
             // Kept once for each of the 2,000 numbers, this name would take about 195 MiB; the
             // test allows 16.
             writeRepeated(f, 'A', 100 << 10);
             f.write("\r\n");
             for (int i = 0; i < 2000; ++i)
                 f.write("TEL;TYPE=CELL:0532" + QByteArray::number(1000000 + i) + "\r\n");
             f.write("END:VCARD\r\n");
         },
         2000, QStringLiteral("05321000000 \"") + name50 + u'"'},
        {"a 64 MiB photo in one line",
         [](QFile &f) {
             f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ali Veli\r\nPHOTO;ENCODING=b;TYPE=JPEG:");
             // Four times the allowed growth, in a line without a break, and the number comes only
             // after it.
             writeRepeated(f, 'A', qint64(64) << 20);
             f.write("\r\nTEL;TYPE=CELL:05321112233\r\nEND:VCARD\r\n");
         },
         1, QStringLiteral("05321112233 \"Ali Veli\"")},
        {"a 32 MiB photo in one line of a UTF-16 file",
         [](QFile &f) {
             // Plain ASCII becomes UTF-16 by a zero byte after each letter. The result is written
             // as a QByteArray, whose length is known; as a C string it would end at the first
             // zero.
             const auto utf16 = [](const QByteArray &ascii) {
                 QByteArray out;
                 for (const char c : ascii)
                     out += QByteArray(1, c) + '\0';
                 return out;
             };
             f.write("\xFF\xFE");
             f.write(utf16("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Veli;Ali\r\nPHOTO;ENCODING=BASE64:"));
             // 524,288 letters make a block of 1 MiB, and 32 of them the 32 MiB of the case.
             const QByteArray block = utf16(QByteArray(1 << 19, 'A'));
             for (int i = 0; i < 32; ++i)
                 f.write(block);
             f.write(utf16("\r\nTEL;CELL:+905321112233\r\nEND:VCARD\r\n"));
         },
         1, QStringLiteral("+905321112233 \"Ali Veli\"")},
        {"a 140 KB Turkish name in one line",
         [](QFile &f) {
             f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:");
             // Two bytes in UTF-8, so 70,000 letters are 140,000 bytes. The name must still come
             // out as 50 whole letters, which a cut in the middle of a letter would spoil.
             const QByteArray letter = QStringLiteral("Ş").toUtf8();
             for (int i = 0; i < 70000; ++i)
                 f.write(letter);
             f.write("\r\nTEL;TYPE=CELL:05321112233\r\nEND:VCARD\r\n");
         },
         1, QStringLiteral("05321112233 \"") + QString(50, u'Ş') + u'"'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path; opening for writing empties the file of the case before.
        const QString path = dir.filePath(QStringLiteral("kotu.vcf"));
        writeFile(path, c.fill);
        const ChildExtract e = extractInChild(path);
        ASSERT_TRUE(e.ended);
        EXPECT_EQ(e.count, c.count);
        EXPECT_EQ(e.firstLine, c.firstLine);
        // 16 MiB, the same for all cases, however large the file is.
        EXPECT_LT(e.grownKiB, 16 * 1024);
    }
}

#ifdef LUMO_CLI_PATH
TEST(PhoneFiles, CommandLineWritesWhatTheWindowWrites)
{
    QTemporaryDir home;
    const ProcessResult r = runIsolated(QStringLiteral(LUMO_CLI_PATH),
                                        {QStringLiteral("--home"), home.filePath(QStringLiteral("program")),
                                         QStringLiteral("vcf"), fixture("google_v4.vcf"), fixture("ios_kisiler.vcf")},
                                        home.path());
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The lines follow the order of the arguments, and the last one is the total.
    EXPECT_EQ(r.outLines(),
              (QStringList{"+905321112300 \"Zeynep Şahin\"", "+905321112288 \"Elif Çelik\"", "05551112299 \"Elif Çelik\"",
                           "+905321112345 \"Ömer Işık\"", "05321112200 \"Hatice Nur Doğan\"", "5"}));

    // A folder: its .vcf files in name order; the files without numbers are told.
    const ProcessResult folder = runIsolated(QStringLiteral(LUMO_CLI_PATH),
                                             {QStringLiteral("--home"), home.filePath(QStringLiteral("program")),
                                              QStringLiteral("vcf"), fixture("")},
                                             home.path());
    // Two files in the folder give no number, yet the run counts as a success.
    EXPECT_EQ(folder.code, 0);
    // Four from android_rehber.vcf, one from eski_telefon.vcf, four from ios_kisiler.vcf, one from
    // google_v4.vcf, and the line with the total.
    EXPECT_EQ(folder.outLines().size(), 4 + 1 + 4 + 1 + 1);
    EXPECT_TRUE(folder.err.contains(QStringLiteral("yalniz_sabit.vcf: çıkmadı"))) << folder.err.toStdString();
    // The start of the message is enough here; its full text is compared in the extraction test
    // above.
    EXPECT_TRUE(folder.err.contains(vcard::notVCardText(QStringLiteral("notlar.vcf")).left(40)));

    const ProcessResult empty = runIsolated(QStringLiteral(LUMO_CLI_PATH),
                                            {QStringLiteral("--home"), home.filePath(QStringLiteral("program")),
                                             QStringLiteral("vcf"), home.filePath(QStringLiteral("yok"))},
                                            home.path());
    // A path that does not exist ends with 2, unlike the folder above, where some files were read.
    EXPECT_EQ(empty.code, 2);
    EXPECT_TRUE(empty.err.contains(QStringLiteral("dosyası okunamadı"))) << empty.err.toStdString();
}
#endif
