// Pasted report text stored into the absence list and the phone book, with the messages users see.
#include "absencefixture.h"

#include "absence/pasteimport.h"
#include "support/qtprint.h"

using namespace lumo;
using namespace lumo::pasted;
using lumo::test::AbsenceTest;

namespace {
// Every absence import below is run for this day. Entries dated 14/12/2026 in the sample texts are
// there to be passed over.
const QDate Day(2026, 12, 15);

// The literals hold Turkish letters such as İ, ş and ğ as UTF-8 bytes, so they are decoded
// explicitly. Messages and names are compared exactly, and a wrong decoding would break them.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

class PasteImport : public AbsenceTest {
protected:
    // "ogrencino|AdiSoyadi|Sinifi|Cinsiyeti|Aciklama|Telefon1|Telefon2|Telefon3" of every student, in number order.
    QStringList students()
    {
        // Each row becomes one string with its empty columns kept, so a student without gender,
        // note or second and third phone still has a fixed number of bars. Ordering by number lets
        // a test compare the whole phone book as a list.
        QStringList out;
        fx.store->contacts().query(
            QStringLiteral("SELECT \"ogrencino\", \"AdiSoyadi\", \"Sinifi\", \"Cinsiyeti\", \"Aciklama\", \"Telefon1\", "
                           "\"Telefon2\", \"Telefon3\" FROM teldefteri ORDER BY \"ogrencino\""),
            {}, [&](const SqlRow &r) {
                QStringList f;
                for (int i = 0; i < 8; ++i)
                    f << r.value(i).toString();
                out << f.join(u'|');
                return true;
            });
        return out;
    }
    // The fields come back in the order ozurlu, ozursuz, toplam. A row whose three values are
    // empty gives "||", while a number with no row gives an empty string, so "||" also proves that
    // the student is still there.
    QString totals(int no)
    {
        QStringList f;
        fx.store->contacts().query(QStringLiteral("SELECT \"ozurluDevamsizlik\", \"ozursuzDevamsizlik\", "
                                                  "\"toplamDevamsizlik\" FROM teldefteri WHERE \"ogrencino\"=?"),
                                   {no}, [&](const SqlRow &r) {
                                       for (int i = 0; i < 3; ++i)
                                           f << r.value(i).toString();
                                       return false;
                                   });
        return f.join(u'|');
    }
};
} // namespace

TEST_F(PasteImport, AbsencesOfTheDayIntoTheList)
{
    // The list is emptied whatever its filter, and the new rows are ticked.
    list.filterByClasses({QStringLiteral("9A")});
    const QString text = S("T.C.\r\nNUMARASI   ADI SOYADI TARİHİ\r\n101  15/12/2026 1 D ALİ YILMAZ\r\n"
                           "102 15/12/2026  0,5 ÖY AYŞE KAYA\r\n102 15/12/2026 0,5 SY AYŞE KAYA\r\n"
                           "103 14/12/2026 1 D ZEYNEP ŞAHİN\r\nSayfa 1\r\nson");
    const PasteOutcome o = importPastedAbsences(text, Layout::B, Day, Markers(), list, fx.prompter);
    list.clearFilter();
    EXPECT_EQ(lines(), (QStringList{S("101|ALİ YILMAZ||15/12/2026|D|1"), S("102|AYŞE KAYA||15/12/2026|ÖY|0,5")}));
    EXPECT_EQ(o.stored, 2);
    EXPECT_FALSE(o.stopped);
    // The same student twice on the day is refused by the list and told.
    EXPECT_EQ(fx.prompter.infos(), QStringList{absence::refusedRowMessage(102)});
    ASSERT_EQ(o.problems.size(), 1);
    EXPECT_EQ(o.problems[0].line, 4);
    EXPECT_EQ(fx.store->absence().scalar(QStringLiteral("SELECT count(*) FROM devamBuffer WHERE sec=1")).toInt(), 2);
}

TEST_F(PasteImport, AbsenceMessages)
{
    // The expected infos are exact and in order. An unreadable line is echoed without its date and
    // with the error text joined directly to it. In the layout C case both identical "102 D" lines
    // are stored, while "1O1", with a letter O, is reported. In the layout A case 101 is stored,
    // "10x2" stops the run and 103 is never reached. The line number in that message counts from
    // 1, unlike the one in the problem record.
    struct Case {
        const char *name;
        Layout layout;
        const char *text;
        QStringList infos;
        int stored;
    } cases[] = {
        {"nothing pasted", Layout::A, "", {MsgPasteFirst}, 0},
        {"no entry of the day", Layout::B, "NUMARASI ADI TARİHİ\n101 14/12/2026 1 D A B\nx", {MsgNoEntries}, 0},
        {"layout C tells a line it cannot read and goes on",
         Layout::C,
         "NUMARASI ADI TARİHİ\n1O1 ALİ 15/12/2026 D 1\n102 AYŞE 15/12/2026 D 1\n102 AYŞE 15/12/2026 D 1\n"
         "102 AYŞE 15/12/2026 G 1\nx\ny",
         {S("1O1 ALİ D 1işlenemedi lütfen elle yapmayı deneyiniz.!"),
          S("102 AYŞE G 1işlenemedi lütfen elle yapmayı deneyiniz.!")},
         2},
        {"layouts A and B stop at a number that is not whole",
         Layout::A,
         "ASI AD TAR\nALİ 101 15/12/2026 D 1\nAYŞE 10x2 15/12/2026 D 1\nCAN 103 15/12/2026 D 1\nx",
         {S("\"10x2\" geçerli bir tam sayı değil; işlem bu satırda durduruldu.\r3. satır: AYŞE 10x2 15/12/2026 D 1")},
         1},
    };
    // The cases share one list, so the visible count also shows that an import replaces the rows
    // of the one before: the layout C case leaves 2 rows and the next case must end with 1.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fx.prompter.clear();
        const PasteOutcome o = importPastedAbsences(S(c.text), c.layout, Day, Markers(), list, fx.prompter);
        EXPECT_EQ(fx.prompter.infos(), c.infos);
        EXPECT_EQ(o.stored, c.stored);
        EXPECT_EQ(list.visibleCount(), c.stored);
    }
}

TEST_F(PasteImport, ClassListsFillThePhoneBook)
{
    QString text = S("T.C.\n9. Sınıf / A Şubesi\nS.No Okul No Adı Soyadı Cinsiyeti\n");
    // Numbers 201 to 221 are new, odd ones "Erkek" and even ones "Kız". With the line for 101
    // added after the loop, 22 lines are counted and 21 stored, both above the twenty up to which
    // no message is shown.
    for (int k = 1; k <= 21; ++k)
        text += QString::number(k) + u' ' + QString::number(200 + k) + S(" ÖĞRENCİ  ") + QString::number(k) +
            (k % 2 ? S(" Erkek\n") : S(" Kız\n"));
    text += S("22 101 ALİ YILMAZ Erkek\n");
    const PasteOutcome o = importClassLists(text, *fx.store, fx.prompter);
    EXPECT_EQ(o.counted, 22);
    EXPECT_EQ(o.stored, 21);
    // A school number already in the phone book is dropped without a word.
    EXPECT_EQ(fx.prompter.infos(), QStringList{MsgClassListsSaved});
    const QStringList all = students();
    EXPECT_EQ(all.size(), 6 + 21);
    // The class heading is stored in capitals without "Şubesi". The double space inside the name
    // shrinks to one, and the space before the gender stays at the end of the name.
    EXPECT_TRUE(all.contains(S("201|ÖĞRENCİ 1 |9. SINIF / A|ERKEK||||"))) << all.join(u'\n').toStdString();
    EXPECT_TRUE(all.contains(S("202|ÖĞRENCİ 2 |9. SINIF / A|KIZ||||")));
    // The existing 101 keeps its own spelling, class and phone; nothing from the pasted line is
    // merged into it.
    EXPECT_TRUE(all.contains(S("101|Ali Yılmaz|9A|||05321112233||")));

    // Twenty or fewer: stored without a message.
    fx.prompter.clear();
    EXPECT_EQ(importClassLists(S("10. SINIF / B ŞUBESİ\n1 301 CAN Erkek\n"), *fx.store, fx.prompter).stored, 1);
    EXPECT_TRUE(fx.prompter.infos().isEmpty());
}

namespace {
QString parentsText()
{
    return S("Veli Bilgileri\nT.C. MİLLİ EĞİTİM BAKANLIĞI\nATATÜRK ORTAOKULU\nx\n9. Sınıf / A Şubesi\nx\nx\nx\n"
             "Sıra Okul No Adı Soyadı Veli Adı Soyadı\n"
             "1 301 CAN ER BabaEMRE ER 05051112200\n"
             "2 101 ALİ YILMAZ BabaMEHMET YILMAZ 05321112233\n"
             "3 X AY SU AnneAYLA SU 0544\n"
             "Sayfa 1\n15.12.2026");
}
} // namespace

TEST_F(PasteImport, ParentsReport)
{
    const QStringList lines = splitLines(parentsText());
    const auto marks = marksFromPick(lines, LinePick{1, 4, 8});
    // The marks are dereferenced in both imports below, so the test has to end here if the pick
    // gave none.
    ASSERT_TRUE(marks);
    // "No" keeps the students: the taken number and the unreadable one fail and are told.
    fx.prompter.queueAsk(false);
    PasteOutcome o = importParents(parentsText(), ParentMethod::M2004, *marks, *fx.store, fx.prompter);
    EXPECT_EQ(o.counted, 3);
    EXPECT_EQ(o.stored, 1);
    // One question and three infos make four records. The closing message reports the 3 lines
    // read, not the 1 student stored.
    ASSERT_EQ(fx.prompter.records().size(), 4u);
    EXPECT_EQ(fx.prompter.records()[0].text, deleteQuestion(6, false));
    EXPECT_EQ(fx.prompter.records()[0].title, DeleteTitle);
    EXPECT_EQ(fx.prompter.infos(),
              (QStringList{notAddedText(S("101"), S("ALİ YILMAZ")), notAddedText(S("X"), S("AY SU")), parentsDoneText(3)}));
    EXPECT_TRUE(students().contains(S("301|CAN ER|9A||EMRE ER|05051112200||")));

    // "Yes" deletes the students the phone book shows first.
    fx.prompter.clear();
    // The first run already added 301, so the deletion has to remove it along with the original
    // six. Otherwise 301 would be refused as taken. With 101 free as well, two students are stored
    // and only "X" still fails.
    fx.prompter.queueAsk(true);
    o = importParents(parentsText(), ParentMethod::M2004, *marks, *fx.store, fx.prompter);
    EXPECT_EQ(o.stored, 2);
    EXPECT_EQ(students(),
              (QStringList{S("101|ALİ YILMAZ|9A||MEHMET YILMAZ|05321112233||"), S("301|CAN ER|9A||EMRE ER|05051112200||")}));
    EXPECT_EQ(parentsDoneText(0), S("0 adet kayıt işlendi, Diğer düğmelerden birini deneyiniz."));
}

TEST_F(PasteImport, DeletingFollowsTheStudentViewsFilter)
{
    TableView &v = fx.store->teldefteri();
    v.open();
    v.applyFilter(QStringLiteral("Sinifi='10B'"));
    EXPECT_EQ(shownStudents(*fx.store), 2);
    deleteShownStudents(*fx.store);
    EXPECT_EQ(v.rowCount(), 0);
    // Zero rows under the filter would also be seen if everything had been deleted. Lifting the
    // filter shows that the other four of the six students survived.
    v.setFiltered(false);
    EXPECT_EQ(v.rowCount(), 4);
}

TEST_F(PasteImport, ManualClassList)
{
    const QString text = S("Liste\n401 ECE SU 9C AYLA SU 05441112233\n101 ALİ 9A\n");
    // Cancelling the class question stops before anything is stored.
    fx.prompter.queueAsk(false);
    // Only the delete question has an answer queued. The class question finds none, which counts
    // as cancelling it.
    PasteOutcome o = importManualList(text, *fx.store, fx.prompter);
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(students().size(), 6);
    EXPECT_EQ(fx.prompter.records()[0].text, deleteQuestion(6, true));

    fx.prompter.clear();
    // The delete question is answered first and the class question second. Both need an answer
    // queued before the import starts.
    fx.prompter.queueAsk(false);
    fx.prompter.queueInput(QStringLiteral("9C"));
    o = importManualList(text, *fx.store, fx.prompter);
    EXPECT_EQ(o.stored, 1);
    EXPECT_EQ(fx.prompter.infos(), (QStringList{notAddedText(S("101"), S("ALİ")), manualDoneText(2)}));
    EXPECT_TRUE(students().contains(S("401|ECE SU|9C||AYLA SU|05441112233||")));
}

TEST_F(PasteImport, TotalsUpdateTheStudents)
{
    const QString text = S("TOPLAM DEVAMSIZLIK\n101 Ali Yılmaz 3 2 0 0 0 5 x\n102 Ayşe Kaya 1,5 0,5 0 0 0 2 x\n"
                           "103 Zeynep 02.01.2026 9 9 0 0 0 9 x\n999 KAYITSIZ 1 1 0 0 0 2 x\n");
    PasteOutcome o = importTotals(text, TotalsKind::Full, 2026, *fx.store, fx.prompter);
    EXPECT_EQ(o.stored, 2);
    EXPECT_TRUE(o.notFound);
    // The first number of the line goes to the second column and the second number to the first:
    // "3 2 0 0 0 5" becomes 2|3|5, with the total taken from the sixth number. For 102 the decimal
    // commas are stored as points.
    EXPECT_EQ(totals(101), S("2|3|5"));
    EXPECT_EQ(totals(102), S("0.5|1.5|2"));
    EXPECT_EQ(totals(103), S("||")); // a date of this year blanks the line
    EXPECT_EQ(fx.prompter.infos(), QStringList{S("KAYIT EDİLEMEDİ ! ! ! 999 =>KAYITSIZ 1 1 2")});

    fx.prompter.clear();
    // With two numbers the total is computed: 4 and 1 give 1|4|5, replacing the 2|3|5 of the first
    // import. The unreadable "x" of 104 is told and the run goes on to 998, whose message carries
    // the sum 3,5.
    o = importTotals(S("101 Ali 4 1\n104 Mehmet 1 x\n998 Yok 2,5 1\n"), TotalsKind::TwoNumbers, 2026, *fx.store, fx.prompter);
    EXPECT_EQ(totals(101), S("1|4|5"));
    EXPECT_EQ(fx.prompter.infos(),
              (QStringList{S("104 numaralı Mehmet isimli öğrencide aktarım hatası, güncellenemedi"),
                           S("Öğrenci Bulunamadı, kayıtlı olduğundan emin olunuz ! ! ! >> >\r998 =>Yok 1 2,5 3,5")}));

    // A school number that is not a whole number stops the update; the students before it stay updated.
    fx.prompter.clear();
    // 99999999999 is all digits but exceeds the 32-bit integer limit of 2147483647, so it is
    // refused like text. 105 before it keeps its new totals and 106 after it stays empty.
    o = importTotals(S("105 Elif 7 1\n99999999999 Uzun 1 1\n106 Ömer 3 3\n"), TotalsKind::TwoNumbers, 2026, *fx.store,
                     fx.prompter);
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(totals(105), S("1|7|8"));
    EXPECT_EQ(totals(106), S("||"));
    ASSERT_EQ(fx.prompter.infos().size(), 1);
    EXPECT_TRUE(fx.prompter.infos()[0].startsWith(S("\"99999999999\" geçerli bir tam sayı değil")));
}

// A page of the wrong text pasted for layout C: its unreadable lines are one list.
TEST_F(PasteImport, APageOfUnreadableLinesIsOneList)
{
    // Another report of the day: its lines hold the day but no school number where C has it.
    QString junk = S("NUMARASI ADI TARİHİ\n");
    // The header and the two closing lines do not hold the day, so of the 403 lines exactly these
    // 400 are expected as problems.
    for (int i = 1; i <= 400; ++i)
        junk += S("Sıra%1 ÖĞRENCİ ADI 15/12/2026 D 1\n").arg(i);
    junk += S("x\ny");
    const PasteOutcome o = importPastedAbsences(junk, Layout::C, Day, Markers(), list, fx.prompter);
    EXPECT_EQ(o.stored, 0);
    const auto reports = fx.prompter.reports();
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(o.problems.size(), 400);
    ASSERT_EQ(reports.front().lines.size(), 400);
    EXPECT_EQ(reports.front().text, MsgUnreadList.arg(400));
    EXPECT_EQ(reports.front().lines.front(), S("Sıra1 ÖĞRENCİ ADI D 1işlenemedi lütfen elle yapmayı deneyiniz.!"));
    EXPECT_EQ(reports.front().lines.front(), o.problems.front().message);
    // The unreadable lines must not appear as single messages too, as they do for the two bad
    // lines in AbsenceMessages. Only the notice that no entry was found is left.
    EXPECT_EQ(fx.prompter.infos(), QStringList{MsgNoEntries});
}
