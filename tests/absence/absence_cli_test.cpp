// lumosms-cli absence: the windows' import code on a program folder of its own.
#include "absencefixture.h"
#include "support/marking.h"

#include "absence/dailyimport.h"
#include "absence/noticesender.h"
#include "cli.h"
#include "core/errors.h"
#include "core/textfile.h"
#include "imports/sheetreader.h"
#include "support/gatewaysim.h"
#include "support/cliprocess.h"

using namespace lumo;
using lumo::test::AbsenceTest;
using lumo::test::fixture;

namespace {
using AbsenceCli = test::AbsenceCliTest;
} // namespace

// For each report the window's import function runs first and its stored lines become the
// expectation; then the command imports the same file and must print those lines. A difference
// therefore means that the two ways have drifted apart, whatever the reports contain.
TEST_F(AbsenceCli, ImportStoresWhatTheWindowCodeStores)
{
    for (const char *name : {"gunluk_ayrintili.xls", "gunluk_ayrintili.xlsx", "gunluk_ayrintili_hatali.xlsx"}) {
        SCOPED_TRACE(name);
        const QString file = fixture(QString::fromLatin1(name));
        auto sheet = openReportSheet(file);
        try {
            // A DataError is accepted here, because the lines that the import left behind are
            // still what the command has to match.
            importDetailedReport(*sheet, QDate(2026, 12, 15), list, students_, fx.prompter);
        } catch (const DataError &) {}
        const QStringList expected = lines();
        const Result r = cli({QStringLiteral("absence"), QStringLiteral("import"), file, QStringLiteral("--day"),
                              QStringLiteral("2026-12-15")});
        EXPECT_EQ(r.out, expected);
        // Messages go to standard error and the list to standard output, so each can be compared
        // without the other. The count of 6 is expected for the faulty report too.
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("6 adet kayıt bulundu\n"))) << r.err.toStdString();
        // The expected exit code follows from the file name: a name with "hatali" must give
        // BadInput even though its lines are still printed.
        EXPECT_EQ(r.code, QString::fromLatin1(name).contains(QStringLiteral("hatali")) ? cli::BadInput : cli::Ok);
        // A second process reads the list back, which shows that the printed lines were also
        // stored and that importing over the window's rows did not double them.
        EXPECT_EQ(cli({QStringLiteral("absence"), QStringLiteral("list")}).out, expected);
    }
}

// The in-day window's work on the command line: the row count told as the window tells it, the
// notices it would send listed, sent with --send through the window's run and its questions,
// and the detailed window's list left as it was.
TEST_F(AbsenceCli, InDayReportIsListedAndSentAsTheWindowDoes)
{
    test::GatewaySim sim;
    ASSERT_TRUE(sim.start()) << sim.error().toStdString();
    // The Gonderen value set here is the closing signature of both notices expected below.
    fx.exec(QStringLiteral("UPDATE kullanicilar SET \"Gonderen\"='ATATÜRK AL', \"nilosms_kullaniciAdi\"='okul', "
                           "\"nilosms_sifresi\"='gizli'"));
    auto sheet = openReportSheet(fixture(QStringLiteral("gunluk_ayrintili.xls")));
    // The detailed list is filled beforehand so that each in-day run can be shown to leave it
    // alone. It must not be empty, or the later comparisons with `listBefore` would prove little.
    importDetailedReport(*sheet, QDate(2026, 12, 15), list, students_, fx.prompter);
    const QStringList listBefore = lines();
    ASSERT_FALSE(listBefore.isEmpty());

    // Every run is the same in-day import pointed at the simulator; only the options in `extra`
    // differ, so a different outcome comes from them or from what earlier runs sent.
    auto inday = [&](QStringList extra) {
        return cli(QStringList{QStringLiteral("--gateway"), sim.baseUrl(), QStringLiteral("absence"),
                               QStringLiteral("import"), fixture(QStringLiteral("gunluk_gun_ici.xlsx")),
                               QStringLiteral("--kind"), QStringLiteral("inday"), QStringLiteral("--types"),
                               QStringLiteral("D,ÖY,SY"), QStringLiteral("--end")} +
                   extra);
    };
    const QString notice101 = QStringLiteral("Sayın Velimiz; öğrenciniz Ali Yılmaz, 15 Aralık Salı günü, 1 Gün(Tam Gün) "
                                             "derslere girmemiştir. Bilgilerinize. ATATÜRK AL");
    const QString notice102 = QStringLiteral("Sayın Velimiz; öğrenciniz Ayşe Kaya, 15 Aralık Salı günü, 0,5 Gün(Öğleden "
                                             "Sonra Yarım Gün) derslere girmemiştir. Bilgilerinize. ATATÜRK AL");
    // The fields are student number, day, type, number of days, recipient and notice text. Type D
    // gives "1" and "1 Gün(Tam Gün)" in the text, type ÖY gives "0,5" with a decimal comma and the
    // half-day wording.
    const QStringList listed{
        QStringLiteral("101|2026-12-15|D|1|05321112233 \"101,Ali Yılmaz\"|") + notice101,
        QStringLiteral("102|2026-12-15|ÖY|0,5|5441112233 \"102,Ayşe Kaya\"|") + notice102,
    };
    // The report is of 15.12.2026, so its four rows of the ticked types are of another day.
    const QString otherDay = absence::otherDayText(4, QDate::currentDate());

    // The cases run in order against one simulator, so `requests` is a running total: 0 through
    // the first four and 1 after the last. A declined question lists nothing; that is Ok for a
    // plain listing but BadInput once --send was given. With --new-only the result is empty and
    // Ok, since every row is of another day. --yes alone lists the notices without sending them.
    const struct {
        QStringList extra;
        int code;
        QStringList out;
        QString answer; // the other-day question's answer as printed
        int requests;   // requests the simulator received so far
    } cases[] = {
        {{}, cli::Ok, {}, QStringLiteral(" (hayır)"), 0},
        {{QStringLiteral("--yes")}, cli::Ok, listed, QStringLiteral(" (evet)"), 0},
        {{QStringLiteral("--new-only")}, cli::Ok, {}, QStringLiteral(" (Yalnız bugünküleri gönder)"), 0},
        {{QStringLiteral("--send")}, cli::BadInput, {}, QStringLiteral(" (hayır)"), 0},
        {{QStringLiteral("--send"), QStringLiteral("--yes")}, cli::Ok, listed, QStringLiteral(" (evet)"), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.extra.join(u' ').toStdString());
        const Result r = inday(c.extra);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_EQ(r.out, c.out);
        // The count of 5 covers the whole report, not only the ticked types, and stands first on
        // standard error whatever the options are.
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("5 adet kayıt alındı...\nDevam etmeyen öğrenciler(5), tarih: 15 "
                                                    "Aralık 2026 Salı\n")))
            << r.err.toStdString();
        // The question is printed with its answer behind it in brackets, so a log shows what was
        // asked and how it was decided.
        EXPECT_TRUE(r.err.contains(textfile::toLf(otherDay) + c.answer)) << r.err.toStdString();
        EXPECT_EQ(sim.journal().size(), c.requests);
        // Checked after every case, the sending ones included: in-day rows must not enter the
        // stored list.
        EXPECT_EQ(lines(), listBefore);
    }
    // Only the last case reached the gateway, so this is its request.
    const test::GatewaySim::Request sent = sim.last(QStringLiteral("/zzz_get62.php"));
    EXPECT_EQ(test::field(sent.fields, QStringLiteral("ack")), QStringLiteral("devam bildirim"));
    // Recipients are packed into one field with "#" before each, and the texts into another with
    // "|" after each. Both keep the same order, so the first text belongs to 101 and the second to
    // 102.
    EXPECT_EQ(test::field(sent.fields, QStringLiteral("to")),
              QStringLiteral("#05321112233 \"101,Ali Yılmaz\"#5441112233 \"102,Ayşe Kaya\""));
    EXPECT_EQ(test::field(sent.fields, QStringLiteral("msjj")), notice101 + u'|' + notice102 + u'|');
    // The command writes to the same database that the fixture reads, and the sent message is
    // recorded there as waiting.
    EXPECT_EQ(fx.store->contacts().scalar(QStringLiteral("SELECT durumu FROM mesajlar")).toString(),
              QStringLiteral("Beklemede"));

    // The same notices again: the window's question, answered from the script.
    const Result again = inday({QStringLiteral("--send"), QStringLiteral("--yes")});
    // Both students were notified by the last case above, hence 2 and 2 in the question. --yes
    // answers this question as well as the other-day one.
    EXPECT_TRUE(again.err.contains(textfile::toLf(absence::alreadyNotifiedText(2, 2)) + QStringLiteral(" (evet)")))
        << again.err.toStdString();
    EXPECT_TRUE(again.err.contains(QStringLiteral("Listedeki 5 öğrencinin 2 kişisine bildirim gönderildi.")));
    // One request from the cases above and one from this repeat: the confirmed question lets the
    // same notices go out again.
    EXPECT_EQ(sim.journal().size(), 2);
    EXPECT_EQ(lines(), listBefore);

    // The day is the window's to show, not to choose.
    EXPECT_EQ(inday({QStringLiteral("--day"), QStringLiteral("2026-12-14")}).code, cli::BadInput);
}

// The in-day run with the cost question on and an opted-out parent: the line is told, --yes
// answers it, and that parent's number is in no request.
TEST_F(AbsenceCli, InDayNoticesPricedAndTheOptedOutParentLeftOut)
{
    test::GatewaySim sim;
    ASSERT_TRUE(sim.start()) << sim.error().toStdString();
    fx.exec(QStringLiteral("UPDATE kullanicilar SET \"Gonderen\"='ATATÜRK AL', \"nilosms_kullaniciAdi\"='okul', "
                           "\"nilosms_sifresi\"='gizli'"));
    // With the limit at 0 even a sending of a single SMS brings up the cost question.
    ASSERT_EQ(cli({QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("kontorSorusuSiniri"),
                   QStringLiteral("0")})
                  .code,
              cli::Ok);
    // This is the number of student 101, one of the two recipients that the report yields, so one
    // recipient must remain.
    ASSERT_EQ(cli({QStringLiteral("stoplist"), QStringLiteral("add"), QStringLiteral("05321112233")}).code, cli::Ok);
    const Result r = cli({QStringLiteral("--gateway"), sim.baseUrl(), QStringLiteral("absence"), QStringLiteral("import"),
                          fixture(QStringLiteral("gunluk_gun_ici.xlsx")), QStringLiteral("--kind"), QStringLiteral("inday"),
                          QStringLiteral("--types"), QStringLiteral("D,ÖY,SY"), QStringLiteral("--end"),
                          QStringLiteral("--send"), QStringLiteral("--yes")});
    EXPECT_EQ(r.code, cli::Ok) << r.err.toStdString();
    // The summary counts what is left after the opt-out: 2 recipients less 1 gives 1 recipient and
    // 1 SMS. The student left out is named before the totals, and the credit is told as unknown.
    EXPECT_TRUE(r.err.contains(QStringLiteral("Gönderim özeti: 1 numara mesaj almak istemeyenler listesinde olduğu için "
                                              "gönderimden çıkarıldı: 101,Ali Yılmaz\n1 alıcı, 1 SMS (1 birim), kalan kontör "
                                              "bilinmiyor. Gönderilsin mi? (evet)")))
        << r.err.toStdString();
    EXPECT_EQ(test::field(sim.last(QStringLiteral("/zzz_get62.php")).fields, QStringLiteral("to")),
              QStringLiteral("#5441112233 \"102,Ayşe Kaya\""));
    // The number is searched without its leading 0, so either spelling would be found, and in
    // every field of every request, not only in the recipient list.
    for (const auto &req : sim.journal())
        for (const auto &[n, v] : req.fields)
            EXPECT_FALSE(v.contains(QStringLiteral("5321112233"))) << n.toStdString();
}

// Each case must end in BadInput, begin standard error with the given text and leave standard
// output empty, so a script reading the output never takes a failed run for a result.
TEST_F(AbsenceCli, WrongFilesAndUsage)
{
    // The cases go from a file that is missing, through sheets and columns that do not fit, to
    // wrong option values and an unknown subcommand. In the fourth, a detailed report is read as
    // an in-day one: its 7 rows are counted and told before the first column is refused, so the
    // expected text begins with the count.
    struct Case {
        QStringList args;
        int code;
        QString err; // beginning of standard error
    } cases[] = {
        {{QStringLiteral("import"), fx.path(QStringLiteral("yok.xls"))},
         cli::BadInput,
         QStringLiteral("Dosya Bulunamadı, Lütfen önce yandaki düğmeden devamsızlık dosyasını seçiniz.")},
        {{QStringLiteral("import"), fixture(QStringLiteral("devamsizlik_toplam.xls"))},
         cli::BadInput,
         QStringLiteral("\"devamsizlik_toplam.xls\" dosyasında \"Sheet1\" adlı bir sayfa yok.")},
        {{QStringLiteral("import"), fixture(QStringLiteral("bos_rapor.xlsx"))},
         cli::BadInput,
         QStringLiteral("Seçtiğiniz dosyada TARİHİ diye bir alan")},
        {{QStringLiteral("import"), fixture(QStringLiteral("gunluk_ayrintili.xls")), QStringLiteral("--kind"),
          QStringLiteral("inday")},
         cli::BadInput,
         QStringLiteral(
             "7 adet kayıt alındı...\nDevam etmeyen öğrenciler(7), tarih: 15 Aralık 2026 Salı\nİlk alan Öğr# No olmalıdır")},
        {{QStringLiteral("import"), fixture(QStringLiteral("gunluk_ayrintili.xls")), QStringLiteral("--day"),
          QStringLiteral("15.12.2026")},
         cli::BadInput,
         QStringLiteral("Gün YYYY-AA-GG biçiminde olmalıdır")},
        {{QStringLiteral("import"), fixture(QStringLiteral("gunluk_ayrintili.xls")), QStringLiteral("--kind"),
          QStringLiteral("pdf")},
         cli::BadInput,
         QStringLiteral("Kullanım: lumosms-cli absence")},
        {{QStringLiteral("drop")}, cli::BadInput, QStringLiteral("Kullanım: lumosms-cli absence")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Result r = cli(QStringList{QStringLiteral("absence")} + c.args);
        EXPECT_EQ(r.code, c.code);
        // Only the beginning is compared, so the usage text can grow without breaking these cases.
        EXPECT_TRUE(r.err.startsWith(c.err)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST_F(AbsenceCli, LettersListTheirRangeAndMarkIt)
{
    // The totals sit at the edges of the ranges: 9.5 still belongs to letter 1 while 10 belongs to
    // letter 2. With --from 10, letter 3 takes both 10 and 15, so the lower end is included.
    const std::pair<int, double> totals[] = {{101, 5}, {102, 9.5}, {103, 10}, {105, 15}};
    for (const auto &[no, total] : totals)
        fx.exec(QStringLiteral("UPDATE teldefteri SET \"ozursuzDevamsizlik\"=? WHERE \"ogrencino\"=?"), {total, no});
    const struct {
        QStringList args;
        QStringList out;
    } cases[] = {
        {{QStringLiteral("1")}, {QStringLiteral("101;Ali Yılmaz;5"), QStringLiteral("102;Ayşe Kaya;9,5")}},
        {{QStringLiteral("2")}, {QStringLiteral("103;Zeynep Şahin;10")}},
        {{QStringLiteral("3"), QStringLiteral("--from"), QStringLiteral("10")},
         {QStringLiteral("103;Zeynep Şahin;10"), QStringLiteral("105;Elif Çelik;15")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Result r = cli(QStringList{QStringLiteral("letters"), QStringLiteral("list")} + c.args);
        EXPECT_EQ(r.code, cli::Ok) << r.err.toStdString();
        EXPECT_EQ(r.out, c.out);
        // As many students must be marked as were listed: 2, then 1, then 2. The second run shows
        // that old marks are cleared, because 101 and 102 left marked beside 103 would give 3.
        EXPECT_EQ(fx.store->contacts()
                      .scalar(QStringLiteral("SELECT COUNT(*) FROM teldefteri WHERE ") +
                              test::markedHere(fx.store->contacts(), QStringLiteral("teldefteri")))
                      .toInt(),
                  c.out.size());
    }
    // A range from 12 to 8 is refused with a message instead of giving an empty list.
    const Result reversed = cli({QStringLiteral("letters"), QStringLiteral("list"), QStringLiteral("1"),
                                 QStringLiteral("--from"), QStringLiteral("12"), QStringLiteral("--to"),
                                 QStringLiteral("8")});
    EXPECT_EQ(reversed.code, cli::BadInput);
    EXPECT_TRUE(reversed.err.contains(QStringLiteral("Gün aralığının birinci değeri ikinci değerinden küçük")));
    // Letters 1 to 3 are accepted above, so 4 is the first number past them; the other case gives
    // --to a word instead of digits.
    const QStringList wrong[] = {{QStringLiteral("4")}, {QStringLiteral("1"), QStringLiteral("--to"), QStringLiteral("on")}};
    for (const QStringList &bad : wrong)
        EXPECT_EQ(cli(QStringList{QStringLiteral("letters"), QStringLiteral("list")} + bad).code, cli::BadInput);
}
