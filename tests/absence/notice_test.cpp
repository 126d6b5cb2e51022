/*
 * Follows an absence from the chosen types to the text sent to a parent. The tests cover the type
 * list and its saved ticks, the day texts and placeholders, and then buildNotices, which walks a
 * NoticeSource, checks each row against the options and the student directory, and returns
 * matching lists of recipients and notices. Sources are the absence list, an opened sheet or rows
 * made by the test. The last part checks how sent notices are remembered, so that the same absence
 * is recognised later that day, and how a long list of missing students is told.
 */
#include "absencefixture.h"

#include "absence/absencetypes.h"
#include "absence/dailyimport.h"
#include "absence/notice.h"
#include "absence/noticerun.h"
#include "absence/notifiedabsences.h"
#include "core/textfile.h"
#include "imports/sheetreader.h"
#include "messaging/sendrun.h"
#include "messaging/sentlog.h"

#include <QDir>
#include <QLocale>

using namespace lumo;
using lumo::test::AbsenceTest;
using lumo::test::fixture;

namespace {
const QDate Day(2026, 12, 15);

// A sending of one part that ended in `state`.
SendResult onePart(PartState state, int recipients, qint64 logId)
{
    PartResult p;
    p.state = state;
    p.recipients = recipients;
    p.logId = logId;
    SendResult r;
    r.parts << p;
    return r;
}
// The first flag switches the sender off, so the text and its place after or before the notice do
// not matter.
const SenderText NoSender{false, {}, true};

// Rows given by the test, as the list windows walk them.
class RowsSource final : public NoticeSource {
public:
    // Takes the list by value: a test may change its own rows afterwards without touching this
    // source.
    explicit RowsSource(QList<NoticeRow> rows) : m_rows(std::move(rows)) {}
    int rowCount() const override { return int(m_rows.size()); }
    // Going back to the start makes a source usable for more than one run.
    void first() override { m_i = 0; }
    bool atEnd() const override { return m_i >= m_rows.size(); }
    void next() override { ++m_i; }
    // Valid only while atEnd() is false; there is no range check here.
    NoticeRow row() const override { return m_rows[m_i]; }

private:
    QList<NoticeRow> m_rows;
    qsizetype m_i = 0;
};

// The day is given twice, as the text shown to the user and as the date used in the notice. A test
// that changes one has to change the other too.
NoticeRow listRow(const char *number, const char *name, const char *code, bool ticked = true)
{
    NoticeRow r;
    r.ticked = ticked;
    r.number = QString::fromUtf8(number);
    r.name = QString::fromUtf8(name);
    r.code = QString::fromUtf8(code);
    r.day = QStringLiteral("15.12.2026");
    r.dayValue = Day;
    r.amount = QStringLiteral("1");
    return r;
}

// Each code has to exist in the list: find() gives -1 for an unknown one, and that is no position
// to tick.
AbsenceTypes ticked(std::initializer_list<const char *> codes)
{
    AbsenceTypes t;
    for (const char *c : codes)
        t.setTicked(t.find(QString::fromUtf8(c)), true);
    return t;
}
} // namespace

TEST(AbsenceTypesTest, CodesLongNamesAndTicks)
{
    AbsenceTypes t;
    ASSERT_EQ(t.count(), 16);
    EXPECT_EQ(t.items().first(), QStringLiteral("Özürsüz-ÖY: Öğleden Sonra Yarım Gün"));
    EXPECT_EQ(t.items().last(), QStringLiteral("Özürlü-YA: Yangın"));
    struct Case {
        const char *code;
        int index;
        const char *longName;
    } cases[] = {
        {"ÖY", 0, "Öğleden Sonra Yarım Gün"},
        {"D", 2, "Tam Gün"},
        {"Y", 3, "Yarım Gün"},
        {"İ", 5, "İzinli"},
        {"S", 6, "Raporlu"},
        {"G", 10, "Geç"},
        {"YA", 15, "Yangın"},
        {"d", -1, ""},
        {"Ö", -1, ""},
        {"", -1, ""},
    };
    // A code matches as a whole, so Ö does not find ÖY, and with its exact case, so d does not
    // find D. Codes that are not found give -1 and an empty long name, and count as not ticked.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(t.find(QString::fromUtf8(c.code)), c.index);
        EXPECT_EQ(t.uzunNeden(QString::fromUtf8(c.code)), QString::fromUtf8(c.longName));
        EXPECT_FALSE(t.isaretlimi(QString::fromUtf8(c.code)));
    }
    t.setTicked(2, true);
    EXPECT_TRUE(t.isaretlimi(QStringLiteral("D")));
    EXPECT_FALSE(t.isaretlimi(QStringLiteral("d"))); // codes match with exact letter case
    EXPECT_TRUE(t.anyTicked());

    // An item without ": " has no long name and tells so.
    test::TestPrompter p;
    // Both items carry the code X. The first one is taken, so the result is empty although the
    // second has a proper long name.
    AbsenceTypes odd({QStringLiteral("Özürsüz-X:eksik"), QStringLiteral("Özürsüz-X: ikinci")});
    EXPECT_EQ(odd.uzunNeden(QStringLiteral("X"), &p), QString());
    EXPECT_EQ(p.infos(), QStringList{QStringLiteral("içcel hata:1611")});
}

TEST(ChoiceFileTest, TicksAndReportPathSurviveARestart)
{
    test::ProgramFixture fx;
    AbsenceTypes t;
    // The first and last positions are among the ticks, so a list shifted by one line in the file
    // would show.
    for (int k : {0, 2, 15})
        t.setTicked(k, true);
    // The path has spaces and Turkish letters, which must come back unchanged.
    const QString report = QStringLiteral("/ev/müdür yardımcısı/Günlük Rapor ğüşıöç.xlsx");
    writeChoiceFile(fx.folder(), ChoiceFile::Detailed, report, t);
    writeChoiceFile(fx.folder(), ChoiceFile::Pasted, report, t);
    const QStringList lines = textfile::readLines(fx.folder().dataFile(QStringLiteral("lst3.lst")));
    ASSERT_EQ(lines.size(), 17);
    EXPECT_EQ(lines[0], report);
    EXPECT_EQ(lines[1], QStringLiteral("-1"));
    EXPECT_EQ(lines[2], QStringLiteral("0"));
    // This choice file has no path line, so its ticks start at the first line.
    EXPECT_EQ(textfile::readLines(fx.folder().dataFile(QStringLiteral("lst35.lst"))).size(), 16);

    for (const ChoiceFile *f : {&ChoiceFile::Detailed, &ChoiceFile::Pasted}) {
        const auto c = readChoiceFile(fx.folder(), *f);
        ASSERT_TRUE(c);
        // Whether a path comes back depends on the kind of file, not on the path passed in when
        // writing: the pasted kind was given one as well.
        EXPECT_EQ(c->reportPath.has_value(), f->hasReportPath);
        AbsenceTypes back;
        for (int k = 0; k < 16; ++k)
            back.setTicked(k, c->ticks[size_t(k)].value_or(false));
        EXPECT_EQ(back.ticks(), t.ticks());
    }
    // This kind has not been written yet; a missing file gives no value and not a set of unticked
    // types.
    EXPECT_FALSE(readChoiceFile(fx.folder(), ChoiceFile::InDay));

    // A short file written in the Turkish code page: the ticks it lacks are left alone.
    textfile::writeLines(fx.folder().dataFile(QStringLiteral("lst.lst")),
                         {QStringLiteral("C:\\Belgelerim\\günlük.xls"), QStringLiteral("-1"), QStringLiteral("0"),
                          QStringLiteral("True")});
    // After the path there are three ticks. Both -1 and True read as ticked, and from the fourth
    // type on the value is absent, which is not the same as unticked.
    const auto c = readChoiceFile(fx.folder(), ChoiceFile::InDay);
    ASSERT_TRUE(c);
    EXPECT_EQ(*c->reportPath, QStringLiteral("C:\\Belgelerim\\günlük.xls"));
    EXPECT_EQ(c->ticks[0], true);
    EXPECT_EQ(c->ticks[1], false);
    EXPECT_EQ(c->ticks[2], true);
    EXPECT_EQ(c->ticks[3], std::nullopt);
}

TEST(NoticeTest, DayTextHasTurkishNamesWhateverTheLocale)
{
    // The default locale is shared by the whole process, so it is kept here and put back before
    // the next checks.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(dayText(QDate(2024, 3, 5)), QStringLiteral("5 Mart Salı"));
    EXPECT_EQ(dayText(Day), QStringLiteral("15 Aralık Salı"));
    EXPECT_EQ(dayText(QDate(2027, 1, 3)), QStringLiteral("3 Ocak Pazar"));
    EXPECT_EQ(dayTextWithYear(QDate(2026, 8, 31)), QStringLiteral("31 Ağustos 2026 Pazartesi"));
    QLocale::setDefault(before);
    // Points, slashes and the year-first form give the same date; a word gives no value.
    EXPECT_EQ(readDay(QStringLiteral("15.12.2026")), Day);
    EXPECT_EQ(readDay(QStringLiteral("15/12/2026")), Day);
    EXPECT_EQ(readDay(QStringLiteral("2026-12-15")), Day);
    EXPECT_FALSE(readDay(QStringLiteral("dün")));
}

TEST(NoticeTest, TemplateFilling)
{
    // The reason is passed in as its long name, as uzunNeden() gives it, not as a code.
    const PlaceholderValues v = dailyValues(QStringLiteral("Ali Yılmaz"), Day, QStringLiteral("0,5"),
                                            QStringLiteral("Sabahtan Yarım Gün"));
    struct Case {
        QString templateText;
        SenderText sender;
        QString notice;
    } cases[] = {
        // The first text: a placeholder split by a line break is filled.
        {absence::DefaultTemplate, NoSender,
         QStringLiteral("Sayın Velimiz; öğrenciniz Ali Yılmaz, 15 Aralık Salı günü, 0,5 Gün(Sabahtan Yarım Gün) "
                        "derslere girmemiştir. Bilgilerinize.")},
        // Split after a space on both lines: left as it is.
        {QStringLiteral("<# dvmSZLK \r\n GUNU #>"), NoSender, QStringLiteral("<# dvmSZLK  GUNU #>")},
        // Letter case, Turkish letters included, and every occurrence.
        {QStringLiteral("<# adi soyadi #>/<# Adı Soyadı #>/<# nedeni #>/<# NEDENI #>"), NoSender,
         QStringLiteral("Ali Yılmaz/Ali Yılmaz/Sabahtan Yarım Gün/Sabahtan Yarım Gün")},
        // Sender after with a space, before with a carriage return alone.
        {QStringLiteral("Gelmedi."), {true, QStringLiteral("ATATÜRK AL"), true}, QStringLiteral("Gelmedi. ATATÜRK AL")},
        {QStringLiteral("Gelmedi."), {true, QStringLiteral("ATATÜRK AL"), false}, QStringLiteral("ATATÜRK AL\rGelmedi.")},
        // The letter's placeholders are not the daily ones.
        {QStringLiteral("<# AdiSoyadi #> <# ADI SOYADI #>"), NoSender, QStringLiteral("<# AdiSoyadi #> Ali Yılmaz")},
    };
    // Line breaks are removed before placeholders are looked for. With a space on both sides of
    // the break two spaces remain, and the name no longer matches. The sender goes on after that,
    // so its own carriage return survives in front of the text.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.templateText.toStdString());
        EXPECT_EQ(buildNotice(c.templateText, v, c.sender), c.notice);
    }
    // A value holding a later placeholder's text is filled again by it.
    EXPECT_EQ(buildNotice(QStringLiteral("<# ADI SOYADI #>"),
                          dailyValues(QStringLiteral("<# MIKTAR #> gün"), Day, QStringLiteral("2"), {}), NoSender),
              QStringLiteral("2 gün"));
    // Letters have placeholder names of their own and take their values from letterValues; the
    // daily set would leave these as they are.
    EXPECT_EQ(buildNotice(QStringLiteral("<# AdiSoyadi #>: <# ozursuzdevamsizlik #> gün"),
                          letterValues(QStringLiteral("Ayşe Kaya"), QStringLiteral("12")), NoSender),
              QStringLiteral("Ayşe Kaya: 12 gün"));
}

TEST_F(AbsenceTest, DetailedRunBuildsOneNoticePerNotifiedStudent)
{
    auto sheet = openReportSheet(fixture(QStringLiteral("gunluk_ayrintili.xlsx")));
    importDetailedReport(*sheet, Day, list, students_, fx.prompter);
    // The import has told its row count by now; the checks below want the messages of the run
    // alone.
    fx.prompter.clear();
    NoticeOptions o;
    o.window = NoticeWindow::Detailed;
    o.templateText = absence::DefaultTemplate;
    // G is left out, so 105 gets no notice and no message either.
    o.types = ticked({"D", "ÖY", "SY"});
    o.sender = {true, QStringLiteral("ATATÜRK AL"), true};
    ListNoticeSource source(list.view());
    const NoticeBuild b = buildNotices(source, o, students_, fx.prompter);
    EXPECT_FALSE(b.stopped);
    // walked counts every row the source gave, here all five; only two of them end in a notice.
    EXPECT_EQ(b.walked, 5);
    EXPECT_EQ(b.lists.count(), 2);
    // An entry is a #, the phone as the phone book has it, and the number and name in quotes. The
    // leading zero is neither added nor removed.
    EXPECT_EQ(b.lists.recipients(), QStringLiteral("#05321112233 \"101,Ali Yılmaz\"#5441112233 \"102,Ayşe Kaya\""));
    EXPECT_EQ(b.lists.notices(),
              QStringLiteral("Sayın Velimiz; öğrenciniz Ali Yılmaz, 15 Aralık Salı günü, 1 Gün(Tam Gün) derslere "
                             "girmemiştir. Bilgilerinize. ATATÜRK AL|Sayın Velimiz; öğrenciniz Ayşe Kaya, 15 Aralık "
                             "Salı günü, 0,5 Gün(Öğleden Sonra Yarım Gün) derslere girmemiştir. Bilgilerinize. "
                             "ATATÜRK AL|"));
    // The one without a phone and the one the phone book lacks are told; an unticked type is not.
    EXPECT_EQ(fx.prompter.infos(),
              (QStringList{QStringLiteral("Mehmet Öz adlı öğrencinin telefonu(telefon1:) geçerli bir numara değil, o "
                                          "nedenle ona gönderim yapılamayacak..."),
                           QStringLiteral("Kayıtsız Öğrenci adlı öğrenci kayıtlarda bulunamadı...")}));

    // Unticked rows and rows hidden by the class filter are not walked into notices.
    list.toggle(0);
    list.filterByClassPrefix(QStringLiteral("9"));
    const NoticeBuild c = buildNotices(source, o, students_, fx.prompter);
    // The filter leaves 101 and 102. The unticked 101 is still counted as walked but gets no
    // entry. The source was made before the filter and follows the view as it now is.
    EXPECT_EQ(c.walked, 2);
    EXPECT_EQ(c.lists.recipients(), QStringLiteral("#5441112233 \"102,Ayşe Kaya\""));
    // Each notice is closed by a bar, the last one too, and none stands in front.
    EXPECT_TRUE(c.lists.notices().endsWith(u'|'));
    EXPECT_FALSE(c.lists.notices().startsWith(u'|'));
}

TEST_F(AbsenceTest, LengthRulesPerWindow)
{
    // 153 characters go under every rule; 154 do not where a rule applies.
    auto run = [&](NoticeWindow w, bool oneSms, int length) {
        fx.prompter.clear();
        NoticeOptions o;
        o.window = w;
        o.oneSmsOnly = oneSms;
        o.types = ticked({"D"});
        o.sender = {true, QStringLiteral("OKUL"), false};
        // The sender's 4 characters and the carriage return take 5 of the length: 153 leaves 148
        // letters, 154 leaves 149.
        o.templateText = QString(length - 5, u'x'); // "OKUL" + CR + text
        RowsSource rows({listRow("101", "Ali Yılmaz", "D"), listRow("102", "Ayşe Kaya", "D")});
        return buildNotices(rows, o, students_, fx.prompter);
    };
    for (NoticeWindow w : {NoticeWindow::InDay, NoticeWindow::Detailed, NoticeWindow::Pasted}) {
        EXPECT_EQ(run(w, true, 153).lists.count(), 2);
        // With oneSmsOnly off the limit still holds for the detailed window; the other two let the
        // long notice through.
        EXPECT_EQ(run(w, false, 154).lists.count(), w == NoticeWindow::Detailed ? 0 : 2);
    }
    // The detailed window ends the run at the first notice that is too long, so there is one
    // message for the two rows.
    NoticeBuild b = run(NoticeWindow::Detailed, false, 154);
    EXPECT_TRUE(b.stopped);
    EXPECT_EQ(fx.prompter.infos(),
              QStringList{QStringLiteral("Mesaj uzunlugu cok fazla, lütfen 153 karakterden fazla yazmayınız")});
    // The pasted window skips the row, tells the student's name and goes on; the run does not
    // count as stopped.
    b = run(NoticeWindow::Pasted, true, 154);
    EXPECT_FALSE(b.stopped);
    EXPECT_EQ(b.lists.count(), 0);
    EXPECT_EQ(fx.prompter.infos().first(),
              QStringLiteral("Mesaj uzunlugu 1 SMSden fazla, Ali Yılmaz kişisine sms gönderilMEdi!!!\r1 SMSden fazla "
                             "ise de gönderME, tickini kaldırınız."));
    run(NoticeWindow::InDay, true, 154);
    // One message for each of the two students, as the in-day window skips rows in the same way.
    // Its text differs from the pasted window's.
    EXPECT_EQ(fx.prompter.infos().size(), 2);
    EXPECT_EQ(fx.prompter.infos().first(),
              QStringLiteral("Mesaj uzunlugu 1 SMSden fazla, Ali Yılmaz kişisine sms gönderilMEdi!!!\r1 Sms 13 "
                             "karakterden fazla olsa da gönderilmesini istiyorsanız Uzun Sms Olsa da gönderi tikleyiniz"));
}

TEST_F(AbsenceTest, InDayRunAsksNamesAndChecksTheName)
{
    auto sheet = openReportSheet(fixture(QStringLiteral("gunluk_gun_ici.xls")));
    // The source works on the sheet itself, so the sheet has to be declared first and outlive it.
    SheetNoticeSource source(*sheet);
    NoticeOptions o;
    o.window = NoticeWindow::InDay;
    o.templateText = QStringLiteral("<# ADI SOYADI #> <# dvmSZLK GUNU #> <# MIKTAR #> <# NEDENİ #>");
    o.types = ticked({"D", "ÖY", "SY", "G"});
    o.sender = NoSender;
    o.askEach = true;
    // Answers are used up in the order of the rows. There are four for five rows because 999,
    // missing from the phone book, is not asked about.
    fx.prompter.queueAsk(false); // 101
    fx.prompter.queueAsk(true);  // 102
    fx.prompter.queueAsk(true);  // 104
    fx.prompter.queueAsk(true);  // 105
    NoticeBuild b = buildNotices(source, o, students_, fx.prompter);
    EXPECT_EQ(b.walked, 5);
    // 101 was declined. 104 was accepted but has no phone, so two remain.
    EXPECT_EQ(b.lists.recipients(), QStringLiteral("#5441112233 \"102,Ayşe Kaya\"#905551112299 \"105,Elif Çelik\""));
    // No day restriction was put on this sheet, so the row of 14 December is walked as well and
    // keeps its own date in the text.
    EXPECT_EQ(b.lists.notices(),
              QStringLiteral("Ayşe Kaya 15 Aralık Salı 0,5 Öğleden Sonra Yarım Gün|"
                             "Elif Çelik 14 Aralık Pazartesi 1 Geç|"));
    // The order shows the steps for a row: find the student, ask, then check the phone. That is
    // why 104 is first asked about and then refused.
    EXPECT_EQ(fx.prompter.texts(),
              (QStringList{QStringLiteral("101 nolu Ali Yılmaz ya/ye bildirim gönderilsinmi?"),
                           QStringLiteral("102 nolu Ayşe Kaya ya/ye bildirim gönderilsinmi?"),
                           QStringLiteral("104 nolu Mehmet Öz ya/ye bildirim gönderilsinmi?"),
                           QStringLiteral("Mehmet Öz adlı öğrencinin telefonu(telefon1) geçerli bir numara değil, o "
                                          "nedenle ona gönderim yapılamayacak..."),
                           QStringLiteral("Kayıtsız Öğrenci adlı öğrenci kayıtlarda bulunamadı..."),
                           QStringLiteral("105 nolu Elif Çelik ya/ye bildirim gönderilsinmi?")}));
    EXPECT_EQ(fx.prompter.records().front().title, QStringLiteral("ONAY..."));

    // A name that differs from the phone book's ends the whole run: nothing to send.
    fx.prompter.clear();
    auto other = openReportSheet(fixture(QStringLiteral("gunluk_gun_ici_isim.xlsx")));
    SheetNoticeSource otherSource(*other);
    // No answers are queued for this run, so it must not ask.
    o.askEach = false;
    b = buildNotices(otherSource, o, students_, fx.prompter);
    EXPECT_TRUE(b.stopped);
    // The lists come back empty when the name does not match, so a caller cannot send a part of
    // them by mistake.
    EXPECT_TRUE(b.lists.isEmpty());
    EXPECT_EQ(fx.prompter.infos(),
              QStringList{QStringLiteral("101 numaralı öğrencinin, açtığınız dosya ile mevcut kayıtlardaki ismi "
                                         "uyuşmuyor, mesajınız gönderileMEZ, lütfen kontrol ederek aynı olmasını "
                                         "sağlayınız..\rBu iletiyi gereksiz yer aldığınızı düşünüyorsanız? Günlük "
                                         "Devamsızlık Bildir GEÇMİŞ+BUGÜN seçeneğini kullanınız")});

    // A name kept with a space at its end (as the pasted class lists store it) is the same name.
    fx.exec(QStringLiteral("UPDATE teldefteri SET \"AdiSoyadi\"=? WHERE \"ogrencino\"=102"), {QStringLiteral("Ayşe Kaya ")});
    // Read anew so that the directory holds the changed name; students_ was loaded before the
    // update.
    const StudentDirectory spaced = StudentDirectory::load(fx.store->contacts());
    fx.prompter.clear();
    // The same source as in the first run, walked from its start again.
    b = buildNotices(source, o, spaced, fx.prompter);
    EXPECT_FALSE(b.stopped);
    // Nothing is asked now, so 101 joins 102 and 105; 104 still has no phone and 999 is still
    // unknown.
    EXPECT_EQ(b.lists.count(), 3);
}

TEST_F(AbsenceTest, RowsThatCannotBecomeASafeNotice)
{
    NoticeOptions o;
    o.window = NoticeWindow::Pasted;
    o.types = ticked({"D"});
    o.sender = NoSender;
    o.templateText = QStringLiteral("<# ADI SOYADI #>");
    // A school number 20140000 higher, an empty number and an unticked row pass quietly or are told.
    NoticeRow shifted = listRow("20140101", "Ali Yılmaz", "D");
    NoticeRow empty = listRow("", "Boş Numara", "D");
    NoticeRow unticked = listRow("102", "Ayşe Kaya", "D", false);
    NoticeRow lower = listRow("102", "Ayşe Kaya", "d");
    // Only the last row becomes a notice. The shifted number is not reduced to 101 and is told as
    // not found; the empty number, the unticked row and the small d pass without a message.
    RowsSource rows({shifted, empty, unticked, lower, listRow("101", "Ali Yılmaz", "D")});
    NoticeBuild b = buildNotices(rows, o, students_, fx.prompter);
    EXPECT_EQ(b.lists.count(), 1);
    EXPECT_EQ(fx.prompter.infos(), QStringList{QStringLiteral("Ali Yılmaz adlı öğrenci kayıtlarda bulunamadı...")});

    // A day the list cannot read as a date stops the run too.
    fx.prompter.clear();
    NoticeRow badDay = listRow("101", "Ali Yılmaz", "D");
    // The text and the date are changed together: the text appears in the message, and the missing
    // date is what stops the run.
    badDay.day = QStringLiteral("15-Ara");
    badDay.dayValue.reset();
    RowsSource days({badDay});
    b = buildNotices(days, o, students_, fx.prompter);
    EXPECT_TRUE(b.stopped);
    EXPECT_EQ(fx.prompter.infos(),
              QStringList{absence::unreadableDayText(QStringLiteral("Ali Yılmaz"), QStringLiteral("15-Ara"))});
}

TEST(NoticeTest, ShippedTemplatesFillEveryPlaceholderOfTheirKind)
{
    test::ProgramFixture fx;
    const QString folder = fx.folder().file(QStringLiteral("veriler/devambildirim"));
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.hmj")}, QDir::Files);
    // At least the three letters checked below and one daily template.
    EXPECT_GE(files.size(), 4);
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(files.contains(QStringLiteral("mektup%1.hmj").arg(n)));
    const SenderText sender{true, QStringLiteral("ATATÜRK ANADOLU LİSESİ"), true};
    for (const QString &f : files) {
        SCOPED_TRACE(f.toStdString());
        const QString text = textfile::read(folder + u'/' + f).text;
        // The file name decides the set of values, since a letter's placeholders stay unfilled
        // with the daily set and the other way round.
        const bool letter = f.startsWith(QStringLiteral("mektup"));
        const QString notice = buildNotice(text,
                                           letter
                                               ? letterValues(QStringLiteral("Ayşegül Karaosmanoğlu"), QStringLiteral("12"))
                                               : dailyValues(QStringLiteral("Ayşegül Karaosmanoğlu"), Day,
                                                             QStringLiteral("1"), QStringLiteral("Öğleden Sonra Yarım Gün")),
                                           sender);
        // An opening mark left in the text means a placeholder that got no value. The long name,
        // reason and sender also put the templates to the test for length: filled, they still have
        // to fit one SMS.
        EXPECT_FALSE(notice.contains(QStringLiteral("<#"))) << notice.toStdString();
        EXPECT_LE(notice.size(), absence::OneSms) << notice.toStdString();
    }
}

// A told absence counts while its sent-log row stands as sent today, once per notice kept.
TEST_F(AbsenceTest, ToldAbsencesCountOnlyWhileTheirLogRowStands)
{
    // The text under which a student stands in the recipients, without the leading #. A kept
    // absence is later looked up in the log row by this entry.
    const QString e101 = NoticeLists::entry(QStringLiteral("05321112233"), QStringLiteral("101"),
                                            QStringLiteral("Ali Yılmaz"));
    const QString e102 = NoticeLists::entry(QStringLiteral("5441112233"), QStringLiteral("102"), QStringLiteral("Ayşe Kaya"));
    // The key joins number, day, type and amount; a change in one of them makes it another
    // absence.
    const QString d101 = NoticeLists::absenceKey(101, Day, QStringLiteral("D"), QStringLiteral("1"));
    NoticeLists sent;
    sent.add(QStringLiteral("n1"), e101, d101);
    sent.add(QStringLiteral("n2"), e102, NoticeLists::absenceKey(102, Day, QStringLiteral("ÖY"), QStringLiteral("0,5")));
    // Five candidates against the two sent. Expected as told are index 0 and index 2. Index 1
    // repeats an absence that was sent once, index 3 has another type and index 4 is of the day
    // before.
    NoticeLists next;
    next.add(QStringLiteral("n1"), e101, d101);
    next.add(QStringLiteral("n1"), e101, d101); // the same absence twice: told once only
    // The sheet's number 0.5 is the list's "0,5".
    next.add(QStringLiteral("n2"), e102, NoticeLists::absenceKey(102, Day, QStringLiteral("ÖY"), QStringLiteral("0.5")));
    next.add(QStringLiteral("n3"), e102, NoticeLists::absenceKey(102, Day, QStringLiteral("SY"), QStringLiteral("0,5")));
    next.add(QStringLiteral("n4"), e101,
             NoticeLists::absenceKey(101, Day.addDays(-1), QStringLiteral("D"), QStringLiteral("1")));

    NotifiedAbsences told(fx.folder(), *fx.store, fx.clock);
    const QList<bool> none{false, false, false, false, false};
    // Nothing has been kept yet, so no absence counts as told.
    EXPECT_EQ(told.toldToday(next), none);

    TableView &log = fx.store->mesajlar();
    // The log row comes first, because the kept absences point to it by its id.
    const qint64 id = raporekle(log, fx.clock, absence::DefaultTemplate, sent.recipients(), 1, fx.prompter);
    ASSERT_GT(id, 0);
    // A refused sending reached nobody, so it is not even written to the file.
    told.keep(sent, onePart(PartState::Refused, 2, id));
    EXPECT_FALSE(QFileInfo::exists(fx.folder().dataFile(absence::NotifiedFile)));
    told.keep(sent, onePart(PartState::Accepted, 2, id));

    const QList<bool> theTwo{true, false, true, false, false};
    // The unclear time-out counts as told, since the message may have arrived; only the failed
    // state frees the absences to be sent again.
    const struct {
        const char *state;
        QList<bool> told;
    } cases[] = {
        {"Beklemede", theTwo},
        {"Kapandı", theTwo},
        {"Zaman aşımı: durumu belirsiz", theTwo},
        {"GönderilEMEDİİİ", none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        fx.exec(QStringLiteral("UPDATE mesajlar SET durumu=? WHERE id=?"), {QString::fromUtf8(c.state), id});
        // There is no new keep between the cases: the state is read from the log row at each
        // question, so a later change there takes effect at once.
        EXPECT_EQ(told.toldToday(next), c.told);
    }
    fx.exec(QStringLiteral("UPDATE mesajlar SET durumu='Beklemede' WHERE id=?"), {id});
    // A row that no longer holds the entry, or is gone, tells nothing.
    fx.exec(QStringLiteral("UPDATE mesajlar SET kime=? WHERE id=?"), {u'#' + e102, id});
    // The row now names 102 alone, so index 0 is no longer told and index 2 still is.
    EXPECT_EQ(told.toldToday(next), (QList<bool>{false, false, true, false, false}));
    fx.exec(QStringLiteral("DELETE FROM mesajlar WHERE id=?"), {id});
    EXPECT_EQ(told.toldToday(next), none);

    // The next day nothing counts, and its first keep drops the day before.
    const qint64 id2 = raporekle(log, fx.clock, absence::DefaultTemplate, sent.recipients(), 1, fx.prompter);
    told.keep(sent, onePart(PartState::Accepted, 2, id2));
    // A new log row and a new keep bring the two back. The repeat at index 1 stays untold.
    EXPECT_EQ(told.toldToday(next), theTwo);
    // The clock belongs to the fixture, so the day can change without waiting.
    fx.clock.current = fx.clock.current.addDays(1);
    EXPECT_EQ(told.toldToday(next), none);
    told.keep(sent, onePart(PartState::Accepted, 1, id2));
    // One line is left, from the keep just made; those of the day before are gone.
    EXPECT_EQ(textfile::readLines(fx.folder().dataFile(absence::NotifiedFile)).size(), 1);
}

// A day's report of a whole school against a phone book that holds only part of it: the
// students it lacks are told as one list, not one box each, before anything is sent.
TEST_F(AbsenceTest, ManyStudentsMissingFromThePhoneBookAreOneList)
{
    {
        // The 1500 inserts share one transaction, committed before the block closes; the directory
        // is loaded after that and so sees them.
        Database::Transaction tx(fx.store->contacts());
        for (int no = 1001; no <= 2500; ++no)
            fx.exec(QStringLiteral(
                        "INSERT INTO teldefteri (\"ogrencino\", \"AdiSoyadi\", \"Sinifi\", \"Telefon1\") VALUES (?,?,?,?)"),
                    {no, QStringLiteral("Öğrenci %1").arg(no), QStringLiteral("9A"), QStringLiteral("05321112233")});
        tx.commit();
    }
    const StudentDirectory school = StudentDirectory::load(fx.store->contacts());
    QList<NoticeRow> rows;
    // Numbers 1001 to 6000 make 5000 rows. The phone book has those up to 2500, so 1500 can be
    // sent to and 3500 are missing.
    for (int no = 1001; no <= 6000; ++no) {
        NoticeRow r = listRow("", "", "D");
        r.number = QString::number(no);
        r.name = QStringLiteral("Öğrenci %1").arg(no);
        rows << r;
    }
    RowsSource source(rows);
    NoticeOptions o;
    o.window = NoticeWindow::Detailed;
    o.templateText = absence::DefaultTemplate;
    o.types = ticked({"D"});
    o.sender = NoSender;
    fx.prompter.clear();
    const NoticeBuild b = buildNotices(source, o, school, fx.prompter);
    EXPECT_FALSE(b.stopped);
    EXPECT_EQ(b.lists.count(), 1500);
    // A single record also means that no separate box came before or after the list.
    ASSERT_EQ(fx.prompter.records().size(), 1u);
    const auto &list = fx.prompter.records().front();
    EXPECT_EQ(list.kind, lumo::test::TestPrompter::Kind::Report);
    EXPECT_EQ(list.text,
              QStringLiteral("3500 öğrenci kayıtlarda bulunamadı, bunlara bildirim gönderilmeyecek; her biri "
                             "aşağıda listelenmiştir."));
    // The lines keep the order of the rows, from 2501, the first missing number, to 6000.
    ASSERT_EQ(list.lines.size(), 3500);
    EXPECT_EQ(list.lines.front(), QStringLiteral("Öğrenci 2501 adlı öğrenci kayıtlarda bulunamadı..."));
    EXPECT_EQ(list.lines.back(), QStringLiteral("Öğrenci 6000 adlı öğrenci kayıtlarda bulunamadı..."));

    // Three are still three boxes in the Part's words.
    rows.erase(rows.begin() + 1503, rows.end());
    // The cut at 1503 keeps the 1500 known students and the first three missing ones, 2501 to
    // 2503.
    RowsSource few(rows);
    fx.prompter.clear();
    buildNotices(few, o, school, fx.prompter);
    // With so few missing no list is made, and each student is told in a message of its own.
    EXPECT_TRUE(fx.prompter.reports().empty());
    EXPECT_EQ(fx.prompter.infos(),
              (QStringList{QStringLiteral("Öğrenci 2501 adlı öğrenci kayıtlarda bulunamadı..."),
                           QStringLiteral("Öğrenci 2502 adlı öğrenci kayıtlarda bulunamadı..."),
                           QStringLiteral("Öğrenci 2503 adlı öğrenci kayıtlarda bulunamadı...")}));
}
