/*
 * Carries out the program's requests for messages, questions, file names, clipboard access and
 * opening of links with Qt dialogs and desktop services. Messages, yes/no questions and reports
 * are built by promptbox to fit the room of the active window's screen and are then run by
 * QtPrompter. A message can come back as either of two dialog classes whose exec() results differ,
 * so the answer to a question has to be read through accepted(). The three-way question, the text
 * input and the file dialogs are built directly, without that size check.
 */
#include "ui/widgets/qtseams.h"
#include "ui/widgets/uihelpers.h"

#include "core/installation.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace lumo {

namespace {
QString titleOr(const QString &title)
{
    return title.isEmpty() ? program::Title : title;
}

// Room left for a dialog's frame and title bar, which its size hint does not count.
constexpr int FrameRoom = 80;

bool fits(const QSize &hint, const QRect &room)
{
    // For a room of 1024 by 700 the hint may be at most 944 by 620.
    return hint.height() <= room.height() - FrameRoom && hint.width() <= room.width() - FrameRoom;
}

// A read-only text view no larger than `room` leaves for it, sized to its text up to that.
QPlainTextEdit *textView(const QString &text, const QRect &room, QWidget *parent)
{
    auto *view = new QPlainTextEdit(parent);
    view->setReadOnly(true);
    view->setPlainText(text);
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    const QFontMetrics fm(view->font());
    // Counts line breaks only; lines that arise from wrapping are not included, and the view
    // scrolls for those.
    const int lines = int(text.count(u'\n')) + 1;
    // The lower limits keep the view usable on a very small screen. A room of 1024 by 700 gives a
    // maximum height of 460 and a maximum width of 900.
    const int maxHeight = std::max(120, room.height() - FrameRoom - 160);
    const int maxWidth = std::max(300, std::min(room.width() - FrameRoom, 900));
    view->setMinimumWidth(std::min(maxWidth, 560));
    // Asks for at least six text lines and one more than the text has, up to the maximum: 4 lines
    // give a height of 6, 11 lines give 12.
    view->setMinimumHeight(std::min(maxHeight, std::max(6, lines + 1) * fm.lineSpacing()));
    view->setMaximumHeight(maxHeight);
    view->setMaximumWidth(maxWidth);
    return view;
}

// Keeps the dialog's size within `room` whatever its contents ask for.
void bound(QDialog &d, const QRect &room)
{
    // The maximum is set first because the next line reads it back to trim the size hint. Call
    // this once the layout is filled, since the hint comes from the contents.
    d.setMaximumSize(std::max(200, room.width() - FrameRoom), std::max(150, room.height() - FrameRoom));
    const QSize hint = d.sizeHint().boundedTo(d.maximumSize());
    d.resize(hint);
}
} // namespace

namespace promptbox {

QRect screenRoom()
{
    // Tries the active window's screen, then the primary one, then a fixed size, so callers get a
    // usable rectangle even with no screen.
    QScreen *screen = nullptr;
    if (QWidget *w = QApplication::activeWindow())
        screen = w->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 700);
}

std::unique_ptr<QDialog> message(Kind kind, const QString &text, const QString &title, const QRect &room, QWidget *parent,
                                 bool defaultNo)
{
    const QString body = shownLineBreaks(text);
    const bool question = kind == Kind::Question;
    // A plain box is built first and measured. If it is too large it is dropped on return, and the
    // same text, title and buttons go into the scrolling dialog below.
    auto box = std::make_unique<QMessageBox>(question ? QMessageBox::Question : QMessageBox::Information, titleOr(title),
                                             body, question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    if (question) {
        box->setButtonText(QMessageBox::Yes, QStringLiteral("Evet"));
        box->setButtonText(QMessageBox::No, QStringLiteral("Hayır"));
        box->setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
        // Escape means no whichever button is the default.
        box->setEscapeButton(QMessageBox::No);
    } else {
        box->setButtonText(QMessageBox::Ok, QStringLiteral("Tamam"));
    }
    if (fits(box->sizeHint(), room))
        return box;

    // Too long for a box: the first line stays a heading, the whole text scrolls below it.
    auto d = std::make_unique<QDialog>(parent);
    d->setWindowTitle(titleOr(title));
    auto *layout = new QVBoxLayout(d.get());
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel(d.get());
    const QStyle::StandardPixmap pixmap = question ? QStyle::SP_MessageBoxQuestion : QStyle::SP_MessageBoxInformation;
    icon->setPixmap(d->style()->standardIcon(pixmap).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    QPlainTextEdit *view = textView(body, room, d.get());
    view->setObjectName(QStringLiteral("MesajMetni"));
    top->addWidget(view, 1);
    layout->addLayout(top);
    auto *buttons = new QDialogButtonBox(d.get());
    if (question) {
        QPushButton *yes = buttons->addButton(QStringLiteral("Evet"), QDialogButtonBox::YesRole);
        QPushButton *no = buttons->addButton(QStringLiteral("Hayır"), QDialogButtonBox::NoRole);
        (defaultNo ? no : yes)->setDefault(true);
    } else {
        buttons->addButton(QStringLiteral("Tamam"), QDialogButtonBox::AcceptRole)->setDefault(true);
    }
    // These buttons are not wired to accept or reject, so the role is turned into a result here.
    // Escape or closing the window goes through reject() and gives Rejected as well.
    QObject::connect(buttons, &QDialogButtonBox::clicked, d.get(), [dialog = d.get(), buttons](QAbstractButton *b) {
        const auto role = buttons->buttonRole(b);
        dialog->done(role == QDialogButtonBox::YesRole || role == QDialogButtonBox::AcceptRole ? QDialog::Accepted
                                                                                               : QDialog::Rejected);
    });
    layout->addWidget(buttons);
    bound(*d, room);
    return d;
}

bool accepted(QDialog &dialog, int execResult)
{
    // QMessageBox::exec() returns the button's own code, for example 16384 for Yes, and not
    // QDialog::Accepted, which is 1; the clicked button is compared instead. Call this after
    // exec() while the dialog still exists.
    if (auto *box = qobject_cast<QMessageBox *>(&dialog))
        return box->clickedButton() != nullptr &&
            (box->clickedButton() == box->button(QMessageBox::Yes) || box->clickedButton() == box->button(QMessageBox::Ok));
    return execResult == QDialog::Accepted;
}

std::unique_ptr<QDialog> report(const QString &title, const QString &heading, const QStringList &lines, const QRect &room,
                                QWidget *parent)
{
    QStringList items;
    items.reserve(lines.size());
    for (const QString &l : lines) {
        QString one = shownLineBreaks(l);
        // Breaks inside one message become spaces, so each message takes exactly one line: "a" and
        // "b" split by a break show as "a b".
        one.replace(u'\n', u' ');
        items << one;
    }
    const QString all = items.join(u'\n');

    auto d = std::make_unique<QDialog>(parent);
    d->setWindowTitle(titleOr(title));
    auto *layout = new QVBoxLayout(d.get());
    auto *label = new QLabel(shownLineBreaks(heading), d.get());
    label->setObjectName(QStringLiteral("ListeBasligi"));
    label->setWordWrap(true);
    layout->addWidget(label);
    QPlainTextEdit *view = textView(all, room, d.get());
    view->setObjectName(QStringLiteral("ListeMetni"));
    // Overrides the wrapping set by textView, so that one message stays on one line and long ones
    // scroll sideways.
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(view, 1);
    auto *buttons = new QDialogButtonBox(d.get());
    // The copy and print buttons have the action role and only their own handlers, so the report
    // stays open after either.
    QPushButton *copy = buttons->addButton(QStringLiteral("Kopyala"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("Kopyala"));
    QPushButton *print = buttons->addButton(QStringLiteral("Yazdır"), QDialogButtonBox::ActionRole);
    print->setObjectName(QStringLiteral("Yazdir"));
    QPushButton *close = buttons->addButton(QStringLiteral("Kapat"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("Kapat"));
    close->setDefault(true);
    // Put together now and captured by value, so the click needs neither the heading nor the list
    // that were passed in.
    const QString copied = shownLineBreaks(heading) + u'\n' + all;
    QObject::connect(copy, &QPushButton::clicked, d.get(), [copied] { QGuiApplication::clipboard()->setText(copied); });
    // The view is a child of the dialog, and the dialog is the connection's context, so the
    // captured pointers are valid whenever this runs.
    QObject::connect(print, &QPushButton::clicked, d.get(), [dialog = d.get(), view, heading] {
        QPrinter printer;
        QPrintDialog ask(&printer, dialog);
        ask.setWindowTitle(QStringLiteral("Yazdır"));
        if (ask.exec() != QDialog::Accepted)
            return;
        // The view holds only the list, so a temporary document is made to print the heading above
        // it, with an empty line between.
        QPlainTextEdit page;
        page.setPlainText(shownLineBreaks(heading) + u'\n' + u'\n' + view->toPlainText());
        page.print(&printer);
    });
    QObject::connect(close, &QPushButton::clicked, d.get(), &QDialog::reject);
    layout->addWidget(buttons);
    bound(*d, room);
    return d;
}

} // namespace promptbox

void QtPrompter::info(const QString &text, const QString &title)
{
    auto box = promptbox::message(promptbox::Kind::Info, text, title, promptbox::screenRoom(), QApplication::activeWindow());
    box->exec();
}

namespace {
bool yesNo(const QString &text, const QString &title, QMessageBox::StandardButton defaultButton)
{
    // Turns the default button into the flag message() takes; only No sets it.
    auto box = promptbox::message(promptbox::Kind::Question, text, title, promptbox::screenRoom(),
                                  QApplication::activeWindow(), defaultButton == QMessageBox::No);
    const int r = box->exec();
    return promptbox::accepted(*box, r);
}
} // namespace

void QtPrompter::report(const QString &title, const QString &heading, const QStringList &lines)
{
    auto box = promptbox::report(title, heading, lines, promptbox::screenRoom(), QApplication::activeWindow());
    box->exec();
}

bool QtPrompter::ask(const QString &text, const QString &title)
{
    return yesNo(text, title, QMessageBox::Yes);
}

bool QtPrompter::askDefaultNo(const QString &text, const QString &title)
{
    return yesNo(text, title, QMessageBox::No);
}

Choice QtPrompter::choose(const QString &text, const QString &third, const QString &title)
{
    QMessageBox box(QMessageBox::Question, titleOr(title), shownLineBreaks(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    QPushButton *yes = box.addButton(QStringLiteral("Evet"), QMessageBox::YesRole);
    QPushButton *other = box.addButton(third, QMessageBox::AcceptRole);
    QPushButton *no = box.addButton(QStringLiteral("Hayır"), QMessageBox::NoRole);
    // No is both the default and the escape button, so Enter, Escape and closing the window all
    // lead to Choice::No.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    // Buttons added with a role have no standard code, so the answer is found by comparing
    // pointers.
    if (box.clickedButton() == yes)
        return Choice::Yes;
    if (box.clickedButton() == other)
        return Choice::Third;
    return Choice::No;
}

std::optional<QString> QtPrompter::input(const QString &title, const QString &prompt, const QString &preset)
{
    QInputDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(titleOr(title));
    dlg.setLabelText(shownLineBreaks(prompt));
    dlg.setTextValue(preset);
    dlg.setOkButtonText(QStringLiteral("Tamam"));
    dlg.setCancelButtonText(QStringLiteral("İptal"));
    // Cancelling gives nullopt, while confirming an empty field gives an empty string; callers can
    // tell the two apart.
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
}

QString QtPrompter::qtFilter(const QString &pipeFilter)
{
    const QStringList parts = pipeFilter.split(u'|');
    QStringList out;
    // Parts are taken in pairs of label and patterns. "A|*.x;*.y|B|*.*" becomes "A (*.x *.y);;B
    // (*.*)". A last label without patterns is left out.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        out << parts[i] + QStringLiteral(" (") + patterns + u')';
    }
    // Text without a bar makes no pair and is passed through unchanged.
    return out.isEmpty() ? pipeFilter : out.join(QStringLiteral(";;"));
}

QString QtPrompter::openFile(const QString &filter, const QString &dir, const QString &title)
{
    // Returns an empty string when the user cancels.
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title.isEmpty() ? QStringLiteral("Aç") : title, dir,
                                        qtFilter(filter));
}

QString QtPrompter::saveFile(const QString &filter, const QString &dir, const QString &defaultSuffix, const QString &title)
{
    // Built as an object because the static save function takes no default suffix. The suffix is
    // added only to a name typed without one.
    QFileDialog dlg(QApplication::activeWindow(), title.isEmpty() ? QStringLiteral("Kaydet") : title, dir, qtFilter(filter));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(defaultSuffix);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().front();
}

void QtShell::openUrl(const QString &url)
{
    StandardShell::openUrl(url);
    QDesktopServices::openUrl(QUrl(url));
}

void QtShell::openPath(const QString &path)
{
    StandardShell::openPath(path);
    // fromLocalFile is needed for a path: parsed as a plain URL, the "C:" of a Windows path would
    // be read as a scheme.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString QtClipboard::text() const
{
    return QGuiApplication::clipboard()->text();
}

void QtClipboard::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace lumo
