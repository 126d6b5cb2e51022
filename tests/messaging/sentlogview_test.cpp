// What the sent-messages window reads from a log row: recipients, state counts, names in a
// check's answer, the search filter.
#include "core/filter.h"
#include "core/schema.h"
#include "messaging/sentlog.h"
#include "messaging/sentlogview.h"

#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::sentlog;

TEST(LoggedRecipients, ReadBothListFormsWithTheirTags)
{
    const struct {
        const char *kime;
        QStringList numbers;
        QStringList tags;
    } cases[] = {
        {"05321112233 \"101,Ali Yılmaz\";5441112233;", {"05321112233", "5441112233"}, {"101,Ali Yılmaz", ""}},
        {"#05321112233 \"101,Ali Yılmaz\"#05441112233 \"102,Ayşe Kaya\"", {"05321112233", "05441112233"},
         {"101,Ali Yılmaz", "102,Ayşe Kaya"}},
        // A separator inside a tag's quotes belongs to the tag.
        {"05321112233 \"9#A; Ali\";", {"05321112233"}, {"9#A; Ali"}},
        {"05321112233;05441112233", {"05321112233", "05441112233"}, {"", ""}},
        {"", {}, {}},
    };
    for (const auto &c : cases) {
        const auto got = loggedRecipients(QString::fromUtf8(c.kime));
        QStringList numbers, tags;
        for (const auto &r : got) {
            numbers << r.number;
            tags << r.tag;
        }
        EXPECT_EQ(numbers, c.numbers) << c.kime;
        EXPECT_EQ(tags, c.tags) << c.kime;
    }
}

TEST(StateCounts, EachStateWithItsCount)
{
    const struct {
        QString durumu;
        int recipients, iletilen, hatali, kapali;
        const char *shown;
    } cases[] = {
        // The Part's "Kapandı" after one delivery, while seven still wait.
        {durum::Closed, 8, 1, 0, 0, "8 alıcı: 1 iletildi, 7 bekliyor"},
        {durum::Waiting, 3, 0, 0, 0, "3 alıcı: 3 bekliyor"},
        {durum::Closed, 4, 2, 1, 1, "4 alıcı: 2 iletildi, 1 hatalı, 1 kapalı"},
        {durum::AcceptedByHand, 5, 0, 0, 0, "5 alıcı: 5 bekliyor"},
        {durum::Refused, 5, 0, 0, 0, "5 alıcı"},
        {durum::NotSent, 2, 0, 0, 0, "2 alıcı"},
        {durum::Unknown, 2, 0, 0, 0, "2 alıcı"},
        // Counts the gateway gives beyond the list never make a negative waiting count.
        {durum::Closed, 1, 2, 0, 0, "1 alıcı: 2 iletildi"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stateCounts(c.durumu, c.recipients, c.iletilen, c.hatali, c.kapali), QString::fromUtf8(c.shown))
            << c.shown;
}

TEST(AnswerWithNames, EveryNumberWithTheTagItWasSentWith)
{
    const QString kime = QStringLiteral("#05321112233 \"101,Ali Yılmaz\"#5441112233 \"102,Ayşe Kaya\"#05051112200");
    EXPECT_EQ(answerWithNames(QStringLiteral("905321112233;05441112233;05051112200"), kime),
              QStringLiteral("cevap:OLUMLU\r905321112233 \"101,Ali Yılmaz\"\r05441112233 \"102,Ayşe Kaya\"\r05051112200"));
    EXPECT_EQ(answerWithNames(QStringLiteral("3442 yok"), kime), AnswerNegative);
}

TEST(SearchFilter, ADayOrATextAndAlwaysAFilterThatParses)
{
    const TableDef *mesajlar = nullptr;
    for (const TableDef *t : schema::contactTables())
        if (t->qname() == u"mesajlar")
            mesajlar = t;
    ASSERT_NE(mesajlar, nullptr);
    EXPECT_EQ(searchFilter(QStringLiteral(" 29.12.2026 ")), QStringLiteral("tarihsaat>=#29.12.2026# and tarihsaat<#30.12.2026#"));
    EXPECT_EQ(searchFilter(QStringLiteral("31.12.2026")), QStringLiteral("tarihsaat>=#31.12.2026# and tarihsaat<#1.1.2027#"));
    EXPECT_EQ(searchFilter(QStringLiteral("Ayşe")), QStringLiteral("mesaj like '%Ayşe%' or kime like '%Ayşe%'"));
    EXPECT_EQ(searchFilter(QString()), QString());
    // Whatever is typed stays a value.
    for (const char *typed : {"29.12.2026", "Ayşe", "50%' or 1=1 --", "[x]", "a'b\"c", "0532"})
        EXPECT_NO_THROW(filter::parse(searchFilter(QString::fromUtf8(typed)), *mesajlar)) << typed;
}
