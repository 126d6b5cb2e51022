/*
 * Runs the kayit functions that delete, reclassify, clean and compare contact records against the
 * fixture's database, with a scripted prompter standing in for the user. A test prepares rows by
 * SQL or marks, brings the view up to date, queues the answers it wants given, calls the function,
 * then checks the result, the prompts and the stored rows. Stored rows are read by SQL past the
 * view, so a filter can't hide a wrong one. Answers have to be queued before the call that asks.
 * The view's filter and cursor and the prompter's records carry over from step to step within a
 * test.
 */
#include "contactsfixture.h"

#include "contacts/records.h"
#include "core/errors.h"
#include "core/tableview.h"
#include "messaging/numbers.h"
#include "support/marking.h"

using namespace lumo;
using lumo::test::ContactsTest;

namespace {
class RecordsTest : public ContactsTest {
protected:
    QVariantList column(const QString &sql) { return fx.store->contacts().firstColumn(sql); }
    // Sorted by number, so the literal lists compared with it don't depend on how the engine
    // stores the rows.
    QVariantList students() { return column(QStringLiteral("SELECT ogrencino FROM teldefteri ORDER BY 1")); }
    // Writes the marks straight into the table, behind the view's back; tests that then work from
    // the view's rows apply a filter or refresh it first.
    void mark(const QString &where) { test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true, where); }
    TableView &ogr() { return fx.store->teldefteri(); }
};
} // namespace

// Three calls in turn: nothing marked, refused, accepted. Three students are marked but the 9A
// filter shows only 101 and 102, so the last call must return 2, not 3.
TEST_F(RecordsTest, DeletingMarkedStudentsAsksAndKeepsWhatTheViewHides)
{
    // Nothing marked: the user is told to mark first and nothing is asked.
    EXPECT_EQ(kayit::seciliOgrencileriSil(ogr(), fx.prompter), 0);
    // The whole list is compared, so a question asked on top of the message would fail here too.
    EXPECT_EQ(fx.prompter.texts(), QStringList{kayit::MsgSelectFirst});

    mark(QStringLiteral("ogrencino IN (101, 102, 103)"));
    ogr().applyFilter(QStringLiteral("(sinifi='9A')"));
    // Without this the earlier message would still be record 0, where the question is looked for
    // below.
    fx.prompter.clear();
    fx.prompter.queueAsk(false);
    EXPECT_EQ(kayit::seciliOgrencileriSil(ogr(), fx.prompter), 0);
    // Five is the whole table, hidden rows included; the view itself shows two.
    EXPECT_EQ(students().size(), 5);
    // The question counts the marked rows the view shows, which are the ones that go.
    ASSERT_EQ(fx.prompter.records().size(), 1u);
    EXPECT_EQ(fx.prompter.records()[0].text, QStringLiteral("Seçilen 2 adet kaydı silmek istediğinizden eminmisiniz?"));
    EXPECT_EQ(fx.prompter.records()[0].title, QStringLiteral("UYARI..."));

    // Nothing is marked or filtered again: this call relies on the refusal having left both marks
    // and filter alone.
    fx.prompter.queueAsk(true);
    EXPECT_EQ(kayit::seciliOgrencileriSil(ogr(), fx.prompter), 2);
    EXPECT_EQ(students(), (QVariantList{103, 104, 105})); // 103 is marked, but of another class
    // The 9A filter is still on and its two rows are gone, so the view is empty while three
    // students remain in the table.
    EXPECT_EQ(ogr().rowCount(), 0);
}

// Staff go by their marks, like students; a group or other record goes by the view's cursor, so
// there the position matters and not the marks.
TEST_F(RecordsTest, DeletingStaffAndSingleRows)
{
    test::setMarks(fx.store->contacts(), QStringLiteral("personel"), true, QStringLiteral("Bransi='Fizik'"));
    TableView &per = fx.store->personel();
    per.refresh();
    fx.prompter.queueAsk(true);
    EXPECT_EQ(kayit::seciliPersoneliSil(per, fx.prompter), 2);
    EXPECT_EQ(fx.prompter.texts(), QStringList{kayit::AskDeleteStaff});
    EXPECT_EQ(column(QStringLiteral("SELECT AdiSoyadi FROM personel")), QVariantList{"Veli Hoca"});

    // Groups and others: the current row, after a question that names it.
    TableView &dig = fx.store->diger();
    // aktifKaydiSil acts on the current row, so the cursor has to stand on a known one.
    dig.first();
    fx.prompter.clear();
    fx.prompter.queueAsk(false);
    // The column passed in is the one whose value the question quotes.
    EXPECT_FALSE(kayit::aktifKaydiSil(dig, QStringLiteral("adisoyadi"), fx.prompter));
    EXPECT_EQ(fx.prompter.texts(),
              QStringList{QStringLiteral("\"Servisçi Ahmet\" kaydı silinecek, silmek istediğinizden eminmisiniz?")});
    fx.prompter.queueAsk(true);
    // The cursor isn't moved after the refusal, so this deletes the same row only if the refused
    // call left the position as it was.
    EXPECT_TRUE(kayit::aktifKaydiSil(dig, QStringLiteral("adisoyadi"), fx.prompter));
    EXPECT_EQ(column(QStringLiteral("SELECT adisoyadi FROM diger")), QVariantList{"Kantin"});
    // The view must have moved on to the surviving row by itself; no refresh is made here.
    EXPECT_EQ(dig.text(u"adisoyadi"), QStringLiteral("Kantin"));
}

// Writing a new class takes a row out of the very filter being worked through: once 102 is 10A it
// no longer matches 9A. A loop that then stepped forward could pass over 103, which is why two
// marked rows stand next to each other.
TEST_F(RecordsTest, ClassChangeReachesEveryMarkedRowOfTheFilteredView)
{
    fx.exec(QStringLiteral("UPDATE teldefteri SET Sinifi='9A' WHERE ogrencino=103"));
    // 101, 102 and 103 are 9A; 101 unmarked, then two marked rows in a row; 105 marked elsewhere.
    mark(QStringLiteral("ogrencino IN (102, 103, 105)"));
    ogr().applyFilter(QStringLiteral("(sinifi='9A')"));

    fx.prompter.queueInput(std::nullopt);
    // A cancelled input gives -1, and the filter stays on; only the completed change below turns
    // it off.
    EXPECT_EQ(kayit::sinifDegistir(ogr(), fx.prompter), -1);
    EXPECT_TRUE(ogr().isFiltered());

    fx.prompter.clear();
    fx.prompter.queueInput(QStringLiteral("10A"));
    EXPECT_EQ(kayit::sinifDegistir(ogr(), fx.prompter), 2);
    ASSERT_EQ(fx.prompter.records().size(), 1u);
    EXPECT_EQ(fx.prompter.records()[0].title, QStringLiteral("Değiştirme"));
    EXPECT_EQ(fx.prompter.records()[0].text, QStringLiteral("Seçilen 2 öğrencinin yeni sınıf ve şube adını giriniz?"));
    // The whole table is read to show that 105, marked but outside the filter, keeps 11C, and that
    // 101, shown but unmarked, keeps 9A.
    EXPECT_EQ(column(QStringLiteral("SELECT ogrencino || ':' || Sinifi FROM teldefteri ORDER BY ogrencino")),
              (QVariantList{"101:9A", "102:10A", "103:10A", "104:10B", "105:11C"}));
    EXPECT_FALSE(ogr().isFiltered());
    EXPECT_EQ(ogr().rowCount(), 5);
}

// A valid mobile in Telefon1 leaves the row alone. Otherwise the first valid number of Telefon2
// and Telefon3 changes places with Telefon1, so no text is lost: for 102, "0312 444" ends up in
// Telefon2 and Telefon3 isn't touched.
TEST_F(RecordsTest, StudentNumberFixMovesAMobileIntoTelefon1)
{
    struct Case {
        int no;
        const char *t1, *t2, *t3;
        const char *want1, *want2, *want3;
    } cases[] = {
        {101, "05321112233", "05441112233", "", "05321112233", "05441112233", ""}, // already valid
        {102, "0312 444", "05441112233", "05051112233", "05441112233", "0312 444", "05051112233"},
        {103, "", "", "905051112233", "905051112233", "", ""},
        {104, "123", "456", "789", "123", "456", "789"}, // nothing valid: unchanged
    };
    for (const Case &c : cases)
        fx.exec(QStringLiteral("UPDATE teldefteri SET Telefon1=?, Telefon2=?, Telefon3=? WHERE ogrencino=?"),
                {QString::fromUtf8(c.t1), QString::fromUtf8(c.t2), QString::fromUtf8(c.t3), c.no});
    ogr().applyFilter(QStringLiteral("(sinifi='10B')"));
    // Two rows change, 102 and 103. 102 is in 9A and hidden by the 10B filter, so the fix covers
    // students outside the view as well.
    EXPECT_EQ(kayit::ogrenciNumaralariniDuzenle(ogr()), 2);
    for (const Case &c : cases) {
        // A NULL joined with || makes the whole text NULL, so coalesce lets an empty column count
        // the same whether it holds NULL or ''.
        const QVariantList row = fx.store->contacts().firstColumn(
            QStringLiteral("SELECT coalesce(Telefon1,'') || '|' || coalesce(Telefon2,'') || '|' || coalesce(Telefon3,'') "
                           "FROM teldefteri WHERE ogrencino=?"),
            {c.no});
        EXPECT_EQ(row.value(0).toString(),
                  QString::fromUtf8(c.want1) + u'|' + QString::fromUtf8(c.want2) + u'|' + QString::fromUtf8(c.want3))
            << c.no;
    }
    // The filter is as it was, and the view shows the new values.
    EXPECT_EQ(ogr().filter(), QStringLiteral("(sinifi='10B')"));
    EXPECT_TRUE(ogr().isFiltered());
    ogr().first();
    // The first 10B row is 103, whose number came from Telefon3 in its 90 form; it is moved as
    // written, not rewritten.
    EXPECT_EQ(ogr().text(u"Telefon1"), QStringLiteral("905051112233"));
}

TEST_F(RecordsTest, StaffNumberFixTakesSpacesOutAndTellsEachRejectedRow)
{
    fx.exec(QStringLiteral("UPDATE personel SET Telefonlar='0532 111 00 00' WHERE AdiSoyadi='Nur Hoca'"));
    TableView &per = fx.store->personel();
    per.refresh();
    EXPECT_EQ(kayit::personelNumaralariniDuzenle(per, fx.prompter), 2);
    EXPECT_EQ(column(QStringLiteral("SELECT Telefonlar FROM personel WHERE AdiSoyadi='Nur Hoca'")),
              QVariantList{"05321110000"});
    // A field with two numbers is rejected even though each looks well formed, and so is an empty
    // one, which leaves nothing after the colon. Nur Hoca's number passes once its spaces are out,
    // so no message names that row.
    EXPECT_EQ(fx.prompter.infos(),
              (QStringList{QStringLiteral("Veli Hoca isimli kişinin telefon numarası geÇERSİZ:05321110000;05441110000"),
                           QStringLiteral("Can Bey isimli kişinin telefon numarası geÇERSİZ:")}));
}

TEST_F(RecordsTest, NewGroupTakesTelefon1OfTheMarkedStudents)
{
    mark(QStringLiteral("ogrencino IN (101, 104, 105)"));
    ogr().refresh();
    // Each marked student adds Telefon1 and a semicolon, even when it is empty: 104 has none,
    // hence the two semicolons in a row.
    EXPECT_EQ(kayit::seciliOgrencilerinTelefonlari(ogr()), QStringLiteral("05321112233;;905551112233;"));
    kayit::yeniGrupBaslat(*fx.store);
    TableView &g = fx.store->gruplar();
    // The group is only begun: the numbers sit in an unposted new row, and they come from the
    // marks, as only the store is passed in.
    EXPECT_EQ(g.state(), TableView::State::Insert);
    EXPECT_EQ(g.text(u"Telefonlar"), QStringLiteral("05321112233;;905551112233;"));
    // The form's cleaning drops the empty entry without calling it a dropped number.
    const kayit::CleanedList c = kayit::telefonListesi(g.text(u"Telefonlar"), fx.prompter);
    EXPECT_EQ(c.text, QStringLiteral("05321112233;905551112233;"));
    EXPECT_FALSE(c.dropped);
    EXPECT_EQ(telAdedi(c.text), 2);
    EXPECT_TRUE(fx.prompter.texts().isEmpty());
}

TEST_F(RecordsTest, PhoneBoxCleaning)
{
    // number and valid belong to the student box, staff to the staff box. The valid flag is about
    // a single number, so two good ones in one box are cleaned but not valid.
    struct Case {
        const char *box, *number;
        bool valid;
        const char *staff;
    } cases[] = {
        {"0532 111 22 33", "05321112233", true, "05321112233"},
        // Hyphens become separators; the validity test reads past them, as sending does.
        {"0532-111-22-33", "0532;111;22;33", true, "0532;111;22;33"},
        {"05321112233, 05441112233", "05321112233;05441112233", false, "05321112233;05441112233"},
        {"5321112233", "5321112233", true, "5321112233"},
    };
    for (const Case &c : cases) {
        const kayit::CleanedNumber n = kayit::ogrenciTelefonu(QString::fromUtf8(c.box));
        EXPECT_EQ(n.text, QString::fromUtf8(c.number)) << c.box;
        EXPECT_EQ(n.valid, c.valid) << c.box;
        EXPECT_EQ(kayit::personelTelefonlari(QString::fromUtf8(c.box)), QString::fromUtf8(c.staff)) << c.box;
    }
    // Line break and comma both separate entries, while spaces inside a number are just removed.
    // Of the three entries 12345 is told to the user and left out, and each kept number ends in a
    // semicolon.
    const kayit::CleanedList l = kayit::telefonListesi(QStringLiteral("05321112233\n12345, 0544 111 22 33"), fx.prompter);
    EXPECT_EQ(l.text, QStringLiteral("05321112233;05441112233;"));
    EXPECT_TRUE(l.dropped);
    EXPECT_EQ(fx.prompter.infos(), QStringList{QStringLiteral("12345") + numbers::MsgInvalidSuffix});
}

TEST_F(RecordsTest, BoxTextIntoTheRow)
{
    fx.exec(QStringLiteral("UPDATE teldefteri SET dogumgunu='2010-12-15 08:30:00', ozurluDevamsizlik=2.5 WHERE "
                           "ogrencino=101"));
    ogr().refresh();
    ogr().first();
    ogr().edit();
    // A box showing what the row holds changes nothing (the time of day and the fraction stay).
    kayit::setFromText(ogr(), QStringLiteral("dogumgunu"), ogr().text(u"dogumgunu"));
    // The comma is the decimal sign of the box, so "2,5" is the stored 2.5 and counts as
    // unchanged.
    kayit::setFromText(ogr(), QStringLiteral("ozurluDevamsizlik"), QStringLiteral("2,5"));
    // An emptied box is stored as NULL, as the count at the end checks.
    kayit::setFromText(ogr(), QStringLiteral("Telefon2"), QString());
    // The refused text must not end the edit: post() below still has to store the row.
    EXPECT_THROW(kayit::setFromText(ogr(), QStringLiteral("ogrencino"), QStringLiteral("12a")), DataError);
    ogr().post();
    EXPECT_EQ(column(QStringLiteral("SELECT dogumgunu FROM teldefteri WHERE ogrencino=101")),
              QVariantList{"2010-12-15 08:30:00"});
    EXPECT_EQ(column(QStringLiteral("SELECT ozurluDevamsizlik FROM teldefteri WHERE ogrencino=101")), QVariantList{2.5});
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM teldefteri WHERE ogrencino=101 AND Telefon2 IS NULL")),
              QVariantList{1});
}

TEST_F(RecordsTest, PendingChangeIsKeptOrDroppedAsAnswered)
{
    // The refused change comes first, so the value read at the end is the one from the second
    // pass. Both answers must leave the row out of editing.
    for (const bool keep : {false, true}) {
        ogr().first();
        ogr().edit();
        ogr().setValue(u"Aciklama", keep ? QStringLiteral("kalsın") : QStringLiteral("gitsin"));
        fx.prompter.queueAsk(keep);
        kayit::bekleyenDegisiklik(ogr(), fx.prompter);
        EXPECT_EQ(ogr().state(), TableView::State::Browse);
    }
    EXPECT_EQ(fx.prompter.texts(), QStringList(2, kayit::AskPending));
    EXPECT_EQ(column(QStringLiteral("SELECT Aciklama FROM teldefteri WHERE ogrencino=101")), QVariantList{"kalsın"});
    // The prompter wasn't cleared, so the count staying at 2 shows that a view in Browse state
    // asks nothing.
    kayit::bekleyenDegisiklik(ogr(), fx.prompter); // nothing pending: nothing asked
    EXPECT_EQ(fx.prompter.texts().size(), 2);
}

TEST_F(RecordsTest, RepeatedNumbersAcrossRecordsAndTheirForms)
{
    // 103 writes 101's number another way; 104 holds 102's second number as its first; 105
    // repeats its own number in two columns, which is no repetition.
    fx.exec(QStringLiteral("UPDATE teldefteri SET Telefon3='+90 532 111 22 33' WHERE ogrencino=103"));
    fx.exec(QStringLiteral("UPDATE teldefteri SET Telefon1='5051112233' WHERE ogrencino=104"));
    fx.exec(QStringLiteral("UPDATE teldefteri SET Telefon2='05551112233' WHERE ogrencino=105"));
    // Numbers are compared without their 0 or +90 prefix, so 101 and 103 share 5321112233. The
    // number 105 holds twice belongs to one record and gives no entry, which leaves two.
    const QList<kayit::RepeatedNumber> r = kayit::telefonTekrarlari(fx.store->contacts());
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].number, QStringLiteral("5051112233"));
    ASSERT_EQ(r[0].holders.size(), 2);
    EXPECT_EQ(r[0].holders[0].ogrencino, 102);
    EXPECT_EQ(r[0].holders[0].column, QStringLiteral("Telefon2"));
    EXPECT_EQ(r[0].holders[1].ogrencino, 104);
    EXPECT_EQ(r[1].number, QStringLiteral("5321112233"));
    ASSERT_EQ(r[1].holders.size(), 2);
    EXPECT_EQ(r[1].holders[1].ogrencino, 103);
    // written keeps the text as stored, next to the bare number used for comparing.
    EXPECT_EQ(r[1].holders[1].written, QStringLiteral("+90 532 111 22 33"));
    EXPECT_EQ(r[1].holders[1].adiSoyadi, QStringLiteral("Zeynep Şahin"));

    mark(QStringLiteral("ogrencino=105"));
    // 105 is marked beforehand to show that old marks are cleared: afterwards just the four
    // holders of the two repeated numbers are marked.
    EXPECT_EQ(kayit::tekrarlananlariIsaretle(ogr(), r), 4);
    EXPECT_EQ(marked(QStringLiteral("teldefteri")), (QVariantList{101, 102, 103, 104}));
}
