/*
 * Checks the walk over marked students or staff that builds a personalised message: a recipient
 * list and the values that fill placeholders such as #a1#. Two tests compare the recipients with
 * the list composed through dizeyiHazirla or dizeyiHazirla2 for the same marks. The others cover a
 * value that cannot be stored, an overlong text and an unknown field.
 */
#include "contactsfixture.h"

#include "contacts/personalised.h"
#include "core/errors.h"
#include "core/tableview.h"

using namespace lumo;
using lumo::test::ContactsTest;

namespace {
// The first name goes into slot 0, which serves #a1#, and so on. The index is not checked here, so
// pass no more names than Slots can hold.
Slots slotsOf(std::initializer_list<const char *> names)
{
    Slots s;
    int i = 0;
    for (const char *n : names)
        s[size_t(i++)] = QString::fromUtf8(n);
    return s;
}
} // namespace

TEST_F(ContactsTest, StudentWalkMatchesTheHandedOverList)
{
    fx.exec(QStringLiteral("UPDATE teldefteri SET sec=1 WHERE \"Sinifi\"='9A' OR \"Sinifi\"='10B'"));
    const QString handed = composeList([&](auto open) { secim.dizeyiHazirla(QStringLiteral("telefon1"), open); });
    fx.store->teldefteri().applyFilter(QStringLiteral("sec=1"));
    const PersonalisedWalk w = walkStudents(fx.store->teldefteri(), QStringLiteral("telefon1"),
                                            QStringLiteral("Sayın #a1# velisi"), slotsOf({"AdiSoyadi"}), fx.prompter);
    EXPECT_EQ(w.to, handed);
    EXPECT_EQ(w.recipients, 4);
    // Each value is written behind a '#'. Four marked rows are counted but two names are listed,
    // so recipients is not the number of values.
    EXPECT_EQ(w.values.slot(0), QStringLiteral("#Ali Yılmaz#Ayşe Kaya"));
    EXPECT_FALSE(w.stopped);
}

TEST_F(ContactsTest, StaffWalkMatchesTheHandedOverList)
{
    fx.exec(QStringLiteral("UPDATE personel SET sec=1"));
    const QString handed = composeList([&](auto open) { secim.dizeyiHazirla2(QStringLiteral("telefonlar"), open); });
    fx.store->personel().applyFilter(QStringLiteral("sec=1"));
    fx.store->personel().last(); // the walk starts at the first row whatever is current
    const PersonalisedWalk w =
        walkStaff(fx.store->personel(), QStringLiteral("#a1# #a2#"), slotsOf({"AdiSoyadi", "Bransi"}), fx.prompter);
    EXPECT_EQ(w.to, handed);
    // Values follow the numbers, not the rows: the staff row with two numbers gives its branch
    // twice.
    EXPECT_EQ(w.values.slot(1), QStringLiteral("#Matematik#Matematik#Fizik"));
}

TEST_F(ContactsTest, WalkStopsAtAValueHoldingAHash)
{
    fx.exec(QStringLiteral("UPDATE teldefteri SET sec=1, \"Aciklama\"='a' WHERE ogrencino=101"));
    fx.exec(QStringLiteral("UPDATE teldefteri SET sec=1, \"Aciklama\"='b#c' WHERE ogrencino=102"));
    const PersonalisedWalk w = walkStudents(fx.store->teldefteri(), QStringLiteral("telefon1"), QStringLiteral("#a1#"),
                                            slotsOf({"Aciklama"}), fx.prompter);
    EXPECT_TRUE(w.stopped);
    // A '#' inside a value would read as a separator. The message quotes the list so far, "#a"
    // plus "#b#c", and names the row that stopped the walk.
    EXPECT_EQ(fx.prompter.infos(),
              QStringList{QStringLiteral("#a#b#c değeri geçersiz karakter içeriyor, lütfen ;(noktalı virgül) karakterini "
                                         "siliniz.(Ayşe Kaya)")});
}

TEST_F(ContactsTest, WalkCutsALongTextOnceAndRefusesAnUnknownField)
{
    fx.exec(QStringLiteral("UPDATE teldefteri SET sec=1 WHERE \"Sinifi\"='9A'"));
    const QString longText(170, u'x');
    const PersonalisedWalk w =
        walkStudents(fx.store->teldefteri(), QStringLiteral("telefon1"), longText, {}, fx.prompter);
    EXPECT_EQ(w.text.size(), 155);
    // Two students are marked, yet the cut from 170 to 155 characters is told once.
    EXPECT_EQ(fx.prompter.infos(), QStringList{personalised::MsgStudentCut + u'"' + u'\r' + QString(155, u'x') + u'"'});
    EXPECT_THROW(walkStudents(fx.store->teldefteri(), QStringLiteral("telefon1"), QStringLiteral("#a1#"),
                              slotsOf({"Yok"}), fx.prompter),
                 DataError);
}
