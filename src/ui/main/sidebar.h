#pragma once

#include <QFrame>
#include <QList>
#include <QPushButton>

class QVBoxLayout;

namespace lumo {

// One group of the side bar: a title bar that opens the group to its height (or to what its
// contents need in this machine's font, when more) or closes it to 30.
class SideGroup : public QFrame {
    Q_OBJECT
public:
    // openHeight 0: the group never opens; a click says where its commands are.
    SideGroup(const QString &title, int openHeight, QWidget *parent = nullptr);
    QVBoxLayout *content() const { return m_content; }
    QPushButton *titleButton() const { return m_title; }
    int openHeight() const { return m_openHeight; }
    bool isOpen() const { return height() > 50; }
    void setOpen(bool open);
    // The width its title and its buttons need, open or closed.
    int neededWidth() const;
    // The height open: its own, or what its title and contents need when that is more.
    int neededHeight() const;
    void toggle();

Q_SIGNALS:
    void refusedToOpen();
    // The user opened it (its title clicked).
    void opened();

private:
    QPushButton *m_title;
    QWidget *m_body;
    QVBoxLayout *m_content;
    int m_openHeight;
};

// After `opened` opened in `bar`: closes other open groups, the topmost first, until the groups
// fit the bar's height, so that no group is squeezed below its contents.
void makeRoomFor(const SideGroup *opened, const QList<SideGroup *> &groups, const QWidget *bar);

} // namespace lumo
