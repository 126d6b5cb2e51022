/*
 * Checks the rules a message text passes through before it is sent: measuring its length and
 * price, adding the opt-out marker, replacing Turkish letters and resolving placeholders. A
 * placeholder is either filled at once from the current contact by hitapDoldur, or turned by
 * hitapKodla into numbered slots whose values AlanDegerleri gathers recipient by recipient. The
 * parts depend on each other: the marker counts towards the length, and letter replacement must
 * leave placeholder names intact.
 */
#include "messaging/textrules.h"

#include "core/tableview.h"
#include "support/programfixture.h"
#include "support/testseams.h"
#include "support/marking.h"

#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::textrules;

// Remaining is the limit, 155 or 612 with long messages on, minus the length. Units grow by one at
// each 153 characters: 152 gives 1, 153 gives 2, 306 gives 3. A text of 153 thus already costs two
// although 2 characters remain. The warning comes only when remaining is negative, in long mode
// too: 612 - 613 = -1. An added sender costs its length plus one, so 150 + 5 + 1 = 156 leaves -1.
TEST(CountDisplay, FiguresLabelHighlightAndWarning)
{
    struct Case {
        int messageLength;
        int senderLength;
        bool addSender, longSms;
        int remaining, units;
        bool warning;
    } cases[] = {
        {0, 0, false, false, 155, 1, false},
        {0, 0, false, true, 612, 1, false},
        {152, 0, false, false, 3, 1, false},
        {153, 0, false, false, 2, 2, false},
        {155, 0, false, false, 0, 2, false},
        {156, 0, false, false, -1, 2, true},
        {156, 0, false, true, 456, 2, false},
        {305, 0, false, true, 307, 2, false},
        {306, 0, false, true, 306, 3, false},
        // The sender definition goes with a space or a line break: measured with it.
        {150, 5, true, false, -1, 2, true},
        {146, 5, true, false, 3, 1, false},
        {147, 5, true, false, 2, 2, false},
        {150, 0, true, false, 5, 1, false},  // an empty one adds nothing
        {150, 5, false, false, 5, 1, false}, // not added: not measured
        {613, 0, false, true, -1, 5, true},
    };
    for (const auto &c : cases) {
        const auto d = countDisplay(QString(c.messageLength, u'a'), QString(c.senderLength, u'G'), c.addSender, c.longSms);
        const std::string where = std::to_string(c.messageLength) + "/" + std::to_string(c.senderLength);
        EXPECT_EQ(d.remaining, c.remaining) << where;
        EXPECT_EQ(d.units, c.units) << where;
        EXPECT_EQ(d.highlight, c.units >= 2) << where;
        EXPECT_EQ(d.label,
                  QString::number(c.remaining) + u" karakter kaldı, ücret: "_qs + QString::number(c.units) + u" SMS"_qs)
            << where;
        EXPECT_EQ(d.warning,
                  c.warning ? u"Mesajınız 1 SMS uzunluğunu geçiyor, bu durumda BİRDEN FAZLA SMS ile "
                              u"UCRETLENDİRİLECEKTİR.\rDevam etmek için UZUN SMS GÖNDER kutusunuz "
                              u"İŞARETLEYİNİZ."_qs
                            : QString())
            << where;
        EXPECT_FALSE(d.optOut);
    }
}

TEST(OptOut, MarkerIsAddedOnceAndRemovedEverywhere)
{
    // The marker's text names the 45 characters it takes up, so its real size, leading space
    // included, has to match.
    EXPECT_EQ(OptOutMarker.size(), 45);
    const QString m = QStringLiteral("Veli toplantısı cuma");
    const QString on = setOptOut(m, true);
    EXPECT_EQ(on, m + u" [[|SMS IPTAL LINKI eklenecek -45 karakter|]]"_qs);
    EXPECT_EQ(setOptOut(on, true), on);
    // Both markers go, although other text stands between them.
    EXPECT_EQ(setOptOut(on + u" ek"_qs + OptOutMarker, false), m + u" ek"_qs);
    EXPECT_TRUE(countDisplay(on, {}, false, false).optOut);
    // The text has 20 characters, so 155 - 20 - 45 = 90 remain.
    EXPECT_EQ(countDisplay(on, {}, false, false).remaining, 155 - int(m.size()) - 45);
    // A pasted text holding the marker ticks the box.
    EXPECT_TRUE(countDisplay(u"önce"_qs + OptOutMarker + u" sonra"_qs, {}, false, false).optOut);
    // Without its leading space the bracketed text is not the marker.
    EXPECT_FALSE(countDisplay(u"[[|SMS IPTAL LINKI eklenecek -45 karakter|]]"_qs, {}, false, false).optOut);
}

// The twelve letters are swapped one for one, so the length does not change. Circumflexed vowels
// are not among them and stay.
TEST(Degis, ReplacesTheTwelveLettersOnly)
{
    struct Case {
        const char16_t *in, *out;
    } cases[] = {
        {u"ıİüÜşŞöÖçÇğĞ", u"iIuUsSoOcCgG"},
        {u"âÂîÎûÛ", u"âÂîÎûÛ"},
        {u"Sayın velimiz, öğrenciniz Çarşamba günü okula gelmemiştir.",
         u"Sayin velimiz, ogrenciniz Carsamba gunu okula gelmemistir."},
        {u"", u""},
        {u"#a1# & = | 123", u"#a1# & = | 123"},
        // Placeholder names keep their letters: they name fields and date words.
        {u"Sayın <# AdiSoyadi #>, <# BUGÜN #> ve <# DÜN #> günü", u"Sayin <# AdiSoyadi #>, <# BUGÜN #> ve <# DÜN #> gunu"},
        {u"<# Öğrenci Adı #>ş", u"<# Öğrenci Adı #>s"},
        {u"ş <# açık", u"s <# acik"}, // no closer: no placeholder
        {u"ş #> ı <# ğ", u"s #> i <# g"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(degis(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
}

namespace {
// One marked student. The view is opened last, after the row and its mark are written, and
// hitapDoldur then reads the row it stands on.
struct StudentRow : test::ProgramFixture {
    StudentRow()
    {
        openContacts();
        exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, \"AdiSoyadi\", \"Sinifi\", \"Telefon1\", dogumgunu, "
                            "\"toplamDevamsizlik\") VALUES (?,?,?,?,?,?)"),
             {1234, QStringLiteral("Şule Işık"), QStringLiteral("10-B"), QStringLiteral("5321234567"),
              QStringLiteral("2010-03-07 00:00:00"), 4.5});
        test::setMarks(store->contacts(), QStringLiteral("teldefteri"), true);
        store->teldefteri().open();
    }
};
} // namespace

TEST(HitapDoldur, FillsFieldsAnyCaseAndTheDateWords)
{
    StudentRow fx;
    // The last two placeholders must survive as typed: one names no field, the other lacks the
    // blank before its closer. Values take their display form, so the stored time of the birthday
    // is dropped and 4.5 appears as 4,5.
    const QString msg = QStringLiteral("Sayın <# adisoyadi #> (<# SINIFI #>, <# OgrenciNo #>) <# bugün #> / <# DÜN #> doğum: "
                                       "<# dogumgunu #> devamsızlık <# toplamDevamsizlik #> <# Bilinmeyen #> <# AdiSoyadi#>");
    EXPECT_EQ(hitapDoldur(msg, fx.store->teldefteri(), fx.clock),
              QStringLiteral("Sayın Şule Işık (10-B, 1234) 15.12.2026 / 14.12.2026 doğum: 07.03.2010 devamsızlık 4,5 "
                             "<# Bilinmeyen #> <# AdiSoyadi#>"));
    // On 1 January the word for yesterday has to cross into the previous year.
    fx.clock.current = QDateTime(QDate(2027, 1, 1), QTime(8, 0));
    EXPECT_EQ(hitapDoldur(QStringLiteral("<# BUGÜN #>-<# DÜN #>"), fx.store->teldefteri(), fx.clock),
              QStringLiteral("01.01.2027-31.12.2026"));
}

// A repeated name reuses its slot, but names are compared by case here, so AdiSoyadi and adisoyadi
// take two. Date words are the same for every recipient and are filled in at once without using a
// slot. A name runs from the first opener to the next closer, which makes "a <# b" a single name.
TEST(HitapKodla, SlotsInOrderOfFirstAppearance)
{
    test::FixedClock clock;
    struct Case {
        const char16_t *in, *out;
        QStringList names;
    } cases[] = {
        {u"Sayın <# AdiSoyadi #> (<# Sinifi #>) <# AdiSoyadi #>", u"Sayın #a1# (#a2#) #a1#", {u"AdiSoyadi"_qs, u"Sinifi"_qs}},
        {u"<# AdiSoyadi #> <# adisoyadi #>", u"#a1# #a2#", {u"AdiSoyadi"_qs, u"adisoyadi"_qs}},
        {u"<# bugün #> <# Sinifi #> <# Dün #>", u"15.12.2026 #a1# 14.12.2026", {u"Sinifi"_qs}},
        {u"Düz metin & = | #", u"Düz metin & = | #", {}},
        {u"<#AdiSoyadi#> <# Sinifi #>", u"<#AdiSoyadi#> #a1#", {u"Sinifi"_qs}},
        {u"<# a <# b #>", u"#a1#", {u"a <# b"_qs}},
    };
    for (const auto &c : cases) {
        const auto r = hitapKodla(QString::fromUtf16(c.in), clock);
        ASSERT_TRUE(r.ok) << QString::fromUtf16(c.in).toStdString();
        EXPECT_EQ(r.text, QString::fromUtf16(c.out));
        QStringList expected = c.names;
        // The name array has a fixed size, so unused slots are empty strings, and they still add
        // their separators to nameList.
        while (expected.size() < SlotCount)
            expected << QString();
        EXPECT_EQ(QStringList(r.alanAdlari.begin(), r.alanAdlari.end()), expected);
        EXPECT_EQ(r.nameList(), expected.join(u'#'));
        EXPECT_EQ(r.slotsUsed(), int(c.names.size()));
    }
}

TEST(HitapKodla, SixteenFitSeventeenAndMalformedAreRefusedWhole)
{
    test::FixedClock clock;
    QString sixteen, seventeen;
    // The seventeenth field goes into the second text only, putting the two on either side of the
    // limit.
    for (int i = 1; i <= 17; ++i) {
        const QString p = u"<# f"_qs + QString::number(i) + u" #> "_qs;
        if (i <= 16)
            sixteen += p;
        seventeen += p;
    }
    const auto ok = hitapKodla(sixteen, clock);
    ASSERT_TRUE(ok.ok);
    EXPECT_TRUE(ok.text.startsWith(u"#a1# #a2# "_qs));
    EXPECT_TRUE(ok.text.endsWith(u"#a16# "_qs));
    EXPECT_EQ(ok.alanAdlari[15], u"f16"_qs);

    const QString tooMany = u"Mesajda 16'dan fazla farklı hitap alanı var, en fazla 16 farklı alan kullanılabilir.\r"
                            u"Mesaj gönderilmedi, lütfen hitap alanlarının sayısını azaltınız..."_qs;
    const QString bad = u"Mesajdaki hitap alanları hatalı yazılmış: her alan \"<# \" ile başlayıp \" #>\" ile "
                        u"bitmeli ve arada bir alan adı bulunmalıdır.\rMesaj gönderilmedi, lütfen hitap alanlarını "
                        u"düzeltiniz..."_qs;
    struct Case {
        QString in, error;
    } cases[] = {
        {seventeen, tooMany},
        {u"Sayın #> velimiz <# AdiSoyadi #>"_qs, bad},
        {u"<# AdiSoyadi #> ve <# Sinifi"_qs, bad},
        {u"<# Sinifi"_qs, bad},
        {u"<# #>"_qs, bad},
        {u"<#  #>"_qs, bad},
    };
    for (const auto &c : cases) {
        const auto r = hitapKodla(c.in, clock);
        EXPECT_FALSE(r.ok) << c.in.toStdString();
        EXPECT_EQ(r.error, c.error) << c.in.toStdString();
        // A refused text comes back empty, so no half-coded message can be sent by mistake.
        EXPECT_TRUE(r.text.isEmpty());
    }
}

// Each append adds a hash and the value to its slot, and pieces drops the first hash. An empty
// value still adds its hash, giving "9A#", so the second value of every slot belongs to the second
// recipient.
TEST(AlanDegerleri, HashInAValueStopsWithTheSlotsText)
{
    AlanDegerleri v;
    EXPECT_FALSE(v.append(0, u"Ali"_qs, u"Ali"_qs));
    EXPECT_FALSE(v.append(1, u"9A"_qs, u"Ali"_qs));
    EXPECT_FALSE(v.append(0, u"Veli"_qs, u"Veli"_qs));
    EXPECT_FALSE(v.append(1, QString(), u"Veli"_qs));
    EXPECT_EQ(v.slot(0), u"#Ali#Veli"_qs);
    EXPECT_EQ(v.pieces(), (Pieces{{u"a1"_qs, u"Ali#Veli"_qs}, {u"a2"_qs, u"9A#"_qs}}));

    // A hash inside a value would shift all later recipients by one, so it is refused. The message
    // quotes the slot so far with the new value, then the name passed as third argument.
    const auto refused = v.append(0, u"Ayşe #2"_qs, u"Ayşe Kaya"_qs);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused,
              u"#Ali#Veli#Ayşe #2 değeri geçersiz karakter içeriyor, lütfen ;(noktalı virgül) karakterini "
              u"siliniz.(Ayşe Kaya)"_qs);
    v.clear();
    EXPECT_TRUE(v.pieces().isEmpty());
    // One empty value still sends its slot.
    EXPECT_FALSE(v.append(2, QString(), u"x"_qs));
    // Slot index 2 is sent as a3, while slots that were never appended to are left out.
    EXPECT_EQ(v.pieces(), (Pieces{{u"a3"_qs, QString()}}));
}
