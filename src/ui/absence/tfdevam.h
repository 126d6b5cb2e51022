#pragma once

#include "absence/dailysteps.h"
#include "absence/noticesender.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QTableView;
class QWidget;

namespace lumo {

struct AppContext;
class NoticeStep;
class SendRun;
class SheetModel;
class TForm1;

// "Günlük Devamsızlık Bildirimi": the notices sent straight from the rows of e-Okul's in-day
// absence report. Created once, shown modally, keeps its state between openings.
class TFdevam : public QDialog {
    Q_OBJECT
public:
    TFdevam(AppContext &ctx, SendRun &sendRun, TForm1 *main, QWidget *parent = nullptr);
    ~TFdevam() override;

    void showModal();
    // The main window's menu command: steps 2 and 3 and the list hidden, back at step 1.
    void showFromStart();

    // Handlers (the window's own names).
    void SpeedButton1Click();                  // browse
    void SpeedButton3Click();                  // "Devam >> >"
    void SpeedButton2Click();                  // "Tarihi Onaylıyorum >> >>"
    void SpeedButton4Click(bool test = false); // test: "Önce bana gönder" // "Bildirim SMSlerini GÖNDER "
    void helpClicked();

    NoticeStep *noticeStep() const { return m_step; }

private:
    void buildUi();
    QString reportPath() const;

    AppContext &m_ctx;
    TForm1 *m_main;
    NoticeSender m_sender;
    InDayReportSteps m_steps;

    QLineEdit *m_edit1;
    QWidget *m_panel2;
    QLineEdit *m_edit2;
    QWidget *m_panel3;
    QWidget *m_panel4;
    QLabel *m_panel5;
    SheetModel *m_model;
    QTableView *m_grid;
    NoticeStep *m_step;
};

} // namespace lumo
