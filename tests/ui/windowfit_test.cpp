// Every window of the program at the school's screen sizes (the test runs once per size): no
// caption, prompt or title cut, no window or fly-out off the screen. LUMO_GRAB=folder keeps a
// picture of each window and page for a look by eye.
#include "ui/fitcheck.h"
#include "ui/uiharness.h"

#include "ui/compose/tfgrupsec.h"
#include "ui/main/tflogin.h"
#include "ui/absence/tform32.h"
#include "ui/settings/tfkaraliste.h"
#include "ui/records/tfsabit.h"
#include "ui/settings/tfyedek.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::test;

namespace {
// Goes into the picture names and the failure message, so that runs at different sizes can be told
// apart.
QString screenName()
{
    const QRect r = QApplication::primaryScreen()->geometry();
    return QStringLiteral("%1x%2").arg(r.width()).arg(r.height());
}

void settle()
{
    // Handling one round of events can post new ones, as when a layout resizes a child, so a few
    // rounds are run before anything is measured.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The window as it is now and each page of its top tab widgets and stacks.
QStringList checkPages(QWidget *window, const QString &name)
{
    QStringList problems;
    settle();
    problems << fitProblems(window);
    grabIfAsked(window, qPrintable(screenName() + u'_' + name));
    // Counts on through both loops, so page 1 of two different tab widgets gets two picture names.
    // On a 1366x768 screen the first extra tab of "ayarlar" may be "1366x768_ayarlar_sekme1_1".
    int n = 0;
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        // Skips a tab widget that is hidden or sits on a page not now in front.
        if (!tabs->isVisibleTo(window))
            continue;
        const int before = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            // The page in front was already checked with the window as a whole.
            if (!tabs->isTabVisible(i) || i == before)
                continue;
            tabs->setCurrentIndex(i);
            settle();
            problems << fitProblems(window);
            grabIfAsked(window, qPrintable(QStringLiteral("%1_%2_sekme%3_%4").arg(screenName(), name).arg(i).arg(++n)));
        }
        // Puts the opening page back, so that the next widget's visibility is judged on the window
        // as it first stood.
        tabs->setCurrentIndex(before);
    }
    for (QStackedWidget *stack : window->findChildren<QStackedWidget *>()) {
        // A QTabWidget keeps its pages in a stack of its own. That stack is passed over, because
        // the loop above has already turned its pages.
        if (!stack->isVisibleTo(window) || qobject_cast<QTabWidget *>(stack->parentWidget()))
            continue;
        const int before = stack->currentIndex();
        for (int i = 0; i < stack->count(); ++i) {
            if (i == before)
                continue;
            stack->setCurrentIndex(i);
            settle();
            problems << fitProblems(window);
            grabIfAsked(window, qPrintable(QStringLiteral("%1_%2_sayfa%3_%4").arg(screenName(), name).arg(i).arg(++n)));
        }
        stack->setCurrentIndex(before);
    }
    // A fault outside the pages is found again on each page, so repeats are dropped.
    problems.removeDuplicates();
    return problems;
}

QStringList shownAndChecked(QWidget *window, const QString &name)
{
    window->show();
    settle();
    const QStringList problems = checkPages(window, name);
    // Hidden again so that the next window is checked without this one on the screen.
    window->hide();
    return problems;
}
} // namespace

TEST(WindowFit, EveryWindowAndFlyOutFitsTheScreen)
{
    UiHarness ui(UiHarness::Options{true, {}, seedSchool, true});
    // Problems are gathered rather than asserted one by one, so a single run lists what is wrong
    // in all the windows.
    QStringList problems;

    // The main menu and each of its fly-outs, opened by their buttons as a user opens them.
    ui.menu->show();
    settle();
    problems << checkPages(ui.menu.get(), QStringLiteral("anamenu"));
    for (const char *button : {"ColorButton1", "ColorButton2", "ColorButton3", "ColorButton5"}) {
        auto *b = child<QPushButton>(ui.menu.get(), QString::fromLatin1(button));
        // A missing button becomes a problem in the list, and the remaining fly-outs are still
        // tried.
        if (!b) {
            problems << QStringLiteral("ana menüde %1 yok").arg(QString::fromLatin1(button));
            continue;
        }
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
        // Without this check, a click that opened nothing would pass unnoticed.
        if (!ui.menu->tray()->isVisible())
            problems << QStringLiteral("%1 bir pencere açmadı").arg(QString::fromLatin1(button));
        else
            problems << checkPages(ui.menu->tray(), QStringLiteral("acilir_") + QString::fromLatin1(button));
        // Closed before the next click, so that the visibility check cannot be met by the fly-out
        // of the button before.
        ui.menu->hideTray();
    }
    ui.menu->hide();

    ui.form1->show();
    for (int tab = 0; tab < 4; ++tab) {
        ui.form1->showTab(tab);
        problems << checkPages(ui.form1.get(), QStringLiteral("anapencere_%1").arg(tab));
    }
    ui.form1->showSideBar();
    problems << checkPages(ui.form1.get(), QStringLiteral("anapencere_yan"));
    ui.form1->hide();

    // These windows belong to the harness and are only shown and hidden here, unlike the ones
    // further down, which live for a single check.
    const std::pair<QWidget *, const char *> windows[] = {
        {ui.sms.get(), "sms"},           {ui.form64.get(), "gonderilenler"}, {ui.form2.get(), "ayarlar"},
        {ui.ara.get(), "ara"},           {ui.devamIlk.get(), "devamilk"},    {ui.devam.get(), "devam"},
        {ui.mektup.get(), "mektup"},     {ui.excel.get(), "excel"},          {ui.ogrenci.get(), "ogrenci"},
        {ui.personel.get(), "personel"}, {ui.diger.get(), "diger"},          {ui.grup.get(), "grup"},
        {ui.tekrar.get(), "tekrar"},     {ui.serbestEx.get(), "serbestex"},  {ui.biriktir.get(), "biriktir"},
        {ui.ceptel.get(), "ceptel"},
    };
    for (const auto &[w, name] : windows)
        problems << shownAndChecked(w, QString::fromLatin1(name));

    // The detailed absence window's later steps, as they show once a report is read.
    {
        ui.devamIlk->show();
        auto *tabs = child<QTabWidget>(ui.devamIlk.get(), QStringLiteral("PageControl1"));
        if (!tabs) {
            problems << QStringLiteral("devamsızlık penceresinde PageControl1 yok");
        } else {
            // The tab widget is shown by hand, with no report read, and hidden again afterwards.
            // The window is grown towards 980 by 640 first, so the steps are checked at that
            // larger size.
            tabs->show();
            growTo(ui.devamIlk.get(), QSize(980, 640));
            problems << checkPages(ui.devamIlk.get(), QStringLiteral("devamilk_adimlar"));
            tabs->hide();
        }
        ui.devamIlk->hide();
    }

    // The windows made anew for each opening.
    for (const auto &[flow, name] :
         {std::pair{TForm32::Flow::Absence, "pdf_devam"}, std::pair{TForm32::Flow::Students, "pdf_ogrenci"},
          std::pair{TForm32::Flow::Totals, "pdf_toplam"}}) {
        // Made inside the loop, so each flow gets a fresh window that is destroyed before the next
        // one is built.
        TForm32 w(*ui.ctx, ui.sms->sendRun(), ui.form1.get(), flow);
        problems << shownAndChecked(&w, QString::fromLatin1(name));
    }
    {
        TFSabit w(*ui.ctx, QStringLiteral("siniflar.mts"), QStringLiteral("Sınıfları alt alta yazınız."));
        problems << shownAndChecked(&w, QStringLiteral("sabit"));
    }
    {
        TFGrupSec w(ui.store().gruplar());
        problems << shownAndChecked(&w, QStringLiteral("grupsec"));
    }
    {
        TFLogin w(*ui.ctx);
        problems << shownAndChecked(&w, QStringLiteral("giris"));
    }
    {
        TFYedek w(*ui.ctx);
        problems << shownAndChecked(&w, QStringLiteral("yedek"));
    }
    {
        TFKaraListe w(*ui.ctx);
        problems << shownAndChecked(&w, QStringLiteral("karaliste"));
    }
    // The one verdict of the test: the message gives the screen size and then one problem per
    // line.
    EXPECT_TRUE(problems.isEmpty()) << screenName().toStdString() << ":\n" << problems.join(u'\n').toStdString();
}
