// The opt-out list in the contact database, on either engine.
#include "messaging/stoplist.h"

#include "core/database.h"
#include "core/installation.h"
#include "support/programfixture.h"

#include <gtest/gtest.h>

using namespace lumo;

// Numbers are reduced to ten digits before they are compared, so "0532 111 22 33", "+905321112233"
// and a number with a tag are one entry. A landline such as 0312 and an empty text are invalid,
// and neither is stored.
TEST(StopList, NumbersInAnyFormAreOneAndTheListReadsBack)
{
    test::ProgramFixture fx;
    fx.openContacts();
    StopList list(fx.store->contacts());
    const QDateTime when(QDate(2026, 12, 29), QTime(9, 30));
    struct Case {
        const char *typed;
        StopList::Added added;
    } cases[] = {
        {"0532 111 22 33", StopList::Added::Added},          {"+905321112233", StopList::Added::Exists},
        {"5321112233 \"101,Ali\"", StopList::Added::Exists}, {"05441112233", StopList::Added::Added},
        {"0312 444 55 66", StopList::Added::Invalid},        {"", StopList::Added::Invalid},
    };
    for (const auto &c : cases)
        EXPECT_EQ(list.add(QString::fromUtf8(c.typed), u"veli dilekçesi"_qs, when), c.added) << c.typed;
    EXPECT_EQ(list.numbers(), (QSet<QString>{u"5321112233"_qs, u"5441112233"_qs}));
    EXPECT_EQ(list.exportLines(),
              (QStringList{u"5321112233;29.12.2026 09:30;veli dilekçesi"_qs,
                           u"5441112233;29.12.2026 09:30;veli dilekçesi"_qs}));
    EXPECT_TRUE(list.remove(u"905441112233"_qs));
    // The second removal finds nothing and says so; it is not an error.
    EXPECT_FALSE(list.remove(u"905441112233"_qs));
    EXPECT_EQ(list.numbers(), QSet<QString>{u"5321112233"_qs});

    // An exported file imports again; new numbers are added once, the rest told.
    const StopList::Imported r = list.addAll(
        numbersInText(u"5321112233;29.12.2026 09:30;x\r\n0 (505) 111-22-33\r\n\r\nyanlış\r\n05051112233, ikinci kez\r\n"_qs),
        u"toplu"_qs, when);
    // Only 5051112233 is new. The two existing ones are 5321112233, listed before, and the second
    // spelling of 505, added moments earlier by the same import. The blank line counts nowhere.
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.existing, 2);
    EXPECT_EQ(r.invalid, QStringList{u"yanlış"_qs});
    EXPECT_EQ(stoplist::importSummary(r.added, r.existing, r.invalid),
              u"1 numara eklendi, 2 numara zaten listedeydi.\r1 satır geçerli bir cep telefonu numarası değildi: yanlış"_qs);
    EXPECT_EQ(list.entries().size(), 2);
}

TEST(StopList, AnExistingDatabaseGetsTheTableWhenOpened)
{
    test::ProgramFixture fx;
    fx.openContacts();
    // Dropping the table imitates a database made without it. The add at the end shows that the
    // recreated table is usable, not just present.
    fx.exec(u"DROP TABLE karaliste"_qs);
    EXPECT_FALSE(fx.store->contacts().tableExists(u"karaliste"_qs));
    createMissingTables(fx.store->contacts(), false);
    EXPECT_TRUE(fx.store->contacts().tableExists(u"karaliste"_qs));
    EXPECT_EQ(StopList(fx.store->contacts()).add(u"5321112233"_qs, {}, QDateTime::currentDateTime()), StopList::Added::Added);
}
