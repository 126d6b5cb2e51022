#pragma once

#include "ui/absence/tform32.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QTimer;

namespace lumo {

struct AppContext;
class Gateway;
class TForm1;
class TForm2;
class TForm64;
class TsmsForm;
class TFSerbestEx;
class TFMektup;

// The borderless helper window that carries one fly-out panel at a time ("İşl.Seçin").
class TrayWindow : public QWidget {
    Q_OBJECT
public:
    explicit TrayWindow(QWidget *parent = nullptr);
    // `popupForm`: shows `panel` beside `anchor`. A panel that belongs to another window (the
    // main window's chooser) is borrowed and goes back to it when the tray lets it go.
    void popupForm(QWidget *panel, QWidget *anchor, int mesafe, int ftipi, int ustmesafe);
    void hideAll();
    QWidget *shownPanel() const { return m_shown; }

private:
    void letGo();

    QPointer<QWidget> m_shown;
    QPointer<QWidget> m_owner; // where a borrowed panel came from
    QPoint m_ownerPos;
};

// The main menu: the first window, a column of buttons at the left edge, with the credit left.
class TFAnaMenu : public QWidget {
    Q_OBJECT
public:
    TFAnaMenu(AppContext &ctx, Gateway &gateway, QWidget *parent = nullptr);

    void setWindows(TForm1 *main, TsmsForm *sms, TForm64 *sentLog);
    void setSettingsWindow(TForm2 *settings) { m_settings = settings; }
    void setSerbestExWindow(TFSerbestEx *form) { m_serbestEx = form; }
    void setLetterWindow(TFMektup *form) { m_letters = form; }
    void setCreditText(const QString &text);
    QString creditText() const;
    void startSettingsBlink();
    void hideTray();
    TrayWindow *tray() const { return m_tray; }

    // The credit query; `pressed` when the refresh button itself asked.
    void creditQuery(bool pressed);
    // The pasted-report window in one of its flows, made for this opening (the three commands).
    void openPastedReport(TForm32::Flow flow);

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The window top to bottom: the column of buttons, the credit and the sites; the backup
    // button comes last (it stands above "Bize Ulaşın").
    void makeSettingsBlink();
    void buildMenuButtons(QBoxLayout *column);
    void buildCreditRows(QBoxLayout *column);
    void addBackupButton(QBoxLayout *column);
    void placeOnScreen();
    // The fly-outs, each a column of commands in the tray.
    QWidget *flyOut(const QString &objectName);
    void buildFlyOuts();
    void buildSmsFlyOut();
    void buildAbsenceFlyOut();
    void buildStaffFlyOut();
    void buildAccountFlyOut();
    // `job`, run once any fly-out is put away.
    std::function<void()> afterHidingTray(std::function<void()> job);
    void offerUpdate();
    void openProductSite();
    void showMainWindow(int tab, bool modal = false);
    void openAccountPage(const QString &message, const QString &url);
    void openSerbestEx();

    AppContext &m_ctx;
    Gateway &m_gateway;
    TForm1 *m_main = nullptr;
    TsmsForm *m_sms = nullptr;
    TForm64 *m_sentLog = nullptr;
    TForm2 *m_settings = nullptr;
    TFSerbestEx *m_serbestEx = nullptr;
    TFMektup *m_letters = nullptr;
    TrayWindow *m_tray;
    QWidget *m_fly1 = nullptr;
    QWidget *m_fly2 = nullptr;
    QWidget *m_fly3 = nullptr;
    QWidget *m_fly4 = nullptr;
    QLabel *m_credit;
    QLabel *m_version;
    QPushButton *m_settingsButton = nullptr;
    QTimer *m_blink;
    bool m_blinkWhite = true;
};

} // namespace lumo
