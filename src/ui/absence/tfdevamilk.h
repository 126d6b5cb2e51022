#pragma once

#include "absence/absencelist.h"
#include "absence/dailysteps.h"
#include "absence/noticesender.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTabWidget;
class QTableView;
class QWidget;

namespace lumo {

struct AppContext;
class GridModel;
class NoticeStep;
class SendRun;
class TForm1;

// "Günlük Devamsızlık Bildirimi İlköğretim ve lise(Ayrıntılı rapordan)": one day of the detailed
// e-Okul absence report into the absence list, the rows to notify ticked, the notices sent.
// Created once, shown modally, keeps its state between openings.
class TfDevamIlk : public QDialog {
    Q_OBJECT
public:
    TfDevamIlk(AppContext &ctx, SendRun &sendRun, TForm1 *main, QWidget *parent = nullptr);
    ~TfDevamIlk() override;

    void showModal();

    // Handlers (the window's own names).
    void SpeedButton1Click();  // browse
    void SpeedButton3Click();  // "1/4 Devam >> >"
    void SpeedButton9Click();  // one day back
    void SpeedButton10Click(); // one day forward
    void SpeedButton2Click();  // "2/4 Tarihi Onaylıyorum >> >>"
    void DBGrid1CellClick(const QModelIndex &index);
    void SpeedButton11Click();                 // class filter
    void SpeedButton12Click();                 // "Sınıfı Tespit edilemeyenleri çıkart"
    void SpeedButton8Click();                  // "3/4 Öğrenciler Seçildi, DEVAM >> >"
    void SpeedButton4Click(bool test = false); // test: "Önce bana gönder"  // "4/4 Bildirimleri GÖNDER "

    NoticeStep *noticeStep() const { return m_step; }
    QDate chosenDay() const;
    void setChosenDay(const QDate &day);

private:
    void buildUi();
    // The window's steps as it shows them: the report file, the day, the list to tick.
    QWidget *buildReportStep();
    QWidget *buildDateStep();
    QWidget *buildTickPage();
    QString reportPath() const;
    void setHeader(const QString &text);

    AppContext &m_ctx;
    TForm1 *m_main;
    NoticeSender m_sender;
    AbsenceList m_list;
    DetailedReportSteps m_steps;
    int m_dayRows = 0;

    QWidget *m_panel1;
    QLineEdit *m_edit1;
    QWidget *m_panel2;
    QDateEdit *m_dateTimePicker1;
    QLabel *m_panel5;
    QTabWidget *m_pageControl1;
    GridModel *m_model;
    QTableView *m_grid;
    QComboBox *m_comboBox1;
    NoticeStep *m_step;
};

} // namespace lumo
