// Account queries, delivery states and the report pages of the simulator.
#include "simtest.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QUrl>

namespace lumo::test {
namespace {

// Percent encoding leaves only ASCII, so fromLatin1() loses nothing. Text with "&", "<" or blanks
// needs this before it goes into a query, where a bare "&" would end the parameter.
QString enc(const QString &s)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}

// Builds the form for /orgsms.php. The default operation lists the originators; tests pass another
// one to provoke a refusal.
Fields originatorRequest(const QString &user, const QString &password, const QString &islem = QStringLiteral("liste"))
{
    return {{QStringLiteral("kullanici"), user},
            {QStringLiteral("parola"), password},
            {QStringLiteral("gonderen"), QStringLiteral("LumoSmsPC")},
            {QStringLiteral("islem"), islem}};
}

using QueryTest = SimTest;

TEST_F(QueryTest, OriginatorListHasOneLinePerNameAndRefusalsNeverLookLikeOne)
{
    // Each name has its own 3421 line, joined by CRLF with none after the last, so a client can
    // split on the line break without meeting an empty entry.
    EXPECT_EQ(sim->post(QStringLiteral("/orgsms.php"), originatorRequest(User, Password)).text(),
              QStringLiteral("3421 LUMOOKUL\r\n3421 OKULSMS"));
    struct Case {
        const char *what;
        Fields fields;
    };
    // The code 3421 may not occur anywhere in a refusal, not just at its start, because a client
    // that searches the answer would take it for a name.
    const QList<Case> refused{
        {"wrong password", originatorRequest(User, QStringLiteral("gizli 1"))},
        {"unknown user", originatorRequest(QStringLiteral("yok"), Password)},
        {"other operation", originatorRequest(User, Password, QStringLiteral("ekle"))},
        {"missing operation", Fields{{QStringLiteral("kullanici"), User}, {QStringLiteral("parola"), Password}}},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        const QString answer = sim->post(QStringLiteral("/orgsms.php"), c.fields).text();
        EXPECT_FALSE(answer.isEmpty());
        EXPECT_FALSE(answer.contains(QStringLiteral("3421"))) << answer.toStdString();
    }
    const QString wrong = sim->post(QStringLiteral("/orgsms.php"), originatorRequest(User, QStringLiteral("x"))).text();
    EXPECT_EQ(wrong, QStringLiteral("3401 Hatalı kullanıcı adı ya da şifre"));
}

TEST_F(QueryTest, CreditQueryAnswersKalanAndAlsoTakesAFormOrAQueryString)
{
    EXPECT_EQ(sim->creditAnswer(User), QStringLiteral("kalan:1000"));
    EXPECT_EQ(sim->postUrlEncoded(QStringLiteral("/zzz_kln.php"), {{QStringLiteral("kadi"), User}}).text(),
              QStringLiteral("kalan:1000"));
    EXPECT_EQ(sim->get(QStringLiteral("/zzz_kln.php?kadi=") + User).text(), QStringLiteral("kalan:1000"));
    for (const QString &user : {QStringLiteral("yok"), QStringLiteral("OKUL"), QString()}) {
        SCOPED_TRACE(user.toStdString());
        EXPECT_FALSE(sim->creditAnswer(user).startsWith(QStringLiteral("kalan:")));
    }
    EXPECT_EQ(sim->post(QStringLiteral("/zzz_kln.php"), {}).text(), QStringLiteral("3402 Eksik alan: kadi"));
}

class AccountsFileTest : public SimTest {
protected:
    QStringList simArgs() const override { return {}; }
    void SetUp() override
    {
        // The accounts file must exist before the simulator starts: write it beside the journal.
        QTemporaryDir &dir = m_dir;
        m_path = dir.filePath(QStringLiteral("hesaplar.json"));
        QFile f(m_path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"([{"user":"okul","password":"gizli+1","credit":500,"originators":["MERKEZ","ŞUBE 2"]},
                    {"user":"lise","password":"başka","credit":3}])");
        f.close();
        sim = std::make_unique<GatewaySim>(
            simArguments({QStringLiteral("--accounts"), m_path, QStringLiteral("--user"), QStringLiteral("hizli"),
                          QStringLiteral("--password"), QString(), QStringLiteral("--credit"), QStringLiteral("0"),
                          QStringLiteral("--originators"), QStringLiteral("TEK")}));
        ASSERT_TRUE(sim->start()) << sim->error().toStdString();
    }
    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(AccountsFileTest, EveryAccountHasItsOwnPasswordCreditAndOriginators)
{
    EXPECT_EQ(sim->creditAnswer(QStringLiteral("okul")), QStringLiteral("kalan:500"));
    EXPECT_EQ(sim->creditAnswer(QStringLiteral("lise")), QStringLiteral("kalan:3"));
    EXPECT_EQ(sim->creditAnswer(QStringLiteral("hizli")), QStringLiteral("kalan:0"));
    EXPECT_EQ(
        sim->post(QStringLiteral("/orgsms.php"), originatorRequest(QStringLiteral("okul"), QStringLiteral("gizli+1"))).text(),
        QStringLiteral("3421 MERKEZ\r\n3421 ŞUBE 2"));
    EXPECT_EQ(
        sim->post(QStringLiteral("/orgsms.php"), originatorRequest(QStringLiteral("lise"), QStringLiteral("başka"))).text(),
        QStringLiteral("3421 LUMOOKUL\r\n3421 OKULSMS"));
    EXPECT_EQ(sim->post(QStringLiteral("/orgsms.php"), originatorRequest(QStringLiteral("hizli"), QString())).text(),
              QStringLiteral("3421 TEK"));
    // One account's password does not open another.
    EXPECT_TRUE(sim->post(QStringLiteral("/orgsms.php"), originatorRequest(QStringLiteral("lise"), QStringLiteral("gizli+1")))
                    .text()
                    .startsWith(QStringLiteral("3401")));

    const Acceptance a = readAcceptance(sim->post(QStringLiteral("/zzz_get60.php"),
                                                  plainSend(QStringLiteral("x"), QStringLiteral("5321234567;"),
                                                            {{QStringLiteral("kadi"), QStringLiteral("lise")},
                                                             {QStringLiteral("sf"), QStringLiteral("başka")}}))
                                            .text());
    ASSERT_TRUE(a.accepted);
    EXPECT_EQ(sim->creditAnswer(QStringLiteral("lise")), QStringLiteral("kalan:2"));
    EXPECT_EQ(sim->creditAnswer(QStringLiteral("okul")), QStringLiteral("kalan:500"));
    // Another account cannot ask about it.
    EXPECT_EQ(sim->state(QStringLiteral("okul"), QStringLiteral("gizli+1"), a.id, QStringLiteral("3491")).left(4),
              QStringLiteral("3442"));
    EXPECT_EQ(sim->state(QStringLiteral("lise"), QStringLiteral("başka"), a.id, QStringLiteral("3491")),
              QStringLiteral("5321234567"));
}

// One number ending in 00, one in 99 and two ordinary ones, written with and without 0 or +90 and
// with and without a tag. The semicolon at the end lets a test append more numbers directly.
const QString FourNumbers = QStringLiteral("5321234500;05321234599\"3_Kapalı Değil\";5321234567;+905331234567 \"Per:Ayşe\";");

using DeliveryTest = SimTest;

TEST_F(DeliveryTest, NumbersEndingIn00AreClosedIn99FailedAndTheRestDelivered)
{
    // Only the last two digits decide: "09" and "90" are ordinary numbers.
    const Acceptance a = readAcceptance(
        sendPlain(QStringLiteral("x"), FourNumbers + QStringLiteral("5321234509;5321234590;")));
    ASSERT_TRUE(a.accepted);
    struct Case {
        QString durum;
        QString answer;
    };
    const QList<Case> cases{
        {QStringLiteral("3490"), QStringLiteral("3442")},
        {QStringLiteral("3491"), QStringLiteral("5321234567;+905331234567;5321234509;5321234590")},
        {QStringLiteral("3492"), QStringLiteral("5321234500")},
        {QStringLiteral("3493"), QStringLiteral("05321234599")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sim->state(User, Password, a.id, c.durum), c.answer) << c.durum.toStdString();

    const QJsonArray recipients = sim->sending(a.id).value(QStringLiteral("recipients")).toArray();
    QStringList states;
    for (const QJsonValue &r : recipients)
        states << r.toObject().value(QStringLiteral("state")).toString();
    EXPECT_EQ(states,
              (QStringList{QStringLiteral("3492"), QStringLiteral("3493"), QStringLiteral("3491"), QStringLiteral("3491"),
                           QStringLiteral("3491"), QStringLiteral("3491")}));
}

TEST_F(DeliveryTest, NegativeAnswersAllStartWith3442)
{
    const Acceptance a = readAcceptance(sendPlain(QStringLiteral("x"), QStringLiteral("5321234567;")));
    ASSERT_TRUE(a.accepted);
    struct Case {
        const char *what;
        QString user, password, id, durum;
    };
    // Every row but the last spoils one part of a valid query. The last is valid and merely finds
    // nobody, yet gets the same code, so the code alone does not tell an error from an empty
    // result.
    const QList<Case> cases{
        {"wrong password", User, QStringLiteral("gizli 1"), a.id, QStringLiteral("3491")},
        {"unknown user", QStringLiteral("yok"), Password, a.id, QStringLiteral("3491")},
        {"unknown id", User, Password, QStringLiteral("999"), QStringLiteral("3491")},
        {"id that is not a number", User, Password, QStringLiteral("abc"), QStringLiteral("3491")},
        {"unknown state code", User, Password, a.id, QStringLiteral("3494")},
        {"nobody in that state", User, Password, a.id, QStringLiteral("3492")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(sim->state(c.user, c.password, c.id, c.durum).startsWith(QStringLiteral("3442")));
    }
    // Only the user is given here; the answer still begins with the negative code and then says
    // that a field is missing.
    EXPECT_TRUE(sim->get(QStringLiteral("/durum.php?kullanici=okul")).text().startsWith(QStringLiteral("3442 Eksik alan")));
}

// An hour of delay is far longer than the test runs, so ordinary numbers are certain to be still
// waiting. The options are added to those of SimTest, which keeps its account in place.
class LongDelayTest : public SimTest {
protected:
    QStringList simArgs() const override
    {
        return SimTest::simArgs() + QStringList{QStringLiteral("--delivery-delay"), QStringLiteral("3600")};
    }
};

TEST_F(LongDelayTest, OrdinaryNumbersWaitWhileClosedAndFailedOnesAreKnownAtOnce)
{
    const Acceptance a = readAcceptance(sendPlain(QStringLiteral("x"), FourNumbers));
    ASSERT_TRUE(a.accepted);
    // The delay applies to ordinary numbers alone. Those ending in 00 and 99 have their final
    // state at the first query and so do not appear here.
    EXPECT_EQ(sim->state(User, Password, a.id, QStringLiteral("3490")), QStringLiteral("5321234567;+905331234567"));
    EXPECT_EQ(sim->state(User, Password, a.id, QStringLiteral("3491")), QStringLiteral("3442"));
    EXPECT_EQ(sim->state(User, Password, a.id, QStringLiteral("3492")), QStringLiteral("5321234500"));
    EXPECT_EQ(sim->state(User, Password, a.id, QStringLiteral("3493")), QStringLiteral("05321234599"));
}

// Half a second is short enough to wait for, and also shows that the option takes a fraction.
class ShortDelayTest : public SimTest {
protected:
    QStringList simArgs() const override
    {
        return SimTest::simArgs() + QStringList{QStringLiteral("--delivery-delay"), QStringLiteral("0.5")};
    }
};

TEST_F(ShortDelayTest, WaitingNumbersBecomeDeliveredOnceTheDelayHasPassed)
{
    const Acceptance a = readAcceptance(sendPlain(QStringLiteral("x"), QStringLiteral("5321234567;5331234567;")));
    ASSERT_TRUE(a.accepted);
    QString delivered;
    // Asks every 100 ms until the answer is no longer negative. The sleep sits in the loop's step,
    // so the break leaves without a last wait. Twenty seconds leave ample room for a slow machine;
    // if they run out, delivered still holds the negative answer and the comparison below reports
    // it. The waiting state is not checked first, because the delay might already be over by the
    // first query.
    for (QDeadlineTimer guard(20000); !guard.hasExpired(); QThread::msleep(100)) {
        delivered = sim->state(User, Password, a.id, QStringLiteral("3491"));
        if (!delivered.startsWith(QStringLiteral("3442")))
            break;
    }
    // Both numbers belong to one sending and share its delay, so the first positive answer must
    // already hold the two of them.
    EXPECT_EQ(delivered, QStringLiteral("5321234567;5331234567"));
    EXPECT_EQ(sim->state(User, Password, a.id, QStringLiteral("3490")), QStringLiteral("3442"));
}

TEST_F(DeliveryTest, ALaterDeliveryTimeHoldsEveryNumberUntilThen)
{
    // Kept in a variable because the release time is compared with it further down; a second
    // reading of the clock could fall into the next minute.
    const QDateTime later = QDateTime::currentDateTime().addDays(2);
    const QString when = ilktarih(later);
    const Acceptance held = readAcceptance(sendPlain(QStringLiteral("x"), FourNumbers, {{QStringLiteral("ilktarih"), when}}));
    ASSERT_TRUE(held.accepted);
    // Unlike the delivery delay, a later delivery time also holds the numbers ending in 00 and 99:
    // nothing is known about any number before the release.
    EXPECT_EQ(sim->state(User, Password, held.id, QStringLiteral("3490")),
              QStringLiteral("5321234500;05321234599;5321234567;+905331234567"));
    for (const QString &durum : {QStringLiteral("3491"), QStringLiteral("3492"), QStringLiteral("3493")})
        EXPECT_EQ(sim->state(User, Password, held.id, durum), QStringLiteral("3442")) << durum.toStdString();
    const QJsonObject s = sim->sending(held.id);
    EXPECT_TRUE(s.value(QStringLiteral("scheduled")).toBool());
    // The field carries no seconds, so the expected time is built from hour and minute only: a
    // time of 10:15:42 is released at 10:15:00.
    EXPECT_EQ(QDateTime::fromString(s.value(QStringLiteral("release")).toString(), Qt::ISODateWithMs),
              QDateTime(later.date(), QTime(later.time().hour(), later.time().minute())));

    // A delivery time already past does not hold anything; the list form honours it the same way.
    const QString past = ilktarih(QDateTime::currentDateTime().addDays(-1));
    const Acceptance now = readAcceptance(sendPlain(QStringLiteral("x"), FourNumbers, {{QStringLiteral("ilktarih"), past}}));
    ASSERT_TRUE(now.accepted);
    // With a time that has passed, the number ending in 00 is closed at once, as if no time had
    // been given.
    EXPECT_EQ(sim->state(User, Password, now.id, QStringLiteral("3492")), QStringLiteral("5321234500"));
    EXPECT_FALSE(sim->sending(now.id).value(QStringLiteral("scheduled")).toBool());

    // The list form separates recipients with "#" and messages with "|". Its number ends in 00 and
    // would be closed at once without a delivery time, so finding it among the waiting ones proves
    // that the time was read here too.
    const Acceptance list = readAcceptance(sim->post(QStringLiteral("/zzz_get62.php"),
                                                     {{QStringLiteral("kadi"), User},
                                                      {QStringLiteral("sf"), Password},
                                                      {QStringLiteral("gonderen"), QString()},
                                                      {QStringLiteral("ack"), QStringLiteral("devam bildirim2")},
                                                      {QStringLiteral("msjj"), QStringLiteral("a|")},
                                                      {QStringLiteral("to"), QStringLiteral("#5321234500")},
                                                      {QStringLiteral("tur"), QStringLiteral("nn")},
                                                      {QStringLiteral("ilktarih"), when}})
                                               .text());
    ASSERT_TRUE(list.accepted);
    EXPECT_EQ(sim->state(User, Password, list.id, QStringLiteral("3490")), QStringLiteral("5321234500"));
}

// Starts the simulator at ten o'clock on the first day of 2030, so that fixed delivery times can
// be written into the test.
class ClockTest : public SimTest {
protected:
    QStringList simArgs() const override
    {
        return SimTest::simArgs() + QStringList{QStringLiteral("--clock"), QStringLiteral("2030-01-01T10:00:00")};
    }
};

TEST_F(ClockTest, DeliveryTimesAreJudgedByTheSimulatorsOwnClock)
{
    const Acceptance later = readAcceptance(sendPlain(QStringLiteral("x"), QStringLiteral("5321234500;"),
                                                      {{QStringLiteral("ilktarih"), QStringLiteral("010120301100")}}));
    const Acceptance earlier = readAcceptance(sendPlain(QStringLiteral("x"), QStringLiteral("5321234500;"),
                                                        {{QStringLiteral("ilktarih"), QStringLiteral("010120300900")}}));
    ASSERT_TRUE(later.accepted);
    ASSERT_TRUE(earlier.accepted);
    EXPECT_EQ(sim->state(User, Password, later.id, QStringLiteral("3490")), QStringLiteral("5321234500"));
    EXPECT_EQ(sim->state(User, Password, earlier.id, QStringLiteral("3492")), QStringLiteral("5321234500"));
    EXPECT_TRUE(
        sim->sending(earlier.id).value(QStringLiteral("time")).toString().startsWith(QStringLiteral("2030-01-01T10:")));
}

TEST_F(QueryTest, CreditCanBeSetForATest)
{
    EXPECT_EQ(sim->get(QStringLiteral("/_sim/credit?user=okul&credit=2")).status, 200);
    EXPECT_EQ(sim->creditAnswer(User), QStringLiteral("kalan:2"));
    EXPECT_TRUE(sendPlain(QStringLiteral("x"), QStringLiteral("5321234567;5331234567;5341234567;"))
                    .startsWith(QStringLiteral("3404")));
    EXPECT_EQ(sim->get(QStringLiteral("/_sim/credit?user=yok&credit=2")).status, 404);
    EXPECT_EQ(sim->get(QStringLiteral("/_sim/credit?user=okul&credit=-1")).status, 400);
    const QJsonArray accounts = QJsonDocument::fromJson(sim->get(QStringLiteral("/_sim/accounts")).body).array();
    ASSERT_EQ(accounts.size(), 1);
    EXPECT_EQ(accounts[0].toObject().value(QStringLiteral("credit")).toInt(), 2);
}

using ReportTest = SimTest;

TEST_F(ReportTest, ReportPagesShowTheAccountsSendingsEscaped)
{
    const Acceptance a = readAcceptance(
        sendPlain(QStringLiteral("<b>Sınav & not</b>"), QStringLiteral("05321234567\"<i>Ali</i>\";5331234500;")));
    ASSERT_TRUE(a.accepted);
    const QString key = QStringLiteral("k=okul&k_k=12345");

    const HttpResult list = sim->get(QStringLiteral("/smsrapor_.php?") + key);
    EXPECT_EQ(list.status, 200);
    EXPECT_TRUE(list.text().contains(QStringLiteral("Gönderilen SMS")));
    EXPECT_TRUE(list.text().contains(QStringLiteral("/durumsms.php?kn=") + a.id));
    EXPECT_TRUE(list.text().contains(QStringLiteral("&lt;b&gt;Sınav &amp; not&lt;/b&gt;")));
    EXPECT_FALSE(list.text().contains(QStringLiteral("<b>Sınav")));

    const HttpResult one = sim->get(QStringLiteral("/durumsms.php?kn=") + a.id + u'&' + key);
    EXPECT_EQ(one.status, 200);
    EXPECT_TRUE(one.text().contains(QStringLiteral("05321234567")));
    EXPECT_TRUE(one.text().contains(QStringLiteral("&lt;i&gt;Ali&lt;/i&gt;")));
    EXPECT_TRUE(one.text().contains(QStringLiteral("İletildi")));
    EXPECT_TRUE(one.text().contains(QStringLiteral("Numara kapalı")));

    // The student page finds a line in any of its written forms and nothing else.
    const HttpResult student = sim->get(QStringLiteral("/smsrapor2_.php?") + key +
                                        QStringLiteral("&t1=905321234567&t2=&t3="));
    EXPECT_EQ(student.status, 200);
    EXPECT_TRUE(student.text().contains(QStringLiteral("05321234567")));
    EXPECT_FALSE(student.text().contains(QStringLiteral("5331234500")));

    EXPECT_EQ(sim->get(QStringLiteral("/durumsms.php?kn=999&") + key).status, 404);
    EXPECT_EQ(sim->get(QStringLiteral("/smsrapor_.php?k=yok&k_k=1")).status, 404);
    EXPECT_EQ(sim->get(QStringLiteral("/smsrapor_.php?k=okul")).status, 400);
}

TEST_F(ReportTest, SimplePagesAnswerInTurkishAndEscapeWhatTheyEcho)
{
    struct Case {
        QString path;
        int status;
        QString contains;
    };
    const QList<Case> cases{
        {QStringLiteral("/"), 200, QStringLiteral("SMS Ağ Geçidi Benzetimi")},
        {QStringLiteral("/sip.php?kullanici=okul"), 200, QStringLiteral("kalan kontör: <b>1000</b>")},
        {QStringLiteral("/sip.php?kullanici=yok"), 404, QStringLiteral("Kullanıcı bulunamadı")},
        {QStringLiteral("/onsaal.php?k=okul&k_k=1"), 200, QStringLiteral("SMS Satın Al")},
        {QStringLiteral("/osmekle.php?k=%3Cscript%3E"), 200, QStringLiteral("&lt;script&gt;")},
        {QStringLiteral("/destek.php?ackk=") + enc(QStringLiteral("Od_Bldr__okul ----SmsboxEokul_v1065 <&>")), 200,
         QStringLiteral("Od_Bldr__okul ----SmsboxEokul_v1065 &lt;&amp;&gt;")},
        {QStringLiteral("/default.asp?sayfa=giris"), 200, QStringLiteral("Web Paneli")},
        {QStringLiteral("/kullaniciekle.php"), 200, QStringLiteral("Yeni Kullanıcı Kaydı")},
        {QStringLiteral("/yok.php"), 404, QStringLiteral("Sayfa bulunamadı: /yok.php")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const HttpResult r = sim->get(c.path);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.text().contains(c.contains)) << r.text().toStdString();
        // Checked on every page, so a raw echo is caught beside an escaped one as well.
        EXPECT_FALSE(r.text().contains(QStringLiteral("<script>")));
    }
}

class CheckedKeyTest : public SimTest {
protected:
    QStringList simArgs() const override
    {
        return SimTest::simArgs() +
            QStringList{QStringLiteral("--kk-factor"), QStringLiteral("7"), QStringLiteral("--kk-offset"),
                        QStringLiteral("3")};
    }
};

TEST_F(CheckedKeyTest, WithFactorAndOffsetTheReportPagesCheckKk)
{
    // "okul": 111 + 107 + 117 + 108 = 443; 443 * 7 - 3 = 3098
    EXPECT_EQ(sim->get(QStringLiteral("/smsrapor_.php?k=okul&k_k=3098")).status, 200);
    EXPECT_EQ(sim->get(QStringLiteral("/onsaal.php?k=okul&k_k=3098")).status, 200);
    // One less than the right value, so a check that merely wants a number, or rounds, would be
    // noticed.
    EXPECT_EQ(sim->get(QStringLiteral("/smsrapor_.php?k=okul&k_k=3097")).status, 403);
    // This test sends nothing, so there is no sending 1. The answer is 403 and not 404 because the
    // key is checked before the sending is looked up.
    EXPECT_EQ(sim->get(QStringLiteral("/durumsms.php?kn=1&k=okul&k_k=1")).status, 403);
}

} // namespace
} // namespace lumo::test
