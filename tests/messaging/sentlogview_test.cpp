// What the sent-messages window reads from a log row: recipients, state counts, names in a
// check's answer, the search filter.
#include "core/filter.h"
#include "core/schema.h"
#include "messaging/sentlog.h"
#include "messaging/gateway.h"
#include "messaging/sentlogview.h"
#include "support/testseams.h"

#include <deque>

#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::sentlog;

// A recipient list is logged in two forms: entries ended by a semicolon, or entries each started
// by a hash. Numbers come back exactly as written, with or without the leading 0, and a missing
// tag gives an empty string so that numbers and tags stay in step.
TEST(LoggedRecipients, ReadBothListFormsWithTheirTags)
{
    const struct {
        const char *kime;
        QStringList numbers;
        QStringList tags;
    } cases[] = {
        {"05321112233 \"101,Ali Yılmaz\";5441112233;", {"05321112233", "5441112233"}, {"101,Ali Yılmaz", ""}},
        {"#05321112233 \"101,Ali Yılmaz\"#05441112233 \"102,Ayşe Kaya\"",
         {"05321112233", "05441112233"},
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
        // The count has its own function, which must agree with the parsed list, also for
        // separators inside quotes and for a missing final semicolon.
        EXPECT_EQ(loggedRecipientCount(QString::fromUtf8(c.kime)), c.numbers.size()) << c.kime;
        EXPECT_EQ(tags, c.tags) << c.kime;
    }
}

// Waiting is what remains after the reported counts: 8 - 1 = 7 in the first case, and 4 - 2 - 1 -
// 1 = 0 in the third, where the part is left out. Refused, unsent and unknown rows show the
// recipient count alone, because nobody is known to be waiting there.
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
        EXPECT_EQ(stateCounts(c.durumu, c.recipients, c.iletilen, c.hatali, c.kapali), QString::fromUtf8(c.shown)) << c.shown;
}

// The tag is found by the number itself, whatever its prefix: 905321112233 in the answer matches
// 05321112233 in the log. The answer's own form is what gets shown, and a number logged without a
// tag stands alone on its line.
TEST(AnswerWithNames, EveryNumberWithTheTagItWasSentWith)
{
    const QString kime = QStringLiteral("#05321112233 \"101,Ali Yılmaz\"#5441112233 \"102,Ayşe Kaya\"#05051112200");
    EXPECT_EQ(answerWithNames(QStringLiteral("905321112233;05441112233;05051112200"), kime),
              QStringLiteral("cevap:OLUMLU\r905321112233 \"101,Ali Yılmaz\"\r05441112233 \"102,Ayşe Kaya\"\r05051112200"));
    // Words after the 3442 code do not matter here; the reply is the fixed negative text. The
    // resend below is stricter about them.
    EXPECT_EQ(answerWithNames(QStringLiteral("3442 yok"), kime), AnswerNegative);
}

TEST(SearchFilter, ADayOrATextAndAlwaysAFilterThatParses)
{
    const TableDef *mesajlar = nullptr;
    for (const TableDef *t : schema::contactTables())
        if (t->qname() == u"mesajlar")
            mesajlar = t;
    // The table definition is dereferenced in the loop below, so the test has to stop here if it
    // was not found.
    ASSERT_NE(mesajlar, nullptr);
    EXPECT_EQ(searchFilter(QStringLiteral(" 29.12.2026 ")),
              QStringLiteral("tarihsaat>=#29.12.2026# and tarihsaat<#30.12.2026#"));
    EXPECT_EQ(searchFilter(QStringLiteral("31.12.2026")), QStringLiteral("tarihsaat>=#31.12.2026# and tarihsaat<#1.1.2027#"));
    EXPECT_EQ(searchFilter(QStringLiteral("Ayşe")), QStringLiteral("mesaj like '%Ayşe%' or kime like '%Ayşe%'"));
    // Empty input gives an empty filter, not a search for an empty text.
    EXPECT_EQ(searchFilter(QString()), QString());
    // Whatever is typed stays a value.
    for (const char *typed : {"29.12.2026", "Ayşe", "50%' or 1=1 --", "[x]", "a'b\"c", "0532"})
        EXPECT_NO_THROW(filter::parse(searchFilter(QString::fromUtf8(typed)), *mesajlar)) << typed;
}

// "İletilmeyenlere tekrar gönder": who of a log row goes into the new sending, and what is told
// or asked first.
TEST(UndeliveredResend, TakesTheRecipientsTheGatewayDidNotReportDelivered)
{
    // Three recipients with mixed number forms, the last without a tag. The entries that stay in a
    // resend keep their form and tag, so the names are not lost.
    const QString kime = QStringLiteral("05321112233\"101_Ali Yılmaz\";5441112233\"102_Ayşe Kaya\";05051112200;");
    const QString allThree = QStringLiteral("05321112233\"101_Ali Yılmaz\";5441112233\"102_Ayşe Kaya\";05051112200;");
    enum Gw { Answers, Throws };
    // The state decides the path. Opted-out rows stop at once, refused rows take everybody without
    // asking the gateway, and unclear rows need a yes first. Rows with a gateway id ask which
    // numbers were delivered: one of three delivered leaves two. A bare 3442 means none was, but
    // 3442 with words after it is a failed question and stops the resend, since guessing could
    // send and charge twice.
    const struct {
        const char *name;
        QString kime, mesaj, durumu, pusId;
        Gw gw;
        QString answer;
        // Replies for the questions in the order they come up; cases that expect no question leave
        // it empty.
        std::deque<bool> asks;
        bool asked; // the gateway was asked
        // No value means that nothing goes into a new sending, whether by refusal, failure or
        // because nobody is left.
        std::optional<QString> numbers;
        QStringList told; // questions and messages, in order
    } cases[] = {
        {"delivered left out, named by any form of the number",
         kime,
         "Toplantı",
         durum::Waiting,
         "1000001",
         Answers,
         "905321112233",
         {},
         true,
         QStringLiteral("5441112233\"102_Ayşe Kaya\";05051112200;"),
         {MsgUndeliveredTaken.arg(3).arg(1).arg(2)}},
        {"a bare 3442: none delivered",
         kime,
         "Toplantı",
         durum::Closed,
         "1000001",
         Answers,
         "3442",
         {},
         true,
         allThree,
         {MsgUndeliveredTaken.arg(3).arg(0).arg(3)}},
        {"all delivered",
         kime,
         "Toplantı",
         durum::Closed,
         "1000001",
         Answers,
         "05321112233;5441112233;05051112200",
         {},
         true,
         std::nullopt,
         {MsgAllDelivered.arg(3)}},
        {"the question failed at the gateway",
         kime,
         "Toplantı",
         durum::Waiting,
         "1000001",
         Answers,
         "3442 Mesaj bulunamadı",
         {},
         true,
         std::nullopt,
         {MsgDeliveredUnreadable.arg(QStringLiteral("3442 Mesaj bulunamadı"))}},
        {"the gateway unreachable",
         kime,
         "Toplantı",
         durum::Waiting,
         "1000001",
         Throws,
         {},
         {},
         true,
         std::nullopt,
         {MsgDeliveredUnreadable.arg(QStringLiteral("bağlantı yok"))}},
        {"refused: nobody got it, nothing to ask",
         kime,
         "Toplantı",
         durum::Refused,
         "",
         Answers,
         {},
         {},
         false,
         allThree,
         {MsgUndeliveredTaken.arg(3).arg(0).arg(3)}},
        {"unclear: asked first, no",
         kime,
         "Toplantı",
         durum::Unknown,
         "",
         Answers,
         {},
         {false},
         false,
         std::nullopt,
         {MsgResendOutcomeUnknown.arg(1)}},
        {"unclear: asked first, yes",
         kime,
         "Toplantı",
         durum::Unknown,
         "",
         Answers,
         {},
         {true},
         false,
         allThree,
         {MsgResendOutcomeUnknown.arg(1), MsgUndeliveredTaken.arg(3).arg(0).arg(3)}},
        {"notices: plain form only, offered",
         "#05321112233 \"101,Ali Yılmaz\"#5441112233",
         "Sayın Velimiz; <# AdiSoyadi #>",
         durum::Waiting,
         "1000001",
         Answers,
         "05321112233",
         {true},
         true,
         QStringLiteral("5441112233;"),
         {MsgPlainOnly, MsgUndeliveredTaken.arg(2).arg(1).arg(1)}},
        {"personalised: plain form declined",
         kime,
         "Sayın <# AdiSoyadi #>",
         durum::Accepted,
         "1000001",
         Answers,
         "3442",
         {false},
         true,
         std::nullopt,
         {MsgPlainOnly}},
        {"opted-out entries are never sent again",
         kime,
         "Toplantı",
         durum::OptedOut,
         "",
         Answers,
         {},
         {},
         false,
         std::nullopt,
         {MsgOptedOutRow}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        lumo::test::TestPrompter prompter;
        for (bool a : c.asks)
            prompter.queueAsk(a);
        bool asked = false;
        // The gateway question is passed as a callback, so undelivered decides whether it is put
        // at all, and the flag records that. For a text with fields it is put before the plain
        // form is offered, which is why the declined case still expects it.
        const auto got = undelivered(
            c.kime, c.mesaj, c.durumu, c.pusId,
            [&] {
                asked = true;
                if (c.gw == Throws)
                    throw TransportError(QStringLiteral("bağlantı yok"));
                return c.answer;
            },
            prompter);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(got.has_value(), c.numbers.has_value());
        // Both sides are tested before they are dereferenced, because a mismatch reported above
        // does not end the test.
        if (got && c.numbers) {
            EXPECT_EQ(got->numbers, *c.numbers);
            // The text comes back unchanged, with its placeholders, even when only the plain form
            // is offered.
            EXPECT_EQ(got->message, c.mesaj);
        }
        // Comparing the whole list also catches an extra message or a wrong order, such as the
        // summary appearing before the question.
        EXPECT_EQ(prompter.texts(), c.told);
    }
}
