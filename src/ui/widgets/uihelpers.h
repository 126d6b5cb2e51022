#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

class QAbstractItemView;
class QAction;
class QBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;

namespace lumo {

class Prompter;
class SendRun;
class SendChecks;
class TForm1;
struct AppContext;

// A push button with its caption and the object name the window uses for it.
QPushButton *makeButton(const QString &caption, const QString &objectName, QWidget *parent);
// A label that reads as a link (the caption as its text), reached by mouse and keyboard, named
// for screen readers by its caption; `wrap`: long captions take more lines.
QLabel *makeLinkLabel(const QString &caption, const QString &objectName, QWidget *parent, bool wrap = false);

// One command of a menu, a button column or a link list, so that a window's commands can be
// listed in the order it shows them. A command made with no caption is a menu's separator.
struct Command {
    Command() = default;
    Command(QString caption, QString objectName, std::function<void()> run, QKeySequence key = {})
        : caption(std::move(caption)), objectName(std::move(objectName)), run(std::move(run)), key(std::move(key))
    {}
    // For a button or link that opens something beside itself (a chooser under the button).
    Command(QString caption, QString objectName, std::function<void(QWidget *self)> runFrom)
        : caption(std::move(caption)), objectName(std::move(objectName)), runFrom(std::move(runFrom))
    {}
    QString caption;
    QString objectName; // empty where the window has no name for it
    std::function<void()> run;
    QKeySequence key; // menus only
    std::function<void(QWidget *self)> runFrom;
};
// Adds `commands` to `menu` top to bottom; each runs in `context`. The actions made, in order
// (a separator's too).
QList<QAction *> addCommands(QMenu *menu, QObject *context, const QList<Command> &commands);
// Makes a click of `button` run `command` (its `runFrom` handed the button) in `context`.
void connectCommand(QPushButton *button, QObject *context, const Command &command);
// Push buttons of `parent`, one per command, added to `column` top to bottom.
QList<QPushButton *> addButtons(QWidget *parent, QBoxLayout *column, QObject *context, const QList<Command> &commands);
// Link labels (`makeLinkLabel`) of `parent`, one per command, added to `column` top to bottom.
QList<QLabel *> addLinks(QWidget *parent, QBoxLayout *column, QObject *context, const QList<Command> &commands);
// A program text as a label or text box shows it: "\r" (and "\r\n") as a line break.
QString shownLineBreaks(QString text);

// Runs `job`; a FileError or DataError reaches the user as its message. False when one came.
bool tellErrors(Prompter &prompter, const std::function<void()> &job);

// A ready-message menu: the messages of `folder` (its folders as submenus), each with its path as
// hint; choosing one calls `pick` with the chosen item's caption. `context` owns the connections.
void fillReadyMenu(QMenu *menu, const QString &folder, QObject *context,
                   const std::function<void(const QString &caption)> &pick);

// The "Durdur" button of a sending's progress: stops `run` before its next part. It takes clicks
// while a request waits (every other control gets none then) and is off once pressed, until the
// next sending starts.
QPushButton *makeStopButton(SendRun &run, QWidget *parent);

// Rows of `view` a few pixels higher than its font, so that the dots of capital İ, Ö and Ü are
// not cut off (a list's rows are only as high as the font otherwise).
void giveRowsRoom(QAbstractItemView *view);

// A window or fly-out stays on the screen it opens on: moved up or left when it would leave it,
// and made no larger than the screen's free area (never below its minimum size).
void keepOnScreen(QWidget *window);
// Makes `window` at least `wanted` (within its screen) and keeps it on the screen.
void growTo(QWidget *window, const QSize &wanted);

// Keeps every window the program shows on its screen (an application-wide event filter).
class ScreenKeeper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
// The checks before every sending of a window, with the credit the main window shows (or, without
// one, the credit kept in "buff.txt").
std::unique_ptr<SendChecks> makeSendChecks(AppContext &ctx, const TForm1 *main);

} // namespace lumo
