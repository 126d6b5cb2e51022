#pragma once

#include <QFrame>

class QLabel;
class QListWidget;
class QPushButton;

namespace lumo {

// A floating panel with a header, a check list and two buttons; the main window's check-list
// panel and class panel are two of these.
class CheckListPanel : public QFrame {
    Q_OBJECT
public:
    CheckListPanel(const QString &header, const QString &cancelCaption, QWidget *parent = nullptr);

    void setHeader(const QString &text);
    void setItems(const QStringList &items);
    QStringList items() const;
    QList<bool> ticks() const;
    QListWidget *list() const { return m_list; }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void ticksChanged();
    void sendClicked();
    void cancelClicked();

private:
    QLabel *m_header;
    QListWidget *m_list;
    QPushButton *m_send;
    QPushButton *m_cancel;
    bool m_filling = false;
};

} // namespace lumo
