// The pasted-text readers: tables of lines as PDF viewers copy e-Okul's reports.
#include "absence/pastedtext.h"
#include "support/qtprint.h"

#include <QFile>
#include <gtest/gtest.h>

#include <initializer_list>

using namespace lumo;
using namespace lumo::pasted;

namespace {
// Feeds short hand-written reports to the pasted-text readers and compares what they return,
// mostly as records joined with a bar. Text runs through fromClipboard, normaliseSpaces and
// splitLines, and the resulting lines go to the reader for absences, class lists, parents or
// totals; many tests start at the lines directly. The readers return rows together with the lines
// they could not read or the place where they stopped, and the tests check both. Later tests cover
// the guessing of layouts and methods, junk input, and copies of one report made by different PDF
// viewers. Most absence tests share this one day as the chosen day.
const QDate Day(2026, 12, 15);

// The literals hold Turkish letters as UTF-8, so they are decoded as such; a Latin-1 conversion
// would split each of those letters into two characters.
QStringList L(std::initializer_list<const char *> lines)
{
    QStringList out;
    for (const char *l : lines)
        out << QString::fromUtf8(l);
    return out;
}

// Takes the rows only. A stop or an unread line does not show here and has to be checked
// separately.
QStringList rowsOf(const AbsenceRead &r)
{
    QStringList out;
    for (const AbsenceLine &l : r.rows)
        out << absenceRowLine(l.row);
    return out;
}

QString S(const char *s)
{
    return QString::fromUtf8(s);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The paste box

TEST(PastedText, PasteBoxCleaning)
{
    // The marker word goes only together with the space after it, so the last Yatili, which ends
    // the text, stays. (cid:3) is removed because it holds a number, while (cid:x) and (cid:) are
    // ordinary text. Some literals are split after a hex escape, since the escape would otherwise
    // take a following digit or letter b as part of itself.
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"Ali Yatılı Yılmaz", "Ali Yılmaz"},
        {"YATILI ALİ yatili VELİ Yatili", "ALİ VELİ Yatili"}, // the word needs its space
        {"\xEF\xBB\xBF"
         "101\tALİ\xC2\xA0YILMAZ",
         "101 ALİ YILMAZ"},
        {"a\xE2\x80\x8B"
         "b",
         "ab"},
        {"AY(cid:3)E 101 (cid:x) (cid:)", "AYE 101 (cid:x) (cid:)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fromClipboard(S(c.in)), S(c.out)) << c.in;

    // Glyphs without letters are removed and their lines told.
    QList<int> glyphs;
    EXPECT_EQ(fromClipboard(S("a\r\nAnne(cid:12)AYLA\r\nb\nc\xEE\x80\x81(cid:7)\rd"), &glyphs),
              S("a\r\nAnneAYLA\r\nb\nc\rd"));
    EXPECT_EQ(glyphs, (QList<int>{1, 3}));
    EXPECT_EQ(glyphNote(glyphs).section(u'\r', 0, 0),
              S("Yapıştırdığınız metnin 2 satırında PDF belgesinden okunamayan karakterler vardı ve çıkarıldı (ilki 2. "
                "satırda)."));
    EXPECT_TRUE(glyphNote({}).isEmpty());
}

TEST(PastedText, SpaceNormalisingOnePassPerRunLength)
{
    // A replacement that works through fixed run lengths can leave two spaces for some lengths, so
    // neighbouring lengths such as 7 and 8 or 13 to 16 are tried next to a long run of 50.
    struct Case {
        int spaces;
        int left;
    } cases[] = {{1, 1}, {2, 1}, {3, 1}, {7, 1}, {8, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 1}, {50, 1}};
    for (const Case &c : cases) {
        const QString text = u'a' + QString(c.spaces, u' ') + u'b';
        EXPECT_EQ(normaliseSpaces(text), u'a' + QString(c.left, u' ') + u'b') << c.spaces;
    }
}

TEST(PastedText, LinesEndAtEveryKindOfBreak)
{
    EXPECT_EQ(splitLines(S("a\r\nb\nc\rd")), L({"a", "b", "c", "d"}));
    // An empty line between two breaks is kept, because line numbers told to the user depend on
    // it. A break at the very end adds no empty line.
    EXPECT_EQ(splitLines(S("a\r\n\r\nb\r\n")), L({"a", "", "b"}));
    EXPECT_EQ(splitLines(S("a\xE2\x80\xA9"
                           "b")),
              L({"a", "b"}));
    EXPECT_TRUE(splitLines(QString()).isEmpty());
}

TEST(PastedText, LetterHelpers)
{
    // upperAscii raises only a to z: i becomes a plain I, while ş, ı and ğ stay small. Headings
    // compared this way therefore match only if their Turkish letters are already in the expected
    // case.
    EXPECT_EQ(upperAscii(S("Işık ağaç i")), S("IşıK AğAç I"));
    // Brackets, signs, the hyphen and é are dropped, while the dot, the slash, spaces and the
    // Turkish letters remain.
    EXPECT_EQ(cleanLine(S("9.(A) Şube/İ ı @#_é-Ü")), S("9.A Şube/İ ı Ü"));
    EXPECT_EQ(foldLetters(S("Veli Adı SOYADI Çğöşü İI")), S("veli adi soyadi cgosu ii"));
}

// ---------------------------------------------------------------------------------------------
// One day's absences

TEST(PastedAbsences, LayoutsReadTheirLines)
{
    // Entries of another day or with another date separator are left out. In layout C the second
    // entry of number 101 is stored as 101 + 20140000 = 20140101, so that both entries keep
    // different numbers. Its class is the text after the dash in the latest class line, with the
    // leading space kept.
    struct Case {
        const char *name;
        Layout layout;
        QStringList lines;
        QStringList rows;
    } cases[] = {
        {"A: name before the number, ending in its space", Layout::A,
         L({"T.C.", "ASI AD TARİHİ TÜRÜ", "ALİ YILMAZ 101 15/12/2026 D 1", "AYŞE KAYA 102 15/12/2026 ÖY 0,5",
            "ZEYNEP ŞAHİN 103 14/12/2026 D 1", "Sayfa 1", "son"}),
         L({"101|ALİ YILMAZ ||15/12/2026|D|1", "102|AYŞE KAYA ||15/12/2026|ÖY|0,5"})},
        {"B: number first, only two name parts", Layout::B,
         L({"T.C.", "ÖĞRENCİ NUMARASI ADI SOYADI TARİHİ", "101 15/12/2026 1 D ALİ YILMAZ",
            "102 15/12/2026 0,5 SY AYŞE NUR KAYA", "103 15.12.2026 1 D ZEYNEP ŞAHİN", "Sayfa 1", "son"}),
         L({"101|ALİ YILMAZ||15/12/2026|D|1", "102|AYŞE NUR||15/12/2026|SY|0,5"})},
        {"C: term text dropped, class from the class line, second entry of a number moved up", Layout::C,
         L({"T.C.", "9. Sınıf - A Şubesi", "ÖĞRENCİ NUMARASI ADI SOYADI TARİHİ",
            "2026-2027 1. Dönem 101 ALİ YILMAZ 15/12/2026 D 1", "101 ALİ YILMAZ 15/12/2026 G 1", "10. Sınıf - B Şubesi",
            "103 ZEYNEP ŞAHİN 15/12/2026 ÖY 0,5", "Sayfa 1", "son"}),
         L({"101|ALİ YILMAZ| A Şubesi|15/12/2026|D|1", "20140101|ALİ YILMAZ| A Şubesi|15/12/2026|G|1",
            "103|ZEYNEP ŞAHİN| B Şubesi|15/12/2026|ÖY|0,5"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A clean report must give no stop and no unread line. Without these checks a reader that
        // drops lines and reports them could still pass on its rows.
        const AbsenceRead r = readAbsences(c.lines, c.layout, Day);
        EXPECT_EQ(rowsOf(r), c.rows);
        EXPECT_FALSE(r.stop);
        EXPECT_TRUE(r.unread.isEmpty());
        for (const AbsenceLine &l : r.rows)
            EXPECT_TRUE(l.row.sec);
    }
}

TEST(PastedAbsences, HeadingTestWidthAndLetters)
{
    // Layout A compares the first ten characters, and "ASI AD TAR" is exactly ten long, so one
    // leading space pushes the R out of reach. Layout B needs the TARİHİ part as well, which is
    // why "NUMARASI ADI" alone opens nothing.
    struct Case {
        const char *heading;
        Layout layout;
        bool reads;
    } cases[] = {
        {"ASI AD TAR", Layout::A, true},
        {"asi ad tar", Layout::A, true},   // ASCII letters compared upper-cased
        {" ASI AD TAR", Layout::A, false}, // " TAR" past the tenth character
        {"NUMARASI ADI SOYADI TARİHİ", Layout::A, false},
        {"NUMARASI ADI SOYADI TARİHİ", Layout::B, true},
        {"Numarası Adı Soyadı Tarihi", Layout::B, false}, // a dotless ı stays as it is
        {"NUMARASI ADI", Layout::B, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.heading);
        const QString entry = c.layout == Layout::A ? S("ALİ 101 15/12/2026 D 1") : S("101 15/12/2026 1 D ALİ VELİ");
        // Two filler lines follow the entry because the last line of a text is never read; without
        // them a refused heading and an unread last line would look the same.
        const QStringList lines = QStringList{S(c.heading), entry, S("x"), S("y")};
        EXPECT_EQ(readAbsences(lines, c.layout, Day).rows.size(), c.reads ? 1 : 0);
    }
    // Layouts B and C look at the first 64 characters.
    for (int dots : {40, 56}) {
        // The heading text is 19 characters long. After 40 dots it ends at character 59 and is
        // found; after 56 dots only NUMARASI fits into the first 64, so the entry is not read.
        const QStringList lines{QString(dots, u'.') + S("NUMARASI ADI TARİHİ"), S("101 AY SU 15/12/2026 D 1"), S("x")};
        EXPECT_EQ(readAbsences(lines, Layout::C, Day).rows.size(), dots == 40 ? 1 : 0) << dots;
    }
}

TEST(PastedAbsences, WalkRules)
{
    const QString h = S("NUMARASI ADI SOYADI TARİHİ");
    // Builds a layout B line for the chosen day in which only the number differs, so a list of
    // numbers is enough to show which lines were read.
    auto e = [](int no) { return QString::number(no) + S(" 15/12/2026 1 D ALİ VELİ"); };
    // In the pause case the line of entry 1 has "T.C. Milli" two lines further on. Entry 1 is
    // still taken, entries 2 and 3 are not, and the next heading starts the reading again with
    // entry 4.
    struct Case {
        const char *name;
        QStringList lines;
        QList<int> numbers;
    } cases[] = {
        {"entries before the first heading are not read", {e(1), e(2), h, e(3), e(4), S("son")}, {3, 4}},
        {"the last line is never read", {h, e(1), e(2)}, {1}},
        {"reading pauses from the line whose second-next begins with T.C.",
         {h, e(1), e(2), S("T.C. Milli"), e(3), h, e(4), e(5), S("x")},
         {1, 4, 5}},
        {"the block end must begin the line", {h, e(1), e(2), S(" T.C."), e(3), S("x")}, {1, 2, 3}},
        {"an empty line adds no row", {h, QString(), e(1), S("x")}, {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<int> got;
        for (const AbsenceLine &l : readAbsences(c.lines, Layout::B, Day).rows)
            got << int(l.row.ogrencino);
        EXPECT_EQ(got, c.numbers);
    }
}

TEST(PastedAbsences, NumbersThatAreNotWholeNumbers)
{
    // Layouts A and B stop at the first entry of the day whose number cannot be read.
    const QStringList b = L({"NUMARASI ADI SOYADI TARİHİ", "101 15/12/2026 1 D ALİ VELİ", "1O2 15/12/2026 1 D AY SU",
                             "103 15/12/2026 1 D CAN ER", "x"});
    // The number in the third line is written with the letter O. Entry 101 before it is kept, and
    // 103 after it is never reached.
    AbsenceRead r = readAbsences(b, Layout::B, Day);
    EXPECT_EQ(rowsOf(r), L({"101|ALİ VELİ||15/12/2026|D|1"}));
    ASSERT_TRUE(r.stop);
    EXPECT_EQ(r.stop->line, 2);
    EXPECT_EQ(r.stop->message,
              S("\"1O2\" geçerli bir tam sayı değil; işlem bu satırda durduruldu.\r3. satır: 1O2 15/12/2026 1 D AY SU"));
    // Another day's entry is not converted at all.
    r = readAbsences(L({"NUMARASI ADI SOYADI TARİHİ", "x12 14/12/2026 1 D AY SU", "101 15/12/2026 1 D ALİ VELİ", "x"}),
                     Layout::B, Day);
    // The date is compared before the number is converted, so x12 on the day before causes no
    // stop.
    EXPECT_FALSE(r.stop);
    EXPECT_EQ(r.rows.size(), 1);

    // Layout C tells the line and goes on.
    const QStringList c = L({"NUMARASI ADI SOYADI TARİHİ", "1O2 AY SU 15/12/2026 D 1", "103 CAN ER 15/12/2026 D 1",
                             "2147483647 UÇ SAYI 15/12/2026 D 1", "2147483647 UÇ SAYI 15/12/2026 G 1", "x"});
    r = readAbsences(c, Layout::C, Day);
    // 2147483647 is the largest 32-bit number. Its first entry fits, but the second would have to
    // be moved up by 20140000, so it is listed as unread and not stored with an overflowed number.
    EXPECT_EQ(rowsOf(r), L({"103|CAN ER||15/12/2026|D|1", "2147483647|UÇ SAYI||15/12/2026|D|1"}));
    ASSERT_EQ(r.unread.size(), 2);
    EXPECT_EQ(r.unread[0].message, S("1O2 AY SU D 1işlenemedi lütfen elle yapmayı deneyiniz.!"));
    EXPECT_EQ(r.unread[1].line, 4); // the moved-up number would not fit the column
}

TEST(PastedAbsences, DatesAndMarkers)
{
    // Another separator never equals the chosen day.
    EXPECT_TRUE(readAbsences(L({"NUMARASI ADI TARİHİ", "101 15.12.2026 1 D A B", "x"}), Layout::B, Day).rows.isEmpty());
    // Day and month are padded to two digits, because the dates are compared as text with the way
    // the report writes them.
    EXPECT_EQ(reportDay(QDate(2026, 3, 5)), S("05/03/2026"));

    // Layout C with the school's own markers.
    Markers m;
    // The markers replace the built-in words in three places: where the class text begins, which
    // line is a class line and which line ends a block. "Sayfa 1" stands two lines after entry
    // 201, so reading pauses there and entry 202 is left out.
    m.dash = S("/ ");
    m.classMark = S("ŞUBE");
    m.blockEnd = S("Sayfa");
    const QStringList lines = L({"11 / C ŞUBESİ", "NUMARASI ADI TARİHİ", "201 ECE SU 15/12/2026 S 1", "x", "Sayfa 1",
                                 "202 CAN EREN 15/12/2026 D 1", "y"});
    EXPECT_EQ(rowsOf(readAbsences(lines, Layout::C, Day, m)), L({"201|ECE SU| C ŞUBES|15/12/2026|S|1"}));
    // An empty class marker marks no line.
    m = Markers();
    m.classMark = QString();
    EXPECT_EQ(rowsOf(
                  readAbsences(L({"9 - A Şubesi", "NUMARASI ADI TARİHİ", "201 ECE 15/12/2026 S 1", "x"}), Layout::C, Day, m)),
              L({"201|ECE||15/12/2026|S|1"}));
}

// ---------------------------------------------------------------------------------------------
// Class lists

TEST(PastedClassLists, ClassesNumbersAndGender)
{
    const QStringList lines = L({
        "T.C.",
        "ATATÜRK ORTAOKULU SINIF LİSTESİ",
        "9. Sınıf / A Şubesi",
        "S.No Okul No Adı Soyadı Cinsiyeti",
        "1 101 ALİ YILMAZ Erkek",
        " 2 102 AYŞE KIZILTAŞ Kız",
        "3 103 CAN ERKEKLİOĞLU ERKEK 01.01.2012",
        "4 104 ECE SU",
        "81 181 FAZLA NUMARA ERKEK",
        "10. SINIF / B ŞUBESİ",
        "80 180 SON ÖĞRENCİ KIZ",
        "5 / 5",
    });
    const ClassListRead r = readClassLists(lines);
    QStringList got;
    for (const StudentLine &s : r.students)
        got << QStringList{s.ogrencino, s.adiSoyadi, s.sinifi, s.cinsiyeti}.join(u'|');
    EXPECT_EQ(got,
              L({"101|ALİ YILMAZ |9. SINIF / A|ERKEK", "102|AYŞE KIZILTAŞ |9. SINIF / A|KIZ",
                 "103|CAN ERKEKLİOĞLU |9. SINIF / A|ERKEK", "104|ECE SU |9. SINIF / A|",
                 "180|SON ÖĞRENCİ |10. SINIF / B|KIZ"}));
    // A line numbered above 80 and the page number "5 / 5" are counted and listed, not stored.
    EXPECT_EQ(r.counted, 7);
    ASSERT_EQ(r.unread.size(), 2);
    EXPECT_EQ(r.unread[0].line, 8);
    EXPECT_EQ(r.unread[1].line, 11);
    // Before any class line the class is "Tanımsız".
    EXPECT_EQ(readClassLists(L({"1 7 AY SU KIZ"})).students.value(0).sinifi, S("Tanımsız"));
}

// ---------------------------------------------------------------------------------------------
// The parents report

namespace {
// A parents report of two pages: T.C. line, school, class line, headings, students, footers.
QStringList parentsReport(const QString &heading, const QStringList &firstPage, const QStringList &secondPage)
{
    // The fixed lines put T.C. at index 1, the class line at 4 and the heading at 9, which is the
    // pick {1, 4, 9} the tests use. Adding or removing a line here shifts those places.
    QStringList lines = L({"Veli Bilgileri Raporu", "T.C. MİLLİ EĞİTİM BAKANLIĞI", "ATATÜRK ORTAOKULU", "Veli Bilgileri",
                           "9. Sınıf / A Şubesi", "Kurum Kodu 123", "Öğretim Yılı 2026", "", ""});
    lines << heading << firstPage << S("Sayfa 1") << S("15.12.2026");
    // The second page repeats the heading after only two lines, so the walk has to find it by its
    // text and not by its place. Its class line must also replace the class of the first page.
    if (!secondPage.isEmpty())
        lines << S("T.C. MİLLİ EĞİTİM BAKANLIĞI") << S("10. Sınıf / B Şubesi") << heading << secondPage << S("Sayfa 2")
              << S("15.12.2026");
    return lines;
}

// Holds the students the callback accepted next to the walk's own counts, so a test can compare
// what was offered with what was stored.
struct Collected {
    QList<StudentLine> stored;
    ParentWalk walk;
};

// Runs walkParents with both callbacks filled in. Without accept each student is taken; without
// ask the answer to the failure question is to go on.
Collected walk(const QStringList &lines, ParentMethod method, const ParentMarks &marks,
               std::function<bool(const StudentLine &)> accept = {}, std::function<bool()> ask = {})
{
    Collected c;
    c.walk = walkParents(
        lines, method, marks,
        [&](const StudentLine &s) {
            // A refused student is not collected, and the walk counts the false answer as a
            // failure.
            if (accept && !accept(s))
                return false;
            c.stored << s;
            return true;
        },
        [&] { return ask ? ask() : false; });
    return c;
}

QStringList records(const QList<StudentLine> &list)
{
    QStringList out;
    for (const StudentLine &s : list)
        out << QStringList{s.ogrencino, s.adiSoyadi, s.sinifi, s.aciklama, s.phones.join(u',')}.join(u'|');
    return out;
}
} // namespace

TEST(PastedParents, LinePickerAndMarks)
{
    // The heading stands at index 9 here, where the default pick does not look. Two green labels
    // out of three are not enough: marksFromPick then gives nothing.
    QStringList lines = parentsReport(S("Sıra No Adı Soyadı Yakınlık Veli Adı Soyadı"), {}, {});
    lines[8] = S("x");
    PickCheck c = checkPick(lines, LinePick{});
    EXPECT_TRUE(c.tc);
    EXPECT_TRUE(c.sube);
    EXPECT_FALSE(c.veli);
    EXPECT_FALSE(marksFromPick(lines, LinePick{}));
    const LinePick pick{1, 4, 9};
    EXPECT_TRUE(checkPick(lines, pick).allGreen());
    const auto m = marksFromPick(lines, pick);
    ASSERT_TRUE(m);
    // Only part of each picked line becomes a mark: the word Şubesi, the first 15 characters of
    // the heading and the first ten of the T.C. line. Later pages can therefore differ in the rest
    // of these lines.
    EXPECT_EQ(m->subebilgisi, S("Şubesi"));
    EXPECT_EQ(m->velibilgisi, S("Sıra No Adı Soy"));
    EXPECT_EQ(m->bitisbilgisi, S("T.C. MİLLİ"));
    // Lines past the end are never green.
    EXPECT_FALSE(checkPick(lines, LinePick{1, 4, 100}).veli);
    EXPECT_TRUE(pickMatches(S("ŞUBESİ: A"), 1));
    EXPECT_TRUE(pickMatches(S("VELİ ADI SOYADI"), 2));
}

TEST(PastedParents, Readers)
{
    // R1 cuts as many digits as the sequence number has: 12342 with sequence 2 gives 1234, and
    // 123410 with sequence 10 gives 1234 too. ANNE is looked for before BABA, so the surname
    // BABACAN is not taken for the relation word. At most three phones are kept. R6 ignores the
    // class passed in, as its line carries one.
    struct Case {
        const char *name;
        std::optional<StudentLine> (*reader)(const QString &, int, const QString &);
        const char *line;
        int sequence;
        const char *record;
    } cases[] = {
        {"R1 cuts the sequence number's digits", &readR1, "12342 Ali Yılmaz BabaMehmet Yılmaz 05321112233 2124445566", 2,
         "1234|ALI YıLMAZ|9A|MEHMET YıLMAZ|05321112233,2124445566"},
        {"R1 with a two-digit sequence number", &readR1, "123410 ECE SU AnneAYLA SU 05441112233", 10,
         "1234|ECE SU|9A|AYLA SU|05441112233"},
        {"R1 anne before baba", &readR1, "5551 CAN BABACAN ANNEFATMA 0532 0533 0534 0535", 1,
         "555|CAN BABACAN|9A|FATMA|0532,0533,0534"},
        {"R2 number and sequence apart", &readR2, "1234 2 ALİ VELİ BABAHASAN VELİ 05321112233", 2,
         "1234|ALİ VELİ|9A|HASAN VELİ|05321112233"},
        {"R4 sequence first", &readR4, "2 1234 ALİ VELİ BABAHASAN VELİ 05321112233 05051112233", 2,
         "1234|ALİ VELİ|9A|HASAN VELİ|05321112233,05051112233"},
        {"no relation word: no name, the parent before the first digit", &readR2, "1234 2 ALİ VELİ 0532", 2,
         "1234||9A|ALİ VELİ|0532"},
        {"no digit after the relation: no parent, no phones", &readR4, "2 1234 ALİ BABA", 2, "1234|ALİ|9A||"},
        {"R6 reads its own class", &readR6, "1234 ALİ VELİ 10B HASAN VELİ 05321112233 0532", 0,
         "1234|ALİ VELİ|10B|HASAN VELİ|05321112233,0532"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = c.reader(S(c.line), c.sequence, S("9A"));
        ASSERT_TRUE(s);
        EXPECT_EQ(records({*s}), QStringList{S(c.record)});
    }
    // An empty line gives no student, which callers must tell apart from a student with empty
    // fields.
    EXPECT_FALSE(readR1(QString(), 1, S("9A")));
    EXPECT_FALSE(readR6(QString(), 1, S("9A")));
}

TEST(PastedParents, Method2004ComparesTheHeadingAsCleaned)
{
    const QString heading = S("Sıra Okul No Adı Soyadı Yakınlık Veli Adı Soyadı Telefon");
    const QStringList lines = parentsReport(heading,
                                            L({"1 1234 ALİ YILMAZ BabaMEHMET YILMAZ 05321112233",
                                               "2 1240 AYŞE KAYA AnneFATMA KAYA 05441112233 02124445566"}),
                                            L({"1 2001 CAN ER BabaEMRE ER 05051112200"}));
    const auto marks = marksFromPick(lines, LinePick{1, 4, 9});
    ASSERT_TRUE(marks);
    // The sequence starts again at 1 on the second page, and its student gets class 10B from that
    // page's class line, built from the grade and the letter.
    const Collected c = walk(lines, ParentMethod::M2004, *marks);
    EXPECT_EQ(records(c.stored),
              L({"1234|ALİ YILMAZ|9A|MEHMET YILMAZ|05321112233", "1240|AYŞE KAYA|9A|FATMA KAYA|05441112233,02124445566",
                 "2001|CAN ER|10B|EMRE ER|05051112200"}));
    EXPECT_EQ(c.walk.processed, 3);
    EXPECT_EQ(c.walk.failures, 0);
    // Methods 1 to 4 fold the line's head; a heading with Turkish letters never matches.
    for (ParentMethod m : {ParentMethod::M1, ParentMethod::M2, ParentMethod::M3, ParentMethod::M4})
        EXPECT_EQ(walk(lines, m, *marks).walk.processed, 0);
}

TEST(PastedParents, Methods1And3DifferInTheSequenceNumber)
{
    // A heading in lower-case ASCII matches after folding.
    QStringList first;
    // Each number is followed directly by a sequence number one higher than the place in the list:
    // the first is 501 and 2, written 5012, and the ninth is 509 and 10, written 50910. Ten
    // students are needed to reach the two-digit sequence numbers, where the methods part.
    for (int k = 1; k <= 10; ++k)
        first << QString::number(500 + k) + QString::number(k + 1) + S(" OGR") + QString::number(k) +
                S(" BABAVELI 0532111223") + QString::number(k % 10);
    const QStringList lines = parentsReport(S("sira no adi soyadi veli"), first, {});
    const auto marks = marksFromPick(lines, LinePick{1, 4, 9});
    ASSERT_TRUE(marks);
    // Method 1 passes 2 to the first student: "5012" less one digit is 501.
    const Collected m1 = walk(lines, ParentMethod::M1, *marks);
    EXPECT_EQ(m1.walk.processed, 10);
    ASSERT_EQ(m1.stored.size(), 10);
    EXPECT_EQ(m1.stored[0].ogrencino, S("501"));
    EXPECT_EQ(m1.stored[8].ogrencino, S("50910").left(3)); // sequence 10 cuts two digits
    EXPECT_EQ(m1.stored[9].ogrencino, S("510"));
    // Method 3 passes 1 first, so every number keeps one digit of the next student's sequence.
    const Collected m3 = walk(lines, ParentMethod::M3, *marks);
    EXPECT_EQ(m3.stored[0].ogrencino, S("501"));
    EXPECT_EQ(m3.stored[8].ogrencino, S("5091")); // "50910" with sequence 9: one digit cut
}

TEST(PastedParents, TwelveFailuresAsk)
{
    QStringList page;
    // Twenty students leave enough lines after the twelfth to show whether the walk really ends
    // there. The two added digits, 11 to 30, give each student a phone of eleven digits.
    for (int k = 1; k <= 20; ++k)
        page << QString::number(k) + u' ' + QString::number(3000 + k) + S(" AD BABAVELİ 053211122") + QString::number(10 + k);
    const QStringList lines = parentsReport(S("Sıra Okul No Adı Soyadı"), page, {});
    auto marks = marksFromPick(lines, LinePick{1, 4, 9});
    ASSERT_TRUE(marks);
    int asked = 0;
    // Every record fails: the question comes at the twelfth; "Yes" stops there.
    Collected c = walk(
        lines, ParentMethod::M2004, *marks, [](const StudentLine &) { return false; },
        [&] {
            ++asked;
            return true;
        });
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(c.walk.stopped);
    // The student whose failure brought up the question is already counted, so stopping leaves
    // twelve processed and not eleven.
    EXPECT_EQ(c.walk.processed, 12);
    // "No" goes on; the count stays at 12 as later records go in, so it asks again on every line.
    asked = 0;
    int tried = 0;
    // The first twelve students are refused and the others taken, so the failure count reaches
    // twelve and stays there. The question is then put after students 12 to 19, which makes eight
    // times.
    c = walk(
        lines, ParentMethod::M2004, *marks, [&](const StudentLine &) { return ++tried > 12; },
        [&] {
            ++asked;
            return false;
        });
    EXPECT_FALSE(c.walk.stopped);
    EXPECT_EQ(c.walk.processed, 20);
    EXPECT_EQ(asked, 8); // from the twelfth student to the one before the last
}

TEST(PastedParents, ManualList)
{
    // A line counts only if a number stands first, brackets aside: (102) is read as 102, while
    // x103 and the title are passed over. The class 1A given by the caller is not used here,
    // because both lines carry their own.
    const ManualListRead r = readManualList(L({"Sınıf listesi", "101 ALİ YILMAZ 9A MEHMET 05321112233", "(102) AYŞE 9B", "  ",
                                               "x103 CAN 9C"}),
                                            S("1A"));
    EXPECT_EQ(r.counted, 2);
    EXPECT_EQ(records(r.students), L({"101|ALİ YILMAZ|9A|MEHMET|05321112233", "102|AYŞE|9B||"}));
}

// ---------------------------------------------------------------------------------------------
// Absence totals

TEST(PastedTotals, BothButtons)
{
    // Of the six numbers after the name, the first is the unexcused total, the second the excused
    // and the last the overall. The text keeps the separator of its line, so 1,5 stays with a
    // comma and 1.5 with a dot.
    const QStringList lines = L({
        "T.C.",
        "TOPLAM DEVAMSIZLIK RAPORU 15.12.2026",
        "101 ALİ YILMAZ 3 2 0 0 0 5 Sınıfı geçti",
        "102 AYŞE KAYA 1,5 0,5 0 0 0 2 ",
        "103 ZEYNEP ŞAHİN 1.5 2 0 0 0 3.5 ",
        "104 MEHMET ÖZ 01.09.2026 1 1 0 0 0 2 ",
        "Sayfa 1 / 1",
    });
    TotalsRead r = readTotals(lines, TotalsKind::Full, 2026);
    EXPECT_FALSE(r.stop);
    QStringList got;
    for (const TotalsLine &t : r.lines)
        got << QStringList{t.ogrencino, t.name, totalText(t.unexcused, t.separator), totalText(t.excused, t.separator),
                           totalText(t.overall, t.separator)}
                   .join(u'|');
    EXPECT_EQ(got, L({"101|ALİ YILMAZ|3|2|5", "102|AYŞE KAYA|1,5|0,5|2", "103|ZEYNEP ŞAHİN|1.5|2|3.5"}));
    // The four blanked lines are T.C., the title, the page line and the line of 104, which holds a
    // date among its fields.
    EXPECT_EQ(r.blanked, 4);

    // A line that begins with a space has an empty first token: it is read, and its numbers are not.
    r = readTotals(L({" 105 BOŞLUKLA 1 1 0 0 0 2 "}), TotalsKind::Full, 2026);
    // The empty first token moves the others up by one place, so the name lands where a number is
    // expected.
    ASSERT_TRUE(r.stop);
    EXPECT_TRUE(r.stop->message.startsWith(S("\"BOŞLUKLA\" geçerli bir sayı değil"))) << r.stop->message.toStdString();

    // The first button stops at a sixth number without a space after it.
    r = readTotals(L({"101 ALİ 3 2 0 0 0 5 ", "102 AYŞE 1 2 0 0 0 3"}), TotalsKind::Full, 2026);
    // The line before the stop is kept. The second line ends right after its sixth number, and the
    // reader then sees an empty text in that place.
    EXPECT_EQ(r.lines.size(), 1);
    ASSERT_TRUE(r.stop);
    EXPECT_EQ(r.stop->line, 1);
    EXPECT_EQ(r.stop->message.section(u'\r', 0, 0), S("\"\" geçerli bir sayı değil; işlem bu satırda durduruldu."));

    // "2014 >>": the rest of the line is the excused total; a line it cannot read is marked.
    r = readTotals(L({"101 ALİ YILMAZ 3 2", "102 AYŞE 1,5 0,5", "103 CAN 4 2 1", "104 ECE 7"}), TotalsKind::TwoNumbers, 2026);
    // A line that cannot be read keeps its place in the list and stops nothing. The overall total
    // is the sum, 3 + 2 = 5. In "4 2 1" the rest after the first number is "2 1", which is no
    // number, and "7" has no second one.
    ASSERT_EQ(r.lines.size(), 4);
    EXPECT_DOUBLE_EQ(r.lines[0].overall, 5);
    EXPECT_DOUBLE_EQ(r.lines[1].excused, 0.5);
    EXPECT_DOUBLE_EQ(r.lines[1].overall, 2);
    EXPECT_TRUE(r.lines[2].unreadable);
    EXPECT_TRUE(r.lines[3].unreadable);
}

// ---------------------------------------------------------------------------------------------
// Bad input

TEST(PastedBadInput, EveryReaderTakesAnyText)
{
    // A megabyte of everything a PDF viewer can put on the clipboard, one very long line included.
    QString junk;
    // The pieces include real headings, dates and marker words, so that random text gets past the
    // first checks and into the parsing. 2147483648 is one more than a 32-bit column holds, and
    // 0xD800 is half of a surrogate pair.
    const QString pieces[] = {S("\xEF\xBB\xBF"),
                              S("(cid:12)"),
                              S("\xEE\x80\x81"),
                              S("\t"),
                              S("\xC2\xA0"),
                              S("\r"),
                              S("\n"),
                              S("\r\n"),
                              S("ASI AD TAR"),
                              S("NUMARASI ADI TARİHİ"),
                              S("15/12/2026 "),
                              S("Dönem"),
                              S("T.C."),
                              S("9. Sınıf / A Şubesi"),
                              S("ANNE"),
                              S("BABA"),
                              S("ERKEK"),
                              S("KIZ"),
                              S("2147483648 "),
                              S("-1 "),
                              S("0,5 "),
                              S("1.5 "),
                              S("       "),
                              S("Yatılı "),
                              QString(QChar(0xD800)),
                              S("\xF0\x9F\x98\x80")};
    // A fixed start value gives the same text on each run, so a failure can be repeated. The
    // unsigned type matters, because the multiplication is meant to wrap around.
    quint32 seed = 7;
    while (junk.size() < 1024 * 1024) {
        seed = seed * 1103515245u + 12345u;
        // The piece is chosen from the upper bits, since the low bits of such a generator repeat
        // after a short cycle.
        junk += pieces[(seed >> 16) % std::size(pieces)];
        junk += QString::number(seed % 1000) + u' ';
    }
    junk += QString(200000, u'x'); // a line as long as a page of text
    QList<int> glyphs;
    const QString text = fromClipboard(junk, &glyphs);
    // Makes sure the junk really held glyphs; otherwise the next check would pass without any
    // cleaning having been done.
    EXPECT_FALSE(glyphs.isEmpty());
    EXPECT_FALSE(text.contains(QStringLiteral("(cid:")));
    const QStringList lines = splitLines(normaliseSpaces(text));
    for (Layout l : {Layout::A, Layout::B, Layout::C}) {
        const AbsenceRead r = readAbsences(lines, l, Day);
        // Junk may give any number of rows, none included, but a row that is read must be of the
        // chosen day. For the readers called after this loop the test is only that they return.
        for (const AbsenceLine &row : r.rows)
            EXPECT_EQ(row.row.tarihi, S("15/12/2026"));
    }
    (void)readClassLists(lines);
    (void)readManualList(lines, S("9A"));
    (void)readTotals(lines, TotalsKind::Full, 2026);
    (void)readTotals(lines, TotalsKind::TwoNumbers, 2026);
    // The heading mark is copied from a line of the junk itself, so that method 2004 can find its
    // heading and go on into the lines.
    const ParentMarks marks{S("Şubesi"), lines.value(3).left(15), S("T.C.")};
    for (ParentMethod m : {ParentMethod::M1, ParentMethod::M2, ParentMethod::M3, ParentMethod::M4, ParentMethod::M2004})
        walk(lines, m, marks);
}

TEST(PastedBadInput, TheWrongReportReadsNothing)
{
    // A totals report pasted into the absence buttons, an absence report into the class lists.
    const QStringList totals = L({"T.C.", "TOPLAM DEVAMSIZLIK RAPORU", "NO ADI SOYADI ÖZÜRSÜZ ÖZÜRLÜ TOPLAM",
                                  "101 ALİ YILMAZ 3 2 0 0 0 5 9A", "102 AYŞE KAYA 1 0 0 0 0 1 9A", "Sayfa 1"});
    // The totals report has student lines and a heading with similar words, but no date column, so
    // no layout may take a row from it.
    for (Layout l : {Layout::A, Layout::B, Layout::C})
        EXPECT_TRUE(readAbsences(totals, l, Day).rows.isEmpty());
    const QStringList absences = L({"T.C.", "NUMARASI ADI SOYADI TARİHİ", "101 15/12/2026 1 D ALİ YILMAZ", "x"});
    EXPECT_TRUE(readClassLists(absences).students.isEmpty());
    EXPECT_FALSE(checkPick(absences, LinePick{}).allGreen());
    // An absence line is no totals line: its numbers cannot be read, and that is told.
    EXPECT_TRUE(readTotals(absences, TotalsKind::TwoNumbers, 2025).lines.value(0).unreadable);
}

// ---------------------------------------------------------------------------------------------
// Guessing the layout and the method: only the one reading that fits the text is taken.

namespace {
QString joined(const QStringList &lines)
{
    return lines.join(u'\n');
}

QString pastedFixture(const char *name)
{
    // The folder is fixed when the test is built. EXPECT is used because ASSERT cannot stand in a
    // function that returns a value; with a missing file the caller goes on with empty text.
    QFile f(QStringLiteral(LUMO_TEST_SOURCE_DIR "/tests/fixtures/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return fromClipboard(QString::fromUtf8(f.readAll()));
}

// A parents report page with a heading in lower-case ASCII, which every method recognises, and
// the given student lines.
QString parentsPage(std::initializer_list<const char *> rows)
{
    // The heading stands at index 8, where the default pick finds it. Its lower-case ASCII letters
    // let methods 1 to 4 see it as well, so the student lines alone decide which method fits.
    QStringList lines = L({"Veli Bilgileri Raporu", "T.C. MİLLİ EĞİTİM BAKANLIĞI", "ATATÜRK ANADOLU LİSESİ",
                           "Kurum işl. Raporlar", "9. Sınıf / A Şubesi", "Öğretim Yılı 2026-2027", "", "",
                           "sira okul no adi soyadi yakinlik veli adi soyadi cep telefonu"});
    lines += L(rows);
    lines += L({"Sayfa 1 / 1", "15.12.2026", "T.C. MİLLİ EĞİTİM BAKANLIĞI", "ATATÜRK ANADOLU LİSESİ"});
    return joined(lines);
}

// Methods 1 and 3: the school number with the sequence number joined to it, past the ninth.
QString joinedSequencePage()
{
    QStringList rows;
    // Joins the sequence number to the school number: the first is 1011, the ninth 1099, the tenth
    // 11010. Eleven rows are used because up to the eighth student methods 1 and 3 cut the same
    // number of digits.
    for (int k = 1; k <= 11; ++k)
        rows << QString::number(100 + k) + QString::number(k) + QStringLiteral(" ÖĞRENCİ ") + QString(QChar(u'A' + k)) +
                QStringLiteral(" BabaVELİ ") + QString(QChar(u'A' + k)) + QStringLiteral(" 0532111220") +
                QString::number(k % 10);
    QStringList lines = splitLines(parentsPage({}));
    // Index 9 is the line right after the heading, and adding i keeps the rows in their order.
    for (qsizetype i = 0; i < rows.size(); ++i)
        lines.insert(9 + i, rows[i]);
    return joined(lines);
}
} // namespace

TEST(PastedGuess, LayoutOnlyWhenOneReadsTheTextConsistently)
{
    const QString layoutB = pastedFixture("yapistir_devamsizlik_lise.txt");
    // The result lists each layout that fits, so a caller can tell a sure guess from none. In the
    // last case the heading is right, but the line below it has no date of the chosen day.
    const struct Case {
        const char *name;
        QString text;
        QDate day;
        QList<Layout> fitting;
    } cases[] = {
        // Read as C, every name was empty and type and amount swapped.
        {"layout B", layoutB, Day, {Layout::B}},
        // One line no layout reads (1O5) does not count against the others.
        {"layout C", pastedFixture("yapistir_devamsizlik.txt"), Day, {Layout::C}},
        {"layout A",
         joined(L({"a", "b", "c", "ASI AD TARİHİ TÜRÜ MİKTARI", "ALİ YILMAZ 301 15/12/2026 D 1",
                   "AYŞE KAYA 302 15/12/2026 ÖY 0,5", "x", "y"})),
         Day,
         {Layout::A}},
        {"no entry of the day", layoutB, QDate(2026, 12, 16), {}},
        {"another report",
         joined(L({"a", "b", "c", "ÖĞRENCİ NUMARASI ADI SOYADI TARİHİ", "1 2 3 4 5 6", "x", "y"})),
         Day,
         {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fittingLayouts(c.text, c.day), c.fitting) << c.name;
}

TEST(PastedGuess, MethodOnlyWhenOneReadsTheReportConsistently)
{
    // The same student lines can fit two methods, and then both are returned and the choice is
    // left to the caller. A page with a good heading but no student lines fits none, so an empty
    // reading is not taken for a success.
    const struct Case {
        const char *name;
        QString text;
        QList<ParentMethod> fitting;
    } cases[] = {
        // Its heading has Turkish letters: methods 1 to 4 do not see it.
        {"sequence first, heading as e-Okul writes it", pastedFixture("yapistir_veli.txt"), {ParentMethod::M2004}},
        // Method 2004 took the sequence numbers 1, 2, 3 for school numbers.
        {"school number, then sequence", pastedFixture("yapistir_veli_yontem2.txt"), {ParentMethod::M2}},
        // Method 1 cut two digits from the ninth student's "1099" and stored 10.
        {"sequence joined to the school number", joinedSequencePage(), {ParentMethod::M3}},
        {"sequence first, heading methods 4 and 2004 both see",
         parentsPage({"1 1204 ALİ YILMAZ BabaMEHMET YILMAZ 05321112233", "2 1187 AYŞE KAYA AnneFATMA KAYA 05441112233"}),
         {ParentMethod::M4, ParentMethod::M2004}},
        {"no student lines", parentsPage({"Sayfa 1 / 1", "15.12.2026"}), {}},
    };
    for (const Case &c : cases) {
        // The marks come from the text before its spaces are normalised, and a page without them
        // ends the test, because the optional is dereferenced next.
        const auto marks = marksFromPick(splitLines(c.text), LinePick{});
        ASSERT_TRUE(marks) << c.name;
        EXPECT_EQ(fittingMethods(c.text, *marks), c.fitting) << c.name;
    }
    // What the guessed method stores for the joined form.
    const QString page = joinedSequencePage();
    QStringList numbers;
    // The marks are used unchecked here, since the loop above has already asserted them for the
    // same page.
    walkParents(
        splitLines(normaliseSpaces(page)), ParentMethod::M3, *marksFromPick(splitLines(page), LinePick{}),
        [&](const StudentLine &s) {
            numbers << s.ogrencino;
            return true;
        },
        [] { return false; });
    // Sequence 9 cuts one digit from 1099 and leaves 109; sequence 10 cuts two from 11010 and
    // leaves 110.
    EXPECT_EQ(numbers, L({"101", "102", "103", "104", "105", "106", "107", "108", "109", "110", "111"}));
}

// ---------------------------------------------------------------------------------------------
// The same report PDF copied by the viewers of Pardus (tests/fixtures/pdfcopy/make_pdfcopy.sh):
// poppler with and without -layout, and pdf.js, whose drawing order glues the gender to the
// surname ("KızKAYA2") and puts the page titles after the rows. Each reads as the plain copy.

namespace {
QStringList copiedLines(const std::string &name)
{
    // Spaces are normalised before the split, because a copy made with -layout fills the gaps
    // between columns with runs of spaces.
    return splitLines(normaliseSpaces(pastedFixture(("pdfcopy/" + name).c_str())));
}
} // namespace

TEST(PdfViewerCopies, ClassListsReadAsThePlainCopy)
{
    // Hides the function of the same name above for this test: it prints the gender, which class
    // lists have, in place of the remarks and phones.
    const auto records = [](const ClassListRead &r) {
        QStringList out;
        for (const StudentLine &s : r.students)
            out << QStringList{s.ogrencino, s.adiSoyadi, s.sinifi, s.cinsiyeti}.join(u'|');
        return out;
    };
    const ClassListRead plain = readClassLists(copiedLines("sinif_listesi.duz.txt"));
    // Stops the test before front() and back(), which must not be called on an empty list.
    ASSERT_EQ(records(plain).size(), 7);
    EXPECT_EQ(records(plain).front(), S("301|ALİ YILMAZ |9. SINIF / A|ERKEK"));
    EXPECT_EQ(records(plain).back(), S("403|GÜL ÖZ |10. SINIF / B|KIZ"));
    EXPECT_TRUE(plain.unread.isEmpty());
    for (const char *viewer : {"poppler", "poppler-layout", "pdfjs"}) {
        SCOPED_TRACE(viewer);
        const ClassListRead r = readClassLists(copiedLines(std::string("sinif_listesi.") + viewer + ".txt"));
        // The plain copy serves as the expected value, so a viewer's own line order or glued words
        // must not change a record or the order of the records.
        EXPECT_EQ(records(r), records(plain));
        EXPECT_TRUE(r.unread.isEmpty());
        EXPECT_EQ(r.counted, 7);
    }
}

TEST(PdfViewerCopies, AbsencesReadAsThePlainCopy)
{
    const auto rows = [](const AbsenceRead &r) {
        QStringList out;
        for (const AbsenceLine &l : r.rows)
            out << absenceRowLine(l.row);
        return out;
    };
    const QDate day(2026, 12, 15);
    const AbsenceRead plain = readAbsences(copiedLines("devamsizlik_lise.duz.txt"), Layout::B, day);
    // The expected rows are written out for the plain copy only. The loop then compares the viewer
    // copies with it, so a shared misreading cannot pass unseen.
    EXPECT_EQ(rows(plain),
              (QStringList{S("103|ZEYNEP ŞAHİN||15/12/2026|D|1"), S("104|MEHMET ÖZ||15/12/2026|ÖY|0,5"),
                           S("106|ÖMER IŞIK||15/12/2026|S|1")}));
    for (const char *viewer : {"poppler", "poppler-layout", "pdfjs"}) {
        SCOPED_TRACE(viewer);
        const AbsenceRead r = readAbsences(copiedLines(std::string("devamsizlik_lise.") + viewer + ".txt"), Layout::B, day);
        EXPECT_EQ(rows(r), rows(plain));
        EXPECT_FALSE(r.stop);
    }
}

TEST(PdfViewerCopies, ClassListLinesInTheOtherForms)
{
    // The gender may stand between first name and surname, be glued to the front or the end of the
    // surname, and the sequence number may come last. In each form it is taken out and the name
    // closed up. ERKEKLİ and KIZILTAŞ only begin like a gender and stay whole.
    const struct {
        const char *line, *record;
    } cases[] = {
        {"101 AD Erkek SOYAD 1", "101|AD SOYAD |Tanımsız|ERKEK"},
        {"101 AD ErkekSOYAD1", "101|AD SOYAD |Tanımsız|ERKEK"},
        {"1 101 AD SOYADKız", "101|AD SOYAD |Tanımsız|KIZ"},
        {"2 102 ERKEKLİ KIZILTAŞ Kız", "102|ERKEKLİ KIZILTAŞ |Tanımsız|KIZ"},
    };
    for (const auto &c : cases) {
        const ClassListRead r = readClassLists(L({c.line}));
        ASSERT_EQ(r.students.size(), 1) << c.line;
        const StudentLine &s = r.students[0];
        EXPECT_EQ(QStringList({s.ogrencino, s.adiSoyadi, s.sinifi, s.cinsiyeti}).join(u'|'), S(c.record)) << c.line;
    }
    // Lines that still cannot be read are counted and listed, never stored half.
    const ClassListRead r = readClassLists(L({"301 Erkek 1", "3 A-103 Erkek", "17"}));
    EXPECT_TRUE(r.students.isEmpty());
    EXPECT_EQ(r.counted, 3);
    EXPECT_EQ(r.unread.size(), 3);
}
