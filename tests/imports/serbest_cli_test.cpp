// lumosms-cli serbest-excel: the window's code on a program folder of its own.
#include "cli.h"
#include "core/database.h"
#include "imports/serbestexcel.h"
#include "messaging/sentlog.h"
#include "support/gatewaysim.h"
#include "support/cliprocess.h"
#include "support/programfixture.h"
#include "tablesheet.h"

#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::test;

namespace {

// Each test starts the real program on a folder prepared here and judges it by exit code, output
// and the requests that reach a simulated gateway.
class SerbestCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The three students differ in their numbers: one with a leading zero, one without, and
        // one left empty, which must not get a message.
        fx.openContacts();
        fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Telefon1) VALUES (101, 'Ali Yılmaz', "
                               "'05321112233'), (102, 'Ayşe Kaya', '5441112233'), (103, 'Zeynep Şahin', '')"));
        // Without a WHERE the account name and password go to every user row, so it does not
        // matter which user the program sends as.
        fx.exec(QStringLiteral("UPDATE kullanicilar SET nilosms_kullaniciAdi='okul', nilosms_sifresi='gizli'"));
        sheet = fx.path(QStringLiteral("notlar.xlsx"));
        // The row of 103, who has no number, stands between the two that can be sent. If leaving
        // it out dropped only the number or only the message, the later pair would no longer
        // match.
        writeTableSheet(sheet,
                        {{QStringLiteral("no"), QStringLiteral("yazili1")},
                         {QStringLiteral("101"), QStringLiteral("85")},
                         {QStringLiteral("103"), QStringLiteral("60")},
                         {QStringLiteral("102"), QStringLiteral("70")}});
    }
    // Every call is a new process. What one run leaves for the next, such as a setting or a sent
    // message, has to pass through the files on disk.
    ProcessResult cli(const QStringList &args)
    {
        return runIsolated(QStringLiteral(LUMO_CLI_PATH), QStringList{QStringLiteral("--home"), fx.root()} + args,
                           fx.path(QStringLiteral("home")));
    }
    // The arguments common to the tests; options for previewing or sending are appended. The line
    // break in the message text is there to show that matching removes it: 101 with the mark 85
    // gives "Ali Yılmaz85".
    QStringList matching() const
    {
        return {QStringLiteral("serbest-excel"), sheet,
                QStringLiteral("--match"),       QStringLiteral("ogrencino=no"),
                QStringLiteral("--number"),      QStringLiteral("Program.Telefon1"),
                QStringLiteral("--message"),     QStringLiteral("<# Program.AdiSoyadi #>\n<# Excel.yazili1 #>")};
    }

    ProgramFixture fx;
    QString sheet;
};

TEST_F(SerbestCli, ListsPreviewsAndSendsWhatTheWindowBuilds)
{
    // With neither --preview nor --send the messages are only listed: number, tab and text on the
    // standard output, remarks about left-out rows and the totals on the error output.
    const ProcessResult list = cli(matching());
    EXPECT_EQ(list.code, cli::Ok);
    EXPECT_EQ(list.outLines(),
              (QStringList{QStringLiteral("05321112233\tAli Yılmaz85"), QStringLiteral("5441112233\tAyşe Kaya70")}));
    // The two spaces are intended: the number would stand between them, and for 103 it is empty.
    EXPECT_TRUE(list.err.contains(QStringLiteral("103 için  numarası geçersiz...")));
    EXPECT_TRUE(list.err.contains(QStringLiteral("3 satır okundu, 2 mesaj hazır.")));

    // Preview rows count from 0 without the heading and include rows that cannot be sent: 0 is
    // 101, 1 is 103 and 2 is 102.
    const ProcessResult preview = cli(matching() + QStringList{QStringLiteral("--preview"), QStringLiteral("2")});
    EXPECT_EQ(preview.outLines(),
              (QStringList{QStringLiteral("gönderilecek no:5441112233"), QStringLiteral("Mesaj:Ayşe Kaya70")}));

    GatewaySim sim;
    ASSERT_TRUE(sim.start()) << sim.error().toStdString();
    const ProcessResult sent = cli(
        QStringList{QStringLiteral("--gateway"), sim.baseUrl()} + matching() +
        QStringList{QStringLiteral("--send"), QStringLiteral("--originator"), QStringLiteral("OKUL")});
    EXPECT_EQ(sent.code, cli::Ok) << sent.err.toStdString();
    const GatewaySim::Request r = sim.last(QStringLiteral("/zzz_get62.php"));
    // The fields are compared by position as well as by name and value, so a change in their order
    // fails here.
    EXPECT_EQ(r.fields.value(3), Piece(QStringLiteral("ack"), QStringLiteral("SerbestEXCEL")));
    // Each message is preceded by "|" and each number by "#". The two lists are paired by position
    // alone: the second text belongs to the second number.
    EXPECT_EQ(r.fields.value(4), Piece(QStringLiteral("msjj"), QStringLiteral("|Ali Yılmaz85|Ayşe Kaya70")));
    EXPECT_EQ(r.fields.value(5), Piece(QStringLiteral("to"), QStringLiteral("#05321112233#5441112233")));
    // Read through the test's own connection after the program has ended, so the record of the
    // sending must have reached the database file.
    EXPECT_EQ(fx.store->contacts().scalar(QStringLiteral("SELECT durumu FROM mesajlar")).toString(),
              QStringLiteral("Beklemede"));
}

TEST_F(SerbestCli, TheSameMessagesGoAgainTodayOnlyWithYes)
{
    GatewaySim sim;
    ASSERT_TRUE(sim.start()) << sim.error().toStdString();
    const QStringList send = QStringList{QStringLiteral("--gateway"), sim.baseUrl()} + matching() +
        QStringList{QStringLiteral("--send"), QStringLiteral("--originator"), QStringLiteral("OKUL")};
    // The text for windows breaks its lines with CR, while the command line prints LF. Both
    // arguments are 2 because both messages of the run have been sent before.
    const QString question = sentlog::repeatText(2, 2).replace(u'\r', u'\n');
    // The cases build on one another and must keep their order: the first sends, the second is
    // refused as a repeat, the third repeats with consent. `sendings` is the total so far, hence
    // 1, 1, 2.
    struct Case {
        QStringList extra;
        int code;
        int sendings;
        QString told;
    } cases[] = {
        {{}, cli::Ok, 1, {}},
        {{}, cli::BadInput, 1, question + QStringLiteral(" (hayır)\nGönderilmedi; yine de göndermek için --yes ekleyiniz.")},
        {{QStringLiteral("--yes")}, cli::Ok, 2, question + QStringLiteral(" (evet: --yes)")},
    };
    for (const Case &c : cases) {
        // Taken anew before each run, since the earlier sendings may have changed the credit.
        const qint64 before = sim.credit();
        const ProcessResult r = cli(send + c.extra);
        SCOPED_TRACE(r.err.toStdString());
        EXPECT_EQ(r.code, c.code);
        // The journal keeps the requests of all runs and may hold other paths too; each comparison
        // adds 1 for a sending and 0 otherwise.
        int sendings = 0;
        for (const GatewaySim::Request &q : sim.journal())
            sendings += q.path == QStringLiteral("/zzz_get62.php");
        EXPECT_EQ(sendings, c.sendings);
        // Checks both directions: the question appears when a text is expected and stays away on
        // the first sending.
        EXPECT_EQ(r.err.contains(QStringLiteral("Yeniden gönderilsin mi?")), !c.told.isEmpty());
        if (!c.told.isEmpty()) {
            EXPECT_TRUE(r.err.contains(sentlog::MsgRepeatTitle + QStringLiteral(": ") + c.told));
        }
        // A refused repeat must cost nothing.
        if (c.code != cli::Ok) {
            EXPECT_EQ(sim.credit(), before);
        }
    }
}

// The sheet's numbers carry no name tag: the number itself says who was left out.
TEST_F(SerbestCli, TheCostOfTheFilledMessagesAndAnOptedOutParent)
{
    GatewaySim sim;
    ASSERT_TRUE(sim.start()) << sim.error().toStdString();
    // Both preparations are made through the program itself and need ASSERT: if either failed, the
    // question checked below would rest on a wrong starting point.
    ASSERT_EQ(cli({QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("kontorSorusuSiniri"),
                   QStringLiteral("0")})
                  .code,
              cli::Ok);
    ASSERT_EQ(cli({QStringLiteral("stoplist"), QStringLiteral("add"), QStringLiteral("5441112233")}).code, cli::Ok);
    const QStringList send = QStringList{QStringLiteral("--gateway"), sim.baseUrl()} + matching() +
        QStringList{QStringLiteral("--send"), QStringLiteral("--originator"), QStringLiteral("OKUL")};
    // The cost is counted after the opted-out number is gone: two messages are ready, one is taken
    // away, which leaves 1 recipient and 1 SMS.
    const QString told = QStringLiteral(
        "Gönderim özeti: 1 numara mesaj almak istemeyenler listesinde olduğu için gönderimden "
        "çıkarıldı: 5441112233\n1 alıcı, 1 SMS (1 birim), kalan kontör bilinmiyor. Gönderilsin mi?");
    const ProcessResult no = cli(send);
    EXPECT_EQ(no.code, cli::BadInput);
    EXPECT_TRUE(no.err.contains(told + QStringLiteral(" (hayır)\nGönderilmedi; yine de göndermek için --yes ekleyiniz.")))
        << no.err.toStdString();
    // Other requests are allowed, but without consent none may go to the sending address.
    for (const GatewaySim::Request &q : sim.journal())
        EXPECT_NE(q.path, QStringLiteral("/zzz_get62.php"));

    const ProcessResult yes = cli(send + QStringList{QStringLiteral("--yes")});
    EXPECT_EQ(yes.code, cli::Ok) << yes.err.toStdString();
    EXPECT_TRUE(yes.err.contains(told + QStringLiteral(" (evet: --yes)"))) << yes.err.toStdString();
    const GatewaySim::Request r = sim.last(QStringLiteral("/zzz_get62.php"));
    // The text for 5441112233 has left the list together with its number, so the remaining text
    // still stands opposite its own recipient.
    EXPECT_EQ(r.fields.value(4), Piece(QStringLiteral("msjj"), QStringLiteral("|Ali Yılmaz85")));
    EXPECT_EQ(r.fields.value(5), Piece(QStringLiteral("to"), QStringLiteral("#05321112233")));
    // Looks through every field of every request, not just the sending, so the opted-out number
    // may not reach the gateway in any form.
    for (const auto &req : sim.journal())
        for (const auto &[n, v] : req.fields)
            EXPECT_FALSE(v.contains(QStringLiteral("5441112233"))) << n.toStdString();
}

TEST_F(SerbestCli, WrongInputIsRefused)
{
    // The two failure codes are told apart: wrong arguments and a text that is too long end with
    // BadInput, a workbook or column that is not there with DataFailure.
    struct Case {
        QStringList args;
        int code;
        QString err;
    } cases[] = {
        {{QStringLiteral("serbest-excel"), sheet}, cli::BadInput, QStringLiteral("Kullanım: lumosms-cli serbest-excel")},
        {matching() + QStringList{QStringLiteral("--preview"), QStringLiteral("x")}, cli::BadInput,
         QStringLiteral("--preview bir satır numarası ister")},
        {QStringList{QStringLiteral("serbest-excel"), fx.path(QStringLiteral("yok.xlsx")), QStringLiteral("--number"),
                     QStringLiteral("Excel.tel"), QStringLiteral("--message"), QStringLiteral("x")},
         cli::DataFailure, QString()},
        {QStringList{QStringLiteral("serbest-excel"), sheet, QStringLiteral("--number"), QStringLiteral("Excel.tel"),
                     QStringLiteral("--message"), QStringLiteral("x")},
         cli::DataFailure, QStringLiteral("\"Sayfa1\" sayfasında \"tel\" adlı bir sütun yok.")},
        {matching() + QStringList{QStringLiteral("--message"), QString(160, u'x')}, cli::BadInput, serbest::MsgTooLong},
    };
    // The error text is compared from its beginning, so the reason has to come first and more may
    // follow. The standard output stays empty: a refused call leaves no partial list there.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ProcessResult r = cli(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.startsWith(c.err)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

} // namespace
