#pragma once

#include "contacts/login.h"

#include <QDialog>

class QLineEdit;

namespace lumo {

struct AppContext;

// "Yetki Kontrolü": the opening password, asked at start when the first user has one.
class TFLogin : public QDialog {
    Q_OBJECT
public:
    TFLogin(AppContext &ctx, QWidget *parent = nullptr);
    // Shows the window modally; true when a user logged in.
    bool run();
    void TamamClick();
    QLineEdit *userBox() const { return m_user; }
    QLineEdit *passwordBox() const { return m_password; }
    Login &login() { return m_login; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppContext &m_ctx;
    Login m_login;
    QLineEdit *m_user;
    QLineEdit *m_password;
};

} // namespace lumo
