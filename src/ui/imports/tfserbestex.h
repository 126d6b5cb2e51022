#pragma once

#include "imports/serbestexcel.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace lumo {

struct AppContext;
class Gateway;
class SendChecks;
class SendRun;
class SheetModel;
class TForm1;

// "Serbest Excel Kullanımı": one personalised SMS per row of any sheet, its number from the
// sheet or from the student the row matches. Six pages moved through by their buttons; the
// open sheet in a grid on the right.
class TFSerbestEx : public QDialog {
    Q_OBJECT
public:
    enum Page { FilePage, SourcePage, MatchingPage, ProgramNumberPage, FileNumberPage, MessagePage };

    TFSerbestEx(AppContext &ctx, Gateway &gateway, TForm1 *main, QWidget *parent = nullptr);
    ~TFSerbestEx() override;

    // Every opening starts on the first page; shown modally.
    void showFirstPage();
    int page() const;
    void setPage(int page);

    // Handlers.
    void Button1Click();                 // "Dosya SEÇ": the file dialog, then the sheet
    void openSheet(const QString &path); // step A after the dialog
    void sampleFolderClick();            // "Örnek dosyaları görmek ..."
    void nextFromFile();
    void nextFromSource(); // originators, then page 5 or page 3
    void nextFromMatching();
    void nextFromNumber();  // pages 4 and 5: the placeholder menu, page 6
    void ComboBox4Change(); // the number preview
    void refreshOriginators();
    void previewClick();               // ". satır önizlemesini görmek için tıklayınız"
    void sendClick(bool test = false); // "Bildirimleri GÖNDER ", test: "Önce bana gönder"
    void insertPlaceholder(const QString &item);

    // What the pages chose, as the run takes it.
    SerbestOptions options() const;
    const OpenedSheet *sheet() const { return m_sheet.get(); }
    SendRun &sendRun() const { return *m_sendRun; }
    QMenu *placeholderMenu() const { return m_placeholderMenu; }
    QMenu *readyMenu() const { return m_readyMenu; }

private:
    QWidget *buildFilePage();
    QWidget *buildSourcePage();
    QWidget *buildMatchingPage();
    QWidget *buildNumberPage(bool matching);
    QWidget *buildMessagePage();
    // The message page's parts, top to bottom, on page `p` in its column `lay`.
    void buildMessageHead(QWidget *p, QVBoxLayout *lay);
    void buildMessageBox(QWidget *p, QVBoxLayout *lay);
    void buildPreviewRows(QWidget *p, QVBoxLayout *lay);
    void buildSendingPanel(QWidget *p, QVBoxLayout *lay);
    void buildSendButtons(QWidget *p, QVBoxLayout *lay);
    QPushButton *pageButton(QWidget *page, const QString &caption, const QString &objectName);
    // The page's foot: "< << GERİ" to page `backTo` (none when `backName` is empty) and the
    // forward button, which is returned.
    QPushButton *addButtons(QVBoxLayout *lay, QWidget *page, const QString &backName, int backTo, const QString &nextName,
                            const QString &nextCaption = QStringLiteral("İLERİ >> >"));
    void fillSelectors();
    void buildPlaceholderMenu(const QComboBox *from);
    void fillReadyMenu();
    bool matchingPath() const;
    // Runs a step that reads the sheet or the student table; false (the reason told) on failure.
    bool guarded(const std::function<void()> &job);
    // The students with the fields `fields` (all when empty).
    std::unique_ptr<StudentBook> readStudents(const QStringList &fields);

    AppContext &m_ctx;
    Gateway &m_gateway;
    TForm1 *m_main;
    std::unique_ptr<OpenedSheet> m_sheet;
    std::unique_ptr<SendChecks> m_sendChecks;
    SheetModel *m_model;

    QTabWidget *m_pages = nullptr;
    QTableView *m_grid = nullptr;
    QLineEdit *m_edit1 = nullptr;
    QRadioButton *m_radioButton3 = nullptr;
    QRadioButton *m_radioButton4 = nullptr;
    QComboBox *m_comboBox1 = nullptr;
    QComboBox *m_comboBox2 = nullptr;
    QComboBox *m_comboBox3 = nullptr;
    QRadioButton *m_single = nullptr;
    QRadioButton *m_joined = nullptr;
    QCheckBox *m_spaceBetween = nullptr;
    QComboBox *m_comboBox4 = nullptr;
    QComboBox *m_comboBox5 = nullptr;
    QPlainTextEdit *m_numbers4 = nullptr;
    QPlainTextEdit *m_numbers5 = nullptr;
    QComboBox *m_originator = nullptr;
    QCheckBox *m_addSignature = nullptr;
    QRadioButton *m_atEnd = nullptr;
    QRadioButton *m_atFront = nullptr;
    QLineEdit *m_signature = nullptr;
    QPlainTextEdit *m_memo1 = nullptr;
    QSpinBox *m_row = nullptr;
    SendRun *m_sendRun = nullptr; // one for the window, so a click during a run sees it running
    QWidget *m_sending = nullptr;
    QProgressBar *m_progress = nullptr;
    QMenu *m_placeholderMenu = nullptr;
    QMenu *m_readyMenu = nullptr;
};

} // namespace lumo
