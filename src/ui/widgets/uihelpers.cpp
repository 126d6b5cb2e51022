/*
 * Builds the controls, menus and command wiring that windows share, and fits windows to their
 * screen. Command lists go through addCommands, addButtons or addLinks, which make a control per
 * captioned entry and leave the signal to connectCommand; there the callback is copied and tied to
 * a context object. Sizing goes through keepOnScreen, which growTo calls after its resize and
 * ScreenKeeper on a Show event of a top-level window. Nothing is remembered here between calls.
 */
#include "ui/widgets/uihelpers.h"

#include "ui/main/tform1.h"

#include "core/context.h"
#include "core/errors.h"
#include "messaging/sendchecks.h"
#include "core/seams.h"
#include "messaging/gateway.h"
#include "messaging/messagefiles.h"
#include "messaging/sendrun.h"

#include <QAbstractItemView>
#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QStyledItemDelegate>
#include <algorithm>
#include <type_traits>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QWidget>
#include <QLabel>
#include <QPushButton>

namespace lumo {

QPushButton *makeButton(const QString &caption, const QString &objectName, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    return b;
}

QLabel *makeLinkLabel(const QString &caption, const QString &objectName, QWidget *parent, bool wrap)
{
    // The caption is escaped so that "&" or "<" shows as written instead of being read as markup.
    // The "#" target leads nowhere; it only makes the text a link, so that linkActivated fires.
    auto *l = new QLabel(QStringLiteral("<a href=\"#\">") + caption.toHtmlEscaped() + QStringLiteral("</a>"), parent);
    l->setObjectName(objectName);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    l->setAccessibleName(caption);
    l->setWordWrap(wrap);
    return l;
}

namespace {

// Connects `signal` of `control` to the command's job, handing it the control where it asks.
template <typename Control, typename Signal>
void connectCommand(Control *control, Signal signal, QObject *context, const Command &c)
{
    // A QAction is no QWidget, so for menu entries this branch is not compiled and `runFrom` is
    // not looked at: a menu command needs `run`. For widgets `runFrom` wins when both are set.
    if constexpr (std::is_base_of_v<QWidget, Control>) {
        if (c.runFrom) {
            // The callback is copied because the Command list may be a temporary, gone before the
            // first click. The raw `control` pointer is fine: the connection ends with its sender,
            // and with `context` too.
            QObject::connect(control, signal, context, [control, runFrom = c.runFrom] { runFrom(control); });
            return;
        }
    }
    if (c.run)
        QObject::connect(control, signal, context, [run = c.run] { run(); });
}

} // namespace

QList<QAction *> addCommands(QMenu *menu, QObject *context, const QList<Command> &commands)
{
    QList<QAction *> made;
    for (const Command &c : commands) {
        if (c.caption.isEmpty()) {
            // The separator's action is kept as well, so entry i of the result belongs to entry i
            // of `commands`.
            made << menu->addSeparator();
            continue;
        }
        QAction *a = menu->addAction(c.caption);
        if (!c.objectName.isEmpty())
            a->setObjectName(c.objectName);
        if (!c.key.isEmpty())
            a->setShortcut(c.key);
        connectCommand(a, &QAction::triggered, context, c);
        made << a;
    }
    return made;
}

namespace {

// One control per command, made by `make`, its `signal` running the command, added to `column`.
template <typename Control, typename Make, typename Signal>
QList<Control *> addEach(QBoxLayout *column, QObject *context, const QList<Command> &commands, Make make, Signal signal)
{
    QList<Control *> made;
    for (const Command &c : commands) {
        // An empty caption is no separator here: every entry yields a control, and the result
        // matches `commands` index for index.
        Control *control = make(c);
        connectCommand(control, signal, context, c);
        column->addWidget(control);
        made << control;
    }
    return made;
}

} // namespace

void connectCommand(QPushButton *button, QObject *context, const Command &command)
{
    connectCommand(button, &QPushButton::clicked, context, command);
}

QList<QPushButton *> addButtons(QWidget *parent, QBoxLayout *column, QObject *context, const QList<Command> &commands)
{
    return addEach<QPushButton>(
        column, context, commands, [parent](const Command &c) { return makeButton(c.caption, c.objectName, parent); },
        &QPushButton::clicked);
}

QList<QLabel *> addLinks(QWidget *parent, QBoxLayout *column, QObject *context, const QList<Command> &commands)
{
    return addEach<QLabel>(
        column, context, commands, [parent](const Command &c) { return makeLinkLabel(c.caption, c.objectName, parent); },
        &QLabel::linkActivated);
}

QString shownLineBreaks(QString text)
{
    // The pair must go first. Replacing single "\r" first would turn "a\r\nb" into "a\n\nb", one
    // line break too many.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

bool tellErrors(Prompter &prompter, const std::function<void()> &job)
{
    // Only these two error types are told and turned into false; anything else that `job` throws
    // passes on to the caller.
    try {
        job();
        return true;
    } catch (const FileError &e) {
        prompter.info(e.message());
    } catch (const DataError &e) {
        prompter.info(e.message());
    }
    return false;
}

namespace {
void fillItems(QMenu *menu, const QList<ReadyMessageItem> &items, QObject *context,
               const std::function<void(const QString &)> &pick)
{
    for (const ReadyMessageItem &item : items) {
        if (item.isFolder) {
            // A folder becomes a submenu filled by this same function, so folders may nest to any
            // depth; choosing the folder itself calls nothing.
            fillItems(menu->addMenu(item.caption), item.children, context, pick);
            continue;
        }
        QAction *a = menu->addAction(item.caption);
        a->setToolTip(item.hint);
        QObject::connect(a, &QAction::triggered, context, [a, pick] { pick(a->text()); });
    }
}
} // namespace

void fillReadyMenu(QMenu *menu, const QString &folder, QObject *context,
                   const std::function<void(const QString &caption)> &pick)
{
    // Emptied first, so that filling the same menu again replaces its entries instead of doubling
    // them.
    menu->clear();
    fillItems(menu, readyMessageMenu(folder), context, pick);
}

QPushButton *makeStopButton(SendRun &run, QWidget *parent)
{
    auto *b = new QPushButton(QStringLiteral("Durdur"), parent);
    b->setObjectName(QStringLiteral("Button_Durdur"));
    b->setToolTip(QStringLiteral("Gönderimi sıradaki parçadan önce durdurur; gönderilmeyen parçalar Gönderilen "
                                 "Mesajlar bölümünden tekrar gönderilebilir."));
    // Push buttons in a dialog are auto-default in Qt, so Enter could otherwise press this one and
    // stop a sending.
    b->setAutoDefault(false);
    b->setProperty(gateway::InputDuringRequest, true);
    // The button is the context of both connections, so they end with it. `run` is held by
    // reference and must outlive the button's clicks.
    QObject::connect(b, &QPushButton::clicked, b, [b, &run] {
        run.stop();
        b->setEnabled(false);
    });
    // A progress report with 0 parts done marks the start of a sending and turns the button on
    // again; later reports leave a pressed button off.
    QObject::connect(&run, &SendRun::progress, b, [b](int done, int) {
        if (done == 0)
            b->setEnabled(true);
    });
    return b;
}

namespace {
class RoomyRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The style's own height stays when it is larger: with a font height of 16 a hint of 18
        // becomes 22, while a hint of 30 stays 30.
        return {s.width(), std::max(s.height(), option.fontMetrics.height() + 6)};
    }
};
} // namespace

void giveRowsRoom(QAbstractItemView *view)
{
    // setItemDelegate takes no ownership, so the view is made the delegate's parent and deletes
    // it.
    view->setItemDelegate(new RoomyRows(view));
}

namespace {
QRect freeArea(const QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // Without any screen the result is an invalid rectangle, which callers must test before using
    // it.
    return screen ? screen->availableGeometry() : QRect();
}
} // namespace

void keepOnScreen(QWidget *window)
{
    const QRect room = freeArea(window);
    if (!room.isValid())
        return;
    // The frame (title bar, borders) counts: a window manager draws it outside the geometry.
    const QRect frame = window->frameGeometry();
    const QSize extra = frame.size() - window->size();
    // In a free area of 1000x700 with a frame adding 10x40, the window may be 990x660. A minimum
    // width of 1100 wins over that and gives 1100x660.
    const QSize fits = (room.size() - extra).expandedTo(window->minimumSize());
    if (window->width() > fits.width() || window->height() > fits.height())
        window->resize(window->size().boundedTo(fits));
    // Read again because the resize may have changed it. Right and bottom are corrected before
    // left and top, so a window too large for the screen ends with its top left corner, and so its
    // title bar, in view.
    QRect f = window->frameGeometry();
    if (f.right() > room.right())
        f.moveRight(room.right());
    if (f.bottom() > room.bottom())
        f.moveBottom(room.bottom());
    if (f.left() < room.left())
        f.moveLeft(room.left());
    if (f.top() < room.top())
        f.moveTop(room.top());
    if (f.topLeft() != window->frameGeometry().topLeft())
        window->move(f.topLeft());
}

void growTo(QWidget *window, const QSize &wanted)
{
    // Width and height grow separately: 400x300 with 500x200 wanted gives 500x300.
    const QSize grown = window->size().expandedTo(wanted);
    const QRect room = freeArea(window);
    window->resize(room.isValid() ? grown.boundedTo(room.size() - (window->frameGeometry().size() - window->size())) : grown);
    keepOnScreen(window);
}

bool ScreenKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        const Qt::WindowType type = w->windowType();
        // Menus, tool tips and combo-box lists place themselves.
        if (w->isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop)
            keepOnScreen(w);
    }
    // The event is never consumed, so the watched object still gets its Show event.
    return false;
}

std::unique_ptr<SendChecks> makeSendChecks(AppContext &ctx, const TForm1 *main)
{
    // The credit is fetched when the checks ask for it, not now, so they see its current value.
    // `ctx` and `main` are captured without ownership and must outlive the returned object.
    return std::make_unique<SendChecks>(ctx.store, *ctx.settings, ctx.prompter, [&ctx, main] {
        return main ? main->creditText() : startup::readCreditFile(ctx.anadizin());
    });
}

} // namespace lumo
