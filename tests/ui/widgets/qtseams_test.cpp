// The Qt prompter's questions: which button Enter presses.
#include "ui/widgets/qtseams.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace lumo;

namespace {
// Presses Enter in the question box once it is up; `defaultCaption` gets the default button's caption.
void pressEnterInTheBox(QString *defaultCaption)
{
    // The box may not be up when the timer first fires, so the function queues itself again every
    // 10 ms until a message box is the active modal window.
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box) {
        QTimer::singleShot(10, [defaultCaption] { pressEnterInTheBox(defaultCaption); });
        return;
    }
    *defaultCaption = box->defaultButton() ? box->defaultButton()->text() : QString();
    QTest::keyClick(box, Qt::Key_Return);
}
} // namespace

TEST(QtPrompter, EnterAnswersARepeatQuestionNo)
{
    // The caption shows which button is the default, and the answer shows that Enter really
    // pressed it.
    struct Case {
        bool defaultNo;
        QString defaultCaption;
        bool answer;
    } cases[] = {{false, QStringLiteral("Evet"), true}, {true, QStringLiteral("Hayır"), false}};
    QtPrompter prompter;
    for (const Case &c : cases) {
        QString caption;
        // Queued before the question is asked, because the asking call returns only once the box
        // is answered; the key press therefore runs from the box's own event loop. For the same
        // reason caption outlives the timer's use of it.
        QTimer::singleShot(0, [&caption] { pressEnterInTheBox(&caption); });
        const bool answer = c.defaultNo ? prompter.askDefaultNo(QStringLiteral("Yeniden gönderilsin mi?"))
                                        : prompter.ask(QStringLiteral("Gönderilsin mi?"));
        EXPECT_EQ(caption, c.defaultCaption);
        EXPECT_EQ(answer, c.answer);
    }
}
