// lumosms-cli absence: the windows' import code on a program folder of its own.
#include "absencefixture.h"

#include "absence/dailyimport.h"
#include "cli.h"
#include "core/errors.h"
#include "imports/sheetreader.h"
#include "support/cliprocess.h"

using namespace lumo;
using lumo::test::AbsenceTest;
using lumo::test::fixture;

namespace {
using AbsenceCli = test::AbsenceCliTest;
} // namespace

// The import runs in this process first, and the lines it leaves become the expected output; the
// command line then imports the same file in a process of its own. One list serves the three files
// because an import empties it before storing.
TEST_F(AbsenceCli, ImportStoresWhatTheWindowCodeStores)
{
    for (const char *name : {"gunluk_ayrintili.xls", "gunluk_ayrintili.xlsx", "gunluk_ayrintili_hatali.xlsx"}) {
        SCOPED_TRACE(name);
        const QString file = fixture(QString::fromLatin1(name));
        auto sheet = openReportSheet(file);
        // The file with the bad number throws a DataError part-way. It is swallowed here because
        // the rows stored before the stop remain in the list, and the command must print the same
        // ones.
        try {
            importDetailedReport(*sheet, QDate(2026, 12, 15), list, students_, fx.prompter);
        } catch (const DataError &) {
        }
        const QStringList expected = lines();
        const Result r = cli({QStringLiteral("absence"), QStringLiteral("import"), file, QStringLiteral("--day"),
                              QStringLiteral("2026-12-15")});
        EXPECT_EQ(r.out, expected);
        // The count message goes to standard error, so standard output holds nothing but list rows
        // and can be compared as a whole.
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("6 adet kayıt bulundu\n"))) << r.err.toStdString();
        // A stopped import is BadInput even though the rows before the stop were stored and
        // printed.
        EXPECT_EQ(r.code, QString::fromLatin1(name).contains(QStringLiteral("hatali")) ? cli::BadInput : cli::Ok);
        // A second process reads the list back, which shows that the import stored the rows in the
        // program folder and did not just print them.
        EXPECT_EQ(cli({QStringLiteral("absence"), QStringLiteral("list")}).out, expected);
    }
    // This file holds rows of two days. With 14.12.2026 given, the row of 105 is left and those of
    // 15.12.2026 are passed over.
    const Result inday = cli({QStringLiteral("absence"), QStringLiteral("import"),
                              fixture(QStringLiteral("gunluk_gun_ici.xls")), QStringLiteral("--kind"),
                              QStringLiteral("inday"), QStringLiteral("--day"), QStringLiteral("2026-12-14")});
    EXPECT_EQ(inday.code, cli::Ok);
    EXPECT_EQ(inday.out, QStringList{QStringLiteral("105|Elif Çelik|11C|14.12.2026|G|1")});
}

TEST_F(AbsenceCli, WrongFilesAndUsage)
{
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
        {{QStringLiteral("import"), fixture(QStringLiteral("bos_rapor.xlsx"))}, cli::BadInput,
         QStringLiteral("Seçtiğiniz dosyada TARİHİ diye bir alan")},
        {{QStringLiteral("import"), fixture(QStringLiteral("gunluk_ayrintili.xls")), QStringLiteral("--kind"),
          QStringLiteral("inday")},
         cli::BadInput,
         QStringLiteral("İlk alan Öğr# No olmalıdır")},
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
    // A refusal shows in three places at once: the exit code, the beginning of standard error and
    // an empty standard output, so a caller that reads the rows gets none.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Result r = cli(QStringList{QStringLiteral("absence")} + c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.startsWith(c.err)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST_F(AbsenceCli, LettersListTheirRangeAndMarkIt)
{
    // 9.5 and 10 stand on either side of the border between the first two letters: letter 1 lists
    // 5 and 9.5, letter 2 lists 10 and leaves out 15. Students 104 and 106 get no total here and
    // appear in none of the cases.
    const std::pair<int, double> totals[] = {{101, 5}, {102, 9.5}, {103, 10}, {105, 15}};
    for (const auto &[no, total] : totals)
        fx.exec(QStringLiteral("UPDATE teldefteri SET ozursuzDevamsizlik=? WHERE ogrencino=?"), {total, no});
    // The third case sets the lower end of letter 3's range by hand: from 10 on, both 10 and 15
    // are in. Totals are printed with a decimal comma, 9.5 as 9,5.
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
        // The ticks must equal the listed rows, so those of the case before have to go: the first
        // case leaves two, the second must end with one.
        EXPECT_EQ(fx.store->contacts().scalar(QStringLiteral("SELECT COUNT(*) FROM teldefteri WHERE sec=1")).toInt(),
                  c.out.size());
    }
    const Result reversed = cli({QStringLiteral("letters"), QStringLiteral("list"), QStringLiteral("1"),
                                 QStringLiteral("--from"), QStringLiteral("12"), QStringLiteral("--to"),
                                 QStringLiteral("8")});
    EXPECT_EQ(reversed.code, cli::BadInput);
    EXPECT_TRUE(reversed.err.contains(QStringLiteral("Gün aralığının birinci değeri ikinci değerinden küçük")));
    // There is no letter 4, and "on" is the Turkish word for ten where digits are needed.
    const QStringList wrong[] = {{QStringLiteral("4")}, {QStringLiteral("1"), QStringLiteral("--to"), QStringLiteral("on")}};
    for (const QStringList &bad : wrong)
        EXPECT_EQ(cli(QStringList{QStringLiteral("letters"), QStringLiteral("list")} + bad).code, cli::BadInput);
}
