#pragma once

#include <QFrame>
#include <QPushButton>

class QVBoxLayout;

namespace lumo {

// One group of the side bar: a title bar that opens the group to its height or closes it to 30.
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
    void toggle();

Q_SIGNALS:
    void refusedToOpen();

private:
    QPushButton *m_title;
    QWidget *m_body;
    QVBoxLayout *m_content;
    int m_openHeight;
};

} // namespace lumo
