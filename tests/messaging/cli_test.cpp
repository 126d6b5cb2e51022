// lumosms-cli end to end: the real program against gateway-sim, on a program folder of its own.
#include "support/cliprocess.h"
#include "support/gatewaysim.h"

#include "messaging/connectioncheck.h"
#include "messaging/sentlog.h"
#include "messaging/sentlogview.h"
#include "messaging/testsend.h"
#include "messaging/textrules.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumo;
using test::GatewaySim;

namespace {
struct Result {
    // Stays -1 when the program did not exit normally, which no expected exit code equals.
    int code = -1;
    QString out, err;
};

class Cli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.start()) << sim.error().toStdString(); }

    QString home() const { return dir.filePath(QStringLiteral("program")); }

    Result run(QStringList args, bool withAddresses = true, const QByteArray &input = {})
    {
        QStringList full{QStringLiteral("--home"), home()};
        if (withAddresses)
            full << QStringLiteral("--gateway") << sim.baseUrl() << QStringLiteral("--status-url") << sim.statusUrl();
        full += args;
        test::presetIsolatedSettings(dir.filePath(QStringLiteral("home")));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Personal values and registry stay inside the test's folder.
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home/.config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("home/.local/share")));
        env.remove(QStringLiteral("LUMOSMS_HOME"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LUMO_CLI_PATH), full);
        p.waitForStarted();
        if (!input.isEmpty())
            p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(120000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    void account(const QString &password = QStringLiteral("gizli"))
    {
        const Result r = run(
            {u"account"_qs, u"set"_qs, u"--user"_qs, u"okul"_qs, u"--password"_qs, password, u"--sender"_qs, u"LİSE"_qs});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }

    // Rows of the sent log, read straight from the database file.
    QList<QVariantMap> logRows()
    {
        QList<QVariantMap> rows;
        {
            // The connection and the query live in this inner block because Qt wants both gone
            // before removeDatabase; otherwise it warns that the connection is still in use. The
            // removal also lets the next call use the same connection name.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("clitest"));
            db.setDatabaseName(home() + QStringLiteral("/veriler/1/vt.db"));
            // A database that cannot be opened gives an empty list, the same as a table without
            // rows.
            if (db.open()) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("SELECT id, mesaj, kime, mesajadedi, durumu, pus_id, iletilen, kapali, hatali, "
                                      "bekleyen FROM mesajlar ORDER BY id"));
                while (q.next()) {
                    QVariantMap m;
                    for (const char *c : {"id", "mesaj", "kime", "mesajadedi", "durumu", "pus_id", "iletilen", "kapali",
                                          "hatali", "bekleyen"})
                        m.insert(QString::fromLatin1(c), q.value(QString::fromLatin1(c)));
                    rows << m;
                }
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("clitest"));
        return rows;
    }

    // Picks the message requests out of the journal by path and keeps their order, so last() is
    // the newest send. Credit, originator and status requests are left out.
    QList<GatewaySim::Request> sends() const
    {
        QList<GatewaySim::Request> out;
        for (const auto &r : sim.journal())
            if (r.path == u"/zzz_get60.php"_qs)
                out << r;
        return out;
    }

    static QString field(const GatewaySim::Request &r, const QString &name)
    {
        for (const auto &[n, v] : r.fields)
            if (n == name)
                return v;
        // A visible marker makes a field that was not sent differ from one sent empty.
        return QStringLiteral("<yok>");
    }

    QTemporaryDir dir;
    GatewaySim sim;
};
} // namespace

TEST_F(Cli, SendLogsTheRowWithTheAnswersStateAndCreditDropsByTheChargedUnits)
{
    struct Case {
        QString password;
        QString to;
        int length;
        int exitCode;
        QString state;
        int recipients;
        int units;
    } cases[] = {
        {u"gizli"_qs, u"0532 123 45 67, 5331234567\n+905341234567"_qs, 160, 0, u"iletildi(Beklemede)"_qs, 3, 6},
        {u"gizli"_qs, u"5321234567;5331234567;5341234567;5351234567"_qs, 20, 0, u"iletildi(Elle Takip)"_qs, 4, 4},
        // Empty and tag-only entries are dropped before counting, as in the compose window.
        {u"gizli"_qs, u";5321234567;\"etiket\";5331234567;5341234567"_qs, 20, 0, u"iletildi(Beklemede)"_qs, 3, 3},
        {u"yanlış"_qs, u"5321234567"_qs, 20, 1, u"HATA:iletilemedi"_qs, 1, 0},
    };
    int row = 0;
    for (const auto &c : cases) {
        account(c.password);
        const qint64 before = sim.credit();
        const QString message = QString(c.length, u'a');
        // The same text goes to some of the same numbers again today: --yes answers the question.
        const Result r = run({u"send"_qs, u"--yes"_qs, u"--to"_qs, c.to, u"--message"_qs, message});
        const std::string where = c.to.toStdString() + " " + r.err.toStdString();
        EXPECT_EQ(r.code, c.exitCode) << where;
        const auto sent = sends();
        ASSERT_EQ(sent.size(), row + 1) << where;
        const QString answer = sent.last().answer;
        EXPECT_EQ(r.out, QString(answer).replace(u'\r', u'\n') + u'\n');
        EXPECT_EQ(before - sim.credit(), c.units) << where;

        const auto rows = logRows();
        ASSERT_EQ(rows.size(), row + 1);
        const QVariantMap &m = rows.last();
        EXPECT_EQ(m.value(u"durumu"_qs).toString(), c.state) << where;
        EXPECT_EQ(m.value(u"mesaj"_qs).toString(), message);
        EXPECT_EQ(m.value(u"kime"_qs).toString(), field(sent.last(), u"to"_qs));
        EXPECT_EQ(m.value(u"mesajadedi"_qs).toInt(), c.recipients);
        const QString id = answer.startsWith(u"3409"_qs) ? answer.mid(5, answer.indexOf(u'\r') - 5) : QString();
        EXPECT_EQ(m.value(u"pus_id"_qs).toString(), id);
        if (c.exitCode == 0) {
            EXPECT_FALSE(id.isEmpty());
            EXPECT_TRUE(r.err.contains(u"mesaj(lar) başarı ile gönderildi...\n"_qs)) << where;
        } else {
            EXPECT_TRUE(r.err.contains(u"HATAAAAA, mesaj(lar) gönderilemedi, mesaj kaydedildi, lütfen internet "
                                       u"bağlantınızın olduğundan emin olup, bakiyenizi kontrol ederek, tekrar "
                                       u"deneyiniz...\n\n\""_qs +
                                       answer + u'"'))
                << where;
        }
        ++row;
    }
    EXPECT_EQ(sends().first().fields.at(2), (Piece{u"gonderen"_qs, u"LUMOOKUL"_qs})); // first originator
}

TEST_F(Cli, TurkishLettersOptOutScheduleAndOriginator)
{
    account();
    const QString text = u"Çarşamba günü veli toplantısı & çay=ikram #1 | hoş geldiniz"_qs;
    struct Case {
        QStringList extra;
        Pieces expectedTail; // fields after "to"
        QString msjj, cay, gonderen;
        bool replacedNotice;
    } cases[] = {
        {{}, {}, u"Carsamba gunu veli toplantisi & cay=ikram #1 | hos geldiniz"_qs, u"0"_qs, u"LUMOOKUL"_qs, true},
        {{u"--turkish"_qs}, {{u"dil"_qs, u"tr"_qs}}, text, u"0"_qs, u"LUMOOKUL"_qs, false},
        {{u"--turkish"_qs, u"--optout"_qs, u"--originator"_qs, u"OKULSMS"_qs, u"--at"_qs, u"311220991530"_qs},
         {{u"ilktarih"_qs, u"311220991530"_qs}, {u"dil"_qs, u"tr"_qs}},
         text + textrules::OptOutMarker,
         u"-1"_qs,
         u"OKULSMS"_qs,
         false},
        {{u"--turkish"_qs, u"--at"_qs, u"01012000"_qs + u"0000"_qs},
         {{u"dil"_qs, u"tr"_qs}},
         text,
         u"0"_qs,
         u"LUMOOKUL"_qs,
         false}, // a time gone by sends at once
    };
    for (const auto &c : cases) {
        const Result r = run(QStringList{u"send"_qs, u"--yes"_qs, u"--to"_qs, u"5321234567"_qs, u"--message"_qs, text} +
                             c.extra);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const auto req = sends().last();
        ASSERT_GE(req.fields.size(), 7);
        const QStringList names{u"kadi"_qs, u"sf"_qs, u"gonderen"_qs, u"ack"_qs, u"cay"_qs, u"msjj"_qs, u"to"_qs};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(req.fields[i].first, names[i]);
        EXPECT_EQ(field(req, u"kadi"_qs), u"okul"_qs);
        EXPECT_EQ(field(req, u"sf"_qs), u"***"_qs); // accepted: the password was right
        EXPECT_EQ(field(req, u"gonderen"_qs), c.gonderen);
        EXPECT_EQ(field(req, u"cay"_qs), c.cay);
        EXPECT_EQ(field(req, u"msjj"_qs), c.msjj);
        EXPECT_EQ(field(req, u"to"_qs), u"5321234567;"_qs);
        EXPECT_EQ(req.fields.mid(7), c.expectedTail);
        EXPECT_EQ(r.err.contains(u"Mesajdaki Türkçe karakterler değiştirildi"_qs), c.replacedNotice);
        EXPECT_EQ(r.err.contains(u"Mesajınız 31.12.2099 15:30 tarihinde gönderilecek..."_qs),
                  c.extra.contains(u"311220991530"_qs));
        EXPECT_EQ(logRows().last().value(u"mesaj"_qs).toString(), c.msjj);
    }
}

TEST_F(Cli, InvalidInputSendsNothing)
{
    account();
    struct Case {
        QStringList args;
        QString message;
    } cases[] = {
        {{u"send"_qs, u"--to"_qs, u"5321234567;12345"_qs, u"--message"_qs, u"x"_qs},
         u"12345 numarası geçersiz, gönderim listesinden çıkartıldı...\nGeçersiz numarlar çıkarıldı, liste değişti, "
         u"lütfen kontrol edinz...\n"_qs},
        {{u"send"_qs, u"--to"_qs, u";;"_qs, u"--message"_qs, u"x"_qs}, u"Geçerli numara kalmadı...\n"_qs},
        // Only invalid numbers: on to the last check's message, as the compose window goes.
        {{u"send"_qs, u"--to"_qs, u"12345;0312 444 55 66"_qs, u"--message"_qs, u"x"_qs},
         u"12345 numarası geçersiz, gönderim listesinden çıkartıldı...\n03124445566 numarası geçersiz, gönderim "
         u"listesinden çıkartıldı...\nGeçersiz numarlar çıkarıldı, liste değişti, lütfen kontrol edinz...\nGeçerli "
         u"numara kalmadı...\n"_qs},
        {{u"send"_qs, u"--to"_qs, u"5321234567"_qs, u"--message"_qs, u"  "_qs}, u"Mesaj metni boş, gönderilmedi.\n"_qs},
        {{u"send"_qs, u"--to"_qs, u"5321234567"_qs, u"--message"_qs, u"x"_qs, u"--at"_qs, u"32132026"_qs},
         u"Gönderim zamanı GGAAYYYYSSDD biçiminde olmalıdır (örnek: 251220260930).\n"_qs},
        {{u"send"_qs, u"--to"_qs, u"5321234567"_qs, u"--message"_qs, u"Sayın <# AdiSoyadi #>"_qs},
         u"Kişiye özel alanlı (<# ... #>) mesajlar komut satırından gönderilemez.\n"_qs},
        {{u"send"_qs, u"--to"_qs, u"5321234567"_qs}, {}},
        {{u"gonder"_qs}, u"Bilinmeyen komut: gonder\nYardım için: lumosms-cli --help\n"_qs},
        {{u"send"_qs, u"--to"_qs, u"5321234567"_qs, u"--message"_qs, u"x"_qs, u"--fazla"_qs},
         u"Bilinmeyen seçenek: --fazla\nYardım için: lumosms-cli --help\n"_qs},
        {{u"status"_qs, u"987"_qs}, u"987 numaralı gönderim kaydı bulunamadı.\n"_qs},
    };
    for (const auto &c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.args.join(u' ').toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(r.err, c.message) << c.args.join(u' ').toStdString();
        }
    }
    EXPECT_TRUE(sends().isEmpty());
    EXPECT_TRUE(logRows().isEmpty());
}

TEST_F(Cli, TheSameTextToTheSameNumbersTodayIsSentAgainOnlyWithYes)
{
    account();
    const QStringList send{u"send"_qs, u"--to"_qs, u"5321234567;5331234567"_qs, u"--message"_qs, u"Veli toplantisi"_qs};
    const QString question = sentlog::repeatText(2, 1).replace(u'\r', u'\n');
    struct Case {
        QStringList args;
        int code;
        int sendings; // requests so far
        QString told; // on standard error
    } cases[] = {
        {{u"send"_qs, u"--to"_qs, u"5321234567"_qs, u"--message"_qs, u"Veli toplantisi"_qs}, 0, 1, {}},
        // No terminal to ask on: the question is told, answered no, and --yes is named.
        {send, 2, 1, question + u" (hayır)\nGönderilmedi; yine de göndermek için --yes ekleyiniz.\n"_qs},
        {send + QStringList{u"--yes"_qs}, 0, 2, question + u" (evet: --yes)\n"_qs},
        // Another text asks nothing.
        {{u"send"_qs, u"--to"_qs, u"5321234567"_qs, u"--message"_qs, u"Yarin tatil"_qs}, 0, 3, {}},
    };
    for (const Case &c : cases) {
        const qint64 before = sim.credit();
        const Result r = run(c.args);
        SCOPED_TRACE(r.err.toStdString());
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(sends().size(), c.sendings);
        EXPECT_EQ(r.err.contains(u"Yeniden gönderilsin mi?"_qs), !c.told.isEmpty());
        if (!c.told.isEmpty()) {
            EXPECT_TRUE(r.err.contains(sentlog::MsgRepeatTitle + u": "_qs + c.told));
        }
        if (c.code != 0) {
            EXPECT_EQ(sim.credit(), before);
        }
    }
}

TEST_F(Cli, MissingAccountAndUnreachableGateway)
{
    const Result none = run({u"send"_qs, u"--to"_qs, u"5321234567"_qs, u"--message"_qs, u"x"_qs});
    EXPECT_EQ(none.code, 2);
    EXPECT_EQ(none.err,
              u"Sms gönderim ayarlarınız yapılmamış!!!\nLütfen ana ekran menüsünden SMS GÖNDERİM AYARLARINA "
              u"girerek önce ayarlarınızı yapınız.\nAyarlarınız yapıldıktan sonra deneme kontorleri ile sms "
              u"göndermeye başlayabileceksiniz\n"_qs);

    account();
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString dead = u"http://127.0.0.1:"_qs + QString::number(probe.serverPort());
    probe.close();
    const Result r = run({u"--gateway"_qs, dead, u"send"_qs, u"--originator"_qs, u"X"_qs, u"--to"_qs, u"5321234567"_qs,
                          u"--message"_qs, u"x"_qs},
                         false);
    EXPECT_EQ(r.code, 3) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    // The row written before the request says it did not go.
    const auto rows = logRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(u"durumu"_qs).toString(), u"HATA:iletilemedi"_qs);
    EXPECT_TRUE(r.err.contains(u"Bu mesaj zaman aşımından dolayı gönderilemedi...."_qs)) << r.err.toStdString();

    const Result noAddress = run({u"credit"_qs}, false);
    EXPECT_EQ(noAddress.code, 3);
    EXPECT_TRUE(noAddress.err.contains(u"Sunucu adresi ayarlanmamış (smsSunucusu ayarı)"_qs)) << noAddress.err.toStdString();
}

TEST_F(Cli, CreditOriginatorsAndStatus)
{
    account();
    const Result credit = run({u"credit"_qs});
    EXPECT_EQ(credit.code, 0);
    EXPECT_EQ(credit.out, u"kalan:1000\n"_qs);
    QFile buff(home() + u"/buff.txt"_qs);
    ASSERT_TRUE(buff.open(QIODevice::ReadOnly));
    EXPECT_EQ(buff.readAll(), QByteArray("1000\r\n"));

    const Result orig = run({u"originators"_qs});
    EXPECT_EQ(orig.code, 0);
    EXPECT_EQ(orig.out, u"3421 LUMOOKUL\n3421 OKULSMS\n"_qs);

    const Result sent = run({u"send"_qs, u"--to"_qs, u"5321234567;5331234500;5341234599"_qs, u"--message"_qs, u"x"_qs});
    ASSERT_EQ(sent.code, 0) << sent.err.toStdString();
    const qint64 id = logRows().last().value(u"id"_qs).toLongLong();
    const Result status = run({u"status"_qs, QString::number(id)});
    EXPECT_EQ(status.code, 0) << status.err.toStdString();
    EXPECT_EQ(status.out,
              u"3491 iletilen: 5321234567\n3490 bekleyen: 3442\n3492 kapali: 5331234500\n3493 hatali: "
              u"5341234599\ndurumu: Kapandı, iletilen: 1, bekleyen: , hatali: 1, kapali: 1\n"_qs);
    const QVariantMap row = logRows().last();
    EXPECT_EQ(row.value(u"durumu"_qs).toString(), u"Kapandı"_qs);
    EXPECT_EQ(row.value(u"iletilen"_qs).toInt(), 1);
    EXPECT_EQ(row.value(u"kapali"_qs).toInt(), 1);
    EXPECT_EQ(row.value(u"hatali"_qs).toInt(), 1);
    EXPECT_TRUE(row.value(u"bekleyen"_qs).isNull());
}

#ifdef Q_OS_UNIX
TEST_F(Cli, AProgramFolderOthersMayChangeIsToldAndNoPasswordGoesThroughItsTemplate)
{
    ASSERT_EQ(run({u"settings"_qs, u"list"_qs}, false).code, 0);
    // Another teacher of the PC puts a template of their own in place of bag0.vtb.
    const QString swapped = dir.filePath(u"baskasinin.db"_qs);
    const QString bag0 = home() + u"/bag0.vtb"_qs;
    QByteArray original;
    {
        QFile f(bag0);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        original = f.readAll();
    }
    {
        QFile f(bag0);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(("Driver=QSQLITE;Database=" + swapped + ";").toUtf8());
    }
    ASSERT_TRUE(QFile::setPermissions(bag0,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                          QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));

    const Result r = run({u"account"_qs, u"set"_qs, u"--user"_qs, u"okul"_qs, u"--password"_qs}, false, "gizli\n");
    EXPECT_EQ(r.code, 4);
    EXPECT_TRUE(r.err.startsWith(u"GÜVENLİK UYARISI: Program klasöründeki şu dosya ve klasörleri"_qs)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"\nSMS hesap ayarları kaydedilmedi: veri tabanına "_qs + bag0 + u" bağlantı şablonuyla"_qs))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"\nchmod go-w '"_qs + bag0 + u"'\n"_qs)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(swapped));

    // The school's own template back, writable by its owner alone: trusted again, nothing told.
    {
        QFile f(bag0);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(original);
    }
    ASSERT_TRUE(QFile::setPermissions(bag0,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ReadOther));
    const Result ok = run({u"account"_qs, u"set"_qs, u"--user"_qs, u"okul"_qs, u"--password"_qs}, false, "gizli\n");
    EXPECT_EQ(ok.code, 0) << ok.err.toStdString();
    EXPECT_FALSE(ok.err.contains(u"GÜVENLİK"_qs)) << ok.err.toStdString();
}
#endif

TEST_F(Cli, SettingsAndAccountKeepSecretsOffTheConsole)
{
    const QString warning = u"Uyarı: komut satırına yazılan şifreyi bu bilgisayarın öteki kullanıcıları da görebilir "
                            u"(ps). Şifreyi --password yazıp değerini vermeden, standart girişten giriniz.\n"_qs;
    // Without a value, or with "-", the password comes from standard input (the simulator's own).
    for (const QStringList &tail : {QStringList{u"--password"_qs}, QStringList{u"--password"_qs, u"-"_qs},
                                    QStringList{u"--password"_qs, u"--sender"_qs, u"LİSE"_qs}}) {
        const Result given = run({u"account"_qs, u"set"_qs, u"--user"_qs, u"okul"_qs, u"--password"_qs, u"x"_qs}, false);
        EXPECT_EQ(given.code, 0);
        EXPECT_EQ(given.err, warning);
        const Result set = run(QStringList{u"account"_qs, u"set"_qs, u"--user"_qs, u"okul"_qs} + tail, true, "gizli\n");
        EXPECT_EQ(set.code, 0) << set.err.toStdString();
        EXPECT_FALSE((set.out + set.err).contains(u"gizli"_qs));
        EXPECT_FALSE(set.err.contains(warning)) << set.err.toStdString();
        // The originator list needs the password: it was stored as typed.
        EXPECT_EQ(run({u"originators"_qs}).code, 0) << tail.join(u' ').toStdString();
        EXPECT_EQ(sim.last(u"/orgsms.php"_qs).fields.at(1), (Piece{u"parola"_qs, u"***"_qs}));
    }
    ASSERT_EQ(run({u"credit"_qs}).code, 0);
    EXPECT_EQ(sim.last(u"/zzz_kln.php"_qs).fields, (Pieces{{u"kadi"_qs, u"okul"_qs}}));

    struct Case {
        QStringList args;
        int code;
        QString out;
    } cases[] = {
        {{u"settings"_qs, u"set"_qs, u"zamanAsimi"_qs, u"30"_qs}, 0, u"zamanAsimi ayarı kaydedildi.\n"_qs},
        {{u"settings"_qs, u"get"_qs, u"zamanAsimi"_qs}, 0, u"30\n"_qs},
        {{u"settings"_qs, u"set"_qs, u"smsSunucusu"_qs, u"http://kayitli"_qs}, 0, u"smsSunucusu ayarı kaydedildi.\n"_qs},
        {{u"settings"_qs, u"get"_qs, u"vtSifre"_qs}, 2, QString()},
        {{u"settings"_qs, u"get"_qs, u"../../x"_qs}, 2, QString()},
        {{u"settings"_qs, u"set"_qs, u"yok"_qs, u"1"_qs}, 2, QString()},
        // An address is checked as the settings window checks it, and a bad one is not stored.
        {{u"settings"_qs, u"set"_qs, u"durumSunucusu"_qs, u"okul:gizli@durum.ornek"_qs}, 2, QString()},
        {{u"settings"_qs, u"set"_qs, u"yardimSitesi"_qs, u"https://okul:gizli@yardim.ornek"_qs}, 2, QString()},
    };
    for (const auto &c : cases) {
        const Result r = run(c.args, false);
        EXPECT_EQ(r.code, c.code) << c.args.join(u' ').toStdString();
        EXPECT_EQ(r.out, c.out) << c.args.join(u' ').toStdString();
    }
    EXPECT_EQ(run({u"settings"_qs, u"get"_qs, u"yardimSitesi"_qs}, false).out.contains(u"gizli"_qs), false);
    // "Bağlantıyı Dene" of the settings window.
    const Result tried = run({u"settings"_qs, u"test"_qs}, true);
    EXPECT_EQ(tried.code, 0) << tried.err.toStdString();
    EXPECT_TRUE((tried.out + tried.err).contains(connection::MsgConnected.arg(QStringLiteral("1000")).replace(u'\r', u'\n')))
        << (tried.out + tried.err).toStdString();
    const Result unreachable = run({u"settings"_qs, u"test"_qs}, false);
    EXPECT_EQ(unreachable.code, 1);
    EXPECT_TRUE(unreachable.err.contains(u"SMS sunucusuna ulaşılamadı."_qs)) << unreachable.err.toStdString();
    // A run's --gateway wins over the stored address and is not stored.
    EXPECT_EQ(run({u"settings"_qs, u"get"_qs, u"smsSunucusu"_qs}, true).out, sim.baseUrl() + u'\n');
    EXPECT_EQ(run({u"settings"_qs, u"get"_qs, u"smsSunucusu"_qs}, false).out, u"http://kayitli\n"_qs);

    const Result list = run({u"settings"_qs, u"list"_qs}, false);
    EXPECT_EQ(list.code, 0);
    EXPECT_TRUE(list.out.contains(u"zamanAsimi\tsunucu zaman aşımı (saniye)\tvarsayılan: 60\tdeğer: 30\n"_qs))
        << list.out.toStdString();
    EXPECT_TRUE(list.out.contains(u"vtSifre\tveri tabanı şifresi (#SIFRE#)\tvarsayılan: (gizli)\tdeğer: (gizli)\n"_qs));
    EXPECT_FALSE(list.out.contains(u"kestane"_qs));
}

TEST_F(Cli, SheetCommandShowsAWorkbookAsTheProgramReadsIt)
{
    const Result missing = run({u"sheet"_qs, dir.filePath(u"yok.xlsx"_qs)}, false);
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains(u"yok.xlsx"_qs)) << missing.err.toStdString();
    EXPECT_EQ(run({u"sheet"_qs}, false).code, 2);

    const QString fixture = QStringLiteral(LUMO_TEST_SOURCE_DIR) + u"/tests/fixtures/devamsizlik_toplam.xlsx"_qs;
    ASSERT_TRUE(QFile::exists(fixture)) << fixture.toStdString();
    const Result r = run({u"sheet"_qs, fixture}, false);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(u"Sayfalar: "_qs)) << r.out.toStdString();
    EXPECT_FALSE(QDir(home()).exists()); // the program folder is not touched

    // LibreOffice's .ods: merged cells keep their value at the top left only.
    const Result ods = run({u"sheet"_qs, QStringLiteral(LUMO_TEST_SOURCE_DIR) + u"/tests/fixtures/hucre_turleri.ods"_qs,
                            u"--sheet"_qs, u"birleşik"_qs},
                           false);
    EXPECT_EQ(ods.code, 0) << ods.err.toStdString();
    EXPECT_EQ(ods.out,
              u"Sayfalar: Sayfa1, Birleşik, Tekrarlar\nSınıf\tÖğrenci\tPuan\n9-A Şubesi\t\t85\n"
              "9-B\tAyşe Yılmaz\t90\n\tMehmet Öztürk\t70\n"_qs);
}

TEST_F(Cli, AListLongerThanOneFieldGoesInPartsWithoutCuttingAnyone)
{
    account();
    // The simulator's starting credit of 1000 would not cover 3000 recipients.
    sim.setCredit(10000);
    QString list;
    // Each entry is 12 characters, "05999", six digits and the semicolon, which makes 36000 in
    // all.
    for (int i = 0; i < 3000; ++i)
        list += QStringLiteral("05999%1;").arg(100000 + i);
    const Result r = run({u"send"_qs, u"--to"_qs, list, u"--message"_qs, u"Duyuru"_qs});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    QString sent;
    for (const auto &s : sends())
        sent += field(s, u"to"_qs);
    EXPECT_EQ(sends().size(), 2);
    // Joining the parts must give the typed list exactly. An entry cut in two, lost, repeated or
    // moved would show here.
    EXPECT_EQ(sent, list);
    const auto rows = logRows();
    ASSERT_EQ(rows.size(), 2);
    // Only the sum is fixed; where the list is divided between the two rows is left open.
    EXPECT_EQ(rows[0].value(u"mesajadedi"_qs).toInt() + rows[1].value(u"mesajadedi"_qs).toInt(), 3000);
    EXPECT_EQ(sim.credit(), 10000 - 3000);
}

TEST_F(Cli, ATransportFailureShowsNoPasswordAndItsLinesAsLines)
{
    account(u"S3cr3t!pw"_qs);
    const Result sent = run(
        {u"send"_qs, u"--originator"_qs, u"X"_qs, u"--to"_qs, u"5321234567"_qs, u"--message"_qs, u"x"_qs});
    ASSERT_EQ(sent.code, 1) << sent.err.toStdString(); // refused: the simulator knows another password
    const qint64 id = logRows().last().value(u"id"_qs).toLongLong();
    // A status address the gateway does not serve: it answers 404, and the platform's text holds
    // the whole address.
    const Result r = run({u"--gateway"_qs, sim.baseUrl(), u"--status-url"_qs, sim.baseUrl() + u"/yok.php"_qs, u"status"_qs,
                          QString::number(id)},
                         false);
    EXPECT_EQ(r.code, 3);
    EXPECT_TRUE(r.err.startsWith(u"Sunucuda istenen sayfa bulunamadı (HTTP 404).\nAyarlardaki sunucu adresini kontrol "
                                 u"ediniz.\nAyrıntı: "_qs))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"parola=***&"_qs)) << r.err.toStdString();
    EXPECT_FALSE((r.out + r.err).contains(u"S3cr3t"_qs)) << r.err.toStdString();
    EXPECT_FALSE((r.out + r.err).contains(u'\r'));
}

TEST_F(Cli, SendTellsTheCostAndGoesOnlyWithYes)
{
    account();
    ASSERT_EQ(run({u"settings"_qs, u"set"_qs, u"kontorSorusuSiniri"_qs, u"0"_qs}, false).code, 0);
    QFile buff(home() + u"/buff.txt"_qs);
    ASSERT_TRUE(buff.open(QIODevice::WriteOnly));
    buff.write("4953\r\n");
    buff.close();
    const QStringList send{u"send"_qs,      u"--originator"_qs,   u"X"_qs, u"--to"_qs, u"5321234567;5331234567"_qs,
                           u"--message"_qs, u"Veli toplantisi"_qs};
    const QString line = u"Gönderim özeti: 2 alıcı, 2 SMS (1 birim), kalan kontör 4953. Gönderilsin mi?"_qs;
    const Result no = run(send);
    EXPECT_EQ(no.code, 2);
    EXPECT_EQ(no.err, line + u" (hayır)\nGönderilmedi; yine de göndermek için --yes ekleyiniz.\n"_qs);
    EXPECT_TRUE(sends().isEmpty());
    const Result yes = run(send + QStringList{u"--yes"_qs});
    EXPECT_EQ(yes.code, 0) << yes.err.toStdString();
    EXPECT_TRUE(yes.err.startsWith(line + u" (evet: --yes)\n"_qs)) << yes.err.toStdString();
    EXPECT_EQ(sends().size(), 1);
    // The credit the answer brought is the next question's.
    const Result next = run(
        {u"send"_qs, u"--originator"_qs, u"X"_qs, u"--to"_qs, u"5321234567"_qs, u"--message"_qs, u"Baska"_qs});
    EXPECT_TRUE(next.err.startsWith(u"Gönderim özeti: 1 alıcı, 1 SMS (1 birim), kalan kontör 998. Gönderilsin mi?"_qs))
        << next.err.toStdString();
}

TEST_F(Cli, StopListNumbersNeverReachTheGatewayAndRepeatsGoOnceWithOnce)
{
    account();
    struct Step {
        QStringList args;
        int code;
        QString err;
    } steps[] = {
        {{u"stoplist"_qs, u"add"_qs, u"+90 533 123 45 67"_qs, u"--note"_qs, u"veli dilekçesi"_qs},
         0,
         u"5331234567 listeye eklendi.\n"_qs},
        {{u"stoplist"_qs, u"add"_qs, u"05331234567"_qs}, 0, u"5331234567 zaten listede.\n"_qs},
        {{u"stoplist"_qs, u"add"_qs, u"0312 444"_qs},
         2,
         u"0312 444 geçerli bir cep telefonu numarası değil, listeye eklenmedi.\n"_qs},
        {{u"stoplist"_qs, u"remove"_qs, u"5441112233"_qs}, 2, u"5441112233 listede yok.\n"_qs},
    };
    for (const Step &s : steps) {
        const Result r = run(s.args, false);
        EXPECT_EQ(r.code, s.code) << s.args.join(u' ').toStdString();
        EXPECT_EQ(r.err, s.err) << s.args.join(u' ').toStdString();
    }
    QFile list(dir.filePath(u"liste.txt"_qs));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("0544 111 22 33;not\r\nyanlis\r\n");
    list.close();
    const Result imported = run({u"stoplist"_qs, u"import"_qs, list.fileName()}, false);
    EXPECT_EQ(imported.code, 0);
    EXPECT_EQ(
        imported.err,
        u"1 numara eklendi, 0 numara zaten listedeydi.\n1 satır geçerli bir cep telefonu numarası değildi: yanlis\n"_qs);
    const Result listed = run({u"stoplist"_qs, u"list"_qs}, false);
    const QStringList lines = listed.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(u"5331234567;"_qs) && lines[0].endsWith(u";veli dilekçesi"_qs)) << lines[0].toStdString();
    // An import without a note notes the file it came from, as the window does.
    EXPECT_TRUE(lines[1].startsWith(u"5441112233;"_qs) && lines[1].endsWith(u";liste.txt"_qs)) << lines[1].toStdString();

    // One parent's phone twice, and an opted-out one: --once sends one message per number.
    const Result sent = run({u"send"_qs, u"--once"_qs, u"--originator"_qs, u"X"_qs, u"--to"_qs,
                             u"5321234567;05321234567;05331234567"_qs, u"--message"_qs, u"Toplanti"_qs});
    EXPECT_EQ(sent.code, 0) << sent.err.toStdString();
    EXPECT_TRUE(
        sent.err.contains(u"1 numara mesaj almak istemeyenler listesinde olduğu için gönderimden çıkarıldı: 05331234567"_qs))
        << sent.err.toStdString();
    EXPECT_TRUE(sent.err.contains(
        u"Her numaraya bir kez gönderilsin mi?\n(Hayır: listedeki her kayda ayrı mesaj gider.) (evet: --once)"_qs));
    ASSERT_EQ(sends().size(), 1);
    EXPECT_EQ(sends()[0].fields.last(), (Piece{u"to"_qs, u"5321234567;"_qs}));
    for (const auto &req : sim.journal())
        for (const auto &[n, v] : req.fields)
            EXPECT_FALSE(v.contains(u"5331234567"_qs)) << n.toStdString();
    const auto rows = logRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value(u"durumu"_qs).toString(), durum::OptedOut);
    EXPECT_EQ(rows[0].value(u"kime"_qs).toString(), u"05331234567;"_qs);
    EXPECT_EQ(rows[1].value(u"kime"_qs).toString(), u"5321234567;05321234567;"_qs);

    const Result removed = run({u"stoplist"_qs, u"remove"_qs, u"+905331234567"_qs}, false);
    EXPECT_EQ(removed.code, 0);
    EXPECT_EQ(removed.err, u"5331234567 listeden çıkarıldı.\n"_qs);
}

// "send --test": the text to the school's own phone alone, logged as a test that no later
// sending of the same text counts as a repeat.
TEST_F(Cli, TestMessageGoesToTheTestNumberAndCountsAsNoRepeat)
{
    account();
    const QStringList test{u"send"_qs, u"--test"_qs, u"--yes"_qs, u"--message"_qs, u"Veli toplantisi"_qs};
    Result r = run(test);
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(testsend::MsgNoNumber)) << r.err.toStdString();
    EXPECT_TRUE(sends().isEmpty());

    r = run({u"settings"_qs, u"set"_qs, u"testNumarasi"_qs, u"0312 444 55 66"_qs});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(testsend::MsgBadNumber.arg(u"0312 444 55 66"_qs))) << r.err.toStdString();
    ASSERT_EQ(run({u"settings"_qs, u"set"_qs, u"testNumarasi"_qs, u"05559998877"_qs}).code, 0);

    r = run(test);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    ASSERT_EQ(sends().size(), 1);
    EXPECT_EQ(field(sends().last(), u"to"_qs), u"05559998877;"_qs);
    EXPECT_EQ(field(sends().last(), u"msjj"_qs), u"Veli toplantisi"_qs);
    ASSERT_EQ(logRows().size(), 1);
    EXPECT_EQ(logRows().last().value(u"mesaj"_qs).toString(), testsend::LogMark + u"Veli toplantisi"_qs);

    // The real text to the same phone is no repeat of the test.
    r = run({u"send"_qs, u"--to"_qs, u"05559998877"_qs, u"--message"_qs, u"Veli toplantisi"_qs});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(sentlog::MsgRepeatTitle));
    EXPECT_EQ(sends().size(), 2);
}

// "resend-undelivered": the simulator reports …00 closed and …99 failed, the rest delivered; only
// those two go again, through send and its checks (the repeat question wants --yes).
TEST_F(Cli, ResendUndeliveredSendsOnlyTheRecipientsNotReached)
{
    account();
    Result r = run({u"send"_qs, u"--yes"_qs, u"--to"_qs, u"05321234567;05331234500;05341234599"_qs, u"--message"_qs,
                    u"Veli toplantisi"_qs});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString id = logRows().last().value(u"id"_qs).toString();

    r = run({u"resend-undelivered"_qs, id});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(sentlog::MsgUndeliveredTaken.arg(3).arg(1).arg(2))) << r.err.toStdString();
    EXPECT_EQ(sends().size(), 1);

    r = run({u"resend-undelivered"_qs, id, u"--yes"_qs});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    ASSERT_EQ(sends().size(), 2);
    EXPECT_EQ(field(sends().last(), u"to"_qs), u"05331234500;05341234599;"_qs);
    EXPECT_EQ(field(sends().last(), u"msjj"_qs), u"Veli toplantisi"_qs);
    EXPECT_EQ(logRows().last().value(u"kime"_qs).toString(), u"05331234500;05341234599;"_qs);
}
