// The e-Okul phone steps over an in-memory site that answers like e-Okul's pages: completions come
// from the event loop, a school number the site does not know leaves the previous student shown.
#include "imports/eokulphones.h"

#include "core/store.h"
#include "core/tableview.h"
#include "support/programfixture.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <map>

namespace lumo::test {
namespace {

using eokul::PhoneSteps;

// Plays the browser for the phone steps from a few variables: the address, the student the session
// shows, the text of the search box and the login state. Navigating changes the address, and
// clicking looks up the number in the search box and may change the student shown. Both then
// report completion through the event loop. The element and text queries work out their answers
// from that same state, so a test arranges a situation by setting fields before a run, or from a
// signal while it is under way.
class FakeSite : public eokul::PageDriver {
public:
    // Giving just a phone leaves both flags true, so an ordinary student needs one value.
    struct Student {
        QString phone;          // value of the phone box
        bool phoneBox = true;   // the parents' page has the box
        bool phoneShown = true; // the page shows it (not hidden)
    };
    std::map<qint64, Student> students;
    bool searchLandsOnPhonePage = false; // the search posts back to the page it was made on
    bool loggedIn = true;
    QSet<qint64> hangOnSearch; // searching for these never completes
    QSet<qint64> failOnSearch; // the page cannot be loaded
    QSet<qint64> throwOnClick; // the page does not answer the click
    QString alertOnUnknown;    // a message box the site shows for an unknown number

    QString address = QStringLiteral("https://eokul.test/OOK/ogrenci/veli.aspx");
    // 0 stands for nobody yet. It has to be tested before `students.at(shown)`, which throws for a
    // number that is not in the map.
    qint64 shown = 0; // the student the session shows
    // Keeps the last number searched for, also across navigations.
    QString boxValue;
    int navigations = 0;
    int stops = 0;
    bool quiet = false;

    static QString phonePage() { return QStringLiteral("https://eokul.test/OOK/ogrenci/veli.aspx"); }
    static QString studentPage() { return QStringLiteral("https://eokul.test/OOK/ogrenci/ogrenci.aspx"); }
    static QString loginPage() { return QStringLiteral("https://eokul.test/login.aspx"); }

    void navigate(const QString &a) override
    {
        // Counts explicit page loads alone. The page change a click causes is left out, which is
        // how a test can tell whether the steps had to go to the phone page themselves.
        ++navigations;
        // Changes the address but not `shown`: the session remembers its student, so going to the
        // phone page after a search shows the student found there.
        address = QUrl::fromUserInput(a).toString();
        complete(true);
    }
    void stop() override { ++stops; }
    QString currentAddress() const override { return address; }
    QString pageHtml() override
    {
        // The image address is relative and holds an escaped ampersand, so whoever reads it has to
        // decode it and resolve it against the page's address.
        if (onLogin())
            return QStringLiteral("<html><body><form><img src=\"guvenlikkod.aspx?id=ab12&amp;t=9\" alt=kod>"
                                  "<input id=txtKod></form></body></html>");
        return QStringLiteral("<html><body>") + pageText() + QStringLiteral("</body></html>");
    }
    QString pageText() override
    {
        if (onLogin() || shown == 0)
            return QStringLiteral("e-Okul Giriş");
        // Names the student really shown, which need not be the one searched for. This text gives
        // away that a search found nobody new.
        return QStringLiteral("Öğrenci No: %1 Sınıfı: 9. Sınıf / A Şubesi").arg(shown);
    }
    bool hasElement(const QString &id) override
    {
        if (onLogin())
            return false;
        // The phone box needs the phone page, a shown student and that student's flag. The test
        // against 0 comes before the lookup so that the lookup cannot throw.
        if (id.compare(eokul::MobilePhone, Qt::CaseInsensitive) == 0)
            return onPhonePage() && shown != 0 && students.at(shown).phoneBox;
        // The search box and button exist on both student pages, and ids match without regard to
        // case. The login page has neither.
        return id.compare(eokul::SearchBox, Qt::CaseInsensitive) == 0 ||
            id.compare(eokul::SearchButton, Qt::CaseInsensitive) == 0;
    }
    QString elementValue(const QString &id) override
    {
        if (!hasElement(id))
            throw eokul::PageError(QStringLiteral("öğe yok"));
        return id.compare(eokul::MobilePhone, Qt::CaseInsensitive) == 0 ? students.at(shown).phone : boxValue;
    }
    bool elementShown(const QString &id) override
    {
        if (!hasElement(id))
            throw eokul::PageError(QStringLiteral("öğe yok"));
        // Only the phone box can be hidden; another element that exists counts as shown.
        return id.compare(eokul::MobilePhone, Qt::CaseInsensitive) != 0 || students.at(shown).phoneShown;
    }
    void setElementValue(const QString &id, const QString &value) override
    {
        if (!hasElement(id))
            throw eokul::PageError(QStringLiteral("öğe yok"));
        // The value lands in the search text whichever existing element is named.
        boxValue = value;
    }
    void click(const QString &id) override
    {
        // An empty or non-numeric box gives 0, which is no student's number.
        const qint64 wanted = boxValue.toLongLong();
        // Thrown before anything changes, so the address and the shown student stay as they were
        // and no completion follows.
        if (throwOnClick.contains(wanted))
            throw eokul::PageError(QStringLiteral("sayfa cevap vermedi"));
        // An unknown number leaves the previous student in place. The site's message, if one is
        // set, goes out at once and so reaches the steps before the page completes.
        if (students.count(wanted))
            shown = wanted;
        else if (!alertOnUnknown.isEmpty())
            Q_EMIT pageMessage(alertOnUnknown);
        // Leaves the phone page unless the search is set to land on it. From the student page one
        // more navigation is needed to reach the phone box.
        if (!searchLandsOnPhonePage)
            address = studentPage();
        // Student and address have already changed by now; what is missing is the completion, so
        // the steps can get on only through their time-out.
        if (hangOnSearch.contains(wanted))
            return;
        complete(!failOnSearch.contains(wanted));
    }
    void setQuiet(bool q) override { quiet = q; }

private:
    // Once logged out, the site answers as the login page whatever the address says.
    bool onLogin() const { return !loggedIn || address == loginPage(); }
    bool onPhonePage() const { return eokul::samePage(address, phonePage()); }
    void complete(bool ok)
    {
        // The zero delay sends the signal from the event loop after navigate() or click() has
        // returned, as a browser would; a direct signal would re-enter the steps in the middle of
        // their own call. With `this` as the context, a pending completion is dropped when the
        // site is destroyed.
        QTimer::singleShot(0, this, [this, ok] { Q_EMIT pageCompleted(ok); });
    }
};

class PhoneStepsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx.openContacts();
        // Students 101 to 120, with a different start in each phone slot: an old number in the
        // first, "eski" in the second, NULL in the third. A write to the wrong slot therefore
        // shows.
        for (int i = 1; i <= 20; ++i) {
            const qint64 no = 100 + i;
            fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Sinifi, Telefon1, Telefon2, Telefon3) "
                                   "VALUES (?,?,?,?,?,?)"),
                    {no, QStringLiteral("Öğrenci %1").arg(i), QStringLiteral("9A"), QStringLiteral("0532000%1").arg(no),
                     QStringLiteral("eski"), QVariant()});
            // 101 gets "0(542) 111 101 11" and 110 gets "0(542) 111 110 00". The school number
            // inside makes each phone unique, so a phone stored for the wrong student is noticed.
            site.students[no] = {QStringLiteral("0(542) 111 %1 %2").arg(no).arg(i % 10 * 11, 2, 10, QChar(u'0'))};
        }
        // Opened after the inserts, so the view starts with all twenty students.
        view().open();
        // Short enough that the tests with a hanging page end quickly.
        steps.setStepTimeout(std::chrono::milliseconds(400));
    }
    TableView &view() { return fx.store->teldefteri(); }
    QVariant column(qint64 no, const QString &c)
    {
        // Reads the database and not the view, so a value that was set but not saved does not
        // count. The column name is joined in because SQL cannot bind one as a parameter. No
        // matching row gives a null value, the same as a NULL column.
        const QVariantList v = fx.store->contacts().firstColumn(QStringLiteral("SELECT ") + c +
                                                                    QStringLiteral(" FROM teldefteri WHERE ogrencino=?"),
                                                                {no});
        return v.value(0);
    }
    // Runs to the end; the ending and its message.
    std::pair<PhoneSteps::Ending, QString> runToEnd(int slot, bool fromFirst = true)
    {
        return runToEnd(steps, slot, fromFirst);
    }
    static std::pair<PhoneSteps::Ending, QString> runToEnd(PhoneSteps &steps, int slot, bool fromFirst)
    {
        // Set up before the run starts so that its ending cannot be missed.
        QSignalSpy ended(&steps, &PhoneSteps::runEnded);
        steps.run(slot, fromFirst, FakeSite::phonePage());
        // Holds right after run() because the site's completions need the event loop, which first
        // turns in the wait below.
        EXPECT_TRUE(steps.running());
        EXPECT_TRUE(ended.wait(10000));
        EXPECT_FALSE(steps.running());
        EXPECT_EQ(steps.nextStep(), PhoneSteps::Step::None);
        // Reached without an ending only after the wait has already failed the test; returning
        // here avoids reading from an empty list.
        if (ended.isEmpty())
            return {PhoneSteps::Ending::Stopped, {}};
        return {ended.at(0).at(0).value<PhoneSteps::Ending>(), ended.at(0).at(1).toString()};
    }

    ProgramFixture fx;
    FakeSite site;
    // Declared last and so destroyed first, while the site, view and prompter it refers to still
    // exist.
    PhoneSteps steps{site, fx.store->teldefteri(), fx.prompter};
};

TEST_F(PhoneStepsTest, WalksEveryStudentIntoTheChosenSlotOnly)
{
    for (const bool landsOnPhonePage : {false, true}) {
        SCOPED_TRACE(landsOnPhonePage);
        site.searchLandsOnPhonePage = landsOnPhonePage;
        // Counters and messages add up over runs, so both are cleared before the second pass.
        site.navigations = 0;
        fx.prompter.clear();
        const auto [ending, message] = runToEnd(2);
        EXPECT_EQ(ending, PhoneSteps::Ending::Completed);
        EXPECT_EQ(message, eokul::MsgDone);
        EXPECT_EQ(fx.prompter.infos(), QStringList{eokul::MsgDone});
        // One page load for each student's phone page, none when the search lands on it.
        EXPECT_EQ(site.navigations, landsOnPhonePage ? 0 : 20);
        EXPECT_EQ(steps.tally().done, 20);
        EXPECT_EQ(steps.tally().skipped, 0);
        // Whatever a run does to the driver's quiet setting, it must be off again at the end.
        EXPECT_FALSE(site.quiet);
        for (qint64 no = 101; no <= 120; ++no) {
            EXPECT_EQ(column(no, QStringLiteral("Telefon2")).toString(), site.students[no].phone) << no;
            EXPECT_EQ(column(no, QStringLiteral("Telefon1")).toString(), QStringLiteral("0532000%1").arg(no));
            EXPECT_TRUE(column(no, QStringLiteral("Telefon3")).isNull());
        }
    }
    // Stored exactly as the box shows it.
    EXPECT_EQ(column(101, QStringLiteral("Telefon2")).toString(), QStringLiteral("0(542) 111 101 11"));
}

TEST_F(PhoneStepsTest, StartsAtTheCurrentStudentWhenNotFromTheFirst)
{
    // Indexes count from 0, so this is the tenth student, 110. The run then covers 110 to 120,
    // eleven students.
    view().setCurrentIndex(9);
    QList<int> positions;
    QObject::connect(&steps, &PhoneSteps::progressed, [&](const PhoneSteps::Tally &t) {
        // Progress may be told more than once for the same position, so repeats are dropped before
        // counting.
        if (positions.isEmpty() || positions.last() != t.position)
            positions << t.position;
        // The total counts from the starting student, not the whole list of twenty.
        EXPECT_EQ(t.total, 11);
    });
    EXPECT_EQ(runToEnd(3, false).first, PhoneSteps::Ending::Completed);
    EXPECT_EQ(positions.size(), 11);
    // The third slot began as NULL everywhere, so it must still be NULL below 110 and filled from
    // 110 on.
    for (qint64 no = 101; no <= 120; ++no)
        EXPECT_EQ(column(no, QStringLiteral("Telefon3")).isNull(), no < 110) << no;
    EXPECT_EQ(steps.tally().done, 11);
}

TEST_F(PhoneStepsTest, SkipsWhatCannotBeTakenAndSaysWhy)
{
    // One number the site does not know and one student without any number. When 999 is searched
    // for, the site still shows the student before, whose phone must not be taken.
    fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Telefon1) VALUES (999, 'Bilinmeyen Öğrenci', "
                           "'05320000999'), (NULL, 'Numarasız Öğrenci', NULL)"));
    // The rows were added behind the view's back; without this the run would not meet them.
    view().refresh();
    site.students[103].phoneBox = false;
    site.students[104].phone = QStringLiteral("   ");
    site.students[105].phone = QStringLiteral("Yok");
    site.students[106].phone = QStringLiteral("12");
    site.students[107].phoneShown = false; // a box the page hides holds no phone e-Okul shows
    site.alertOnUnknown = QStringLiteral("Öğrenci bulunamadı!");
    const auto [ending, message] = runToEnd(1);
    EXPECT_EQ(ending, PhoneSteps::Ending::Completed);
    // Each reason stands in the order of the walk. A NULL school number is told as 0, and the
    // site's own message is added in brackets to the reason for 999.
    const QStringList skipped = {
        QStringLiteral("103 Öğrenci 3: veli sayfasında cep telefonu kutusu yok"),
        QStringLiteral("104 Öğrenci 4: e-Okul'da cep telefonu boş, eski numara korundu"),
        QStringLiteral("105 Öğrenci 5: cep telefonu kutusundaki \"Yok\" bir numara değil"),
        QStringLiteral("106 Öğrenci 6: cep telefonu kutusundaki \"12\" bir numara değil"),
        QStringLiteral("107 Öğrenci 7: veli sayfasındaki cep telefonu kutusu görünmüyor"),
        QStringLiteral("999 Bilinmeyen Öğrenci: e-Okul bu numarayla öğrenci göstermedi (telefon sayfasında başka bir "
                       "öğrenci var) (e-Okul: Öğrenci bulunamadı!)"),
        QStringLiteral("0 Numarasız Öğrenci: okul numarası yok"),
    };
    EXPECT_EQ(steps.skippedStudents(), skipped);
    // Twenty-two students in all, seven of them skipped, leaves fifteen.
    EXPECT_EQ(message,
              eokul::MsgDone + QStringLiteral("\r15 öğrencinin telefonu alındı, 7 öğrenci atlandı:\r") + skipped.join(u'\r'));
    EXPECT_EQ(fx.prompter.infos(), QStringList{message});
    // Nothing written where nothing was taken; the previous student's phone never lands on the
    // student e-Okul did not find.
    EXPECT_EQ(column(999, QStringLiteral("Telefon1")).toString(), QStringLiteral("05320000999"));
    for (qint64 no : {103, 104, 105, 106, 107})
        EXPECT_EQ(column(no, QStringLiteral("Telefon1")).toString(), QStringLiteral("0532000%1").arg(no));
    // The student right after the skipped ones is taken as usual, so a skip does not upset the
    // next step.
    EXPECT_EQ(column(108, QStringLiteral("Telefon1")).toString(), site.students[108].phone);
}

TEST_F(PhoneStepsTest, APageThatDoesNotComeStopsTheRunWhereItWas)
{
    struct Case {
        const char *name;
        std::function<void(FakeSite &)> arrange;
        // The limit of 400 ms is told as 1 in the time-out text, as is the 300 ms limit in the
        // opening test further down.
        QString reason;
    } cases[] = {
        {"time-out", [](FakeSite &s) { s.hangOnSearch = {106}; }, eokul::MsgRunTimeout.arg(1)},
        {"load failed", [](FakeSite &s) { s.failOnSearch = {106}; }, eokul::MsgRunLoadFailed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own site and steps, hiding the fixture's, so nothing left from the
        // failed run before reaches the next. The database and view are shared, which is why the
        // second slot is set back to "eski" below.
        FakeSite site;
        site.students = this->site.students;
        c.arrange(site);
        PhoneSteps steps(site, view(), fx.prompter);
        steps.setStepTimeout(std::chrono::milliseconds(400));
        fx.exec(QStringLiteral("UPDATE teldefteri SET Telefon2='eski'"));
        view().refresh();
        fx.prompter.clear();
        const auto [ending, message] = runToEnd(steps, 2, true);
        EXPECT_EQ(ending, PhoneSteps::Ending::Failed);
        const QString text = c.reason + u'\r' + eokul::MsgRunStoppedAt.arg(106).arg(QStringLiteral("Öğrenci 6"));
        EXPECT_EQ(message, text);
        EXPECT_EQ(fx.prompter.infos(), QStringList{text});
        // The student it stopped at stays current, so the run can go on from there.
        EXPECT_EQ(view().integer(u"ogrencino"), 106);
        // 101 to 105 were saved before the stop; 106 and those after it keep the old text.
        for (qint64 no = 101; no <= 120; ++no)
            EXPECT_EQ(column(no, QStringLiteral("Telefon2")).toString(),
                      no < 106 ? site.students[no].phone : QStringLiteral("eski"))
                << no;
        // A failed load has already completed, so there is nothing left to stop.
        EXPECT_EQ(site.stops, c.reason == eokul::MsgRunLoadFailed ? 0 : 1); // the page that hung was stopped
    }
}

TEST_F(PhoneStepsTest, AnExpiredSessionStopsTheRunWithAMessage)
{
    site.students.erase(103);
    site.alertOnUnknown = QString();
    // The site logs the session out when it meets an unknown number.
    QObject::connect(&site, &FakeSite::pageCompleted, [this] {
        if (site.boxValue == u"103")
            site.loggedIn = false;
    });
    const auto [ending, message] = runToEnd(1);
    EXPECT_EQ(ending, PhoneSteps::Ending::Failed);
    EXPECT_EQ(message, eokul::MsgRunNoSearch + u'\r' + eokul::MsgRunStoppedAt.arg(104).arg(QStringLiteral("Öğrenci 4")));
    EXPECT_EQ(steps.skippedStudents(),
              QStringList{QStringLiteral("103 Öğrenci 3: e-Okul bu numarayla öğrenci göstermedi (telefon sayfasında "
                                         "başka bir öğrenci var)")});
    EXPECT_EQ(steps.tally().done, 2);
}

TEST_F(PhoneStepsTest, ErrorsAreToldOnceAndTheRunGoesOn)
{
    // Two students for each kind of error, these and the two in the trigger below, because a
    // single one could not show that a repeated error is told just once.
    site.throwOnClick = {102, 104};
    // The database refuses one student's change.
    fx.exec(QStringLiteral("CREATE TRIGGER kilit BEFORE UPDATE ON teldefteri WHEN NEW.ogrencino IN (106, 107) "
                           "BEGIN SELECT RAISE(ABORT, 'kayıt kilitli'); END"));
    const auto [ending, message] = runToEnd(1);
    EXPECT_EQ(ending, PhoneSteps::Ending::Completed);
    const QStringList infos = fx.prompter.infos();
    // One message for the failed searches, one for the failed saves and one for the ending. The
    // later errors of each kind appear only in the list of skipped students.
    ASSERT_EQ(infos.size(), 3);
    EXPECT_EQ(infos[0], eokul::MsgSelectError + QStringLiteral("\rAyrıntı: sayfa cevap vermedi"));
    // Only the start is compared, since the database's detail may hold more than the trigger's own
    // text.
    EXPECT_TRUE(infos[1].startsWith(eokul::MsgTakeError + QStringLiteral("\rAyrıntı: "))) << infos[1].toStdString();
    EXPECT_TRUE(infos[1].contains(QStringLiteral("kayıt kilitli")));
    EXPECT_EQ(infos[2], message);
    EXPECT_EQ(steps.skippedStudents(),
              (QStringList{QStringLiteral("102 Öğrenci 2: e-Okul'da aranamadı"),
                           QStringLiteral("104 Öğrenci 4: e-Okul'da aranamadı"),
                           QStringLiteral("106 Öğrenci 6: telefonu kaydedilemedi"),
                           QStringLiteral("107 Öğrenci 7: telefonu kaydedilemedi")}));
    // Twenty students less two failed searches and two refused saves.
    EXPECT_EQ(steps.tally().done, 16);
    // A refused save has to be given up as well: an edit left open would stay on the view when the
    // run moves on.
    EXPECT_EQ(view().state(), TableView::State::Browse);
    EXPECT_EQ(column(106, QStringLiteral("Telefon1")).toString(), QStringLiteral("0532000106"));
}

TEST_F(PhoneStepsTest, StoppingEndsTheRunAndLaterPagesRunNothing)
{
    QObject::connect(&steps, &PhoneSteps::progressed, [this](const PhoneSteps::Tally &t) {
        // Stops from inside a progress signal, so the steps must bear being ended in the middle of
        // their own work.
        if (t.done == 3)
            steps.stop();
    });
    const auto [ending, message] = runToEnd(1);
    EXPECT_EQ(ending, PhoneSteps::Ending::Stopped);
    EXPECT_EQ(message, eokul::MsgStopped);
    // A stop is told through runEnded alone, without a message box, unlike a completed or failed
    // run.
    EXPECT_TRUE(fx.prompter.infos().isEmpty());
    EXPECT_FALSE(site.quiet);
    // A page completing after the stop takes nothing.
    site.navigate(FakeSite::phonePage());
    // Gives the queued completion time to arrive; without the wait the checks below would pass
    // before it came.
    QTest::qWait(50);
    EXPECT_EQ(steps.tally().done, 3);
    // 104 was next in line and keeps its old phone.
    EXPECT_EQ(column(104, QStringLiteral("Telefon1")).toString(), QStringLiteral("0532000104"));
}

TEST_F(PhoneStepsTest, TheRunKeepsToItsStudentWhenTheUserMovesTheList)
{
    // The user clicks another row while the run waits for e-Okul.
    QObject::connect(&site, &FakeSite::pageCompleted, [this] { view().setCurrentIndex(0); });
    EXPECT_EQ(runToEnd(2).first, PhoneSteps::Ending::Completed);
    for (qint64 no = 101; no <= 120; ++no)
        EXPECT_EQ(column(no, QStringLiteral("Telefon2")).toString(), site.students[no].phone) << no;
}

TEST_F(PhoneStepsTest, OpeningShowsTheSecurityCodeUntilTheLoginIsOver)
{
    QStringList codes;
    int hidden = 0;
    QStringList addresses;
    QObject::connect(&steps, &PhoneSteps::securityCodeShown, [&](const QString &a) { codes << a; });
    QObject::connect(&steps, &PhoneSteps::securityCodeHidden, [&] { ++hidden; });
    QObject::connect(&steps, &PhoneSteps::addressShown, [&](const QString &a) { addresses << a; });
    // Used to wait for one page at a time, since each navigation completes through the event loop.
    QSignalSpy completed(&site, &FakeSite::pageCompleted);

    steps.open(FakeSite::loginPage());
    EXPECT_EQ(fx.prompter.infos(), QStringList{eokul::MsgOpen});
    ASSERT_TRUE(completed.wait(2000));
    // The relative image address has been resolved against the login page and its `&amp;` turned
    // into a plain ampersand.
    EXPECT_EQ(codes, QStringList{QStringLiteral("https://eokul.test/guvenlikkod.aspx?id=ab12&t=9")});
    EXPECT_EQ(steps.lastStep(), PhoneSteps::Step::Open);
    // Logged in: the first page without a security code ends the login phase; from then on the
    // address box follows the browser.
    site.navigate(FakeSite::studentPage());
    ASSERT_TRUE(completed.wait(2000));
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(steps.lastStep(), PhoneSteps::Step::None);
    // The page that ends the login phase is not reported yet; reporting begins with the next one.
    EXPECT_TRUE(addresses.isEmpty());
    site.navigate(FakeSite::phonePage());
    ASSERT_TRUE(completed.wait(2000));
    EXPECT_EQ(addresses, QStringList{FakeSite::phonePage()});
    // Neither later page holds a security code, so no second one was announced.
    EXPECT_EQ(codes.size(), 1);
}

TEST_F(PhoneStepsTest, AnAddressThatDoesNotOpenEndsInATimeOutMessage)
{
    // Navigating does nothing here, so no completion arrives and the time-out alone can end the
    // opening.
    struct Hanging : FakeSite {
        void navigate(const QString &) override {}
    } hanging;
    PhoneSteps s(hanging, view(), fx.prompter);
    s.setStepTimeout(std::chrono::milliseconds(300));
    s.open(QStringLiteral("https://yavas.test"));
    // Twice the limit, so the timer has run out by the time the messages are checked.
    QTest::qWait(600);
    EXPECT_EQ(fx.prompter.infos(), (QStringList{eokul::MsgOpen, eokul::MsgOpenTimeout.arg(1)}));
    EXPECT_EQ(hanging.stops, 1);
}

TEST(EokulPageText, AnAddressThatIsNotAnHttpsPageOfTheEokulHostIsAskedAbout)
{
    const QString host = QStringLiteral("e-okul.meb.gov.tr");
    const QString notHttps = eokul::MsgAddressNotHttps;
    const QString other = eokul::MsgAddressOtherHost.arg(host);
    struct Case {
        const char *address;
        QStringList reasons; // none: no question
    } cases[] = {
        {"https://e-okul.meb.gov.tr/OOK/ogrenci/veli.aspx", {}},
        {"https://E-OKUL.MEB.GOV.TR/OOK/veli.aspx", {}},
        {"https://www.e-okul.meb.gov.tr/veli.aspx", {}},
        {"http://e-okul.meb.gov.tr/OOK/veli.aspx", {notHttps}},
        {"e-okul.meb.gov.tr/OOK/veli.aspx", {notHttps}},
        {"https://e-okul.meb.gov.tr.example.com/veli.aspx", {other}},
        {"https://e-okull.meb.gov.tr/veli.aspx", {other}},
        {"https://xe-okul.meb.gov.tr/veli.aspx", {other}},
        {"https://e-okul.meb.gov.tr@baska.example/veli.aspx", {other}},
        {"https://е-okul.meb.gov.tr/veli.aspx", {other}}, // Cyrillic "е"
        {"http://127.0.0.1:8080/OOK/veli.aspx", {notHttps, other}},
        {"web adresi giriniz.", {notHttps, other}},
    };
    for (const Case &c : cases) {
        const QString address = QString::fromUtf8(c.address);
        // An empty text means there is nothing to ask the user.
        const QString q = eokul::addressQuestion(address, host);
        if (c.reasons.isEmpty())
            EXPECT_EQ(q, QString()) << c.address;
        else
            EXPECT_EQ(q, eokul::MsgAddressAsk.arg(address, c.reasons.join(u'\r'))) << c.address;
    }
    // The host is a setting.
    EXPECT_EQ(eokul::addressQuestion(QStringLiteral("https://eokul.test/veli.aspx"), QStringLiteral("eokul.test")),
              QString());
}

TEST(EokulPageText, SecurityCodeNumbersAndPhones)
{
    // The image address is taken relative to the folder of its page: from /a/b.aspx it becomes
    // /a/GuvenlikKod.aspx. Tag and file name match in either case, both kinds of quote work, and a
    // blank before the closing quote is dropped. Without such an image the result is empty.
    struct Code {
        QString html, page, expected;
    } codes[] = {
        {QStringLiteral("<img src=\"guvenlikkod.aspx?id=X1\">"), QStringLiteral("https://e.test/giris.aspx"),
         QStringLiteral("https://e.test/guvenlikkod.aspx?id=X1")},
        {QStringLiteral("<IMG SRC='GuvenlikKod.aspx?id=7 '>"), QStringLiteral("https://e.test/a/b.aspx"),
         QStringLiteral("https://e.test/a/GuvenlikKod.aspx?id=7")},
        {QStringLiteral("<p>giriş</p>"), QStringLiteral("https://e.test/"), QString()},
    };
    for (const Code &c : codes)
        EXPECT_EQ(eokul::securityCodeAddress(c.html, c.page), c.expected) << c.html.toStdString();

    // A number has to stand as a whole run of digits: 1234 is not found in 12345, nor 12 in 112.
    // Leading zeros do not count, so 01234 shows 1234. A match anywhere in the text is enough, as
    // with the 12 inside a phone number. 0 is not shown even by "No: 0", which matters because a
    // student without a number reads as 0.
    struct Shown {
        const char *text;
        qint64 number;
        bool shown;
    } shown[] = {
        {"Öğrenci No: 1234 Adı", 1234, true}, {"No:01234", 1234, true}, {"No: 12345", 1234, false}, {"No: 112", 12, false},
        {"Tel 0532 12 34", 12, true},         {"", 5, false},           {"No: 0", 0, false},
    };
    for (const Shown &s : shown)
        EXPECT_EQ(eokul::showsNumber(QString::fromUtf8(s.text), s.number), s.shown) << s.text;

    // Blanks, brackets, dots, hyphens and a leading plus may stand between the digits, but letters
    // refuse the text, even after a full number. The amount of digits counts as well: ten to
    // twelve pass here, while two and sixteen are refused.
    struct Phone {
        const char *value;
        bool phone;
    } phones[] = {
        {"05321234567", true},
        {"0 (532) 123 45 67", true},
        {"+90 532 123-45-67", true},
        {"312.444.55.66", true},
        {"Yok", false},
        {"12", false},
        {"0532 123 45 67 dahili 5", false},
        {"1234567890123456", false},
    };
    for (const Phone &p : phones)
        EXPECT_EQ(eokul::isPhoneText(QString::fromUtf8(p.value)), p.phone) << p.value;

    // A slash at the end makes no difference, and an address without a scheme equals its http
    // form. The page name itself does count, which keeps the student page apart from the phone
    // page.
    EXPECT_TRUE(eokul::samePage(QStringLiteral("https://e.test/a/veli.aspx"), QStringLiteral("https://e.test/a/veli.aspx/")));
    EXPECT_TRUE(eokul::samePage(QStringLiteral("e.test/a/veli.aspx"), QStringLiteral("http://e.test/a/veli.aspx")));
    EXPECT_FALSE(eokul::samePage(QStringLiteral("https://e.test/a/veli.aspx"), QStringLiteral("https://e.test/a/ogr.aspx")));
}

} // namespace
} // namespace lumo::test
