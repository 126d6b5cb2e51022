/*
 * Checks the walk that gathers recipients and field values for a personalised message. The walk
 * goes through a contact view and builds the recipient list together with one value string for
 * each slot, where a hash precedes every value. The list must equal the one the selection hands to
 * the compose window, otherwise values and numbers would no longer belong together. Bad values,
 * long texts and unknown fields are tried as well.
 */
#include "contactsfixture.h"

#include "contacts/personalised.h"
#include "core/errors.h"
#include "core/tableview.h"
#include "support/marking.h"

using namespace lumo;
using lumo::test::ContactsTest;

namespace {
// Fills the slots from the front and leaves the rest untouched, so the first name belongs to #a1#.
// The index is not checked: there must not be more names than slots.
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
    test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true,
                   QStringLiteral("\"Sinifi\"='9A' OR \"Sinifi\"='10B'"));
    // Taken before the view is filtered, as the reference the walk has to match.
    const QString handed = composeList([&](auto open) { secim.dizeyiHazirla(QStringLiteral("telefon1"), open); });
    fx.store->teldefteri().applyFilter(QStringLiteral("sec=1"));
    const PersonalisedWalk w = walkStudents(fx.store->teldefteri(), QStringLiteral("telefon1"),
                                            QStringLiteral("Sayın #a1# velisi"), slotsOf({"AdiSoyadi"}), fx.prompter);
    EXPECT_EQ(w.to, handed);
    // All four marked students are counted, though only two appear in the values: 103 has a
    // landline and 104 no first phone, so neither gets a value.
    EXPECT_EQ(w.recipients, 4);
    EXPECT_EQ(w.values.slot(0), QStringLiteral("#Ali Yılmaz#Ayşe Kaya"));
    EXPECT_FALSE(w.stopped);
}

TEST_F(ContactsTest, StaffWalkMatchesTheHandedOverList)
{
    test::setMarks(fx.store->contacts(), QStringLiteral("personel"), true);
    const QString handed = composeList([&](auto open) { secim.dizeyiHazirla2(QStringLiteral("telefonlar"), open); });
    fx.store->personel().applyFilter(QStringLiteral("sec=1"));
    fx.store->personel().last(); // the walk starts at the first row whatever is current
    const PersonalisedWalk w = walkStaff(fx.store->personel(), QStringLiteral("#a1# #a2#"), slotsOf({"AdiSoyadi", "Bransi"}),
                                         fx.prompter);
    EXPECT_EQ(w.to, handed);
    // One value for each number, not for each person: Veli has two phones and so gives Matematik
    // twice, Nur gives Fizik once and Can, without a phone, nothing.
    EXPECT_EQ(w.values.slot(1), QStringLiteral("#Matematik#Matematik#Fizik"));
}

TEST_F(ContactsTest, WalkStopsAtAValueHoldingAHash)
{
    fx.exec(QStringLiteral("UPDATE teldefteri SET \"Aciklama\"='a' WHERE ogrencino=101"));
    // The hash separates the values of a slot, so b#c would read as two values and shift those of
    // everybody after it.
    fx.exec(QStringLiteral("UPDATE teldefteri SET \"Aciklama\"='b#c' WHERE ogrencino=102"));
    test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino IN (101, 102)"));
    const PersonalisedWalk w = walkStudents(fx.store->teldefteri(), QStringLiteral("telefon1"), QStringLiteral("#a1#"),
                                            slotsOf({"Aciklama"}), fx.prompter);
    EXPECT_TRUE(w.stopped);
    // The message shows the slot as gathered so far, the good value of 101 included, and names the
    // student where the walk stopped.
    EXPECT_EQ(fx.prompter.infos(),
              QStringList{QStringLiteral("#a#b#c değeri geçersiz karakter içeriyor, lütfen ;(noktalı virgül) karakterini "
                                         "siliniz.(Ayşe Kaya)")});
}

TEST_F(ContactsTest, WalkCutsALongTextOnceAndRefusesAnUnknownField)
{
    test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("\"Sinifi\"='9A'"));
    const QString longText(170, u'x');
    // No slots are needed, as the text has no tags. Two students are marked, yet the cut from 170
    // to 155 characters is reported once.
    const PersonalisedWalk w = walkStudents(fx.store->teldefteri(), QStringLiteral("telefon1"), longText, {}, fx.prompter);
    EXPECT_EQ(w.text.size(), 155);
    EXPECT_EQ(fx.prompter.infos(), QStringList{personalised::MsgStudentCut + u'"' + u'\r' + QString(155, u'x') + u'"'});
    // A slot naming a column the table does not have must throw, not send messages with an empty
    // value.
    EXPECT_THROW(walkStudents(fx.store->teldefteri(), QStringLiteral("telefon1"), QStringLiteral("#a1#"), slotsOf({"Yok"}),
                              fx.prompter),
                 DataError);
}
