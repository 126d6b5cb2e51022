/*
 * Checks birthday greetings from the date arithmetic up to the closing message. A plan is built
 * from the marked rows of the student view, one sending for each day, and the results of those
 * sendings are then turned into a summary for the user. The fixture adds two students to the small
 * school, marks everybody and refreshes the view, in that order, because the plan reads the view
 * and not the table. The fixture clock stands at 10:00 on 15 December 2026, which decides what
 * counts as today and what has passed.
 */
#include "contactsfixture.h"

#include "contacts/birthdays.h"
#include "core/values.h"
#include "core/tableview.h"
#include "messaging/sendrun.h"
#include "support/marking.h"

using namespace lumo;
using namespace lumo::test;

TEST(Birthdays, NextBirthdayCountsFromToday)
{
    // Today itself counts as the next birthday; a day already passed moves to the next year.
    // Someone born on 29 February is greeted on the 28th in a common year, yet from 1 March 2027
    // the next one is 29 February 2028. No birth date gives no next date.
    const struct {
        QDate born, today, next;
    } cases[] = {
        {{2010, 12, 15}, {2026, 12, 15}, {2026, 12, 15}}, // today
        {{2010, 12, 16}, {2026, 12, 15}, {2026, 12, 16}},
        {{2010, 12, 14}, {2026, 12, 15}, {2027, 12, 14}}, // passed this year
        {{2011, 3, 1}, {2026, 12, 15}, {2027, 3, 1}},
        {{2012, 2, 29}, {2027, 1, 10}, {2027, 2, 28}}, // no 29 February in 2027
        {{2012, 2, 29}, {2028, 1, 10}, {2028, 2, 29}},
        {{2012, 2, 29}, {2027, 3, 1}, {2028, 2, 29}},
        {{}, {2026, 12, 15}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nextBirthday(c.born, c.today), c.next) << c.born.toString(Qt::ISODate).toStdString();
}

TEST(Birthdays, SameNumbersIgnoresFormTagsAndOrder)
{
    // The second list has a semicolon inside a quoted tag, so the lists cannot simply be split at
    // each semicolon. The two tags for 102 also differ, and still only the numbers count.
    EXPECT_TRUE(sameNumbers(QStringLiteral("05321112233\"101_Ali\";5441112233\"102_Ayşe-Nur\";"),
                            QStringLiteral("5441112233\"102_Ayşe;Nur\";05321112233\"101_Ali\";")));
    // Spaces within a number do not make it a different one.
    EXPECT_TRUE(sameNumbers(QStringLiteral("0532 111 22 33;"), QStringLiteral("05321112233;")));
    // Both lists must hold the same numbers: one that is merely contained in the other does not
    // match.
    EXPECT_FALSE(sameNumbers(QStringLiteral("05321112233;"), QStringLiteral("05321112233;05051112233;")));
    EXPECT_FALSE(sameNumbers(QStringLiteral("05321112233;"), QStringLiteral("05321112234;")));
}

namespace {
class BirthdayPlanTest : public ContactsTest {
protected:
    void SetUp() override
    {
        ContactsTest::SetUp();
        // A valid number and no birth date; a second student born on 15 December.
        fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Telefon1, Telefon2, dogumgunu) VALUES "
                               "(106, 'Can Tekin', '05061112233', NULL, NULL),"
                               "(107, 'Nur Ak', '05071112233', NULL, '2011-12-15 00:00:00')"));
        // Marks all seven students, the two new ones included; tests that want fewer take marks
        // away again.
        test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true);
        fx.store->teldefteri().refresh();
    }
    // The rows of a sending are positions in the student view, so names must be read before the
    // view is refreshed or filtered again.
    QStringList names(const BirthdaySending &s)
    {
        QStringList out;
        for (int row : s.rows)
            out << displayText(fx.store->teldefteri().valueAt(row, fx.store->teldefteri().columnIndex(u"AdiSoyadi")));
        return out;
    }
};
} // namespace

TEST_F(BirthdayPlanTest, OneSendingPerBirthDayInDeliveryOrder)
{
    // 10:00 on 15 December 2026; greetings at 09:00.
    const BirthdayPlan plan = planBirthdays(fx.store->teldefteri(), QStringLiteral("telefon1"), fx.clock.now(), QTime(9, 0),
                                            true);
    // Ali and Nur share 15 December, Ayşe has 1 March and Elif 30 June. Mehmet was born on 15
    // December too but has no first phone.
    ASSERT_EQ(plan.sendings.size(), 3);
    // Today's birthdays: their hour has passed, so they go at once.
    EXPECT_EQ(plan.sendings[0].at, QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    // Born in 2010 and 2011: day and month put them together, the year plays no part.
    EXPECT_EQ(names(plan.sendings[0]), (QStringList{"Ali Yılmaz", "Nur Ak"}));
    // Each entry is the number, then the student number and name in quotes, then a semicolon. The
    // last argument of planBirthdays, true here, asks for these tags.
    EXPECT_EQ(plan.sendings[0].to, QStringLiteral("05321112233\"101_Ali Yılmaz\";05071112233\"107_Nur Ak\";"));
    // 1 March 2026 is behind the clock, so the greeting goes in 2027, at the chosen hour since
    // that is still to come.
    EXPECT_EQ(plan.sendings[1].at, QDateTime(QDate(2027, 3, 1), QTime(9, 0)));
    EXPECT_EQ(plan.sendings[1].to, QStringLiteral("5441112233\"102_Ayşe Kaya\";"));
    EXPECT_EQ(plan.sendings[2].at, QDateTime(QDate(2027, 6, 30), QTime(9, 0)));
    EXPECT_EQ(names(plan.sendings[2]), QStringList{"Elif Çelik"});
    // Zeynep's and Mehmet's first phones are not valid: the list left them out already.
    EXPECT_EQ(plan.withoutDate, QStringList{"Can Tekin"});
    // Two on the first day and one on each of the others; Can Tekin, who has no birth date, is not
    // counted.
    EXPECT_EQ(plan.recipients(), 4);
    EXPECT_EQ(plan.question(),
              QStringLiteral("Mesajınız 4 öğrenciye doğum günlerinde iletilmek üzere 3 ayrı gönderim olarak gönderilecek "
                             "(ilki 15.12.2026 10:00, sonuncusu 30.06.2027 09:00).\rHer gönderim, gönderilen mesajlarda "
                             "ayrı bir kayıt olacaktır.\rDevam edilsin mi?"));
    EXPECT_EQ(birthdays::withoutDateText(plan.withoutDate),
              QStringLiteral("1 öğrencinin doğum tarihi girilmemiş, onlara doğum günü mesajı gönderilmeyecek:\rCan Tekin"));
}

TEST_F(BirthdayPlanTest, OnlyMarkedRowsThroughTheChosenPhoneWithoutTags)
{
    // Takes the mark off 101 and 107. Of the five still marked only 102 and 104 have a second
    // phone, so two sendings are left.
    test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), false, QStringLiteral("ogrencino IN (101, 107)"));
    fx.store->teldefteri().refresh();
    const BirthdayPlan plan = planBirthdays(fx.store->teldefteri(), QStringLiteral("telefon2"), fx.clock.now(), QTime(20, 30),
                                            false);
    ASSERT_EQ(plan.sendings.size(), 2);
    // 20:30 is still ahead of the clock's 10:00, so today's greeting waits for the chosen hour
    // instead of going at once.
    EXPECT_EQ(plan.sendings[0].at, QDateTime(QDate(2026, 12, 15), QTime(20, 30)));
    EXPECT_EQ(plan.sendings[0].to, QStringLiteral("05331112233;"));
    EXPECT_EQ(plan.sendings[1].to, QStringLiteral("05051112233;"));
    EXPECT_EQ(plan.question(),
              QStringLiteral("Mesajınız 2 öğrenciye doğum günlerinde iletilmek üzere 2 ayrı gönderim olarak gönderilecek "
                             "(ilki 15.12.2026 20:30, sonuncusu 01.03.2027 20:30).\rHer gönderim, gönderilen mesajlarda "
                             "ayrı bir kayıt olacaktır.\rDevam edilsin mi?"));
    // Can Tekin is still marked and has no birth date, but without a second phone he could not be
    // reached anyway and is not reported.
    EXPECT_TRUE(plan.withoutDate.isEmpty());
}

TEST_F(BirthdayPlanTest, SummaryTellsWhichBirthDaysWereNotSent)
{
    const BirthdayPlan plan = planBirthdays(fx.store->teldefteri(), QStringLiteral("telefon1"), fx.clock.now(), QTime(9, 0),
                                            true);
    // Builds a result with a single part, enough for the summary to tell an accepted sending from
    // a refused one.
    auto result = [](PartState state, const QString &summary) {
        SendResult r;
        PartResult p;
        p.state = state;
        r.parts << p;
        r.summary = summary;
        return r;
    };
    const SendResult ok = result(PartState::Accepted, QStringLiteral("mesaj(lar) başarı ile gönderildi...\rkalan: 96"));
    EXPECT_EQ(birthdaySummary(plan, {ok, ok, ok}),
              QStringLiteral("3 doğum günü gönderiminin tümü sunucuya iletildi; mesaj 4 öğrenciye doğum gününde "
                             "ulaşacak.\r\rmesaj(lar) başarı ile gönderildi...\rkalan: 96"));
    // Two results for three sendings: the run ended at the refusal. One was delivered, 01.03.2027
    // failed and 30.06.2027 was never tried, so both dates are listed as not sent, and the user is
    // told not to repeat the delivered one.
    EXPECT_EQ(birthdaySummary(plan, {ok, result(PartState::Refused, QStringLiteral("HATAAAAA"))}),
              QStringLiteral("3 doğum günü gönderiminden 1 tanesi sunucuya iletildi, 01.03.2027 tarihli gönderim "
                             "yapılamadığı için ardından gelenler gönderilmedi.\r\rHATAAAAA\r\rGönderilemeyen doğum "
                             "günleri: 01.03.2027, 30.06.2027\rBu öğrencileri ana ekranda seçerek tekrar "
                             "gönderebilirsiniz; iletilen gönderimleri tekrar göndermeyiniz."));
}
