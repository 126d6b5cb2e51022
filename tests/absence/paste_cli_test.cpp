// lumosms-cli paste: a text file read as if pasted, through the window's own readers and stores.
#include "absencefixture.h"
#include "support/marking.h"

#include "absence/pasteimport.h"
#include "cli.h"
#include "support/cliprocess.h"

using namespace lumo;
using namespace lumo::pasted;
using lumo::test::AbsenceTest;
using lumo::test::fixture;

namespace {
// Checks that the command line paste stores the same rows as the import functions do when called
// directly. The comparisons follow one order: import a fixture text by direct call, take a
// snapshot as the expected value, then run the command on the same file and compare its output or
// the stored rows with that snapshot. phoneBook gives the snapshot of the teldefteri table, and
// resetPhoneBook removes one run's rows so that the next starts from the same table. The remaining
// checks cover what the command refuses, what it tells the user and when it guesses a layout or
// method.
class PasteCli : public test::AbsenceCliTest {
protected:
    QStringList phoneBook()
    {
        QStringList out;
        // The declared columns: the server's own row key differs between two runs of the same rows.
        QStringList columns;
        // A column that is not stored has no value of its own to select, so it goes in as 1 or 0
        // from the markedHere condition. A difference in marking therefore shows in the snapshot
        // like any other difference.
        for (const ColumnDef &c : schema::teldefteri.columns)
            columns << (c.stored() ? Database::quoteIdentifier(c.qname())
                                   : QStringLiteral("(CASE WHEN %1 THEN 1 ELSE 0 END)")
                                         .arg(test::markedHere(fx.store->contacts(), QStringLiteral("teldefteri"))));
        // The fixed order by ogrencino lets two snapshots be compared as plain lists, whatever
        // order the rows were written in.
        fx.store->contacts().query(QStringLiteral("SELECT ") + columns.join(u',') +
                                       QStringLiteral(" FROM teldefteri ORDER BY \"ogrencino\""),
                                   {}, [&](const SqlRow &r) {
                                       QStringList f;
                                       for (int i = 0; i < r.count(); ++i)
                                           f << r.value(i).toString();
                                       out << f.join(u'|');
                                       return true;
                                   });
        return out;
    }
    // Back to the six students of the fixture, without totals.
    void resetPhoneBook()
    {
        // Rows 101 to 106 are kept, not written anew; only numbers outside that range disappear.
        // The second statement then empties the three totals in the rows that stay.
        fx.exec(QStringLiteral("DELETE FROM teldefteri WHERE ogrencino NOT BETWEEN 101 AND 106"));
        fx.exec(QStringLiteral("UPDATE teldefteri SET \"ozurluDevamsizlik\"=NULL, \"ozursuzDevamsizlik\"=NULL, "
                               "\"toplamDevamsizlik\"=NULL"));
    }
    // Goes through readPastedFile and then fromClipboard, so the direct imports get text already
    // cleaned as the paste box cleans it. The command gets the file path instead and does its own
    // reading.
    static QString pasted(const char *name) { return fromClipboard(readPastedFile(fixture(QString::fromLatin1(name)))); }
};
} // namespace

TEST_F(PasteCli, AbsenceFlowStoresWhatTheWindowCodeStores)
{
    // The direct import must come first and its rows be copied by lines(), because the command
    // below works on the same list.
    importPastedAbsences(pasted("yapistir_devamsizlik.txt"), Layout::C, QDate(2026, 12, 15), Markers(), list, fx.prompter);
    const QStringList expected = lines();
    // Guards the comparisons below: two empty lists would be equal and prove nothing.
    ASSERT_EQ(expected.size(), 6);
    const QString file = fixture(QStringLiteral("yapistir_devamsizlik.txt"));
    // No --layout is given, so the command has to find layout C by itself; the report then has to
    // begin with the layout it took.
    const Result r = cli({QStringLiteral("paste"), QStringLiteral("--flow"), QStringLiteral("absence"), file,
                          QStringLiteral("--day"), QStringLiteral("2026-12-15")});
    EXPECT_EQ(r.code, cli::Ok);
    EXPECT_EQ(r.out, expected);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Düzen: C\n1O5 HATALI SATIR D 1işlenemedi"))) << r.err.toStdString();
    // The unread line has the letter O in 1O5. It is reported with its line number counted from
    // one and with its full text, term included, and it does not keep the other six from being
    // stored.
    EXPECT_TRUE(r.err.contains(QStringLiteral("6 kayıt aktarıldı, 1 satır okunamadı ya da aktarılamadı.\n  19. satır: "
                                              "2026-2027 Öğretim Yılı 1. Dönem 1O5 HATALI SATIR 15/12/2026 D 1")));
    // The same text has now been imported twice, once directly and once by the command, and the
    // list still holds six rows, so a repeated import does not double them.
    EXPECT_EQ(cli({QStringLiteral("absence"), QStringLiteral("list")}).out, expected);

    // Another day: nothing found, and told.
    const Result none = cli({QStringLiteral("paste"), QStringLiteral("--flow"), QStringLiteral("absence"), file,
                             QStringLiteral("--day"), QStringLiteral("2026-12-16"), QStringLiteral("--layout"),
                             QStringLiteral("b")});
    // With --layout given nothing is guessed, so a day without entries ends in the message of the
    // import itself. Without the option the refusal is worded differently, as the guessing test
    // below shows.
    EXPECT_EQ(none.code, cli::BadInput);
    EXPECT_TRUE(none.err.startsWith(QStringLiteral("Seçilen TARİHTE Hiç devamsızlık bulunamadı!!!\n")));
}

TEST_F(PasteCli, PhoneBookFlowsStoreWhatTheWindowCodeStores)
{
    // The direct import is kept as a function so that the loop can run it between the two resets,
    // not while the table is being built.
    struct Case {
        const char *flow, *file;
        std::function<void()> window;
    } cases[] = {
        {"students", "yapistir_sinif_listesi.txt",
         [&] { importClassLists(pasted("yapistir_sinif_listesi.txt"), *fx.store, fx.prompter); }},
        {"parents", "yapistir_veli.txt",
         [&] {
             const QString text = pasted("yapistir_veli.txt");
             // An assertion inside this lambda leaves only the lambda. The failure is recorded,
             // but the loop goes on with the rest of the case.
             const auto marks = marksFromPick(splitLines(text), LinePick{});
             ASSERT_TRUE(marks);
             importParents(text, ParentMethod::M2004, *marks, *fx.store, fx.prompter);
         }},
        {"totals", "yapistir_toplam.txt",
         [&] { importTotals(pasted("yapistir_toplam.txt"), TotalsKind::Full, 2026, *fx.store, fx.prompter); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flow);
        resetPhoneBook();
        c.window();
        const QStringList expected = phoneBook();
        // The second reset removes what the direct import stored. Without it the command could
        // store nothing and the comparison would still succeed.
        resetPhoneBook();
        // The parents flow gets no --method here while the direct call names M2004, so equal rows
        // also show that the command found that method.
        const Result r = cli({QStringLiteral("paste"), QStringLiteral("--flow"), QString::fromLatin1(c.flow),
                              fixture(QString::fromLatin1(c.file)), QStringLiteral("--day"), QStringLiteral("2026-12-15")});
        EXPECT_EQ(r.code, cli::Ok) << r.err.toStdString();
        EXPECT_EQ(phoneBook(), expected);
        EXPECT_NE(expected, (QStringList{})) << r.err.toStdString();
        EXPECT_FALSE(r.out.isEmpty());
    }
    // The parents report: the glyph note, the method found, the rows stored.
    resetPhoneBook();
    const Result r = cli({QStringLiteral("paste"), QStringLiteral("--flow"), QStringLiteral("parents"),
                          fixture(QStringLiteral("yapistir_veli.txt"))});
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Yapıştırdığınız metnin 1 satırında PDF belgesinden okunamayan "
                                                "karakterler vardı ve çıkarıldı (ilki 19. satırda).")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("\nYöntem: 2004\n")));
    // A printed row has eight fields, the last three for phones, so a student with one number ends
    // in two empty fields. The space before KEMAL SU comes through unchanged.
    EXPECT_EQ(r.out,
              (QStringList{
                  QStringLiteral("301|ALİ YILMAZ|9A||MEHMET YILMAZ|05321112233|03124445566|"),
                  QStringLiteral("302|AYŞE KAYA|9A||FATMA KAYA|05441112233||"),
                  QStringLiteral("303|CAN KIZILTAŞ|9A||HASAN KIZILTAŞ|05051112233|05061112233|03125556677"),
                  QStringLiteral("401|DENİZ ER|10B||AYLA ER|05421112233||"),
                  QStringLiteral("402|ECE SU|10B|| KEMAL SU|05431112233||"),
              }));
}

TEST_F(PasteCli, WrongFilesAndUsage)
{
    const QString tooShort = fx.path(QStringLiteral("kisa.txt"));
    {
        QFile f(tooShort);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("T.C.\nbir\niki\n");
    }
    // Only the start of the error text is compared, since what follows may hold a path or a longer
    // usage text. In the last case the file is a totals report and does not suit the absence flow
    // either, yet the badly written day is what gets reported.
    struct Case {
        QStringList args;
        int code;
        const char *errStart;
    } cases[] = {
        {{QStringLiteral("--flow"), QStringLiteral("absence"), fx.path(QStringLiteral("yok.txt"))},
         cli::BadInput,
         "Dosya okunamadı: "},
        {{QStringLiteral("--flow"), QStringLiteral("students"), tooShort}, cli::BadInput, "Veri yeterince uzun değil"},
        {{QStringLiteral("--flow"), QStringLiteral("letters"), tooShort}, cli::BadInput, "Kullanım: lumosms-cli paste"},
        {{fixture(QStringLiteral("yapistir_veli.txt"))}, cli::BadInput, "Kullanım: lumosms-cli paste"},
        {{QStringLiteral("--flow"), QStringLiteral("parents"), fixture(QStringLiteral("yapistir_veli.txt")),
          QStringLiteral("--lines"), QStringLiteral("1,4")},
         cli::BadInput,
         "Kullanım: lumosms-cli paste"},
        {{QStringLiteral("--flow"), QStringLiteral("parents"), fixture(QStringLiteral("yapistir_toplam.txt"))},
         cli::BadInput,
         "Yukarı aşağı tuşlarını kullanarak üstteki üç etiketi yeşil yapınız."},
        {{QStringLiteral("--flow"), QStringLiteral("absence"), fixture(QStringLiteral("yapistir_toplam.txt")),
          QStringLiteral("--day"), QStringLiteral("15.12.2026")},
         cli::BadInput,
         "Gün YYYY-AA-GG"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Result r = cli(QStringList{QStringLiteral("paste")} + c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.startsWith(QString::fromUtf8(c.errStart))) << r.err.toStdString();
    }
}

// "auto" takes a layout or a method only when it is the one reading that fits the text; otherwise
// nothing is stored and the user is told how to give one.
TEST_F(PasteCli, GuessesTakeOnlyTheOneReadingThatFits)
{
    const QString lise = fixture(QStringLiteral("yapistir_devamsizlik_lise.txt"));
    importPastedAbsences(pasted("yapistir_devamsizlik_lise.txt"), Layout::B, QDate(2026, 12, 15), Markers(), list,
                         fx.prompter);
    const QStringList layoutB = lines();
    ASSERT_EQ(layoutB.size(), 3);
    // Makes sure the expected rows hold real names, so that the command is not compared with a
    // misread text.
    ASSERT_TRUE(layoutB.first().contains(QStringLiteral("ZEYNEP ŞAHİN")));
    const Result b = cli({QStringLiteral("paste"), QStringLiteral("--flow"), QStringLiteral("absence"), lise,
                          QStringLiteral("--day"), QStringLiteral("2026-12-15")});
    EXPECT_EQ(b.code, cli::Ok) << b.err.toStdString();
    EXPECT_TRUE(b.err.startsWith(QStringLiteral("Düzen: B\n"))) << b.err.toStdString();
    EXPECT_EQ(b.out, layoutB);

    // No layout reads an entry of that day: refused, and the list is left as it was.
    const Result none = cli({QStringLiteral("paste"), QStringLiteral("--flow"), QStringLiteral("absence"), lise,
                             QStringLiteral("--day"), QStringLiteral("2026-12-16")});
    EXPECT_EQ(none.code, cli::BadInput);
    EXPECT_TRUE(none.err.startsWith(QStringLiteral("Yapıştırılan metin A, B ve C düzenlerinin hiçbirine uymuyor")))
        << none.err.toStdString();
    EXPECT_TRUE(none.err.contains(QStringLiteral("--layout a, --layout b ya da --layout c")));
    // Read back through the list command, this shows that the refused paste neither added rows nor
    // emptied the list.
    EXPECT_EQ(cli({QStringLiteral("absence"), QStringLiteral("list")}).out, layoutB);

    // Method 2's form: the school numbers, not the sequence numbers, are stored.
    resetPhoneBook();
    const Result m2 = cli({QStringLiteral("paste"), QStringLiteral("--flow"), QStringLiteral("parents"),
                           fixture(QStringLiteral("yapistir_veli_yontem2.txt"))});
    EXPECT_EQ(m2.code, cli::Ok) << m2.err.toStdString();
    EXPECT_TRUE(m2.err.contains(QStringLiteral("Yöntem: 2\n"))) << m2.err.toStdString();
    // The rows come in the order of the report, 1204 before 1187, not sorted by number.
    EXPECT_EQ(m2.out,
              (QStringList{
                  QStringLiteral("1204|ALİ YILMAZ|9A||MEHMET YILMAZ|05321112233||"),
                  QStringLiteral("1187|AYŞE KAYA|9A||FATMA KAYA|05441112233||"),
                  QStringLiteral("1342|CAN ER|9A||HASAN ER|05051112233|03125556677|"),
              }));

    // Sequence first under a heading methods 4 and 2004 both see: the user chooses.
    resetPhoneBook();
    // Taken after the reset and before the ambiguous paste, so the later comparison shows that the
    // refusal stored nothing.
    const QStringList before = phoneBook();
    const QString both = fx.path(QStringLiteral("veli_4_2004.txt"));
    {
        QFile f(both);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QString text = readPastedFile(fixture(QStringLiteral("yapistir_veli_yontem2.txt")));
        // Only the student lines change: "1204 1 " becomes "1 1204 ", which puts the sequence
        // number first. The heading stays as method 2's form has it, and this pairing is what
        // makes methods 4 and 2004 both fit.
        text.replace(QStringLiteral("1204 1 "), QStringLiteral("1 1204 "))
            .replace(QStringLiteral("1187 2 "), QStringLiteral("2 1187 "))
            .replace(QStringLiteral("1342 3 "), QStringLiteral("3 1342 "));
        f.write(text.toUtf8());
    }
    const Result ambiguous = cli({QStringLiteral("paste"), QStringLiteral("--flow"), QStringLiteral("parents"), both});
    EXPECT_EQ(ambiguous.code, cli::BadInput);
    EXPECT_TRUE(ambiguous.err.startsWith(QStringLiteral(
        "Veli bilgileri raporu birden fazla yönteme uyuyor (4, 2004); hangisi olduğu kestirilemedi. Hiçbir kayıt "
        "aktarılmadı.\nYöntemi kendiniz veriniz, örneğin --method 4.")))
        << ambiguous.err.toStdString();
    EXPECT_EQ(phoneBook(), before);
    // The same file goes in once the method is named, so the refusal came from the choice between
    // methods and not from the text.
    const Result given = cli({QStringLiteral("paste"), QStringLiteral("--flow"), QStringLiteral("parents"), both,
                              QStringLiteral("--method"), QStringLiteral("4")});
    EXPECT_EQ(given.code, cli::Ok) << given.err.toStdString();
    EXPECT_EQ(given.out.size(), 3);
    EXPECT_TRUE(given.out.first().startsWith(QStringLiteral("1204|ALİ YILMAZ|")));
}
