// lumosms-cli paste: a text file read as if pasted, through the window's own readers and stores.
#include "absencefixture.h"

#include "absence/pasteimport.h"
#include "cli.h"
#include "support/cliprocess.h"

using namespace lumo;
using namespace lumo::pasted;
using lumo::test::AbsenceTest;
using lumo::test::fixture;

namespace {
// Runs a paste flow through the import functions and again through the command line, and requires
// the same result from both. The phone book flows work on teldefteri: phoneBook() takes a snapshot
// after each run and resetPhoneBook() must come between them, so that the command cannot pass on
// rows the first run left. The absence flow compares what the command prints and what the list
// then holds with lines(). Wrong files and arguments are checked by exit code and by the start of
// the error text.
class PasteCli : public test::AbsenceCliTest {
protected:
    // Takes every column of every row, ordered by ogrencino so that two snapshots can be compared
    // as lists. A NULL and an empty text both become an empty field here, so the comparison does
    // not tell them apart.
    QStringList phoneBook()
    {
        QStringList out;
        fx.store->contacts().query(
            QStringLiteral("SELECT * FROM teldefteri ORDER BY ogrencino"), {}, [&](const SqlRow &r) {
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
        // BETWEEN includes both ends, so 101 and 106 stay. Students that a flow added, such as 301
        // or 401, are deleted.
        fx.exec(QStringLiteral("DELETE FROM teldefteri WHERE ogrencino NOT BETWEEN 101 AND 106"));
        // NULL leaves an empty field in the snapshot, so a total that a run failed to write cannot
        // be mistaken for one left by the run before.
        fx.exec(QStringLiteral("UPDATE teldefteri SET ozurluDevamsizlik=NULL, ozursuzDevamsizlik=NULL, "
                               "toplamDevamsizlik=NULL"));
    }
    // The text passes fromClipboard() as a real paste does, so the importers called directly get
    // cleaned text without unreadable glyphs.
    static QString pasted(const char *name)
    {
        return fromClipboard(readPastedFile(fixture(QString::fromLatin1(name))));
    }
};
} // namespace

TEST_F(PasteCli, AbsenceFlowStoresWhatTheWindowCodeStores)
{
    importPastedAbsences(pasted("yapistir_devamsizlik.txt"), Layout::C, QDate(2026, 12, 15), Markers(), list,
                         fx.prompter);
    const QStringList expected = lines();
    // Stops here if the first import stored nothing, as two empty lists would compare equal below.
    ASSERT_EQ(expected.size(), 6);
    const QString file = fixture(QStringLiteral("yapistir_devamsizlik.txt"));
    // No --layout is given, so the command has to find C by itself and report it. Nothing is
    // cleared after the first import either: the list read back below must still equal these six
    // lines, so pasting the same file again may not double them.
    const Result r = cli({QStringLiteral("paste"), QStringLiteral("--flow"), QStringLiteral("absence"), file,
                          QStringLiteral("--day"), QStringLiteral("2026-12-15")});
    // One unreadable line does not fail the command. Six records went in, so the code is Ok and
    // the bad line appears only in the error text.
    EXPECT_EQ(r.code, cli::Ok);
    EXPECT_EQ(r.out, expected);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Düzen: C\n1O5 HATALI SATIR D 1işlenemedi"))) << r.err.toStdString();
    // The summary quotes the line as it stands in the file, term text and date included, while the
    // message above has only number, name, type and amount. The number in it is 1O5 with a letter
    // O.
    EXPECT_TRUE(r.err.contains(QStringLiteral("6 kayıt aktarıldı, 1 satır okunamadı ya da aktarılamadı.\n  19. satır: "
                                              "2026-2027 Öğretim Yılı 1. Dönem 1O5 HATALI SATIR 15/12/2026 D 1")));
    EXPECT_EQ(cli({QStringLiteral("absence"), QStringLiteral("list")}).out, expected);

    // Another day: nothing found, and told.
    const Result none = cli({QStringLiteral("paste"), QStringLiteral("--flow"), QStringLiteral("absence"), file,
                             QStringLiteral("--day"), QStringLiteral("2026-12-16"), QStringLiteral("--layout"),
                             QStringLiteral("b")});
    // A day without entries counts as bad input, not as an empty success. The message comes from
    // the search, so the lower-case b was accepted as a layout.
    EXPECT_EQ(none.code, cli::BadInput);
    EXPECT_TRUE(none.err.startsWith(QStringLiteral("Seçilen TARİHTE Hiç devamsızlık bulunamadı!!!\n")));
}

TEST_F(PasteCli, PhoneBookFlowsStoreWhatTheWindowCodeStores)
{
    // window makes the direct import for the same file that flow and file hand to the command, so
    // a new flow needs one more entry and no new test code.
    struct Case {
        const char *flow, *file;
        std::function<void()> window;
    } cases[] = {
        {"students", "yapistir_sinif_listesi.txt",
         [&] { importClassLists(pasted("yapistir_sinif_listesi.txt"), *fx.store, fx.prompter); }},
        {"parents", "yapistir_veli.txt",
         [&] {
             const QString text = pasted("yapistir_veli.txt");
             const auto marks = marksFromPick(splitLines(text), LinePick{});
             // ASSERT_TRUE leaves only this lambda, which has to return void for it. The loop
             // below still goes on with the same case.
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
        // Without this second reset the rows of the direct import would still be there, and the
        // comparison would pass even if the command stored nothing.
        resetPhoneBook();
        const Result r = cli({QStringLiteral("paste"), QStringLiteral("--flow"), QString::fromLatin1(c.flow),
                              fixture(QString::fromLatin1(c.file)), QStringLiteral("--day"),
                              QStringLiteral("2026-12-15")});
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
    // A row has eight fields and an empty one keeps its bar: 302 has one phone, so two empty phone
    // fields follow, while 303 fills all three. The space before KEMAL SU belongs to the value.
    EXPECT_EQ(r.out, (QStringList{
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
        // The inner block destroys the QFile, which closes it and writes its buffer out before the
        // command reads the file.
        QFile f(tooShort);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("T.C.\nbir\niki\n");
    }
    // Each case breaks one thing. The letters case names a file that exists, so the usage text is
    // due to the flow name; --lines gets two numbers where three lines have to be picked; the day
    // is written with dots instead of as YYYY-MM-DD.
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
        // Only the start is compared, which leaves the message free to go on with details.
        // errStart holds Turkish letters, so it is decoded as UTF-8 and not as Latin-1 like the
        // file names above.
        EXPECT_TRUE(r.err.startsWith(QString::fromUtf8(c.errStart))) << r.err.toStdString();
    }
}
