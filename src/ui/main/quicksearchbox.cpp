#include "ui/main/quicksearchbox.h"

#include <QBoxLayout>
#include <QFocusEvent>
#include <QLabel>
#include <QToolButton>

namespace lumo {

namespace {
const QColor Grey(170, 170, 170);
}

QuickSearchBox::QuickSearchBox(quicksearch::Kind kind, bool blackWhileTyping, const QString &initialHint, QWidget *parent)
    : QLineEdit(parent), m_kind(kind), m_black(blackWhileTyping)
{
    setAccessibleName(quicksearch::label(kind));
    // Any other change of the text (typing, a search writing its separators back) is a value.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_writingHint)
            m_hintShown = false;
    });
    showHint(initialHint);
}

void QuickSearchBox::showHint(const QString &hint)
{
    m_writingHint = true;
    setText(hint);
    m_writingHint = false;
    m_hintShown = true;
    setCursorPosition(0); // the hint's beginning shows in a narrow box
    setColour(Grey);
}

void QuickSearchBox::setColour(const QColor &c)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, c);
    setPalette(p);
}

void QuickSearchBox::focusInEvent(QFocusEvent *event)
{
    // Coming back from another window is no entering, unless the hint stands in the box.
    if (m_hintShown || event->reason() != Qt::ActiveWindowFocusReason) {
        clear();
        if (m_black)
            setColour(Qt::black);
    }
    QLineEdit::focusInEvent(event);
}

void QuickSearchBox::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        showHint(quicksearch::leaveHint(m_kind));
    QLineEdit::focusOutEvent(event);
}

QuickSearchBox *QuickSearchBox::addRow(QBoxLayout *layout, quicksearch::Kind kind, bool blackWhileTyping,
                                       const QString &initialHint, QWidget *parent, const QString &objectName,
                                       const std::function<void(QuickSearchBox *)> &search)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    auto *label = new QLabel(quicksearch::label(kind), parent);
    label->setFixedWidth(36);
    auto *box = new QuickSearchBox(kind, blackWhileTyping, initialHint, parent);
    box->setObjectName(objectName);
    label->setBuddy(box);
    auto *go = new QToolButton(parent);
    go->setObjectName(objectName + QStringLiteral("_Bul"));
    go->setText(QStringLiteral("»"));
    go->setAccessibleName(QStringLiteral("Ara"));
    go->setFocusPolicy(Qt::NoFocus);
    QObject::connect(go, &QToolButton::clicked, box, [box, search] { search(box); });
    QObject::connect(box, &QLineEdit::returnPressed, box, [box, search] { search(box); });
    row->addWidget(label);
    row->addWidget(box, 1);
    row->addWidget(go);
    layout->addLayout(row);
    return box;
}

} // namespace lumo
