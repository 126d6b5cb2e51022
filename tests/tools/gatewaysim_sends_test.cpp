// Sends through the simulator: answers, charging, personalised filling, list form, refusals,
// and that every field value arrives exactly as it was sent.
#include "simtest.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

namespace lumo::test {
namespace {

// Builds texts of an exact length for the charging and limit cases. A QChar is one UTF-16 unit, so
// the result has exactly n of them.
QString repeat(QChar c, int n)
{
    return QString(n, c);
}

// The 16 slot names joined by "#", as the compose window sends them.
QString slotNameList(const QStringList &names)
{
    // Short lists are padded with empty names, so 16 names always bring 15 separators: three names
    // become "AdiSoyadi#Sinifi#Not" followed by 13 more "#". A list longer than 16 is not cut.
    QStringList all = names;
    while (all.size() < 16)
        all << QString();
    return all.join(u'#');
}

// Reads the texts in the order in which the simulator lists the recipients. A missing key gives an
// empty list or an empty string, not an error, so it shows up as a failed comparison in the
// caller.
QStringList messagesOf(const QJsonObject &sending)
{
    QStringList out;
    for (const QJsonValue &r : sending.value(QStringLiteral("recipients")).toArray())
        out << r.toObject().value(QStringLiteral("message")).toString();
    return out;
}

// Returns the numbers as recorded, as strings, so that a leading 0 or 90 stays visible in the
// comparison.
QStringList numbersOf(const QJsonObject &sending)
{
    QStringList out;
    for (const QJsonValue &r : sending.value(QStringLiteral("recipients")).toArray())
        out << r.toObject().value(QStringLiteral("number")).toString();
    return out;
}

// A recipient without a tag yields an empty string, which keeps the positions in step with
// numbersOf and messagesOf.
QStringList tagsOf(const QJsonObject &sending)
{
    QStringList out;
    for (const QJsonValue &r : sending.value(QStringLiteral("recipients")).toArray())
        out << r.toObject().value(QStringLiteral("tag")).toString();
    return out;
}

using SendTest = SimTest;

TEST_F(SendTest, PlainSendIsAcceptedWithIdAndClosingLineBothReadersUnderstand)
{
    // The three recipients cover a leading 0, a space before the tag and a 90 prefix without a
    // tag. The final semicolon must not count as a fourth.
    const QString answer = sendPlain(QStringLiteral("Yarın veli toplantısı var."),
                                     QStringLiteral("05321234567\"12_Ali Veli\";5441112233 \"Per:Ayşe Kaya\";905331112233;"));

    // The id and the closing line are separated by a lone carriage return. \z is used because $
    // would also accept a line feed at the very end.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\A3409 \\d+\\r[^\\r\\n]+\\z")).match(answer).hasMatch())
        << answer.toStdString();
    EXPECT_FALSE(answer.contains(u'\n'));
    const Acceptance a = readAcceptance(answer);
    ASSERT_TRUE(a.accepted);
    // Three recipients at one unit each leave 997 of 1000. The trailing spaces belong to the
    // expected line, so they must not be trimmed here.
    EXPECT_EQ(a.closingLine,
              QStringLiteral("Mesajınız kabul edildi, 997 adet kontörünüz kaldı. kalan sms adedi: 997         "));
    EXPECT_EQ(a.composeCredit(), QStringLiteral("997"));
    // The two readers differ: this one hands on the trailing spaces, while composeCredit gives the
    // bare number. Both have to cope with the same line.
    EXPECT_EQ(a.absenceCredit(), QStringLiteral("997         "));
    EXPECT_EQ(sim->creditAnswer(User), QStringLiteral("kalan:997"));

    const QJsonObject s = sim->sending(a.id);
    EXPECT_EQ(s.value(QStringLiteral("id")).toString(), a.id);
    EXPECT_EQ(s.value(QStringLiteral("originator")).toString(), QStringLiteral("LUMOOKUL"));
    EXPECT_EQ(s.value(QStringLiteral("description")).toString(), QStringLiteral("Sınıfa Sms"));
    // Numbers are recorded as they were written, with no common form imposed on the prefixes.
    EXPECT_EQ(numbersOf(s),
              (QStringList{QStringLiteral("05321234567"), QStringLiteral("5441112233"), QStringLiteral("905331112233")}));
    EXPECT_EQ(tagsOf(s), (QStringList{QStringLiteral("12_Ali Veli"), QStringLiteral("Per:Ayşe Kaya"), QString()}));
    EXPECT_EQ(messagesOf(s), QStringList(3, QStringLiteral("Yarın veli toplantısı var.")));

    const Acceptance next = readAcceptance(sendPlain(QStringLiteral("İkinci"), QStringLiteral("5321234567;")));
    ASSERT_TRUE(next.accepted);
    EXPECT_NE(next.id, a.id);
    // The second send has one recipient and a short text, so it takes one unit from the 997 left
    // by the first.
    EXPECT_EQ(next.composeCredit(), QStringLiteral("996"));
}

TEST_F(SendTest, EachRecipientIsChargedOneUnitPerStartedBlockOf153Characters)
{
    struct Case {
        const char *what;
        QString message;
        int units;
    };
    // The units are the length divided by 153, rounded down, plus one. 152 gives 0 + 1, 153 gives
    // 1 + 1 and 306 gives 2 + 1, so a text that fills a block exactly already pays for the next,
    // and an empty text costs one. Length is in UTF-16 units: ş counts once although it takes two
    // bytes in UTF-8, while 151 letters plus an emoji make 153 and cost two.
    const QList<Case> cases{
        {"empty", QString(), 1},
        {"one character", QStringLiteral("a"), 1},
        {"152", repeat(u'a', 152), 1},
        {"153", repeat(u'a', 153), 2},
        {"305", repeat(u'a', 305), 2},
        {"306", repeat(u'a', 306), 3},
        {"Turkish letters count one each", repeat(u'ş', 152), 1},
        {"CR LF count two", repeat(u'a', 151) + QStringLiteral("\r\n"), 2},
        {"a character outside the BMP counts two", repeat(u'a', 151) + QStringLiteral("😀"), 2},
    };
    // The balance runs on through all cases because they share one simulator. The units add up to
    // 15 for each of the two recipients, so it ends at 970.
    qint64 credit = 1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Acceptance a = readAcceptance(sendPlain(c.message, QStringLiteral("5321234567;5331234567;")));
        ASSERT_TRUE(a.accepted);
        credit -= 2 * c.units;
        EXPECT_EQ(a.composeCredit(), QString::number(credit));
        const QJsonObject s = sim->sending(a.id);
        // The sending carries the total for both recipients, while each recipient's entry carries
        // its own share. The second entry is read to show that the charge is not booked on the
        // first alone.
        EXPECT_EQ(s.value(QStringLiteral("units")).toInt(), 2 * c.units);
        EXPECT_EQ(s.value(QStringLiteral("recipients")).toArray().at(1).toObject().value(QStringLiteral("units")).toInt(),
                  c.units);
    }
    EXPECT_EQ(sim->creditAnswer(User), QStringLiteral("kalan:") + QString::number(credit));
}

// Each slot field holds one value per recipient, separated by "#", and the n-th value goes to the
// n-th recipient.
TEST_F(SendTest, PersonalisedSendFillsEveryTokenWithThatRecipientsValues)
{
    const QString longName = repeat(u'x', 140);
    // The trailing "#" of a2 gives the third recipient an empty value, which still counts as a
    // value. The text puts #a1# directly before #a3#, so the neighbouring "##" must be read as the
    // end of one token and the start of the next. The "|" in a3 is ordinary text here.
    const Fields fields{
        {QStringLiteral("kadi"), User},
        {QStringLiteral("sf"), Password},
        {QStringLiteral("gonderen"), QStringLiteral("mudur")},
        {QStringLiteral("msjj"), QStringLiteral("Sayın #a1#, #a2# sınıfı; #a1##a3# gelmedi.")},
        {QStringLiteral("to"), QStringLiteral("5321234567\"1_Ali Veli\";5331234567\"2_Ayşe Kaya\";5341234567\"3_Can\";")},
        {QStringLiteral("tur"), QStringLiteral("nn")},
        {QStringLiteral("a1"), QStringLiteral("Ali Veli#Ayşe Kaya#") + longName},
        {QStringLiteral("a2"), QStringLiteral("9-A#10-B & C=D#")},
        {QStringLiteral("a3"), QStringLiteral("!#?#|")},
        {QStringLiteral("a"), slotNameList({QStringLiteral("AdiSoyadi"), QStringLiteral("Sinifi"), QStringLiteral("Not")})},
    };
    const Acceptance a = readAcceptance(sim->post(QStringLiteral("/zzz_get62.php"), fields).text());
    ASSERT_TRUE(a.accepted) << a.closingLine.toStdString();

    const QJsonObject s = sim->sending(a.id);
    EXPECT_EQ(s.value(QStringLiteral("kind")).toString(), QStringLiteral("kisisel"));
    // The third text has two spaces before "sınıfı" because its a2 value is empty. The gap is
    // kept, not tidied.
    const QStringList expected{
        QStringLiteral("Sayın Ali Veli, 9-A sınıfı; Ali Veli! gelmedi."),
        QStringLiteral("Sayın Ayşe Kaya, 10-B & C=D sınıfı; Ayşe Kaya? gelmedi."),
        QStringLiteral("Sayın ") + longName + QStringLiteral(",  sınıfı; ") + longName + QStringLiteral("| gelmedi."),
    };
    EXPECT_EQ(messagesOf(s), expected);
    EXPECT_EQ(tagsOf(s), (QStringList{QStringLiteral("1_Ali Veli"), QStringLiteral("2_Ayşe Kaya"), QStringLiteral("3_Can")}));
    // The third text is 307 characters once filled, so three units: charges follow each filled text.
    ASSERT_EQ(expected[2].size(), 307);
    // 307 divided by 153 is 2 whole blocks, so the third text costs three units. The other two are
    // short and cost one each, which leaves 995 of 1000.
    EXPECT_EQ(s.value(QStringLiteral("units")).toInt(), 1 + 1 + 3);
    EXPECT_EQ(sim->creditAnswer(User), QStringLiteral("kalan:995"));
}

// The path is the same as for personalised sends. Without slot fields the simulator records the
// kind "liste" and pairs messages with numbers by position.
TEST_F(SendTest, ListFormSendsTheIthMessageToTheIthNumber)
{
    struct Case {
        const char *what;
        Fields extra;
        QString msjj;
        QString to;
        QStringList numbers;
        QStringList tags;
        QStringList messages;
    };
    // Empty pieces are dropped on both sides, so a bar at the start, at the end or doubled adds no
    // message: "|x|y||" is two. In the last case the "#" and ";" inside the quotes belong to the
    // tag, while the run ";#;" outside them is a single gap between two numbers.
    const QList<Case> cases{
        {"absence notices: trailing bar, numbers with tags after a space",
         {{QStringLiteral("ack"), QStringLiteral("devam bildirim")}, {QStringLiteral("tur"), QStringLiteral("nn")}},
         QStringLiteral("Ali bugün gelmedi.|Ayşe & Can öğleden sonra yoktu.|"),
         QStringLiteral("#5321234567 \"101,Ali Veli\"#5331234567 \"102,Ayşe Kaya\""),
         {QStringLiteral("5321234567"), QStringLiteral("5331234567")},
         {QStringLiteral("101,Ali Veli"), QStringLiteral("102,Ayşe Kaya")},
         {QStringLiteral("Ali bugün gelmedi."), QStringLiteral("Ayşe & Can öğleden sonra yoktu.")}},
        {"spreadsheet messages: leading bar, bare numbers, header-marked",
         {{QStringLiteral("ack"), QStringLiteral("SerbestEXCEL")}, {QStringLiteral("tur"), QStringLiteral("2")}},
         QStringLiteral("|Matematik: 85\r\nFizik: 70|Matematik: 40||"),
         QStringLiteral("#05321234567#905331234567"),
         {QStringLiteral("05321234567"), QStringLiteral("905331234567")},
         {QString(), QString()},
         {QStringLiteral("Matematik: 85\r\nFizik: 70"), QStringLiteral("Matematik: 40")}},
        {"a name holding the separators stays inside its tag",
         {{QStringLiteral("tur"), QStringLiteral("nn")}},
         QStringLiteral("Bir|İki|"),
         QStringLiteral("#5321234567 \"7,Ali #1; Veli\";#;5331234567"),
         {QStringLiteral("5321234567"), QStringLiteral("5331234567")},
         {QStringLiteral("7,Ali #1; Veli"), QString()},
         {QStringLiteral("Bir"), QStringLiteral("İki")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fields fields{{QStringLiteral("kadi"), User},
                      {QStringLiteral("sf"), Password},
                      {QStringLiteral("gonderen"), QString()},
                      {QStringLiteral("msjj"), c.msjj},
                      {QStringLiteral("to"), c.to}};
        // The extra fields go at the end, after the common ones. They hold what differs between
        // the kinds of list, such as the value of "tur".
        fields += c.extra;
        const Acceptance a = readAcceptance(sim->post(QStringLiteral("/zzz_get62.php"), fields).text());
        ASSERT_TRUE(a.accepted) << a.closingLine.toStdString();
        const QJsonObject s = sim->sending(a.id);
        EXPECT_EQ(s.value(QStringLiteral("kind")).toString(), QStringLiteral("liste"));
        EXPECT_EQ(numbersOf(s), c.numbers);
        EXPECT_EQ(tagsOf(s), c.tags);
        EXPECT_EQ(messagesOf(s), c.messages);
    }
}

// Five units are enough for two recipients with a short text but not for three with a text of two
// units, so one account serves the refusals and the final accepted send.
class RefusalTest : public SimTest {
protected:
    QStringList simArgs() const override
    {
        return SimTest::simArgs() + QStringList{QStringLiteral("--credit"), QStringLiteral("5")};
    }
};

// Works on its own copy, so the caller's list is unchanged. The field keeps its place, and a name
// that is not in the list changes nothing: this replaces and does not add.
Fields with(Fields f, const QString &name, const QString &value)
{
    for (auto &x : f)
        if (x.first == name)
            x.second = value;
    return f;
}

// Removes each field of that name and keeps the order of the rest. Like `with`, it works on a
// copy.
Fields without(Fields f, const QString &name)
{
    f.erase(std::remove_if(f.begin(), f.end(), [&](const auto &x) { return x.first == name; }), f.end());
    return f;
}

// Builds a complete personalised send whose slots the caller chooses. The name list is padded to
// 16 whatever slots are given, so a case that breaks a slot is not refused for its names instead.
Fields personal(const QString &msjj, const QString &to, const Fields &slots)
{
    Fields f{{QStringLiteral("kadi"), User},
             {QStringLiteral("sf"), Password},
             {QStringLiteral("gonderen"), QStringLiteral("mudur")},
             {QStringLiteral("msjj"), msjj},
             {QStringLiteral("to"), to},
             {QStringLiteral("tur"), QStringLiteral("nn")}};
    f += slots;
    f.append({QStringLiteral("a"), slotNameList({QStringLiteral("AdiSoyadi"), QStringLiteral("Sinifi")})});
    return f;
}

// Builds a complete list-form send with an empty sender. It has no slot fields, which is what sets
// it apart from `personal` on the same path.
Fields listForm(const QString &msjj, const QString &to)
{
    return {{QStringLiteral("kadi"), User},
            {QStringLiteral("sf"), Password},
            {QStringLiteral("gonderen"), QString()},
            {QStringLiteral("ack"), QStringLiteral("devam bildirim")},
            {QStringLiteral("msjj"), msjj},
            {QStringLiteral("to"), to},
            {QStringLiteral("tur"), QStringLiteral("nn")}};
}

TEST_F(RefusalTest, RefusedSendsNameTheirReasonAndChargeNothing)
{
    const QString get60 = QStringLiteral("/zzz_get60.php");
    const QString get62 = QStringLiteral("/zzz_get62.php");
    const QString two = QStringLiteral("5321234567;5331234567;");
    struct Case {
        const char *what;
        QString path;
        Fields fields;
        QString code;
        QString reason; // a part of the Turkish reason
    };
    // `with` cannot make a repeated field, so the second "to" is appended by hand. Its number is
    // valid, leaving the repetition as the reason for refusal.
    Fields duplicated = plainSend(QStringLiteral("x"), two);
    duplicated.append({QStringLiteral("to"), QStringLiteral("5341234567;")});
    // Each case spoils one thing in an otherwise complete send. For the credit case, 200
    // characters cost two units, and three recipients make 6 against the 5 in the account.
    // "a|b|c|" holds three messages and "|a" holds one, each against two numbers. 310220261200 has
    // twelve digits but names 31 February, so a check for digits alone would let it pass. 32001
    // characters is one over the limit.
    const QList<Case> cases{
        {"wrong password", get60, plainSend(QStringLiteral("x"), two, {{QStringLiteral("sf"), QStringLiteral("gizli 1")}}),
         QStringLiteral("3401"), QStringLiteral("Hatalı kullanıcı adı ya da şifre")},
        {"unknown user", get62,
         with(listForm(QStringLiteral("a|"), QStringLiteral("#5321234567")), QStringLiteral("kadi"), QStringLiteral("yok")),
         QStringLiteral("3401"), QStringLiteral("Hatalı kullanıcı adı ya da şifre")},
        {"missing message", get60, without(plainSend(QStringLiteral("x"), two), QStringLiteral("msjj")),
         QStringLiteral("3402"), QStringLiteral("Eksik alan: msjj")},
        {"missing opt-out flag", get60, without(plainSend(QStringLiteral("x"), two), QStringLiteral("cay")),
         QStringLiteral("3402"), QStringLiteral("Eksik alan: cay")},
        {"missing recipients of a personalised send", get62,
         without(personal(QStringLiteral("#a1#"), two, {{QStringLiteral("a1"), QStringLiteral("A#B")}}),
                 QStringLiteral("to")),
         QStringLiteral("3402"), QStringLiteral("Eksik alan: to")},
        {"empty recipient list", get60, plainSend(QStringLiteral("x"), QString()), QStringLiteral("3403"),
         QStringLiteral("Alıcı listesi boş")},
        {"separators only", get60, plainSend(QStringLiteral("x"), QStringLiteral(";; ;\r\n;")), QStringLiteral("3403"),
         QStringLiteral("Alıcı listesi boş")},
        {"a spreadsheet run without rows", get62, listForm(QString(), QString()), QStringLiteral("3403"),
         QStringLiteral("Alıcı listesi boş")},
        {"too little credit", get60, plainSend(repeat(u'a', 200), QStringLiteral("5321234567;5331234567;5341234567;")),
         QStringLiteral("3404"), QStringLiteral("Yetersiz kontör: bu gönderim 6 kontör tutuyor, hesabınızda 5 kontör var")},
        {"a number that is not digits", get60,
         plainSend(QStringLiteral("x"), QStringLiteral("5321234567;53212x4567\"Ali\";")), QStringLiteral("3405"),
         QStringLiteral("53212x4567")},
        {"a tag without a number", get60, plainSend(QStringLiteral("x"), QStringLiteral("\"Ali Veli\";")),
         QStringLiteral("3405"), QStringLiteral("numara yok")},
        {"fewer slot values than recipients", get62,
         personal(QStringLiteral("Sayın #a1#"), two, {{QStringLiteral("a1"), QStringLiteral("Ali")}}), QStringLiteral("3406"),
         QStringLiteral("a1 alanında 1 değer var, alıcı sayısı 2")},
        {"a token whose slot was not sent", get62,
         personal(QStringLiteral("#a1# #a2#"), two, {{QStringLiteral("a1"), QStringLiteral("Ali#Can")}}),
         QStringLiteral("3406"), QStringLiteral("#a2#")},
        {"a name list without 16 names", get62,
         with(personal(QStringLiteral("#a1#"), two, {{QStringLiteral("a1"), QStringLiteral("Ali#Can")}}), QStringLiteral("a"),
              QStringLiteral("AdiSoyadi#Sinifi")),
         QStringLiteral("3412"), QStringLiteral("16 alan adı")},
        {"more messages than numbers", get62, listForm(QStringLiteral("a|b|c|"), QStringLiteral("#5321234567#5331234567")),
         QStringLiteral("3407"), QStringLiteral("Mesaj sayısı (3) ile numara sayısı (2) uyuşmuyor")},
        {"more numbers than messages", get62, listForm(QStringLiteral("|a"), QStringLiteral("#5321234567#5331234567")),
         QStringLiteral("3407"), QStringLiteral("Mesaj sayısı (1) ile numara sayısı (2) uyuşmuyor")},
        {"a delivery time that is no date", get60,
         plainSend(QStringLiteral("x"), two, {{QStringLiteral("ilktarih"), QStringLiteral("310220261200")}}),
         QStringLiteral("3408"), QStringLiteral("ilktarih")},
        {"a delivery time with letters", get62,
         listForm(QStringLiteral("a|"), QStringLiteral("#5321234567")) +
             Fields{{QStringLiteral("ilktarih"), QStringLiteral("15.12.2026 10:00")}},
         QStringLiteral("3408"), QStringLiteral("15.12.2026 10:00")},
        {"an opt-out flag other than -1 or 0", get60,
         plainSend(QStringLiteral("x"), two, {{QStringLiteral("cay"), QStringLiteral("1")}}), QStringLiteral("3412"),
         QStringLiteral("'cay'")},
        {"a plain send marked nn", get60,
         plainSend(QStringLiteral("x"), two, {{QStringLiteral("tur"), QStringLiteral("nn")}}), QStringLiteral("3412"),
         QStringLiteral("'tur'")},
        {"a language other than tr", get60,
         plainSend(QStringLiteral("x"), two, {{QStringLiteral("dil"), QStringLiteral("en")}}), QStringLiteral("3412"),
         QStringLiteral("'dil'")},
        {"the same field twice", get60, duplicated, QStringLiteral("3412"), QStringLiteral("'to' alanı birden çok kez")},
        {"a value longer than 32000 characters", get60, plainSend(repeat(u'a', 32001), two), QStringLiteral("3413"),
         QStringLiteral("'msjj' alanı çok uzun")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const HttpResult r = sim->post(c.path, c.fields);
        // A refused send is still a successful HTTP exchange. The reason travels in the body as a
        // code and a text, so a client that looks at the HTTP status alone would miss it.
        EXPECT_EQ(r.status, 200);
        const QString answer = r.text();
        EXPECT_FALSE(answer.startsWith(QStringLiteral("3409")));
        // The space after the code is part of the check, so a longer number that begins with the
        // same digits does not pass.
        EXPECT_TRUE(answer.startsWith(c.code + u' ')) << answer.toStdString();
        EXPECT_TRUE(answer.contains(c.reason)) << answer.toStdString();
        // Checked after each case, so a wrong charge is traced to the refusal that caused it.
        EXPECT_EQ(sim->creditAnswer(User), QStringLiteral("kalan:5"));
    }
    // No refused send may leave a record either, not even one turned away late, for its credit or
    // its message count.
    EXPECT_TRUE(sim->sendings().isEmpty());

    // The account itself is fine: a send within the credit goes through.
    EXPECT_TRUE(readAcceptance(sendPlain(QStringLiteral("x"), two)).accepted);
    // Two recipients with a one-letter text cost one unit each, 5 - 2 = 3.
    EXPECT_EQ(sim->creditAnswer(User), QStringLiteral("kalan:3"));
}

TEST_F(SendTest, JournalRecordsFieldsInTheOrderTheyArrivedWithSecretsHidden)
{
    // The time is worked out from the present day so that it stays in the future whenever the test
    // runs.
    const QString when = ilktarih(QDateTime::currentDateTime().addDays(3));
    const Fields fields = plainSend(QStringLiteral("Ağ & geçit = test"), QStringLiteral("5321234567\"9_Ali\";"),
                                    {{QStringLiteral("ilktarih"), when},
                                     {QStringLiteral("tur"), QStringLiteral("2")},
                                     {QStringLiteral("dil"), QStringLiteral("tr")}});
    const QString answer = sim->post(QStringLiteral("/zzz_get60.php"), fields).text();
    ASSERT_TRUE(readAcceptance(answer).accepted) << answer.toStdString();
    // The state query is made for its journal entry, which is checked as journal[1] below. Its
    // result is not needed.
    sim->state(User, Password, readAcceptance(answer).id, QStringLiteral("3490"));

    const QList<QJsonObject> journal = sim->journalObjects();
    ASSERT_EQ(journal.size(), 2);
    const QJsonObject send = journal[0];
    EXPECT_EQ(send.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    EXPECT_EQ(send.value(QStringLiteral("path")).toString(), QStringLiteral("/zzz_get60.php"));
    // The journal must hold the exact text the client received, including the carriage return
    // within it.
    EXPECT_EQ(send.value(QStringLiteral("answer")).toString(), answer);
    EXPECT_EQ(send.value(QStringLiteral("status")).toInt(), 200);
    EXPECT_TRUE(send.value(QStringLiteral("query")).toObject().isEmpty());
    EXPECT_TRUE(QDateTime::fromString(send.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs).isValid());
    const QJsonArray got = send.value(QStringLiteral("fields")).toArray();
    // Fields are stored as an array of name and value pairs, which keeps their order as a JSON
    // object would not. The assertion keeps the loop below within bounds.
    ASSERT_EQ(got.size(), fields.size());
    for (qsizetype i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(got[i].toArray().at(0).toString(), fields[i].first) << "field " << i;
        // The password field "sf" is the one value replaced by asterisks. The others, with their
        // ampersands, quotes and Turkish letters, must match what was sent.
        const QString expected = fields[i].first == QStringLiteral("sf") ? QStringLiteral("***") : fields[i].second;
        EXPECT_EQ(got[i].toArray().at(1).toString(), expected) << "field " << i;
    }
    // The first part stands for the rest. Header names are looked up in lower case, the form in
    // which the journal keeps them.
    const QJsonObject part = send.value(QStringLiteral("partHeaders")).toArray().at(0).toObject();
    EXPECT_EQ(part.value(QStringLiteral("content-type")).toString(), QStringLiteral("text/plain; charset=utf-8"));
    EXPECT_EQ(part.value(QStringLiteral("content-transfer-encoding")).toString(), QStringLiteral("8bit"));

    const QJsonObject status = journal[1];
    EXPECT_EQ(status.value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
    EXPECT_EQ(status.value(QStringLiteral("path")).toString(), QStringLiteral("/durum.php"));
    // The status query carries its password in the URL under another name, "parola", so hiding
    // "sf" alone would not be enough.
    EXPECT_EQ(status.value(QStringLiteral("query")).toObject().value(QStringLiteral("parola")).toString(),
              QStringLiteral("***"));
    EXPECT_EQ(status.value(QStringLiteral("query")).toObject().value(QStringLiteral("durum")).toString(),
              QStringLiteral("3490"));
    EXPECT_TRUE(status.value(QStringLiteral("fields")).toArray().isEmpty());
    // The answer for this state is the number itself, without the tag it was sent with.
    EXPECT_EQ(status.value(QStringLiteral("answer")).toString(), QStringLiteral("5321234567"));

    QFile file(sim->journalPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Searching the raw file also covers places the checks above do not look at, such as headers
    // or answers.
    EXPECT_FALSE(file.readAll().contains(Password.toUtf8()));
    // The mask picks out the read and write bits of group and others, and none may be set, since
    // the journal holds phone numbers and message texts. The owner's bits are left out of the
    // comparison.
    EXPECT_EQ(file.permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

TEST_F(SendTest, FieldValuesArriveExactlyAsSent)
{
    // The values hold characters that mean something in one of the layers they pass through. "&"
    // and "=" would split a form field, "#", "|" and ";" separate lists in other sends, and the
    // dashes after a line end resemble a multipart delimiter. "%41+%2B+" shows double decoding,
    // which would turn %41 into A. Lone carriage returns and line feeds must not be brought to one
    // form.
    const QStringList values{
        QStringLiteral("a&b=c&kadi=baska"),
        QStringLiteral("#a1# | ; \" ' < >"),
        QStringLiteral("satır1\r\nsatır2\rsatır3\n"),
        QStringLiteral("ĞÜŞİÖÇ ğüşıöç âîû"),
        QStringLiteral("  baştaki ve sondaki boşluklar  "),
        QStringLiteral("\tsekme\t"),
        QStringLiteral("gülen yüz 😀"),
        QStringLiteral("\r\n--sınır gibi\r\n--\r\n"),
        QStringLiteral("%41+%2B+"),
        // Mid-text: Qt's own UTF-8 readers on this side drop a leading U+FEFF.
        QStringLiteral("bayt") + QChar(0xFEFF) + QStringLiteral("sırası"),
    };
    for (const QString &v : values) {
        SCOPED_TRACE(v.toStdString());
        // Both encodings have to give the same result. Escaping matters in the URL-encoded form,
        // while the multipart form carries the bytes as they are.
        for (bool urlEncoded : {false, true}) {
            SCOPED_TRACE(urlEncoded ? "urlencoded" : "multipart");
            // The value is sent twice in each request, as the message and as "ack", which the
            // simulator records as the description. Two separate fields are thus checked by one
            // send.
            const Fields f = plainSend(v, QStringLiteral("5321234567;"), {{QStringLiteral("ack"), v}});
            const HttpResult r = urlEncoded ? sim->postUrlEncoded(QStringLiteral("/zzz_get60.php"), f)
                                            : sim->post(QStringLiteral("/zzz_get60.php"), f);
            const Acceptance a = readAcceptance(r.text());
            ASSERT_TRUE(a.accepted) << r.text().toStdString();
            const QJsonObject s = sim->sending(a.id);
            // Comparing with a one-element list also proves that the semicolons and bars in a
            // value did not create further messages.
            EXPECT_EQ(messagesOf(s), QStringList{v});
            EXPECT_EQ(s.value(QStringLiteral("description")).toString(), v);
        }
    }
}

} // namespace
} // namespace lumo::test
