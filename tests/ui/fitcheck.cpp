// What the window-fit test looks for.
#include "ui/fitcheck.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QWidget>

namespace lumo::test {

namespace {
// Walks the visible controls of one window and collects a line of text for each caption, prompt,
// row or tab that needs more room than it has. The public entry point at the end tests the window
// frame against its screen first, then hands each shown child widget to the check that fits its
// class. The checks share one output list, which they append to in the order the children are
// found. Several of them measure against the part of a control that its parents leave in view, not
// against its full size.
QString nameOf(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The part of `w` a user sees: its own size, less what a parent cuts off.
QSize seenSize(const QWidget *w)
{
    // The intersection is kept in the coordinates of `w`, so an ancestor's origin is mapped into
    // them first. A button 50 px wide at x=80 in a parent 100 px wide sees that parent from -80 to
    // 19, which leaves 20 px.
    QRect seen = w->rect();
    for (const QWidget *p = w->parentWidget(); p && !seen.isEmpty(); p = p->parentWidget()) {
        seen &= QRect(w->mapFrom(p, QPoint(0, 0)), p->size());
        // The window's own edge is the last one that cuts; a window that owns this one does not
        // clip it.
        if (p->isWindow())
            break;
    }
    return seen.size();
}

// Shown to the user: visible up to the window, and not on a hidden page of a stack.
bool shown(const QWidget *w, const QWidget *window)
{
    // isVisibleTo asks about the chain up to the window, so a widget on a hidden stack page fails
    // here whatever its own size is.
    if (!w->isVisibleTo(window) || w->width() <= 0 || w->height() <= 0)
        return false;
    // Inside a closed side-bar group or scrolled out of its view: not in front of the user now.
    // A closed side-bar group squeezes its buttons to a few pixels: they are not in view.
    const QSize seen = seenSize(w);
    // At least 6 px of height and half of each dimension must be in view. Of a control 24 px high,
    // 12 px in view passes and 11 px does not, so a mostly scrolled-out control is skipped instead
    // of being reported as cut.
    return seen.height() >= 6 && seen.height() * 2 >= w->height() && seen.width() * 2 >= w->width();
}

QString line(const QWidget *window, const QWidget *w, const QString &text, const QString &what)
{
    // With the variable set, every reported problem also prints the chain from the control up to
    // the window, which shows the parent that took the room away.
    if (qEnvironmentVariableIsSet("LUMO_FIT_DEBUG"))
        for (const QWidget *p = w; p; p = p->parentWidget()) {
            qWarning("  %s %s %d,%d %dx%d vis=%d", p->metaObject()->className(), qPrintable(p->objectName()), p->x(), p->y(),
                     p->width(), p->height(), int(p->isVisible()));
            if (p == window)
                break;
        }
    QString t = text;
    t.replace(u'\n', u' ');
    // The four texts go in through one arg() call, so a "%1" inside a caption is not taken for a
    // placeholder.
    return QStringLiteral("%1 / %2 \"%3\": %4").arg(window->windowTitle(), nameOf(w), t.left(60), what);
}

void checkLabel(const QWidget *window, const QLabel *l, QStringList &out)
{
    // A label that shows a picture or is declared rich text has no plain caption to measure.
    if (l->text().isEmpty() || l->textFormat() == Qt::RichText || !l->pixmap().isNull())
        return;
    const QRect r = l->contentsRect();
    if (l->wordWrap()) {
        // A wrapped label can grow downwards, so its width is taken as given and the height needed
        // at that width decides.
        const int need = l->heightForWidth(l->width());
        if (need > l->height() + 1)
            out << line(window, l, l->text(), QStringLiteral("%1 px yükseklik gerekiyor, %2 var").arg(need).arg(l->height()));
        return;
    }
    const QSize need = l->sizeHint();
    const QSize has = seenSize(l);
    // Width is tested against the size hint, height against one line of the font, and both allow 1
    // px for rounding. A hint of 120 px passes with 119 in view and is reported with 118.
    if (need.width() > has.width() + 1 || l->fontMetrics().height() > qMin(r.height(), has.height()) + 1)
        out << line(window, l, l->text(),
                    QStringLiteral("%1×%2 px gerekiyor, %3×%4 var")
                        .arg(need.width())
                        .arg(need.height())
                        .arg(has.width())
                        .arg(has.height()));
}

void checkButton(const QWidget *window, const QAbstractButton *b, QStringList &out)
{
    if (b->text().isEmpty())
        return;
    QSize need;
    if (qobject_cast<const QCheckBox *>(b) || qobject_cast<const QRadioButton *>(b)) {
        need = b->sizeHint(); // the indicator and the caption
    } else {
        // The caption itself with the style's margins (measured beyond any minimum width the
        // style gives a push button).
        const QStringList lines = b->text().split(u'\n');
        int widest = 0;
        // Lines are measured one by one and the longest decides. The mnemonic mark is dropped from
        // a copy, because remove() changes the string it is called on.
        for (const QString &l : lines)
            widest = qMax(widest, b->fontMetrics().horizontalAdvance(QString(l).remove(u'&')));
        if (!b->icon().isNull())
            widest += b->iconSize().width() + 4;
        // The allowance for buttons that are not push buttons; a push button asks its style below.
        int pad = 6;
        if (qobject_cast<const QPushButton *>(b)) {
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = b->text();
            // The contents are made far wider than a minimum width is likely to be, so what the
            // style adds is its margin alone: 2024 px returned for 2000 gives a pad of 24.
            const QSize wide(2000, b->fontMetrics().height());
            pad = b->style()->sizeFromContents(QStyle::CT_PushButton, &opt, wide, b).width() - wide.width();
        }
        // Height grows with the number of lines: two lines of a 15 px font need 32 px.
        need = QSize(widest + pad, b->fontMetrics().height() * int(lines.size()) + 2);
    }
    const QSize has = seenSize(b);
    if (need.width() > has.width() + 1 || need.height() > has.height() + 1)
        out << line(window, b, b->text(),
                    QStringLiteral("%1×%2 px gerekiyor, %3×%4 var")
                        .arg(need.width())
                        .arg(need.height())
                        .arg(has.width())
                        .arg(has.height()));
}

void checkItemView(const QWidget *window, const QAbstractItemView *v, QStringList &out)
{
    // Rows no higher than the font cut the dots of capital İ and Ö.
    const QAbstractItemModel *m = v->model();
    if (!m)
        return;
    const int need = v->fontMetrics().height() + 2;
    // The first low row is reported and ends the check, since the rest would repeat it; 40 rows
    // bound the work on a long list. With a 15 px font, rows need 17 px.
    for (int r = 0; r < qMin(m->rowCount(v->rootIndex()), 40); ++r) {
        const QModelIndex i = m->index(r, 0, v->rootIndex());
        const QRect rect = v->visualRect(i);
        if (rect.isValid() && rect.height() < need) {
            out << line(window, v, i.data().toString(),
                        QStringLiteral("satır %1 px, harfler %2 px").arg(rect.height()).arg(need));
            return;
        }
    }
}

void checkLineEdit(const QWidget *window, const QLineEdit *e, QStringList &out)
{
    // A prompt written into the box (or as its placeholder) must be readable whole.
    const QString prompt = e->text().isEmpty() ? e->placeholderText() : e->text();
    if (prompt.isEmpty() || e->hasFocus())
        return;
    const int textWidth = e->fontMetrics().horizontalAdvance(prompt);
    // The narrower of the box and its visible part counts. With 100 px inside and 90 px in view
    // the room is 82 px, and a prompt of 83 px is reported.
    const int room = qMin(e->contentsRect().width(), seenSize(e).width()) - 8; // the frame's and the text margins
    if (textWidth > room)
        out << line(window, e, prompt, QStringLiteral("%1 px gerekiyor, %2 var").arg(textWidth).arg(room));
}

void checkGroupBox(const QWidget *window, const QGroupBox *g, QStringList &out)
{
    if (g->title().isEmpty())
        return;
    // 16 px are added for what surrounds the title in the frame.
    const int textWidth = g->fontMetrics().horizontalAdvance(g->title()) + 16;
    if (textWidth > g->width())
        out << line(window, g, g->title(), QStringLiteral("%1 px gerekiyor, %2 var").arg(textWidth).arg(g->width()));
}

void checkTabs(const QWidget *window, const QTabBar *bar, QStringList &out)
{
    for (int i = 0; i < bar->count(); ++i) {
        // A hidden tab shows no caption that could be cut.
        if (!bar->isTabVisible(i))
            continue;
        const int need = bar->fontMetrics().horizontalAdvance(bar->tabText(i));
        if (bar->tabRect(i).width() < need)
            out << line(window, bar, bar->tabText(i), QStringLiteral("sekme başlığı kesik"));
    }
}
} // namespace

QStringList fitProblems(QWidget *window)
{
    QStringList out;
    const QScreen *screen = window->screen();
    // Without a screen the rectangle stays invalid and the position test below is skipped.
    const QRect room = screen ? screen->availableGeometry() : QRect();
    // The frame counts with its title bar and borders, so a window whose contents fit can still be
    // reported.
    const QRect frame = window->frameGeometry();
    if (room.isValid() && !room.contains(frame))
        out << QStringLiteral("%1: pencere ekrandan taşıyor (%2,%3 %4×%5; ekran %6×%7)")
                   .arg(window->windowTitle())
                   .arg(frame.x())
                   .arg(frame.y())
                   .arg(frame.width())
                   .arg(frame.height())
                   .arg(room.width())
                   .arg(room.height());
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (!shown(w, window))
            continue;
        // The first matching class decides, so a widget gets one check. Check boxes, radio buttons
        // and push buttons all arrive through QAbstractButton and are told apart in checkButton.
        if (const auto *l = qobject_cast<const QLabel *>(w))
            checkLabel(window, l, out);
        else if (const auto *b = qobject_cast<const QAbstractButton *>(w))
            checkButton(window, b, out);
        else if (const auto *e = qobject_cast<const QLineEdit *>(w))
            checkLineEdit(window, e, out);
        else if (const auto *g = qobject_cast<const QGroupBox *>(w))
            checkGroupBox(window, g, out);
        else if (const auto *t = qobject_cast<const QTabBar *>(w))
            checkTabs(window, t, out);
        else if (const auto *v = qobject_cast<const QAbstractItemView *>(w))
            checkItemView(window, v, out);
    }
    return out;
}

} // namespace lumo::test
