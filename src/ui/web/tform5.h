#pragma once

#include "imports/eokulphones.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QWebEngineProfile;
class QWebEngineView;

namespace lumo {

struct AppContext;
class QuietWebPage;
class WebPageDriver;

// Progress of a phone run, shown beside the main window whether the browser window is open or
// not: which student, how many taken and skipped, the skipped students, and a stop button.
class PhoneRunPanel : public QDialog {
    Q_OBJECT
public:
    explicit PhoneRunPanel(QWidget *parent);
    void started(int total);
    void progressed(const eokul::PhoneSteps::Tally &tally);
    void skipped(const QString &line);
    void ended(const QString &text);

Q_SIGNALS:
    void stopClicked();

private:
    QLabel *m_student;
    QLabel *m_counts;
    QProgressBar *m_bar;
    QListWidget *m_skipped;
    QPushButton *m_stop;
    bool m_running = false;
};

// "TR": parents' phone numbers from e-Okul pages. The user logs in to e-Okul in the browser below
// and opens any student's parents' page; "2)" then walks the students of the main window's list
// through e-Okul into the chosen phone column. The browser is made when the window first shows.
class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(AppContext &ctx, QWidget *parent = nullptr);
    ~TForm5() override;

    // The steps over the window's browser (made on first use).
    eokul::PhoneSteps &steps();
    QWebEngineView *browser() const { return m_webBrowser1; }
    QWebEngineView *codeBrowser() const { return m_codeBrowser; }
    PhoneRunPanel *runPanel() const { return m_runPanel; }

    void SpeedButton3Click(); // 1) Aç
    void SpeedButton4Click(); // 2) run
    void SpeedButton6Click(); // Yardım

public Q_SLOTS:
    // A close by the user ends a run under way; the run's own close does not.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void makeBrowser();

    AppContext &m_ctx;
    QLineEdit *m_edit3;
    QComboBox *m_comboBox1;
    QCheckBox *m_checkBox1;
    QCheckBox *m_checkBox2;
    QPushButton *m_speedButton3;
    QPushButton *m_speedButton4;
    QPushButton *m_speedButton6;
    QFrame *m_panel2;
    QWidget *m_browserHolder;
    QWebEngineProfile *m_profile = nullptr;
    QWebEngineView *m_webBrowser1 = nullptr;
    QWebEngineView *m_codeBrowser = nullptr;
    QuietWebPage *m_page = nullptr;
    WebPageDriver *m_driver = nullptr;
    eokul::PhoneSteps *m_steps = nullptr;
    PhoneRunPanel *m_runPanel;
};

} // namespace lumo
