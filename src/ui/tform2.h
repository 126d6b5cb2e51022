/*
 * Declares a modal settings dialog whose two show methods each open one tab, while the click
 * handlers store what the boxes hold.
 */
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QTabWidget;

namespace lumo {

struct AppContext;
class TForm1;

// "Ayarlar...": the SMS account and sender definition, and the opening password. Each opener
// shows one tab.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    TForm2(AppContext &ctx, TForm1 *main, QWidget *parent = nullptr);

    void showSmsTab();
    void showPasswordTab();
    void AYARLARIKAYDETClick();
    void DegistirClick();

    // These accessors hand out the live input widgets, which the dialog's widget tree owns;
    // callers must not delete them.
    QLineEdit *userBox() const { return m_user; }
    QLineEdit *passwordBox() const { return m_password; }
    QLineEdit *senderBox() const { return m_sender; }
    QLineEdit *webBox() const { return m_web; }
    QLineEdit *newUserBox() const { return m_newUser; }
    QLineEdit *newPasswordBox() const { return m_newPassword; }
    QLineEdit *repeatBox() const { return m_repeat; }

private:
    void fillSmsTab();

    // Held by reference, so the context must outlive the dialog.
    AppContext &m_ctx;
    // May be null; saving then skips the panel update.
    TForm1 *m_main;
    QTabWidget *m_tabs;
    QLineEdit *m_user, *m_password, *m_sender, *m_web;
    QLineEdit *m_newUser, *m_newPassword, *m_repeat;
    QLabel *m_userCaption;
};

} // namespace lumo
