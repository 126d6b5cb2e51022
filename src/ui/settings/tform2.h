#pragma once

#include <QDialog>
#include <QList>
#include <utility>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace lumo {

struct AppContext;
class TForm1;

// "Ayarlar...": the SMS account and sender definition with the addresses of the outside
// services, and the opening password. The SMS opener shows the account and address tabs, the
// password opener the password tab alone.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    TForm2(AppContext &ctx, TForm1 *main, QWidget *parent = nullptr);

    void showSmsTab();
    void showServicesTab();
    void showPasswordTab();
    void AYARLARIKAYDETClick();
    void DegistirClick();
    // "Bağlantıyı Dene": the typed gateway address with the typed (or stored) account.
    void BaglantiyiDeneClick();
    // "ADRESLERİ KAYDET": every address box into its setting; refused while one is unusable.
    void AdresleriKaydetClick();

    // "Veri Tabanı" tab: where this PC keeps its data. "Bağlantıyı Dene" tries the server as
    // typed (an empty password box: the stored password); "KAYDET" writes the connection
    // template and `bagNO` (serverdb::saveChoice), in effect at the next start.
    void VeriTabaniDeneClick();
    void VeriTabaniKaydetClick();

    // The address box of a setting (smsSunucusu, durumSunucusu, ...), or null.
    QLineEdit *addressBox(const QString &settingName) const;
    // The problem shown under an address box since it was left, or empty.
    QString addressProblemShown(const QString &settingName) const;

    QLineEdit *userBox() const { return m_user; }
    QLineEdit *passwordBox() const { return m_password; }
    QLineEdit *senderBox() const { return m_sender; }
    QLineEdit *testNumberBox() const { return m_testNumber; }
    QLineEdit *webBox() const { return m_web; }
    QLineEdit *newUserBox() const { return m_newUser; }
    QLineEdit *newPasswordBox() const { return m_newPassword; }
    QLineEdit *repeatBox() const { return m_repeat; }

private:
    // One builder per tab, each returning the tab's page.
    QWidget *buildSmsTab();
    // The account's box and its "…" button, which sits under it beside the save button.
    std::pair<QGroupBox *, QToolButton *> buildAccountGroup(QWidget *tab);
    // The way to an account for a school without one.
    void addSignUpButtons(QWidget *tab, QVBoxLayout *column);
    QWidget *buildServicesTab();
    QWidget *buildDatabaseTab();
    QWidget *buildPasswordTab();

    struct AddressRow {
        QString setting;
        QLineEdit *box;
        QLabel *problem;
    };
    void fillSmsTab();
    void fillServicesTab();
    void checkAddress(const AddressRow &row);
    void showTabs(bool account, int current);
    void fillDatabaseTab();

    AppContext &m_ctx;
    TForm1 *m_main;
    QTabWidget *m_tabs;
    QLineEdit *m_user, *m_password, *m_sender, *m_web;
    QLineEdit *m_testNumber;
    QLineEdit *m_newUser, *m_newPassword, *m_repeat;
    QLabel *m_userCaption;
    QList<AddressRow> m_addresses;
    QRadioButton *m_dbLocal, *m_dbServer;
    QWidget *m_dbFields;
    QLineEdit *m_dbHost, *m_dbPort, *m_dbName, *m_dbUser, *m_dbPassword;
    QComboBox *m_dbSsl;
};

} // namespace lumo
