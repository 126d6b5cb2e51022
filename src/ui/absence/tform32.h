#pragma once

#include "absence/absencelist.h"
#include "absence/noticesender.h"
#include "absence/pastedtext.h"

#include <QDialog>
#include <functional>
#include <optional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QWidget;

namespace lumo {

struct AppContext;
class GridModel;
class NoticeStep;
class SendRun;
class TForm1;

// "PDF Gonderimi": text copied out of e-Okul's PDF reports, pasted and read. Made anew for each
// opening, in one of three flows: one day's absences (listed, ticked and notified), the students'
// class lists and parents report into the phone book, or the absence totals.
class TForm32 : public QDialog {
    Q_OBJECT
public:
    enum class Flow { Absence, Students, Totals };

    TForm32(AppContext &ctx, SendRun &sendRun, TForm1 *main, Flow flow, QWidget *parent = nullptr);
    ~TForm32() override;

    // After a sending the credit is asked for, as the main menu's refresh button asks.
    void setCreditQuery(std::function<void()> f) { m_creditQuery = std::move(f); }
    // A parents import closed the window: the student list is to be shown.
    bool studentListWanted() const { return m_studentListWanted; }

    Flow flow() const { return m_flow; }
    QWidget *activePanel() const { return m_aktifpanel; }
    NoticeStep *noticeStep() const { return m_step; }
    QDate chosenDay() const;
    void setChosenDay(const QDate &day);
    QString boxText() const;
    void setBoxText(const QString &text);

    // Handlers (the window's own names).
    void SpeedButton21Click(); // "Yapıştır >>" and the paste box's menu item
    void SpeedButton20Click(); // empties the paste box
    void SpeedButton22Click(); // "YARDIM"
    void Button1Click();       // "İşlemleri tamamladım, Açıklamaları GİZLE"
    void Label40Click();       // "Tanımlar"
    void SpeedButton10Click(); // layout A
    void SpeedButton15Click(); // layout B
    void SpeedButton28Click(); // layout C
    void DBGrid1CellClick(const QModelIndex &index);
    void SpeedButton11Click(); // "Daha az kişi(sınıfa göre)"
    void CheckListBox2ClickCheck();
    void SpeedButton8Click();                  // "3/4 Öğrenciler Seçildi, DEVAM >> >"
    void SpeedButton4Click(bool test = false); // test: "Önce bana gönder"  // "4/4 Bildirimleri GÖNDER "
    void SpeedButton30Click();                 // class lists
    void EditChange(int box);                  // a line-picker box
    void SpeedButton27Click();                 // "Devam >>"
    void SpeedButton14Click();                 // the methods' help
    void ParentMethodClick(pasted::ParentMethod method);
    void Button7Click();       // "Sınıf Listesi Aktar(Manuel liste)"
    void SpeedButton16Click(); // "Toplam Devamsızlıkları Güncelle >> >"
    void SpeedButton24Click(); // "2014 >>"

private:
    void buildUi();
    QWidget *buildTopArea();
    QWidget *buildInstructions();
    QWidget *buildAbsencePanel();
    // The parents report: the line picker, the import methods, their help.
    QWidget *buildParentPanel();
    QWidget *buildLinePicker();
    QWidget *buildParentMethods();
    QWidget *buildMethodsHelp();
    QWidget *buildTotalsPanel();
    QWidget *buildTabs();
    void importAbsences(pasted::Layout layout);
    void importTotals(pasted::TotalsKind kind);
    // Spaces normalised in the box, as every import does first.
    QString normaliseBox();
    bool lineCheck(); // the line-picker check: true when all three lines are green
    void openLink(const QString &setting, const QString &what);
    // Runs one data step; an error of the data layer is told, and gives false.
    bool guarded(const std::function<void()> &step);

    AppContext &m_ctx;
    TForm1 *m_main;
    Flow m_flow;
    NoticeSender m_sender;
    AbsenceList m_list;
    std::function<void()> m_creditQuery;
    bool m_studentListWanted = false;
    std::optional<pasted::ParentMarks> m_marks; // subebilgisi, velibilgisi, bitisbilgisi

    QPlainTextEdit *m_memo1;
    QWidget *m_topArea;
    QWidget *m_panel4;
    QWidget *m_panel7;
    QDateEdit *m_dateTimePicker1;
    QWidget *m_markers;
    QLineEdit *m_edit6;
    QLineEdit *m_edit8;
    QLineEdit *m_edit7;
    QWidget *m_panel8;
    QWidget *m_panel12;
    QSpinBox *m_pick[3];
    QLabel *m_preview[3];
    QWidget *m_panel11;
    QWidget *m_methodsHelp;
    QWidget *m_panel10;
    QWidget *m_aktifpanel = nullptr;
    QTabWidget *m_pageControl1;
    QLabel *m_label2;
    GridModel *m_model;
    QTableView *m_grid;
    QWidget *m_classPanel;
    QListWidget *m_checkListBox2;
    NoticeStep *m_step;
};

} // namespace lumo
