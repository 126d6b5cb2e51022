// The checks before every sending, run by SendRun against gateway-sim: the opt-out list, repeated
// numbers and the cost question, in plain, personalised and list form.
#include "messaging/sendrun.h"
#include "messaging/stoplist.h"
#include "support/gatewaysim.h"

#include "core/database.h"
#include "core/settings.h"
#include "core/tableview.h"
#include "support/programfixture.h"

#include <gtest/gtest.h>

using namespace lumo;
using namespace std::chrono_literals;
using test::GatewaySim;
using test::TestPrompter;

namespace {
class SendChecksNet : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start()) << sim.error().toStdString();
        fx.openContacts();
        fx.askBeforeEverySending();
        gateway = std::make_unique<Gateway>(http, sim.baseUrl(), sim.statusUrl());
        run = std::make_unique<SendRun>(*gateway, fx.store->mesajlar(), fx.clock, fx.prompter);
        checks = std::make_unique<SendChecks>(*fx.store, *fx.settings, fx.prompter, [this] { return credit; });
        run->setChecks(checks.get());
    }
    gateway::PlainSend plain(const QString &to, const QString &text = u"Duyuru"_qs)
    {
        gateway::PlainSend r;
        r.kadi = sim.options().user;
        r.sf = sim.options().password;
        r.gonderen = u"LUMOOKUL"_qs;
        r.ack = u"deneme"_qs;
        r.msjj = text;
        r.to = to;
        return r;
    }
    ListSending listSending(QList<ListEntry> entries)
    {
        ListSending s;
        s.request.kadi = sim.options().user;
        s.request.sf = sim.options().password;
        s.request.ack = u"devam bildirim"_qs;
        s.request.tur = u"nn"_qs;
        s.entries = std::move(entries);
        s.logMessage = u"şablon"_qs;
        return s;
    }
    QList<GatewaySim::Request> sends() const
    {
        QList<GatewaySim::Request> out;
        for (const auto &r : sim.journal())
            if (r.path.startsWith(u"/zzz_get6"))
                out << r;
        return out;
    }
    static QString field(const GatewaySim::Request &r, const QString &name)
    {
        for (const auto &[n, v] : r.fields)
            if (n == name)
                return v;
        return u"<yok>"_qs;
    }
    // Every log row as (durumu, kime, mesajadedi).
    QList<QStringList> rows()
    {
        QList<QStringList> out;
        fx.store->contacts().query(u"SELECT durumu, kime, mesajadedi FROM mesajlar ORDER BY id"_qs, {}, [&](const SqlRow &r) {
            out << QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString()};
            return true;
        });
        return out;
    }
    const TestPrompter::Record *question(const QString &title) const
    {
        for (const auto &r : fx.prompter.records())
            if (r.kind == TestPrompter::Kind::Ask && r.title == title)
                return &r;
        return nullptr;
    }

    test::ProgramFixture fx;
    GatewaySim sim;
    HttpClient http{10s};
    std::unique_ptr<Gateway> gateway;
    std::unique_ptr<SendRun> run;
    std::unique_ptr<SendChecks> checks;
    QString credit = u"4953"_qs;
};
} // namespace

TEST(SendCostText, UnitsCreditsAndTheKnownCredit)
{
    const QString u153(153, u'x'), u152(152, u'x'), u306(306, u'x');
    struct Case {
        QStringList texts;
        std::optional<qint64> credit;
        QString line;
    } cases[] = {
        {QStringList(47, u152), 4953, u"47 alıcı, 47 SMS (1 birim), kalan kontör 4953. Gönderilsin mi?"_qs},
        {QStringList(3, u153), 4953, u"3 alıcı, 6 SMS (2 birim), kalan kontör 4953. Gönderilsin mi?"_qs},
        {QStringList{u152, u153, u306, u153}, std::nullopt,
         u"4 alıcı, 8 SMS (1 mesaj 1 birim, 2 mesaj 2 birim, 1 mesaj 3 birim), kalan kontör bilinmiyor. Gönderilsin mi?"_qs},
        {QStringList(3, u153), 5,
         u"Kalan kontör bu gönderime yetmiyor: 1 SMS eksik, mesajların bir kısmı gitmeyebilir.\r"
         "3 alıcı, 6 SMS (2 birim), kalan kontör 5. Gönderilsin mi?"_qs},
    };
    for (const auto &c : cases)
        EXPECT_EQ(costLine(costOf(c.texts), c.credit), c.line);
    // The credit text as the labels and buff.txt keep it.
    EXPECT_EQ(sendchecks::creditNumber(u" 4953 "_qs), 4953);
    EXPECT_EQ(sendchecks::creditNumber(u"12 adet"_qs), 12);
    EXPECT_EQ(sendchecks::creditNumber(u""_qs), std::nullopt);
    EXPECT_EQ(sendchecks::creditNumber(u"bilinmiyor"_qs), std::nullopt);
}

TEST_F(SendChecksNet, PlainCostQuestionAndNoSendsNothing)
{
    const SendResult r = run->plain(plain(u"05321110001;05321110002;"_qs), u"Duyuru"_qs);
    EXPECT_TRUE(r.declined);
    EXPECT_TRUE(r.parts.isEmpty());
    const auto *q = question(sendchecks::Title);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->text, u"2 alıcı, 2 SMS (1 birim), kalan kontör 4953. Gönderilsin mi?"_qs);
    EXPECT_FALSE(q->defaultNo);
    EXPECT_TRUE(sends().isEmpty());
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(fx.prompter.infos().isEmpty()); // no summary after a "no"

    fx.prompter.clear();
    fx.prompter.queueAsk(true);
    EXPECT_TRUE(run->plain(plain(u"05321110001;05321110002;"_qs), u"Duyuru"_qs).allAccepted());
    EXPECT_EQ(sends().size(), 1);
}

TEST_F(SendChecksNet, PersonalisedAndListFormsCountTheirFilledTexts)
{
    // Slot 1 filled per recipient: 150 + 2 and 150 + 5 characters.
    gateway::PersonalisedSend p;
    p.kadi = sim.options().user;
    p.sf = sim.options().password;
    p.msjj = QString(150, u'a') + u"#a1#"_qs;
    p.to = u"05321110001 \"1_Ali\";05321110002 \"2_Veli\";"_qs;
    AlanDegerleri values;
    values.append(0, u"ab"_qs, {});
    values.append(0, u"abcde"_qs, {});
    run->personalised(p, values, u"kişiye özel"_qs);
    ASSERT_NE(question(sendchecks::Title), nullptr);
    EXPECT_EQ(question(sendchecks::Title)->text,
              u"2 alıcı, 3 SMS (1 mesaj 1 birim, 1 mesaj 2 birim), kalan kontör 4953. Gönderilsin mi?"_qs);

    fx.prompter.clear();
    run->list(listSending({{u"05321110001 \"1,Ali\""_qs, QString(300, u'n')}, {u"05321110002 \"2,Veli\""_qs, u"kısa"_qs}}));
    ASSERT_NE(question(sendchecks::Title), nullptr);
    EXPECT_EQ(question(sendchecks::Title)->text,
              u"2 alıcı, 3 SMS (1 mesaj 1 birim, 1 mesaj 2 birim), kalan kontör 4953. Gönderilsin mi?"_qs);
    EXPECT_TRUE(sends().isEmpty());
}

TEST_F(SendChecksNet, ShortCreditSaysSoAndDefaultsToNo)
{
    credit = u"1"_qs;
    fx.settings->setSetting(setting::CostQuestionFrom, u"1000"_qs); // a short credit is asked about all the same
    run->plain(plain(u"05321110001;05321110002;"_qs), u"Duyuru"_qs);
    const auto *q = question(sendchecks::Title);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->defaultNo);
    EXPECT_EQ(q->text,
              u"Kalan kontör bu gönderime yetmiyor: 1 SMS eksik, mesajların bir kısmı gitmeyebilir.\r"
              "2 alıcı, 2 SMS (1 birim), kalan kontör 1. Gönderilsin mi?"_qs);
    EXPECT_TRUE(sends().isEmpty());
}

TEST_F(SendChecksNet, UnderTheThresholdNoQuestion)
{
    fx.settings->setSetting(setting::CostQuestionFrom, u"3"_qs);
    EXPECT_TRUE(run->plain(plain(u"05321110001;05321110002;"_qs), u"Duyuru"_qs).allAccepted());
    EXPECT_EQ(question(sendchecks::Title), nullptr);
    fx.prompter.clear();
    run->plain(plain(u"05321110001;05321110002;05321110003;"_qs), u"İkinci"_qs); // 3 credits: asked
    EXPECT_NE(question(sendchecks::Title), nullptr);
    EXPECT_EQ(sends().size(), 1);
}

TEST_F(SendChecksNet, RepeatedNumberOnceKeepsEveryTagInTheLog)
{
    // One parent's phone in three forms for two siblings, and a third child.
    const QString to = u"05321110001 \"1_Ali\";905321110001 \"2_Ayşe\";5321110002 \"3_Can\";"_qs;
    fx.prompter.queueAsk(true); // once per number
    fx.prompter.queueAsk(true); // the cost question
    const SendResult r = run->plain(plain(to), u"Duyuru"_qs);
    ASSERT_TRUE(r.allAccepted());
    const auto *offer = question(sendchecks::RepeatTitle);
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->text, sendchecks::MsgRepeatOffer.arg(1).arg(3).arg(2));
    EXPECT_EQ(question(sendchecks::Title)->text, u"2 alıcı, 2 SMS (1 birim), kalan kontör 4953. Gönderilsin mi?"_qs);
    ASSERT_EQ(sends().size(), 1);
    EXPECT_EQ(field(sends()[0], u"to"_qs), u"05321110001 \"1_Ali\";5321110002 \"3_Can\";"_qs);
    // The row names every child the message was for; its count is what went out.
    EXPECT_EQ(rows(),
              (QList<QStringList>{
                  {durum::Accepted, u"05321110001 \"1_Ali\";905321110001 \"2_Ayşe\";5321110002 \"3_Can\";"_qs, u"2"_qs}}));

    // "Hayır" to the offer: every entry gets its own message, as before.
    fx.prompter.clear();
    fx.prompter.queueAsk(false);
    fx.prompter.queueAsk(true);
    ASSERT_TRUE(run->plain(plain(to, u"Tekrar"_qs), u"Tekrar"_qs).allAccepted());
    EXPECT_EQ(question(sendchecks::Title)->text, u"3 alıcı, 3 SMS (1 birim), kalan kontör 4953. Gönderilsin mi?"_qs);
    EXPECT_EQ(field(sends()[1], u"to"_qs), to);
}

TEST_F(SendChecksNet, DifferingMessagesToOneNumberAreKeptAndTold)
{
    fx.prompter.queueAsk(true);
    const SendResult r = run->list(
        listSending({{u"05321110001 \"1,Ali\""_qs, u"Ali gelmedi"_qs}, {u"5321110001 \"2,Ayşe\""_qs, u"Ayşe gelmedi"_qs}}));
    ASSERT_TRUE(r.allAccepted());
    EXPECT_EQ(question(sendchecks::Title)->text,
              sendchecks::MsgRepeatKept.arg(1) + u'\r' + u"2 alıcı, 2 SMS (1 birim), kalan kontör 4953. Gönderilsin mi?"_qs);
    EXPECT_EQ(question(sendchecks::RepeatTitle), nullptr); // nothing offered to drop
    ASSERT_EQ(sends().size(), 1);
    EXPECT_EQ(field(sends()[0], u"msjj"_qs), u"Ali gelmedi|Ayşe gelmedi|"_qs);
}

TEST_F(SendChecksNet, OptedOutNumbersNeverReachTheGateway)
{
    StopList stop(fx.store->contacts());
    ASSERT_EQ(stop.add(u"+90 532 111 00 02"_qs, u"veli istedi"_qs, fx.clock.now()), StopList::Added::Added);
    struct Case {
        const char *form;
        std::function<SendResult()> send;
        QString to;   // what reaches the gateway
        QString kime; // the skipped row
    } cases[] = {
        {"plain", [&] { return run->plain(plain(u"05321110001 \"1_Ali\";5321110002 \"2_Veli\";"_qs), u"Duyuru"_qs); },
         u"05321110001 \"1_Ali\";"_qs, u"5321110002 \"2_Veli\";"_qs},
        {"personalised",
         [&] {
             gateway::PersonalisedSend p;
             p.kadi = sim.options().user;
             p.sf = sim.options().password;
             p.msjj = u"Sayın #a1#"_qs;
             p.nameList = u"AdiSoyadi"_qs + QString(15, u'#');
             p.to = u"05321110002 \"2_Veli\";05321110001 \"1_Ali\";"_qs;
             AlanDegerleri v;
             v.append(0, u"Veli"_qs, {});
             v.append(0, u"Ali"_qs, {});
             return run->personalised(p, v, u"Sayın <# AdiSoyadi #>"_qs);
         },
         u"05321110001 \"1_Ali\";"_qs, u"05321110002 \"2_Veli\";"_qs},
        {"list",
         [&] {
             return run->list(listSending(
                 {{u"05321110002 \"2,Veli\""_qs, u"Veli gelmedi"_qs}, {u"05321110001 \"1,Ali\""_qs, u"Ali gelmedi"_qs}}));
         },
         u"#05321110001 \"1,Ali\""_qs, u"05321110002 \"2,Veli\";"_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        fx.exec(u"DELETE FROM mesajlar"_qs);
        const qsizetype before = sends().size();
        fx.prompter.clear();
        fx.prompter.queueAsk(true);
        const SendResult r = c.send();
        ASSERT_TRUE(r.allAccepted()) << r.summary.toStdString();
        ASSERT_EQ(sends().size(), before + 1);
        EXPECT_EQ(field(sends().last(), u"to"_qs), c.to);
        for (const auto &req : sim.journal())
            for (const auto &[n, v] : req.fields)
                EXPECT_FALSE(v.contains(u"5321110002"_qs)) << n.toStdString();
        EXPECT_EQ(r.optedOut.size(), 1);
        const QString told = question(sendchecks::Title)->text;
        EXPECT_TRUE(told.startsWith(
            sendchecks::MsgOptedOut.arg(1).arg(c.kime.contains(u"2_"_qs) ? u"2_Veli"_qs : u"2,Veli"_qs) + u'\r'))
            << told.toStdString();
        EXPECT_TRUE(told.endsWith(u"1 alıcı, 1 SMS (1 birim), kalan kontör 4953. Gönderilsin mi?"_qs));
        const auto log = rows();
        ASSERT_EQ(log.size(), 2);
        EXPECT_EQ(log[0], (QStringList{durum::OptedOut, c.kime, u"1"_qs}));
    }
    // Nobody left: nothing goes, and who was left out is told and logged.
    fx.prompter.clear();
    const qsizetype before = sends().size();
    const SendResult none = run->plain(plain(u"05321110002 \"2_Veli\";"_qs), u"Duyuru"_qs);
    EXPECT_TRUE(none.declined);
    EXPECT_EQ(sends().size(), before);
    EXPECT_EQ(fx.prompter.infos(),
              QStringList{sendchecks::MsgAllOptedOut.arg(sendchecks::MsgOptedOut.arg(1).arg(u"2_Veli"_qs))});
}

TEST_F(SendChecksNet, TheNoticeLogOfAbsencesFollowsTheEntriesThatWent)
{
    // The positions of the result map to the request's entries when one was left out.
    StopList(fx.store->contacts()).add(u"5321110001"_qs, {}, fx.clock.now());
    fx.prompter.queueAsk(true);
    const SendResult r = run->list(listSending({{u"05321110001 \"1,Ali\""_qs, u"a"_qs},
                                                {u"05321110002 \"2,Veli\""_qs, u"b"_qs},
                                                {u"05321110003 \"3,Can\""_qs, u"c"_qs}}));
    ASSERT_TRUE(r.allAccepted());
    EXPECT_EQ(r.sent, (QList<int>{1, 2}));
    EXPECT_EQ(r.inputIndex(0), 1);
    EXPECT_EQ(r.inputIndex(1), 2);
}
