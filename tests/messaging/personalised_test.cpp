/*
 * Checks how a coded message template and an open table view become one personalised sending: a
 * recipient string, a text with placeholders and the placeholder values. hitapKodla codes the
 * template first, then collectStudents or collectStaff walks the view and gathers the rest. The
 * two walks start differently: students from the first marked row wherever the cursor stands,
 * staff from the current row. Problems reach the user through the prompter, whose recorded
 * messages the tests compare.
 */
#include "messaging/personalised.h"

#include "core/errors.h"
#include "core/tableview.h"
#include "support/programfixture.h"

#include <gtest/gtest.h>

using namespace lumo;

namespace {
struct Students : test::ProgramFixture {
    Students()
    {
        openContacts();
        const struct {
            int no;
            const char16_t *name, *cls, *phone;
            int sec;
        } rows[] = {
            {101, u"Ali Kaya", u"9-A", u"5321234567", 1},
            {102, u"Ayşe Şen", u"9-B", u"12345", 1},       // invalid: counted, not sent
            {103, u"Can Öz", u"10-A", u"5341234567", 0},   // not marked
            {104, u"Veli Ün", u"10-B", u"533;1234567", 1}, // ";" removed
        };
        for (const auto &r : rows)
            exec(u"INSERT INTO teldefteri (ogrencino, AdiSoyadi, Sinifi, Telefon1, sec) VALUES (?,?,?,?,?)"_qs,
                 {r.no, QString::fromUtf16(r.name), QString::fromUtf16(r.cls), QString::fromUtf16(r.phone), r.sec});
        store->teldefteri().open();
        // The cursor is left on the last row on purpose: collectStudents has to go back to the
        // start by itself, or rows 101 and 102 would be missed.
        store->teldefteri().last();
    }
};
} // namespace

TEST(Personalised, StudentsWalkFromTheFirstMarkedRow)
{
    Students fx;
    const CodedMessage coded = hitapKodla(u"Sayın <# AdiSoyadi #> (<# Sinifi #>) <# AdiSoyadi #>"_qs, fx.clock);
    const auto r = collectStudents(fx.store->teldefteri(), u"Telefon1"_qs, coded, fx.prompter);
    EXPECT_TRUE(r.ok);
    // Rows 101, 102 and 104 are marked, so the count is 3 although 102 has too short a number and
    // appears neither in the recipients nor in the values.
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.to, u"5321234567\"101_Ali Kaya\";5331234567\"104_Veli Ün\";"_qs);
    // A field used twice shares one placeholder: both AdiSoyadi tags become #a1#, and its values
    // are listed once, joined by # in recipient order.
    EXPECT_EQ(r.text, u"Sayın #a1# (#a2#) #a1#"_qs);
    EXPECT_EQ(r.values.pieces(), (Pieces{{u"a1"_qs, u"Ali Kaya#Veli Ün"_qs}, {u"a2"_qs, u"9-A#10-B"_qs}}));
    EXPECT_TRUE(fx.prompter.infos().isEmpty());
}

TEST(Personalised, LongTextIsCutOnceAndHashStopsTheSend)
{
    Students fx;
    const CodedMessage longText = hitapKodla(QString(150, u'x') + u" <# Sinifi #> sonu"_qs, fx.clock);
    // The field name is written in lower case here, so the lookup must ignore case.
    const auto r = collectStudents(fx.store->teldefteri(), u"telefon1"_qs, longText, fx.prompter);
    EXPECT_TRUE(r.ok);
    // The tail " sonu" is dropped and the placeholder stays whole. Two rows are sent, yet the
    // message about the cut appears once.
    EXPECT_EQ(r.text, QString(150, u'x') + u" #a1#"_qs);
    EXPECT_EQ(fx.prompter.infos(), QStringList{u"SMS içeriği 160 karakterden uzun olamaz. Uzun kısımlar atıldı\"\r"_qs +
                                               r.text + u'"'});

    fx.prompter.clear();
    fx.exec(u"UPDATE teldefteri SET Sinifi='10#B' WHERE ogrencino=104"_qs);
    // The view is already open, so it must be read again to see the class changed by direct SQL.
    fx.store->teldefteri().refresh();
    const auto stop = collectStudents(fx.store->teldefteri(), u"Telefon1"_qs,
                                      hitapKodla(u"<# Sinifi #>"_qs, fx.clock), fx.prompter);
    // Values are joined by #, so "10#B" would read as two values and shift those of later
    // recipients. The walk fails and names the row.
    EXPECT_FALSE(stop.ok);
    EXPECT_EQ(fx.prompter.infos(), QStringList{u"#9-A#10#B değeri geçersiz karakter içeriyor, lütfen ;(noktalı "
                                               u"virgül) karakterini siliniz.(Veli Ün)"_qs});

    try {
        collectStudents(fx.store->teldefteri(), u"Telefon1"_qs, hitapKodla(u"<# Yok #>"_qs, fx.clock), fx.prompter);
        ADD_FAILURE() << "unknown field accepted";
    } catch (const DataError &e) {
        EXPECT_TRUE(e.message().contains(u"Yok"_qs)) << e.message().toStdString();
    }
}

TEST(Personalised, StaffWalkFromTheCurrentRow)
{
    test::ProgramFixture fx;
    fx.openContacts();
    const struct {
        const char16_t *name, *branch, *phones;
    } rows[] = {
        {u"Önce Gelen", u"Fizik", u"5351234567;"},
        {u"Ahmet Yıldız", u"Matematik", u"5321234567;"},
        {u"Zehra Ak", u"Türkçe", u"05331234567"},
    };
    for (const auto &r : rows)
        fx.exec(u"INSERT INTO personel (AdiSoyadi, Bransi, Telefonlar, sec) VALUES (?,?,?,1)"_qs,
                {QString::fromUtf16(r.name), QString::fromUtf16(r.branch), QString::fromUtf16(r.phones)});
    TableView &v = fx.store->personel();
    v.open();
    // Moves past "Önce Gelen", which must then be missing from the result even though it is marked
    // too.
    v.next();
    const auto r = collectStaff(v, hitapKodla(QString(160, u'y') + u"<# Bransi #>"_qs, fx.clock), fx.prompter);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.to, u"5321234567\"Ahmet Yıldız_Matematik\";05331234567\"Zehra Ak_Türkçe\";"_qs);
    // The placeholder stood after the 160 y characters, so the cut at 153 removes it completely.
    EXPECT_EQ(r.text, QString(153, u'y'));
    EXPECT_EQ(fx.prompter.infos(), QStringList{u"SMS içeriği 153 karakterden uzun olamaz. Uzun kısımlar atıldı\"\r"_qs +
                                               QString(153, u'y') + u'"'});
}
