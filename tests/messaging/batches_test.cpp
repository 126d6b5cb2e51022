/*
 * Checks how splitRecipients cuts a semicolon-ended recipient list, and the per-recipient values
 * that go with it, into batches under a length limit. Joining the batches again must give back the
 * same recipients and values in order.
 */
#include "messaging/batches.h"

#include <gtest/gtest.h>

using namespace lumo;

TEST(Batches, ShortListIsOneBatchAsItStands)
{
    const auto b = splitRecipients(QStringLiteral("05321112233\"1_A\";5441112233;"), nullptr, 32000);
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].to, QStringLiteral("05321112233\"1_A\";5441112233;"));
    EXPECT_EQ(b[0].count, 2);
    EXPECT_TRUE(b[0].slots.isEmpty());
}

TEST(Batches, LongListsSplitAtWholeEntriesAndKeepSlotsAligned)
{
    QString to;
    AlanDegerleri values;
    for (int i = 0; i < 50; ++i) {
        to += QStringLiteral("053211122%1;").arg(i, 2, 10, QLatin1Char('0'));
        values.append(0, QStringLiteral("Ad%1").arg(i), {});
        // The slot values also have to fit the limit. Entries are 12 characters, so eight fit in
        // 100, but the third column for entries 0 to 7 needs 40 + 6 * 3 + 40 plus 7 separators,
        // 105.
        values.append(2, QString(i % 7 == 0 ? 40 : 3, u'x'), {});
    }
    const auto batches = splitRecipients(to, &values, 100);
    ASSERT_GT(batches.size(), 1);
    QString joined;
    QStringList first, third;
    int count = 0;
    for (const auto &b : batches) {
        EXPECT_LE(b.to.size(), 100);
        ASSERT_EQ(b.slots.size(), 2);
        // Columns count from 0 in append and from 1 in slot names; unused column 1 gets no slot.
        EXPECT_EQ(b.slots[0].first, QStringLiteral("a1"));
        EXPECT_EQ(b.slots[1].first, QStringLiteral("a3"));
        for (const auto &[name, v] : b.slots) {
            EXPECT_LE(v.size(), 100);
            EXPECT_EQ(v.split(u'#').size(), b.count) << name.toStdString();
        }
        joined += b.to;
        first += b.slots[0].second.split(u'#');
        third += b.slots[1].second.split(u'#');
        count += b.count;
    }
    EXPECT_EQ(joined, to);
    EXPECT_EQ(count, 50);
    EXPECT_EQ(first.size(), 50);
    EXPECT_EQ(first[37], QStringLiteral("Ad37"));
    EXPECT_EQ(third[35].size(), 40);
}
