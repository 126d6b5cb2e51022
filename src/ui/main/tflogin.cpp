// "Yetki Kontrolü": the opening password at start; hides the user's hidden classes.
// Logic: src/contacts/login.*; test: tests/contacts/login_test.cpp, tests/ui/compose/sentlog_window_test.cpp.
#include "ui/main/tflogin.h"

#include "core/context.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace lumo {

// Asks for a user name and a password and leaves the decision to m_login. run() fills the name box
// from the registry, shows the dialog and reports m_login.loggedIn(). TamamClick() hands both
// texts and m_ctx.account to m_login.tamam(), whose result closes the window or keeps it open. The
// event filter on both boxes handles Enter and Escape, since neither button is an auto-default.
TFLogin::TFLogin(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_login(ctx.store, *ctx.settings, ctx.prompter)
{
    setObjectName(QStringLiteral("FLogin"));
    setWindowTitle(QStringLiteral("Yetki Kontrolü"));
    auto *lay = new QVBoxLayout(this);
    auto *picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    picture->setAlignment(Qt::AlignCenter);
    lay->addWidget(picture);
    auto *form = new QFormLayout;
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("Edit1"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("Edit2"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Kullanıcı"), m_user);
    form->addRow(QStringLiteral("Şifre"), m_password);
    lay->addLayout(form);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("Tamam"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setAutoDefault(false);
    auto *close = new QPushButton(QStringLiteral("Kapat"), this);
    close->setObjectName(QStringLiteral("BitBtn2"));
    close->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    lay->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TFLogin::TamamClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    m_user->installEventFilter(this);
    m_password->installEventFilter(this);
}

bool TFLogin::run()
{
    m_user->setText(m_ctx.settings->readRegistry(QStringLiteral("kadi")));
    m_password->clear();
    m_password->setFocus();
    exec();
    // The answer comes from m_login, not from the dialog code, so closing the window does not
    // count as a login by itself.
    return m_login.loggedIn();
}

void TFLogin::TamamClick()
{
    switch (m_login.tamam(m_user->text(), m_password->text(), m_ctx.account)) {
    case Login::Result::LoggedIn:
        accept();
        break;
    case Login::Result::EndProgram:
        reject();
        break;
    case Login::Result::Stay:
        // The window stays open with the password selected, so the next typing replaces it.
        m_password->selectAll();
        m_password->setFocus();
        break;
    }
}

bool TFLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter in the name box moves on to the password; in the password box it submits.
            // Returning true keeps the key from QDialog.
            if (watched == m_user)
                m_password->setFocus();
            else
                TamamClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace lumo
