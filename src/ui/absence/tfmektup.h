#pragma once

#include "absence/letters.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;
class QWidget;

namespace lumo {

struct AppContext;
class NoticeStep;
class SendRun;
class TForm1;

// "FMektup": the absence letters. The students whose unexcused total lies in a letter's range
// are listed (and marked) in the main window's student grid, lent to this window while it is
// open, and each gets the letter in one request. Created once, shown modally, keeps its state
// between openings.
class TFMektup : public QDialog {
    Q_OBJECT
public:
    TFMektup(AppContext &ctx, SendRun &sendRun, TForm1 *main, QWidget *parent = nullptr);
    ~TFMektup() override;

    void showModal();

    // Handlers (the window's own names).
    void updateLinkClicked(); // "Devamsızlıkları şimdi güncellemek için tıklayınız"
    void SpeedButton1Click(); // "1/4: Tarihi Onaylıyorum >>"
    void ComboBox1Change(int index);
    void SpeedButton2Click(); // "2/4: Öğrencileri Listele"
    void SpeedButton3Click(); // "3/4 Devam >>"
    void SpeedButton4Click(); // "4/4: GÖNDER "

    NoticeStep *noticeStep() const { return m_step; }

private:
    void buildUi();
    void lendGrid();
    void giveGridBack();

    AppContext &m_ctx;
    TForm1 *m_main;
    AbsenceLetters m_letters;

    QLabel *m_lastUpdate;
    QWidget *m_letterPanel;
    QComboBox *m_comboBox1;
    QSpinBox *m_edit1;
    QSpinBox *m_edit2;
    QTabWidget *m_pageControl1;
    QVBoxLayout *m_gridHolder;
    NoticeStep *m_step;
};

} // namespace lumo
