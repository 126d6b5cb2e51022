// The main menu's quick searches as a user meets them: on an X server with a window manager,
// where the fly-out, the main window and the main menu really take and lose the focus.
#include "ui/uiharness.h"

#include "core/tableview.h"
#include "ui/main/quicksearchbox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace lumo;
using namespace lumo::test;

namespace {
class QuickSearchFocusTest : public ::testing::Test {
protected:
    QuickSearchFocusTest() : ui(UiHarness::Options{true, {}, seedSchool, true}) {}
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "needs a desktop: run through tests/support/on_desktop.sh (ctest does)";
        ui.menu->show();
        activate(ui.menu.get());
    }
    // As the user's click on the window would. A click brings the program a fresh X time, which
    // its activation request carries; QTest's clicks bring none, and the window manager passes
    // over a request no newer than the focused window's last use as focus stealing. So the
    // program is first given the server's time (a change of one of its window properties), and
    // a request passed over is made again with it. Qt counts a tool window active while its owner
    // is, so the wait is for the window itself.
    static void activate(QWidget *window)
    {
        bool active = false;
        for (int tries = 0; tries < 20 && !active; ++tries) {
            freshTime(window);
            window->activateWindow();
            active = QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 500);
        }
        const QWidget *instead = QApplication::activeWindow();
        ASSERT_TRUE(active) << window->objectName().toStdString() << " visible " << window->isVisible()
                            << ", active instead: " << (instead ? instead->objectName().toStdString() : "none");
    }
    static xcb_connection_t *x11()
    {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        return x11 ? x11->connection() : nullptr;
    }
    // The window manager has let the window go (ICCCM: WM_STATE gone or Withdrawn); a window
    // shown again before that may be lost.
    static bool withdrawn(QWidget *window)
    {
        xcb_connection_t *c = x11();
        const char name[] = "WM_STATE";
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
        if (!atom)
            return false;
        xcb_get_property_reply_t *state = xcb_get_property_reply(
            c, xcb_get_property(c, 0, xcb_window_t(window->winId()), atom->atom, atom->atom, 0, 1), nullptr);
        const bool gone = !state || xcb_get_property_value_length(state) < 4 ||
            *static_cast<const quint32 *>(xcb_get_property_value(state)) == 0;
        std::free(state);
        std::free(atom);
        return gone;
    }
    // The ICCCM way to learn the server's time: a zero-length append to a property, whose
    // PropertyNotify carries the time (Qt takes it as the program's time).
    static void freshTime(QWidget *window)
    {
        xcb_connection_t *c = x11();
        ASSERT_TRUE(c);
        xcb_change_property(c, XCB_PROP_MODE_APPEND, xcb_window_t(window->winId()), XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                            nullptr);
        xcb_flush(c);
        QTest::qWait(50); // for the notification to come back
    }
    // Closed and gone from the screen, as before the user's next click.
    void closeMainWindow()
    {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(ui.form1.get())); // the user sees it first
        ui.form1->close();
        EXPECT_TRUE(QTest::qWaitFor([this] { return withdrawn(ui.form1.get()); }));
    }
    template <typename T>
    T *in(QObject *parent, const QString &name)
    {
        T *w = child<T>(parent, name);
        EXPECT_TRUE(w) << name.toStdString();
        return w;
    }
    QList<qint64> shownNumbers()
    {
        TableView &students = ui.store().teldefteri();
        QList<qint64> out;
        for (int i = 0; i < students.rowCount(); ++i)
            out << students.valueAt(i, 0).toLongLong();
        std::sort(out.begin(), out.end());
        return out;
    }
    UiHarness ui;
};
} // namespace

TEST_F(QuickSearchFocusTest, MainMenuSearchesTakeWhatWasTypedWhereverTheFocusWent)
{
    using K = quicksearch::Kind;
    const struct {
        const char *box;
        K kind;
        QString typed;
        QList<qint64> found;
        QString mainBox; // the main window's box after the search
    } cases[] = {
        {"Edit_MenuAraSube", K::Branch, QStringLiteral("9A"), {101, 102, 106}, QStringLiteral("9A")},
        {"Edit_MenuAraAd", K::Name, QStringLiteral("Kaya"), {102}, QStringLiteral("Kaya")},
        {"Edit_MenuAraNo", K::Number, QStringLiteral("101,102,"), {101, 102}, QStringLiteral("101;102;")},
        {"Edit_MenuAraSinif", K::Grade, QStringLiteral("10"), {103, 104}, QStringLiteral("10")},
        {"Edit_MenuAraTel", K::Phone, QStringLiteral("1112233"), {101, 102}, QStringLiteral("1112233")},
    };
    // Between typing and "»": nothing, or the user looks at the main window first.
    for (const bool viaMainWindow : {false, true}) {
        for (const auto &c : cases) {
            const std::string what = std::string(c.box) + (viaMainWindow ? " via the main window" : " directly");
            SCOPED_TRACE(what);
            ui.prompter().clear();
            if (viaMainWindow) {
                QTest::mouseClick(in<QPushButton>(ui.menu.get(), QStringLiteral("Button12")), Qt::LeftButton);
                SCOPED_TRACE("opened with Button12");
                activate(ui.form1.get());
            }
            activate(ui.menu.get());
            QTest::mouseClick(in<QPushButton>(ui.menu.get(), QStringLiteral("ColorButton1")), Qt::LeftButton);
            TrayWindow *tray = ui.menu->tray();
            ASSERT_TRUE(tray->isVisible()) << what;
            activate(tray);

            auto *box = in<QuickSearchBox>(tray, QString::fromLatin1(c.box));
            QTest::mouseClick(box, Qt::LeftButton);
            ASSERT_TRUE(box->hasFocus()) << what;
            QTest::keyClicks(box, c.typed);
            if (viaMainWindow) {
                SCOPED_TRACE("typed");
                activate(ui.form1.get());
                EXPECT_FALSE(box->hasFocus()) << what;
                EXPECT_EQ(box->text(), c.typed) << what << ": another window's focus is no leaving";
                activate(tray); // as the click on "»" does
            }
            QTest::mouseClick(in<QToolButton>(tray, QString::fromLatin1(c.box) + QStringLiteral("_Bul")), Qt::LeftButton);
            EXPECT_FALSE(tray->isVisible()) << what;
            EXPECT_EQ(shownNumbers(), c.found) << what;
            EXPECT_EQ(ui.form1->quickSearchBox(c.kind)->text(), c.mainBox) << what;
            EXPECT_TRUE(ui.prompter().texts().isEmpty()) << what << ": " << ui.prompter().texts().join(u'|').toStdString();
            // A closed main window comes up modally over the main menu; an open one stays beside it.
            EXPECT_EQ(QApplication::activeModalWidget(), viaMainWindow ? nullptr : ui.form1.get()) << what;
            EXPECT_TRUE(ui.form1->isVisible()) << what;
            closeMainWindow();
        }
    }
}

TEST_F(QuickSearchFocusTest, AnUntouchedBoxSearchesForNothingRatherThanItsHint)
{
    QTest::mouseClick(in<QPushButton>(ui.menu.get(), QStringLiteral("ColorButton1")), Qt::LeftButton);
    TrayWindow *tray = ui.menu->tray();
    activate(tray);
    // Typed into, then left for another box: the hint stands in it again.
    auto *no = in<QuickSearchBox>(tray, QStringLiteral("Edit_MenuAraNo"));
    QTest::mouseClick(no, Qt::LeftButton);
    QTest::keyClicks(no, QStringLiteral("101"));
    QTest::mouseClick(in<QuickSearchBox>(tray, QStringLiteral("Edit_MenuAraAd")), Qt::LeftButton);
    EXPECT_EQ(no->text(), quicksearch::leaveHint(quicksearch::Kind::Number));
    ui.prompter().clear();
    QTest::mouseClick(in<QToolButton>(tray, QStringLiteral("Edit_MenuAraNo_Bul")), Qt::LeftButton);
    EXPECT_TRUE(ui.prompter().texts().isEmpty()) << ui.prompter().texts().join(u'|').toStdString();
    EXPECT_EQ(shownNumbers(), (QList<qint64>{101, 102, 103, 104, 105, 106}));
    closeMainWindow();
}
