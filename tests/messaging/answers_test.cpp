#include "messaging/answers.h"
#include "messaging/gateway.h"

#include "support/testseams.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace lumo;

namespace {
// A CR splits the id line from the closing line, whose trailing spaces are part of the expected
// results.
const QString Accepted = u"3409 A1B2C3\rMesajınız kabul edildi, 1234 adet kontörünüz kaldı. kalan sms adedi: 1234        "_qs;
}

// Acceptance depends on the first four characters alone: "34090" passes, while a leading space
// fails. The id is what follows the first five characters up to the first CR, even in a refused
// answer, so " 3409 x" gives " x". The closing line is what follows the last CR, or the whole
// answer when there is none.
TEST(SendAnswer, AcceptedIdAndClosingLine)
{
    struct Case {
        QString answer;
        bool accepted;
        QString id, closing;
    } cases[] = {
        {Accepted, true, u"A1B2C3"_qs,
         u"Mesajınız kabul edildi, 1234 adet kontörünüz kaldı. kalan sms adedi: 1234        "_qs},
        {u"3409 778899"_qs, true, u"778899"_qs, u"3409 778899"_qs}, // no CR: id to the end, closing is all
        {u"3409 1\r2\r3"_qs, true, u"1"_qs, u"3"_qs},
        {u"3409 \r"_qs, true, QString(), QString()},
        {u"3409"_qs, true, QString(), u"3409"_qs},
        {u"3409X"_qs, true, QString(), u"3409X"_qs},
        {u"34090"_qs, true, QString(), u"34090"_qs},
        {u"340"_qs, false, QString(), u"340"_qs},
        {QString(), false, QString(), QString()},
        {u"3412 Kullanıcı adı veya şifre hatalı"_qs, false, u"Kullanıcı adı veya şifre hatalı"_qs,
         u"3412 Kullanıcı adı veya şifre hatalı"_qs},
        {u" 3409 x"_qs, false, u" x"_qs, u" 3409 x"_qs},
        {u"\r"_qs, false, QString(), QString()},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed answer tells which row
    // failed.
    for (const auto &c : cases) {
        EXPECT_EQ(answer::isAccepted(c.answer), c.accepted) << c.answer.toStdString();
        EXPECT_EQ(answer::gatewayId(c.answer), c.id) << c.answer.toStdString();
        EXPECT_EQ(answer::closingLine(c.answer), c.closing) << c.answer.toStdString();
    }
    // The optional limit counts characters of the result, not of the answer: the five in front of
    // the id are not charged against the 1000. Without a limit all 5000 digits come back.
    const QString longId = u"3409 "_qs + QString(5000, u'7');
    EXPECT_EQ(answer::gatewayId(longId, 1000), QString(1000, u'7'));
    EXPECT_EQ(answer::gatewayId(longId).size(), 5000);
    // The cut comes after the split at the CR and keeps the start of the closing line.
    EXPECT_EQ(answer::closingLine(u"3409 1\r"_qs + QString(900, u'x'), 500), QString(500, u'x'));
}

// creditBetween takes the text from the first comma to a following "adet", without the spaces
// around it, so "a, b, 7 adet" gives "b, 7". creditAfterMark takes everything after "kalan sms
// adedi: " and keeps trailing spaces. An empty string means the marks were found with nothing
// between them; nullopt means they were not found.
TEST(SendAnswer, CreditInBothForms)
{
    struct Case {
        QString closing;
        std::optional<QString> between, afterMark;
    } cases[] = {
        {u"Mesajınız kabul edildi, 1234 adet kontörünüz kaldı. kalan sms adedi: 1234        "_qs, u"1234"_qs,
         u"1234        "_qs},
        {u"kalan sms adedi: 12"_qs, std::nullopt, u"12"_qs},
        {u"a, b, 7 adet"_qs, u"b, 7"_qs, std::nullopt},
        {u"kabul, adet"_qs, QString(), std::nullopt},
        {u"adet önce, sonra"_qs, std::nullopt, std::nullopt},
        {QString(), std::nullopt, std::nullopt},
        {u"3409"_qs, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(answer::creditBetween(c.closing), c.between) << c.closing.toStdString();
        EXPECT_EQ(answer::creditAfterMark(c.closing), c.afterMark) << c.closing.toStdString();
    }
}

TEST(OtherAnswers, OriginatorsCreditAndDeliveryState)
{
    // Both CRLF and a bare LF end a line, blank lines vanish, and the "3421 " prefix is removed
    // from each name.
    EXPECT_EQ(answer::originatorNames(u"3421 OKULUMUZ\r\n3421 MUDURLUK\r\n\r\n3421 Lise Ana Okul\n"_qs),
              (QStringList{u"OKULUMUZ"_qs, u"MUDURLUK"_qs, u"Lise Ana Okul"_qs}));
    EXPECT_EQ(answer::originatorNames(QString()), QStringList());
    EXPECT_EQ(answer::originatorNames(u"3421 \r\n   \r\n"_qs), QStringList());
    // A line with another code is kept whole, so an error text comes back as if it were a name.
    EXPECT_EQ(answer::originatorNames(u"3412 hata"_qs), QStringList{u"3412 hata"_qs});

    EXPECT_EQ(answer::creditBalance(u"kalan:987"_qs), u"987"_qs);
    EXPECT_EQ(answer::creditBalance(u"kalan:"_qs), QString());
    // The balance is cut to 512 characters, counted after the "kalan:" prefix.
    EXPECT_EQ(answer::creditBalance(u"kalan:"_qs + QString(600, u'9')), QString(512, u'9'));
    // The prefix is case-sensitive. A missing prefix gives nullopt, unlike the empty balance
    // above.
    EXPECT_EQ(answer::creditBalance(u"Kalan:5"_qs), std::nullopt);
    EXPECT_EQ(answer::creditBalance(QString()), std::nullopt);

    // An answer starting with 3442 is negative with count 0. Otherwise the count is the number of
    // semicolons plus one, so a trailing semicolon adds one and an empty answer still counts as 1.
    struct Case {
        QString answer;
        bool negative;
        int count;
    } cases[] = {
        {u"3442"_qs, true, 0},
        {u"3442 kayıt yok"_qs, true, 0},
        {u"5321234567"_qs, false, 1},
        {u"5321234567;5331234567"_qs, false, 2},
        {u"5321234567;5331234567;"_qs, false, 3},
        {QString(), false, 1},
        {u"344"_qs, false, 1},
    };
    for (const auto &c : cases) {
        const auto d = answer::deliveryState(c.answer);
        EXPECT_EQ(d.negative, c.negative) << c.answer.toStdString();
        EXPECT_EQ(d.count, c.count) << c.answer.toStdString();
    }
}

TEST(SendAnswer, HugeAndBinaryAnswersParse)
{
    // The fixed seed gives the same 4 MiB of bytes on each run; fromUtf8 puts replacement
    // characters where they are not valid UTF-8.
    QByteArray bytes(4 * 1024 * 1024, '\0');
    QRandomGenerator rng(42);
    for (auto &b : bytes)
        b = char(rng.bounded(256));
    const QString binary = QString::fromUtf8(bytes);
    const QString huge = u"3409 "_qs + QString(3 * 1024 * 1024, u'x') + u"\r, 5 adet"_qs;
    // The results are dropped because the point is that each call returns on such input. The
    // literal keeps its embedded NULs, since _qs receives the length.
    for (const QString &a : {binary, huge, u"3409 \0\0\r\0"_qs}) {
        answer::isAccepted(a);
        answer::gatewayId(a);
        answer::gatewayId(a, 1000);
        answer::closingLine(a, 500);
        answer::creditBetween(answer::closingLine(a));
        answer::creditAfterMark(answer::closingLine(a));
        answer::originatorNames(a);
        answer::creditBalance(a);
        answer::deliveryState(a);
    }
    // The closing line here is ", 5 adet", found behind 3 MiB of id, and the id itself must come
    // back uncut.
    EXPECT_EQ(answer::creditBetween(answer::closingLine(huge)), u"5"_qs);
    EXPECT_EQ(answer::gatewayId(huge).size(), 3 * 1024 * 1024);
}

TEST(Requests, PlainSendFieldsInOrder)
{
    gateway::PlainSend r{u"okul"_qs,
                         u"s&f=1"_qs,
                         u"OKULUM"_qs,
                         u"Sınıfa Sms"_qs,
                         false,
                         u"Yarın 09:00 & veli=toplantı #1 | çay"_qs,
                         u"5321234567\"1_Ali\";"_qs,
                         {}};
    using P = Pieces;
    EXPECT_EQ(gateway::plainSendRequest(r),
              (P{{u"kadi"_qs, u"okul"_qs},
                 {u"sf"_qs, u"s&f=1"_qs},
                 {u"gonderen"_qs, u"OKULUM"_qs},
                 {u"ack"_qs, u"Sınıfa Sms"_qs},
                 {u"cay"_qs, u"0"_qs},
                 {u"msjj"_qs, u"Yarın 09:00 & veli=toplantı #1 | çay"_qs},
                 {u"to"_qs, u"5321234567\"1_Ali\";"_qs}}));
    r.optOut = true;
    r.ilktarih = u"251220260930"_qs;
    r.headerMarked = true;
    r.turkish = true;
    const Pieces all = gateway::plainSendRequest(r);
    ASSERT_EQ(all.size(), 10);
    EXPECT_EQ(all[4], (Piece{u"cay"_qs, u"-1"_qs}));
    EXPECT_EQ(all.mid(7), (P{{u"ilktarih"_qs, u"251220260930"_qs}, {u"tur"_qs, u"2"_qs}, {u"dil"_qs, u"tr"_qs}}));
}

TEST(Requests, PersonalisedListOriginatorsCredit)
{
    gateway::PersonalisedSend p{u"okul"_qs,
                                u"pw"_qs,
                                u"mudur"_qs,
                                u"Sayın #a1#"_qs,
                                u"5321234567\"1_Ali\";"_qs,
                                {},
                                {{u"a1"_qs, u"Ali"_qs}, {u"a3"_qs, u"9A"_qs}},
                                u"AdiSoyadi##Sinifi#############"_qs};
    EXPECT_EQ(gateway::personalisedSendRequest(p),
              (Pieces{{u"kadi"_qs, u"okul"_qs},
                      {u"sf"_qs, u"pw"_qs},
                      {u"gonderen"_qs, u"mudur"_qs},
                      {u"msjj"_qs, u"Sayın #a1#"_qs},
                      {u"to"_qs, u"5321234567\"1_Ali\";"_qs},
                      {u"tur"_qs, u"nn"_qs},
                      {u"a1"_qs, u"Ali"_qs},
                      {u"a3"_qs, u"9A"_qs},
                      {u"a"_qs, u"AdiSoyadi##Sinifi#############"_qs}}));
    p.ilktarih = u"010120270800"_qs;
    EXPECT_EQ(gateway::personalisedSendRequest(p).at(6), (Piece{u"ilktarih"_qs, u"010120270800"_qs}));

    gateway::ListSend l{u"okul"_qs,     u"pw"_qs,
                        QString(),      u"devam bildirim"_qs,
                        u"bir|iki|"_qs, u"#5321234567 \"1,Ali\"#5331234567 \"2,Veli\""_qs,
                        u"nn"_qs,       {}};
    EXPECT_EQ(gateway::listSendRequest(l),
              (Pieces{{u"kadi"_qs, u"okul"_qs},
                      {u"sf"_qs, u"pw"_qs},
                      {u"gonderen"_qs, QString()},
                      {u"ack"_qs, u"devam bildirim"_qs},
                      {u"msjj"_qs, u"bir|iki|"_qs},
                      {u"to"_qs, u"#5321234567 \"1,Ali\"#5331234567 \"2,Veli\""_qs},
                      {u"tur"_qs, u"nn"_qs}}));
    l.ilktarih = u"x"_qs;
    EXPECT_EQ(gateway::listSendRequest(l).last(), (Piece{u"ilktarih"_qs, u"x"_qs}));

    EXPECT_EQ(gateway::originatorsRequest(u"okul"_qs, u"pw"_qs),
              (Pieces{{u"kullanici"_qs, u"okul"_qs},
                      {u"parola"_qs, u"pw"_qs},
                      {u"gonderen"_qs, u"LumoSmsPC"_qs},
                      {u"islem"_qs, u"liste"_qs}}));
    EXPECT_EQ(gateway::creditRequest(u"okul"_qs), (Pieces{{u"kadi"_qs, u"okul"_qs}}));
}

TEST(Requests, AddressesAndScheduling)
{
    // The join yields a single slash whether or not the base address ends with one.
    EXPECT_EQ(gateway::join(u"http://h:8/"_qs, gateway::PlainSendPath), u"http://h:8/zzz_get60.php"_qs);
    EXPECT_EQ(gateway::join(u"http://h:8"_qs, gateway::PersonalisedSendPath), u"http://h:8/zzz_get62.php"_qs);
    // Query values are percent-encoded as UTF-8, so ü becomes %C3%BC, and the &, = and # in the
    // password cannot split the query.
    EXPECT_EQ(gateway::deliveryStateUrl(u"http://h/durum.php"_qs, u"okul ü"_qs, u"p&w=#"_qs, u"A1"_qs, u"3491"_qs),
              u"http://h/durum.php?kullanici=okul%20%C3%BC&parola=p%26w%3D%23&onaykodu=A1&durum=3491"_qs);

    // A time equal to the clock or before it gives nullopt; a later one is written as day, month,
    // year, hour and minute without separators, so 2 January 2027 08:05 becomes 020120270805.
    test::FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    EXPECT_EQ(gateway::ilktarih(QDateTime(QDate(2026, 12, 15), QTime(10, 0)), clock), std::nullopt);
    EXPECT_EQ(gateway::ilktarih(QDateTime(QDate(2026, 12, 15), QTime(9, 59)), clock), std::nullopt);
    EXPECT_EQ(gateway::ilktarih(QDateTime(QDate(2027, 1, 2), QTime(8, 5)), clock), u"020120270805"_qs);
    EXPECT_EQ(gateway::scheduledMessage(QDateTime(QDate(2027, 1, 2), QTime(8, 5))),
              u"Mesajınız 02.01.2027 08:05 tarihinde gönderilecek..."_qs);
}

TEST(Requests, KkValueAndReportPages)
{
    struct Case {
        QString user;
        qint32 factor, offset;
        QString kk;
    } cases[] = {
        {u"ab"_qs, 3, 5, u"580"_qs}, // (97 + 98) * 3 - 5
        {QString(), 7, 9, u"-9"_qs},
        {u"ş"_qs, 1, 0, u"351"_qs},                 // UTF-16 code of ş
        {u"a"_qs, 2147483647, 0, u"2147483551"_qs}, // 97 * (2^31 - 1) wraps
        {u"zz"_qs, 1000000000, -5, u"-813135867"_qs},
    };
    for (const auto &c : cases)
        EXPECT_EQ(gateway::kk(c.user, c.factor, c.offset), c.kk) << c.user.toStdString();

    EXPECT_EQ(gateway::sentMessagesPage(u"http://m/"_qs, u"okul"_qs, u"580"_qs), u"http://m/smsrapor_.php?k=okul&k_k=580"_qs);
    EXPECT_EQ(gateway::studentMessagesPage(u"http://m"_qs, u"okul"_qs, u"-3"_qs, u"5321234567"_qs, QString(), u"a&b"_qs),
              u"http://m/smsrapor2_.php?k=okul&k_k=-3&t1=5321234567&t2=&t3=a%26b"_qs);
    EXPECT_EQ(gateway::messageStatePage(u"http://m"_qs, u"A1"_qs, u"okul"_qs, u"7"_qs),
              u"http://m/durumsms.php?kn=A1&k=okul&k_k=7"_qs);
}
