#include "ui/main/sidebar.h"

#include <QVBoxLayout>
#include <algorithm>

namespace lumo {

SideGroup::SideGroup(const QString &title, int openHeight, QWidget *parent) : QFrame(parent), m_openHeight(openHeight)
{
    setFrameShape(QFrame::StyledPanel);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_title = new QPushButton(title, this);
    m_title->setFixedHeight(30);
    m_title->setFlat(true);
    m_title->setStyleSheet(QStringLiteral("QPushButton { text-align: left; font-weight: bold; color: white; "
                                          "background: #35608f; padding-left: 6px; border: none; }"));
    outer->addWidget(m_title);
    m_body = new QWidget(this);
    m_content = new QVBoxLayout(m_body);
    m_content->setContentsMargins(6, 4, 6, 4);
    m_content->setSpacing(3);
    outer->addWidget(m_body);
    connect(m_title, &QPushButton::clicked, this, &SideGroup::toggle);
    setOpen(false);
}

void SideGroup::setOpen(bool open)
{
    const int h = open ? neededHeight() : 30;
    setFixedHeight(h);
    m_body->setVisible(open);
}

int SideGroup::neededWidth() const
{
    // Buttons cannot shrink below their captions; edit boxes can.
    return std::max(m_title->sizeHint().width(), m_content->totalMinimumSize().width()) + 2 * frameWidth();
}

int SideGroup::neededHeight() const
{
    // The heights were set for another font; captions must not be cut off in this one.
    if (m_openHeight == 0)
        return 30;
    return std::max(m_openHeight, m_title->height() + m_content->sizeHint().height() + 2 * frameWidth());
}

void SideGroup::toggle()
{
    if (m_openHeight == 0) {
        Q_EMIT refusedToOpen();
        return;
    }
    const bool open = !isOpen();
    setOpen(open);
    if (open)
        Q_EMIT opened();
}

void makeRoomFor(const SideGroup *opened, const QList<SideGroup *> &groups, const QWidget *bar)
{
    if (!bar->isVisible() || !bar->layout())
        return;
    for (SideGroup *g : groups) {
        if (bar->layout()->minimumSize().height() <= bar->height())
            return;
        if (g != opened && g->isOpen())
            g->setOpen(false);
    }
}

} // namespace lumo
