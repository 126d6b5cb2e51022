#include "messaging/numbers.h"

#include "core/store.h"
#include "support/programfixture.h"
#include "support/testseams.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace lumo;
using lumo::test::TestPrompter;

namespace {
// Starts with a blank because the rejected number is put directly in front of it.
const QString Invalid = QStringLiteral(" numarası geçersiz, gönderim listesinden çıkartıldı...");
}

TEST(Gecerlimi, JudgesByPrefixLengthAndDigits)
{
    struct Case {
        const char16_t *s;
        bool valid;
    } cases[] = {
        {u"5321234567", true},
        {u"53212345678", false}, // 11 starting with 5
        {u"532123456", false},
        {u"05321234567", true},
        {u"0532123456", false}, // 10 starting with 05
        {u"053212345678", false},
        {u"905321234567", true},
        {u"90532123456", false},
        {u"+905321234567", true},
        {u"+90532123456", false},
        {u"+9053212345678", false},
        {u"04121234567", false}, // 0 followed by anything but 5
        {u"0412123456", false},
        {u"4121234567", false},
        {u"5abcdefghi", false}, // one typo must not sink a whole sending
        {u"532123456a", false},
        {u"0532123456O", false}, // a letter O for a zero
        {u"+90532123456+", false},
        {u"5321 34567", false},
        {u"5321234567\"12_Ali 2. şube\"", true}, // the tag is not judged
        {u"5321234567 ", false},                 // a trailing space counts
        {u" 5321234567", false},
        {u"5321234567\"12_Ali Veli\"", true},
        {u"5321234567 \"12_Ali Veli\"", true},
        {u"5321234567  \"12_Ali\"", false}, // only one space goes with the tag
        {u"\"12_Ali Veli\"", false},        // a tag alone
        {u"532;1234567", true},             // ";" removed first
        {u"5321234567;", true},
        {u";", false},
        {u"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(gecerlimi(QString::fromUtf16(c.s)), c.valid) << QString::fromUtf16(c.s).toStdString();
}

// Cuts at the first quote and drops the space before it, while spaces inside the number stay: "532
// 123 \"x\"" gives "532 123". Nothing is judged, so "12345" passes through unchanged.
TEST(NoyuVer, CutsTheTag)
{
    struct Case {
        const char16_t *s, *number;
    } cases[] = {
        {u"", u""},
        {u"5321234567", u"5321234567"},
        {u"5321234567 \"12_Ali\"", u"5321234567"},
        {u"5321234567\"12_Ali\"", u"5321234567"},
        {u"532 123 \"x\"", u"532 123"},
        {u"\"x\"", u""},
        {u"12345", u"12345"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(noyuVer(QString::fromUtf16(c.s)), QString::fromUtf16(c.number)) << QString::fromUtf16(c.s).toStdString();
}

// Tabs, line ends, commas and hyphens become semicolons, and a run of them shrinks to one. Quotes
// give no protection, so a comma inside a tag splits it too. The count takes an empty piece at the
// start but none after a final semicolon: ";5321234567;5331234567;" counts 3.
TEST(YazimiGecerlihalegetir, SeparatorsBecomeOneSemicolon)
{
    struct Case {
        const char16_t *in, *out;
        int count;
    } cases[] = {
        {u"532-123-45-67", u"532;123;45;67", 4},
        {u"5321234567,\r\n5331234567", u"5321234567;5331234567", 2},
        {u"5321234567\t5331234567\n", u"5321234567;5331234567;", 2},
        {u";;;5321234567;;;;5331234567;;", u";5321234567;5331234567;", 3},
        {u"532 123 45 67", u"532 123 45 67", 1}, // spaces are no separators here
        {u"5321234567 \"12_Ali,Veli\"", u"5321234567 \"12_Ali;Veli\"", 2},
        {u"", u"", 0},
        {u"-", u";", 1},
    };
    for (const auto &c : cases) {
        const auto r = yazimiGecerlihalegetir(QString::fromUtf16(c.in));
        EXPECT_EQ(r.list, QString::fromUtf16(c.out)) << QString::fromUtf16(c.in).toStdString();
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(r.label, QString::number(c.count));
    }
}

TEST(Gecerlinolar, DropsInvalidEntriesAndTellsEach)
{
    struct Case {
        const char16_t *in, *out;
        bool flag;
        int count;
        QStringList messages;
    } cases[] = {
        {u";5321234567", u"5321234567;", false, 2, {}},
        {u"5321234567\"12_Ali\";12345", u"5321234567\"12_Ali\";", true, 2, {u"12345"_qs + Invalid}},
        {u"532 123 45 67;", u"5321234567;", false, 1, {}},
        {u"5321234567 ;", u"5321234567;", false, 1, {}},
        {u"5321234567 \"12_Ali Veli\";05331234567", u"5321234567\"12_Ali Veli\";05331234567;", false, 2, {}},
        {u"532;1234567", u"", true, 2, {u"532"_qs + Invalid, u"1234567"_qs + Invalid}},
        {u";;", u"", false, 2, {}},
        {u"\"yalnız etiket\";", u"", false, 1, {}},
        {u"0412 123 45 67 \"x\";", u"", true, 1, {u"04121234567"_qs + Invalid}},
        {u"+905321234567;905321234567;05321234567;5321234567",
         u"+905321234567;905321234567;05321234567;5321234567;",
         false,
         4,
         {}},
    };
    for (const auto &c : cases) {
        TestPrompter p;
        const auto r = gecerlinolar(QString::fromUtf16(c.in), 7, p);
        const std::string where = QString::fromUtf16(c.in).toStdString();
        EXPECT_FALSE(r.leftUnchanged) << where;
        EXPECT_EQ(r.list, QString::fromUtf16(c.out)) << where;
        EXPECT_EQ(r.gecersizVar, c.flag) << where;
        EXPECT_EQ(r.count, c.count) << where;
        EXPECT_EQ(r.label, QString::number(c.count) + QStringLiteral("/7 numara")) << where;
        EXPECT_EQ(p.infos(), c.messages) << where;
    }
}

// For an empty text leftUnchanged is what counts: the empty list is then no result to be taken
// over, and nothing is shown to the user.
TEST(Gecerlinolar, EmptyTextLeavesEverythingAsItWas)
{
    TestPrompter p;
    const auto r = gecerlinolar(QString(), 3, p);
    EXPECT_TRUE(r.leftUnchanged);
    EXPECT_TRUE(r.list.isEmpty());
    EXPECT_FALSE(r.gecersizVar);
    EXPECT_TRUE(p.records().empty());
}

TEST(Gecerlinolar, HyphenatedNumberIsRejectedPieceByPiece)
{
    TestPrompter p;
    const auto n = yazimiGecerlihalegetir(QStringLiteral("0532-123-45-67"));
    const auto r = gecerlinolar(n.list, 0, p);
    EXPECT_TRUE(r.gecersizVar);
    EXPECT_EQ(r.list, QString());
    EXPECT_EQ(p.infos(), (QStringList{u"0532"_qs + Invalid, u"123"_qs + Invalid, u"45"_qs + Invalid, u"67"_qs + Invalid}));
}

namespace {
// The rules written out step by step, as a reference for the one-pass versions.
QString referenceNormalise(QString s)
{
    for (const QChar c : {QChar(u'\t'), QChar(u'\r'), QChar(u'\n'), QChar(u','), QChar(u'-')})
        s.replace(c, u';');
    qsizetype before;
    // One replacement pass does not look again at what it has written: ";;;;" becomes ";;" and
    // only the next pass makes it ";". The loop ends when the length no longer changes.
    do {
        before = s.size();
        s.replace(QStringLiteral(";;"), QStringLiteral(";"));
    } while (s.size() != before);
    return s;
}

QString referenceValid(QString s, bool &flag, int &count, QStringList &messages)
{
    // The added semicolon guarantees that the loop always finds one. An empty text would become
    // ";" and count as one entry.
    if (!s.endsWith(u';'))
        s += u';';
    QString out;
    while (!s.isEmpty()) {
        const qsizetype p = s.indexOf(u';');
        QString entry = s.left(p);
        s = s.mid(p + 1);
        QString tag;
        if (const qsizetype q = entry.indexOf(u'"'); q >= 0) {
            tag = entry.mid(q);
            entry = entry.left(q);
        }
        // Spaces go only from the number; the tag was set aside above and keeps its own, as in
        // "12_Ali Veli".
        entry.remove(u' ');
        if (gecerlimi(entry))
            out += entry + tag + u';';
        else if (!entry.isEmpty()) {
            flag = true;
            messages << noyuVer(entry) + Invalid;
        }
        // Counts every piece, whether it was kept, rejected or empty.
        ++count;
    }
    return out;
}
} // namespace

TEST(Gecerlinolar, OnePassMatchesTheStepByStepRulesOnRandomLists)
{
    // "5", "0", the semicolon and the quote stand twice and so turn up more often, which makes
    // number beginnings, empty pieces and tags likelier. The fixed seed gives the same lists on
    // every run, so a failure can be repeated.
    const QString alphabet = QStringLiteral("5059+0123 ;;,-\t\r\n\"\"a");
    QRandomGenerator rng(20261215);
    for (int round = 0; round < 400; ++round) {
        QString s;
        const int len = int(rng.bounded(60));
        for (int i = 0; i < len; ++i)
            s += alphabet.at(rng.bounded(int(alphabet.size())));
        const auto n = yazimiGecerlihalegetir(s);
        ASSERT_EQ(n.list, referenceNormalise(s)) << s.toStdString();
        ASSERT_EQ(n.count, telAdedi(n.list));
        // The empty text is the one case where the two differ by design: gecerlinolar leaves it
        // alone, the reference would count one piece.
        if (s.isEmpty())
            continue;
        bool flag = false;
        int count = 0;
        QStringList messages;
        const QString expected = referenceValid(s, flag, count, messages);
        TestPrompter p;
        // Gets the raw text, not the normalised one, so commas, tabs and hyphens remain inside the
        // entries and have to be rejected there.
        const auto r = gecerlinolar(s, 0, p);
        ASSERT_EQ(r.list, expected) << s.toStdString();
        ASSERT_EQ(r.gecersizVar, flag);
        ASSERT_EQ(r.count, count);
        ASSERT_EQ(p.infos(), messages);
    }
}

TEST(CheckStudentNumbers, OneMessagePerInvalidRowInTableOrder)
{
    test::ProgramFixture fx;
    fx.openContacts();
    const struct {
        int no;
        const char16_t *name, *phone;
    } rows[] = {
        {101, u"Ali Çelik", u"5321234567"},
        {102, u"Ayşe Yılmaz", u"0412 345 67 89"},
        {103, u"Zeynep Şahin", u""},
        {104, u"Mehmet Öz", u"53212345"},
    };
    for (const auto &r : rows)
        fx.exec(QStringLiteral(
                    "INSERT INTO teldefteri (ogrencino, \"AdiSoyadi\", \"Sinifi\", \"Telefon1\") VALUES (?,?,?,?)"),
                {r.no, QString::fromUtf16(r.name), QStringLiteral("9A"), QString::fromUtf16(r.phone)});
    TableView &v = fx.store->teldefteri();
    v.open();
    v.applyFilter(QStringLiteral("ogrencino=101"));
    ASSERT_EQ(v.rowCount(), 1);

    EXPECT_EQ(checkStudentNumbers(v, fx.prompter), 2);
    EXPECT_EQ(fx.prompter.infos(),
              (QStringList{u"2/4: lütfen not alın, 102 numaralı Ayşe Yılmaz numarası geçersiz:0412 345 67 89"_qs,
                           u"4/4: lütfen not alın, 104 numaralı Mehmet Öz numarası geçersiz:53212345"_qs}));
    EXPECT_FALSE(v.isFiltered());
    EXPECT_EQ(v.filter(), QStringLiteral("ogrencino=101"));
    EXPECT_EQ(
        fx.store->contacts().scalar(QStringLiteral("SELECT \"Telefon1\" FROM teldefteri WHERE ogrencino=102")).toString(),
        QStringLiteral("0412 345 67 89"));
}
