// The Qt prompter's dialogs stay on a school PC's 1366x768 screen, however long their text.

#include "ui/uiharness.h"

#include "messaging/sendrun.h"
#include "ui/widgets/qtseams.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::sendrun;

namespace {
// A 1366x768 screen less a 40-pixel task bar.
const QRect Room(0, 0, 1366, 728);

// What SendRun tells after a sending in 20 parts whose answers never came.
QString twentyPartSummary()
{
    // The parts are joined by two carriage returns, which leaves an empty line between neighbours:
    // 20 parts give 19 such gaps. Carriage returns are the line breaks of these texts, so the
    // tests turn them into newlines before comparing with a Qt widget.
    QStringList parts;
    for (int i = 1; i <= 20; ++i)
        parts << MsgPartLine.arg(i).arg(250) + MsgOutcomeUnknown;
    return MsgInParts.arg(20) + parts.join(QStringLiteral("\r\r"));
}

// isVisibleTo asks whether a button would show along with its dialog, so buttons hidden on purpose
// are left out.
QStringList buttonTexts(QDialog &d)
{
    QStringList out;
    for (QAbstractButton *b : d.findChildren<QAbstractButton *>())
        if (b->isVisibleTo(&d))
            out << b->text();
    return out;
}
} // namespace

TEST(PrompterBoxes, EveryBoxFitsTheScreenALongOneScrolls)
{
    struct Case {
        const char *what;
        QString text;
        bool scrolls;
    };
    // The cases strain different limits: 30000 characters without a space or break press on the
    // width, 5000 short lines on the height. The short text makes sure that the scrolling view
    // does not appear without need.
    const Case cases[] = {
        {"short", QStringLiteral("Aktarım Tamamlandı..."), false},
        {"twenty-part summary", twentyPartSummary(), true},
        {"one very long line", QString(30000, u'x'), true},
        {"five thousand lines", QStringList(5000, QStringLiteral("05321112233 Hatalı numara")).join(u'\r'), true},
    };
    // The fault: a plain box grows with its text past the screen.
    {
        // Proves that this text really is too tall for the 728 pixels; otherwise the twenty-part
        // case below would pass without showing anything.
        QMessageBox plain(QMessageBox::Information, QStringLiteral("Lumo"), twentyPartSummary().replace(u'\r', u'\n'));
        EXPECT_GT(plain.sizeHint().height(), Room.height());
    }
    for (const Case &c : cases) {
        for (auto kind : {promptbox::Kind::Info, promptbox::Kind::Question}) {
            SCOPED_TRACE(std::string(c.what) + (kind == promptbox::Kind::Info ? " info" : " question"));
            // The room is handed in, so the limits do not depend on the screen the test runs on.
            auto d = promptbox::message(kind, c.text, {}, Room);
            d->show();
            // Sizes and positions count only once the pending show and layout events have been
            // handled.
            QApplication::processEvents();
            EXPECT_LE(d->height(), Room.height());
            EXPECT_LE(d->width(), Room.width());
            for (QAbstractButton *b : d->findChildren<QAbstractButton *>()) {
                if (!b->isVisible())
                    continue;
                // A dialog can keep within the room and still cut off its buttons, so each
                // button's rectangle is mapped into the dialog and must lie wholly inside.
                const QRect inDialog(b->mapTo(d.get(), QPoint(0, 0)), b->size());
                EXPECT_TRUE(d->rect().contains(inDialog)) << b->text().toStdString();
            }
            EXPECT_EQ(buttonTexts(*d),
                      kind == promptbox::Kind::Info ? QStringList{QStringLiteral("Tamam")}
                                                    : (QStringList{QStringLiteral("Evet"), QStringLiteral("Hayır")}));
            auto *view = d->findChild<QPlainTextEdit *>(QStringLiteral("MesajMetni"));
            // The text view must exist for the long texts and be absent for the short one.
            EXPECT_EQ(view != nullptr, c.scrolls);
            if (view) {
                QString shown = c.text;
                shown.replace(u'\r', u'\n');
                EXPECT_EQ(view->toPlainText(), shown);
                EXPECT_TRUE(view->isReadOnly());
            }
            d->close();
        }
    }
}

TEST(PrompterBoxes, AListCanBeReadCopiedAndClosed)
{
    QStringList lines;
    for (int i = 1; i <= 3500; ++i)
        lines << QStringLiteral("Öğrenci %1 adlı öğrenci kayıtlarda bulunamadı...").arg(i);
    const QString heading = QStringLiteral("3500 öğrenci kayıtlarda bulunamadı.");
    auto d = promptbox::report(QStringLiteral("Lumo"), heading, lines, Room);
    d->show();
    QApplication::processEvents();
    EXPECT_LE(d->height(), Room.height());
    EXPECT_LE(d->width(), Room.width());
    EXPECT_EQ(test::child<QLabel>(d.get(), QStringLiteral("ListeBasligi"))->text(), heading);
    auto *view = test::child<QPlainTextEdit>(d.get(), QStringLiteral("ListeMetni"));
    // Stops the test here, because the checks below use the pointer.
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(view->toPlainText(), lines.join(u'\n'));
    EXPECT_EQ(buttonTexts(*d), (QStringList{QStringLiteral("Kopyala"), QStringLiteral("Yazdır"), QStringLiteral("Kapat")}));

    test::child<QPushButton>(d.get(), QStringLiteral("Kopyala"))->click();
    // The copied text starts with the heading, which the view itself does not hold: 3501 lines in
    // all.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), heading + u'\n' + lines.join(u'\n'));
    test::child<QPushButton>(d.get(), QStringLiteral("Kapat"))->click();
    EXPECT_FALSE(d->isVisible());
}
