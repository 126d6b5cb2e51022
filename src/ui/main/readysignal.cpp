#include "readysignal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace lumo {

namespace {
void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Input would reach `w` now: it shows, no modal box or pop-up is open and no request waits in a
// local event loop (the credit query at start-up runs one).
bool takesInput(const QWidget *w)
{
    return w->isVisible() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget() &&
        QThread::currentThread()->loopLevel() == 1;
}

void whenIdle(QWidget *w, const std::function<void()> &then)
{
    QTimer::singleShot(0, w, [w, then] {
        if (takesInput(w))
            then();
        else
            QTimer::singleShot(1, w, [w, then] { whenIdle(w, then); });
    });
}

// Writes "shown" after the first paint of the student grid.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget *viewport, QWidget *window) : QObject(viewport), m_window(window) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            watched->removeEventFilter(this);
            whenIdle(m_window, [] { say("shown"); });
        }
        return false;
    }

private:
    QWidget *m_window;
    bool m_seen = false;
};

QAbstractItemView *studentGrid()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("Form1"))
            return w->findChild<QAbstractItemView *>(QStringLiteral("DBGrid1"));
    return nullptr;
}
} // namespace

void announceReadiness(QWidget *menu)
{
    if (qEnvironmentVariableIsEmpty("LUMO_READY_SIGNAL"))
        return;
    const bool students = qEnvironmentVariable("LUMO_READY_SIGNAL") == QLatin1String("students");
    whenIdle(menu, [menu, students] {
        say("ready");
        if (!students)
            return;
        auto *button = menu->findChild<QPushButton *>(QStringLiteral("Button12"));
        QAbstractItemView *grid = studentGrid();
        if (!button || !grid) {
            say("no student list");
            return;
        }
        grid->viewport()->installEventFilter(new FirstPaint(grid->viewport(), grid->window()));
        button->click();
    });
}

} // namespace lumo
