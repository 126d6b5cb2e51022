#pragma once

#include "imports/phonebookimport.h"
#include "core/textfile.h"

#include <QDialog>
#include <functional>
#include <initializer_list>
#include <memory>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QToolButton;
class QWidget;

namespace lumo {

struct AppContext;
class SheetModel;
class SheetRows;
class TForm1;

// "Fexcel": e-Okul absence totals, the registration form and any spreadsheet into the phone
// book, the mapping editor and the update of students by name. Created once; keeps its options,
// lists and open sheet between openings.
class TFexcel : public QDialog {
    Q_OBJECT
public:
    enum class Kind { None, AbsenceTotals, Registration, Free, ClassList };

    TFexcel(AppContext &ctx, TForm1 *main, QWidget *parent = nullptr);
    ~TFexcel() override;

    // The openers: "E-okuldan Bilgi Aktar" (also "Dışardan Veri AL (excel)") and "Toplam
    // devamsızlıkları güncelle". Each prepares the choice page and shows the window modally.
    void eokuldanBilgiAktar();
    void toplamDevamsizliklariGuncelle();
    // The preparation alone (the choice page, the workbook area hidden).
    void prepareChoicePage(bool primaryTotals);

    // Handlers.
    void Button2Click();      // "Devam >> >": the kind
    void Button1Click();      // opens a workbook
    void BitBtn2Click();      // absence totals
    void SpeedButton4Click(); // registration form
    void ClassListClick();    // e-Okul class list
    void Button3Click();      // free import: student or staff page
    void SpeedButton6Click(); // student transfer
    void SpeedButton7Click(); // staff transfer
    void SpeedButton3Click(); // "KAYITLARI AKTAR"
    void EkleClick();
    void SaveMappingClick();
    void VarolanrenciBilgilerinigncelle1Click();
    void Button6Click(); // "Verileri Güncelle..."
    void CheckBox1Click(bool checked);

    Kind kind() const { return m_kind; }
    QStringList mappingList() const;
    void setMappingList(const QStringList &lines);
    const SheetRows *sheet() const { return m_sheet.get(); }

private:
    QWidget *buildChoicePage();
    QWidget *buildFilePage();
    QWidget *buildAbsenceTab();
    QWidget *buildRegistrationTab();
    QWidget *buildClassListTab();
    // A page of an explanation and the one button that runs its import.
    QWidget *explainedButtonTab(const QString &objectName, const QString &explanation, const QString &caption,
                                const QString &buttonName, void (TFexcel::*click)());
    // The free import: the target choice, the student and staff pages of column choosers and
    // the mapping editor beside them.
    QWidget *buildFreeTab();
    QWidget *buildTargetPanel(QWidget *parent);
    QWidget *buildStudentPage(QWidget *parent);
    // The student page's transfer button and the mapping editor's show/hide beside it.
    QHBoxLayout *studentTransferRow(QWidget *page);
    QWidget *buildStaffPage(QWidget *parent);
    // A column chooser's row: the field's caption and the chooser's name.
    struct SelectorRow {
        const char *caption;
        const char *objectName;
    };
    // A chooser per row in `form`, each also added to `into`.
    void addSelectors(QFormLayout *form, QWidget *parent, std::initializer_list<SelectorRow> rows, QList<QComboBox *> &into);
    // A page's transfer button: the long caption, also as its hint.
    QPushButton *transferButton(QWidget *page, const QString &objectName, void (TFexcel::*click)());
    QWidget *buildMappingEditor();
    // The button beside a page's transfer that shows or hides the mapping editor.
    QToolButton *mapEditorToggle(QWidget *parent, const QString &objectName);
    QComboBox *selector(QWidget *parent, const QString &name);
    void guarded(const std::function<void()> &job);
    bool loadMapping(const QString &file, const QString &code);
    void sheetOpened();
    void fillSelectors();
    void transfer();
    bool requireSheet();
    // Runs an import behind a progress dialog that can stop it; shows the counts.
    void runImport(const std::function<ImportResult(PhoneBookImport &)> &job);
    void afterImport();

    AppContext &m_ctx;
    TForm1 *m_main;
    Kind m_kind = Kind::None;
    bool m_staffTarget = false;
    textfile::Encoding m_mapEncoding = textfile::Encoding::Windows1254;
    QString m_lastDir;
    std::unique_ptr<SheetRows> m_sheet;

    QWidget *m_choicePage = nullptr;
    QWidget *m_filePage = nullptr;
    QWidget *m_termPanel = nullptr;
    QRadioButton *m_rb10 = nullptr, *m_rb2 = nullptr, *m_rb8 = nullptr, *m_rb9 = nullptr, *m_rb4 = nullptr, *m_rb7 = nullptr,
                 *m_rb11 = nullptr, *m_rb12 = nullptr, *m_classListOption = nullptr;
    QLabel *m_helpLine = nullptr;
    QLabel *m_kindText = nullptr;
    QLabel *m_sheetHint = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_open = nullptr;
    QWidget *m_updatePanel = nullptr;
    QPushButton *m_updateButton = nullptr;
    QTabWidget *m_pages = nullptr;
    QTableView *m_grid = nullptr;
    SheetModel *m_model = nullptr;
    QCheckBox *m_replaceNames = nullptr;
    QWidget *m_targetPanel = nullptr;
    QWidget *m_studentPage = nullptr;
    QWidget *m_staffPage = nullptr;
    QWidget *m_moreSelectors = nullptr;
    QCheckBox *m_replaceStudents = nullptr;
    QCheckBox *m_replaceStaff = nullptr;
    QList<QComboBox *> m_studentSelectors;
    QList<QComboBox *> m_staffSelectors;
    QLabel *m_preview = nullptr;
    QWidget *m_mapEditor = nullptr;
    QListWidget *m_mapList = nullptr;
    QComboBox *m_mapColumns = nullptr;
    QComboBox *m_mapFields = nullptr;
};

} // namespace lumo
