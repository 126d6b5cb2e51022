/*
 * Follows a row of the sent-message log through its life: raporekle inserts it before the request
 * goes out, then markRow, composeAnswer or windowAnswer write the gateway's verdict into it,
 * finding it by the id that raporekle returned. A row left without state and gateway id is how
 * outcomeUnknown recognises an answer that never came, so the order of insert and answer matters.
 * The remaining tests cover the text of a resend list, the delivery check definitions and the
 * question asked before the same text goes out twice in a day. Fixtures are made afresh, so no
 * test sees another's rows.
 */
#include "messaging/sentlog.h"

#include "core/tableview.h"
#include "support/programfixture.h"

#include <gtest/gtest.h>

using namespace lumo;

namespace {
// Opens the contact database and then the log view, because the view reads from that database.
// Tests that need a closed view close it themselves.
struct LogFixture : test::ProgramFixture {
    LogFixture()
    {
        openContacts();
        mesajlar().open();
    }
    TableView &mesajlar() { return store->mesajlar(); }
    // Reads the stored value with its own SELECT, so the result does not depend on the view's
    // filter, position or unsaved edits. The column name is pasted into the SQL because a column
    // cannot be a bound parameter; callers pass literals, and only the id is bound.
    QVariant column(qint64 id, const QString &name)
    {
        return store->contacts().scalar(u"SELECT "_qs + name + u" FROM mesajlar WHERE id=?"_qs, {id});
    }
};
const QString NotChanged = u"Mesaj durumu Gönderildi şeklinde değiştirilemedi..."_qs;
} // namespace

TEST(Raporekle, InsertsTheRowBeforeTheRequest)
{
    LogFixture fx;
    // The view is closed on purpose: raporekle has to open it itself, which the isOpen check below
    // confirms.
    fx.mesajlar().close();
    const qint64 id = raporekle(fx.mesajlar(), fx.clock, u"Veli toplantısı\r\ncuma"_qs, u"5321234567\"1_Ali\";"_qs, 2,
                                fx.prompter);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(fx.mesajlar().isOpen());
    // The view is left standing on the new row, so the following reads need no search for it.
    EXPECT_EQ(fx.mesajlar().integer(u"id"), id);
    EXPECT_EQ(fx.mesajlar().dateTime(u"tarihsaat"), fx.clock.current);
    EXPECT_EQ(fx.mesajlar().text(u"mesaj"), u"Veli toplantısı\r\ncuma"_qs);
    EXPECT_EQ(fx.mesajlar().text(u"kime"), u"5321234567\"1_Ali\";"_qs);
    EXPECT_EQ(fx.mesajlar().integer(u"mesajadedi"), 2);
    // With no state argument the column stays NULL rather than empty, and so does pus_id until an
    // answer is written.
    EXPECT_TRUE(fx.mesajlar().isNull(u"durumu"));
    EXPECT_TRUE(fx.mesajlar().isNull(u"pus_id"));
    EXPECT_TRUE(fx.prompter.infos().isEmpty());

    // A view filtered so that the new row is not shown still gives the new id.
    fx.mesajlar().applyFilter(u"mesajadedi=99"_qs);
    // This row has a count of 1, so the filter for 99 hides it as soon as it is saved. The id
    // therefore cannot be read from whatever row the view shows afterwards.
    const qint64 second = raporekle(fx.mesajlar(), fx.clock, u"b"_qs, u"c"_qs, 1, fx.prompter, u"GönderilEMEDİİİ"_qs);
    EXPECT_EQ(second, id + 1);
    EXPECT_EQ(fx.column(second, u"durumu"_qs).toString(), u"GönderilEMEDİİİ"_qs);
}

TEST(Raporekle, FailureIsToldAndGivesZero)
{
    LogFixture fx;
    fx.mesajlar().close();
    // Closing the database under the view makes the insert fail. The caller gets 0, an id that
    // markRow and composeAnswer accept as "no row", so the answer can still be handled.
    fx.store->contacts().close();
    EXPECT_EQ(raporekle(fx.mesajlar(), fx.clock, u"a"_qs, u"b"_qs, 1, fx.prompter), 0);
    EXPECT_EQ(fx.prompter.infos(), QStringList{u"Gönderilen mesaj kaydedilemedi... ama gönderildi..."_qs});
}

// The recipient count decides the state of an accepted row: 3 still gives "Beklemede", 4 already
// gives "Elle Takip", and 250 is treated like 4. A refusal gives the same error state whatever the
// count.
TEST(MarkRow, StatesByAnswerAndRecipientCount)
{
    struct Case {
        int recipients;
        bool accepted;
        const char16_t *state, *pusId;
    } cases[] = {
        {1, true, u"iletildi(Beklemede)", u"ID-1"},  {3, true, u"iletildi(Beklemede)", u"ID-1"},
        {4, true, u"iletildi(Elle Takip)", u"ID-1"}, {250, true, u"iletildi(Elle Takip)", u"ID-1"},
        {3, false, u"HATA:iletilemedi", u""},
    };
    for (const auto &c : cases) {
        LogFixture fx;
        // The recipient text is only "k", so markRow can learn the count from nowhere but the
        // row's own mesajadedi.
        const qint64 id = raporekle(fx.mesajlar(), fx.clock, u"m"_qs, u"k"_qs, c.recipients, fx.prompter);
        fx.mesajlar().edit();
        // An old gateway id is planted first. The refused case then proves that the id is
        // overwritten with an empty one and not merely left unset.
        fx.mesajlar().setValue(u"pus_id", u"eski"_qs);
        fx.mesajlar().post();
        fx.mesajlar().first();
        EXPECT_TRUE(markRow(fx.mesajlar(), id, c.accepted, u"ID-1"_qs, fx.prompter));
        EXPECT_EQ(fx.column(id, u"durumu"_qs).toString(), QString::fromUtf16(c.state));
        EXPECT_EQ(fx.column(id, u"pus_id"_qs).toString(), QString::fromUtf16(c.pusId));
        EXPECT_TRUE(fx.prompter.infos().isEmpty());
    }
}

TEST(MarkRow, NoRowNoChangeAndFailureMessage)
{
    LogFixture fx;
    // Id 0 and an id that is not in the table both give false without a message, unlike a write
    // that fails, which is told.
    EXPECT_FALSE(markRow(fx.mesajlar(), 0, true, u"x"_qs, fx.prompter));
    EXPECT_FALSE(markRow(fx.mesajlar(), 77, true, u"x"_qs, fx.prompter));
    EXPECT_TRUE(fx.prompter.infos().isEmpty());

    const qint64 id = raporekle(fx.mesajlar(), fx.clock, u"m"_qs, u"k"_qs, 1, fx.prompter);
    // The refusal is set after the insert and covers updates only, so the row exists and just the
    // marking fails.
    fx.refuse(u"UPDATE"_qs, u"mesajlar"_qs);
    EXPECT_FALSE(markRow(fx.mesajlar(), id, true, u"x"_qs, fx.prompter));
    EXPECT_EQ(fx.prompter.infos(), QStringList{NotChanged});
    // The failed edit must be given up: a view left in edit state would carry the half-made change
    // into the next operation on it.
    EXPECT_EQ(fx.mesajlar().state(), TableView::State::Browse);
    EXPECT_TRUE(fx.column(id, u"durumu"_qs).isNull());
}

TEST(ComposeAnswer, AcceptedAndRefusedAnswers)
{
    {
        LogFixture fx;
        const qint64 id = raporekle(fx.mesajlar(), fx.clock, u"m"_qs, u"k"_qs, 2, fx.prompter);
        // The first line holds the code and, after a blank, the gateway id, here 99A. What follows
        // the line break is shown to the user with its trailing blanks, while the credit comes
        // back trimmed as 812.
        const auto o = composeAnswer(fx.mesajlar(), id,
                                     u"3409 99A\rMesajınız kabul edildi, 812 adet kontörünüz kaldı. kalan sms adedi: "
                                     u"812         "_qs,
                                     fx.prompter);
        EXPECT_TRUE(o.accepted);
        EXPECT_EQ(o.gatewayId, u"99A"_qs);
        EXPECT_EQ(o.credit, u"812"_qs);
        EXPECT_EQ(o.shown,
                  u"mesaj(lar) başarı ile gönderildi...\rMesajınız kabul edildi, 812 adet kontörünüz "
                  u"kaldı. kalan sms adedi: 812         "_qs);
        EXPECT_TRUE(fx.prompter.infos().isEmpty());
        EXPECT_EQ(fx.column(id, u"durumu"_qs).toString(), u"iletildi(Beklemede)"_qs);
        EXPECT_EQ(fx.column(id, u"pus_id"_qs).toString(), u"99A"_qs);
    }
    {
        LogFixture fx;
        const qint64 id = raporekle(fx.mesajlar(), fx.clock, u"m"_qs, u"k"_qs, 2, fx.prompter);
        // With no line break there is no credit text, so credit is empty as an optional, not an
        // empty string. The whole answer then serves as the closing line.
        const auto o = composeAnswer(fx.mesajlar(), id, u"3409 5"_qs, fx.prompter);
        EXPECT_EQ(o.closingLine, u"3409 5"_qs);
        EXPECT_EQ(o.credit, std::nullopt);
        EXPECT_EQ(fx.column(id, u"pus_id"_qs).toString(), u"5"_qs);
    }
    {
        LogFixture fx;
        const qint64 id = raporekle(fx.mesajlar(), fx.clock, u"m"_qs, u"k"_qs, 5, fx.prompter);
        // A code other than 3409 means refusal, and the full answer is quoted at the end of the
        // message so that the user can see the reason.
        const auto o = composeAnswer(fx.mesajlar(), id, u"3413 Yetersiz kredi"_qs, fx.prompter);
        EXPECT_FALSE(o.accepted);
        EXPECT_EQ(o.shown,
                  u"HATAAAAA, mesaj(lar) gönderilemedi, mesaj kaydedildi, lütfen internet bağlantınızın "
                  u"olduğundan emin olup, bakiyenizi kontrol ederek, tekrar deneyiniz...\r\r\"3413 Yetersiz "
                  u"kredi\""_qs);
        EXPECT_EQ(fx.column(id, u"durumu"_qs).toString(), u"HATA:iletilemedi"_qs);
        EXPECT_EQ(fx.column(id, u"pus_id"_qs).toString(), QString());
    }
    {
        // Row id 0 (the log row could not be written): the answer changes no row.
        LogFixture fx;
        const qint64 id = raporekle(fx.mesajlar(), fx.clock, u"m"_qs, u"k"_qs, 1, fx.prompter);
        composeAnswer(fx.mesajlar(), 0, u"3409 1\r"_qs, fx.prompter);
        EXPECT_TRUE(fx.column(id, u"durumu"_qs).isNull());
    }
}

// The windows log a row as not sent from the start, so it already tells the truth if the request
// is refused. An accepted answer replaces that with "Beklemede" or "Elle Takip", without the
// "iletildi(...)" that markRow writes, by the same limit between 3 and 4 recipients. The credit is
// the tail after the last colon with its blanks kept, "40          ", where composeAnswer trims
// it.
TEST(WindowAnswer, RowWrittenBeforeTheRequestTakesTheWindowsWords)
{
    struct Case {
        int recipients;
        QString answer, state, pusId;
        std::optional<QString> credit;
    } cases[] = {
        {2, u"3409 7\rMesajınız kabul edildi, 40 adet kontörünüz kaldı. kalan sms adedi: 40          "_qs, u"Beklemede"_qs,
         u"7"_qs, u"40          "_qs},
        {4, u"3409 8"_qs, u"Elle Takip"_qs, u"8"_qs, std::nullopt},
        {2, u"3410 Eksik alan"_qs, u"GönderilEMEDİİİ"_qs, QString(), std::nullopt},
    };
    for (const auto &c : cases) {
        LogFixture fx;
        fx.mesajlar().close();
        const qint64 id = raporekle(fx.mesajlar(), fx.clock, u"şablon"_qs, u"#5321234567 \"1,Ali\""_qs, c.recipients,
                                    fx.prompter, u"GönderilEMEDİİİ"_qs);
        const auto o = windowAnswer(fx.mesajlar(), id, c.answer, fx.prompter);
        EXPECT_EQ(o.credit, c.credit);
        EXPECT_EQ(fx.column(id, u"durumu"_qs).toString(), c.state);
        EXPECT_EQ(fx.column(id, u"pus_id"_qs).toString(), c.pusId);
        // Only state and gateway id may change; text and count remain as logged before the
        // request.
        EXPECT_EQ(fx.column(id, u"mesaj"_qs).toString(), u"şablon"_qs);
        EXPECT_EQ(fx.column(id, u"mesajadedi"_qs).toInt(), c.recipients);
        EXPECT_TRUE(fx.prompter.infos().isEmpty());
        EXPECT_EQ(o.shown.startsWith(u"mesaj(lar) başarı ile gönderildi...\r"_qs), c.answer.startsWith(u"3409"_qs));
    }
}

// Entries are joined as they stand with a semicolon before each one. An entry that already ends in
// a semicolon therefore yields two in a row, as after 5321234567, and whoever reads the list has
// to accept an empty item.
TEST(ResendList, EachKimePrecededBySemicolon)
{
    EXPECT_EQ(resendList({}), QString());
    EXPECT_EQ(resendList({u"5321234567;"_qs, u"5331234567\"x\";5341234567"_qs}),
              u";5321234567;;5331234567\"x\";5341234567"_qs);
}

// Ties each check to the code it sends, the status line shown meanwhile and the log column that
// takes its count. A mix-up here would store one kind of count under another.
TEST(DeliveryCheckDefs, CodesStatusLinesAndFields)
{
    struct Case {
        DeliveryCheck which;
        const char16_t *durum, *status, *field;
    } cases[] = {
        {DeliveryCheck::Delivered, u"3491", u"iletilmişmi bakılıyor....", u"iletilen"},
        {DeliveryCheck::Waiting, u"3490", u"bekliyormu bakılıyor....", u"bekleyen"},
        {DeliveryCheck::Closed, u"3492", u"Kapalımı bakılıyor....", u"kapali"},
        {DeliveryCheck::Failed, u"3493", u"Geçersiz yada hatalımı bakılıyor....", u"hatali"},
    };
    for (const auto &c : cases) {
        const auto &d = deliveryCheckDef(c.which);
        EXPECT_EQ(d.durum, QString::fromUtf16(c.durum));
        EXPECT_EQ(d.statusLine, QString::fromUtf16(c.status));
        EXPECT_EQ(d.countField, QString::fromUtf16(c.field));
    }
    EXPECT_EQ(DeliveryChecks::answerText(u"3442"_qs), u"cevap :OLUMSUZ"_qs);
    EXPECT_EQ(DeliveryChecks::answerText(u"5321234567"_qs), u"cevap:OLUMLU\r5321234567"_qs);
}

// An outcome is unknown when the state is blank, or says so, and there is no gateway id. An id
// alone settles it, even beside an empty state, because the gateway gives one only to a sending it
// accepted.
TEST(OutcomeUnknown, RowsWhoseAnswerNeverCame)
{
    struct Case {
        QString durumu, pusId;
        bool unknown;
    } cases[] = {
        {durum::Unknown, {}, true},
        {{}, {}, true}, // the program stopped before the answer
        {u"  "_qs, {}, true},
        {{}, u"1000001"_qs, false},
        {durum::Accepted, u"1000001"_qs, false},
        {durum::Refused, {}, false},
        {durum::NotSent, {}, false}, // the windows' refusal keeps its first word
        {durum::Closed, u"1000001"_qs, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(outcomeUnknown(c.durumu, c.pusId), c.unknown) << c.durumu.toStdString() << '/' << c.pusId.toStdString();
}

TEST(RepeatQuestion, CountsTodaysAcceptedOrUnclearRowsOfTheSameTextByNumber)
{
    LogFixture fx;
    const QString text = u"Veli toplantısı cuma"_qs;
    struct Row {
        int daysAgo;
        QString mesaj, kime, durumu;
    } rows[] = {
        {0, text, u"05321112233\"101_Ali\";"_qs, durum::Accepted},
        {0, text, u"#5441112233 \"102,Ayşe Kaya\""_qs, durum::Unknown},
        {0, text, u"5051112200;5051112201"_qs, {}}, // no answer yet: unclear
        {0, text, u"5061112200;"_qs, durum::Refused},
        {0, text, u"#5071112200"_qs, durum::NotSent},
        {1, text, u"5081112200;"_qs, durum::Accepted},
        {0, u"Başka bir mesaj"_qs, u"5091112200;"_qs, durum::Accepted},
    };
    const QDateTime now = fx.clock.current;
    for (const Row &r : rows) {
        // raporekle stamps the row from the clock, so the clock is set back to make yesterday's
        // row and restored before the question is asked.
        fx.clock.current = now.addDays(-r.daysAgo);
        ASSERT_GT(raporekle(fx.mesajlar(), fx.clock, r.mesaj, r.kime, 1, fx.prompter, r.durumu), 0);
    }
    fx.clock.current = now;

    // In the first case three of four recipients count: one accepted, one unclear, and one that is
    // second in a list without a state. The fourth is not in the log. In the second case the
    // numbers are refused, not sent, from yesterday, or logged with another text, so none counts.
    struct Case {
        QStringList recipients;
        int reached; // 0: nothing is asked
    } cases[] = {
        {{u"+905321112233"_qs, u"5441112233\"102_Ayşe\""_qs, u"0505 111 22 01"_qs, u"5101112200"_qs}, 3},
        {{u"5061112200;"_qs, u"5071112200"_qs, u"5081112200"_qs, u"5091112200"_qs}, 0},
        {{}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.recipients.join(u' ').toStdString());
        // The prompter is shared by the cases, and the checks below count its records from zero.
        fx.prompter.clear();
        const bool go = askBeforeRepeat(*fx.store, fx.clock, fx.prompter, text, c.recipients);
        EXPECT_EQ(go, c.reached == 0); // an unanswered question is a "no"
        if (c.reached == 0) {
            EXPECT_TRUE(fx.prompter.records().empty());
            continue;
        }
        ASSERT_EQ(fx.prompter.records().size(), 1u);
        const auto &asked = fx.prompter.records().front();
        EXPECT_EQ(asked.kind, test::TestPrompter::Kind::Ask);
        EXPECT_TRUE(asked.defaultNo);
        EXPECT_EQ(asked.title, sentlog::MsgRepeatTitle);
        EXPECT_EQ(asked.text, sentlog::repeatText(int(c.recipients.size()), c.reached));
    }
    // The comparison in the loop uses repeatText on both sides, so the wording itself is pinned
    // here.
    EXPECT_EQ(sentlog::repeatText(4, 3),
              u"Bu mesaj bugün, gönderilecek 4 alıcıdan 3 tanesine zaten gönderildi (ya da gönderilip gönderilmediği "
              u"belirsiz). Yeniden gönderilirse bu alıcılar aynı mesajı ikinci kez alacak ve ücreti yeniden "
              u"düşülecek.\rGönderimleri Gönderilen Mesajlar bölümünden görebilirsiniz.\rYeniden gönderilsin mi?"_qs);
    // The shared log view's place is left alone.
    EXPECT_TRUE(fx.mesajlar().isOpen());
}
