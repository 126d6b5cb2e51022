#pragma once

#include "contacts/filterbuilder.h"
#include "contacts/selection.h"
#include "core/startup.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <optional>

class QAction;
class QBoxLayout;
class QCheckBox;
class QDialog;
class QLabel;
class QLayout;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace lumo {

struct AppContext;
class CheckListPanel;
class FilterBuilderPanel;
class QuickSearchBox;
class TFAra;
class GridModel;
class SideGroup;
class TFAnaMenu;
class TFdevam;
class TfDevamIlk;
class TFexcel;
class TFDiger;
class TFGrup;
class TFOgrenci;
class TFPersonel;
class TFTekrar;
class TfBiriktir;
class Tfceptel;
class TForm2;
class TForm64;
class TsmsForm;
class TableView;

// The record forms and the repeated-numbers window, made once at start-up.
struct RecordForms {
    TFOgrenci *ogrenci = nullptr;
    TFPersonel *personel = nullptr;
    TFDiger *diger = nullptr;
    TFGrup *grup = nullptr;
    TFTekrar *tekrar = nullptr;
};
class TFSerbestEx;

// The main window: the four contact tabs with their grids, the side bar, the menus, and the
// selection operations of the contact book. Created hidden at start-up; closing hides it.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    TForm1(AppContext &ctx, TFAnaMenu *anaMenu, QWidget *parent = nullptr);
    ~TForm1() override;

    // The creation steps found the database needing a restart (the sent-log repair).
    bool mustEnd() const { return m_mustEnd; }

    void setComposeWindow(TsmsForm *form) { m_sms = form; }
    void setSentLogWindow(TForm64 *form) { m_sentLog = form; }
    void setSettingsWindow(TForm2 *form) { m_settingsWindow = form; }
    // After the start-up told what a new installation lacks (no account, no gateway address):
    // the settings window on the tab to fill. Does nothing otherwise.
    void openFirstSetup();
    void setSearchWindow(TFAra *form) { m_searchWindow = form; }
    void setAbsenceWindows(TfDevamIlk *detailed, TFdevam *inDay)
    {
        m_detailedAbsence = detailed;
        m_inDayAbsence = inDay;
    }
    // "Günlük devamsızlıkları bildir(Ayrntlı)" and "Günlük dev. bildir(Gün içi dev. rap.)".
    void openDetailedAbsence();
    void openInDayAbsence();
    void setImportWindow(TFexcel *form) { m_excel = form; }
    void setRecordForms(const RecordForms &forms) { m_forms = forms; }
    void setSerbestExWindow(TFSerbestEx *form) { m_serbestEx = form; }
    void setCollectorWindow(TfBiriktir *form) { m_collector = form; }
    void setPhoneFileWindow(Tfceptel *form) { m_phoneFiles = form; }
    // The e-Okul phones window ("TR"), shown modally.
    void setEokulWindow(QDialog *form) { m_eokulWindow = form; }

    Secim &secim() { return *m_secim; }
    AppContext &context() { return m_ctx; }

    // Shared with the other windows.
    int currentTab() const;
    void showTab(int page);
    void TabControl1Change(int page);
    void showSideBar();
    int sideBarWidth() const;
    void setCreditText(const QString &text);
    QString creditText() const;
    void updateUserPanel();
    // After the opening password: the user panel, and the delivery-state timer for the rows of
    // the day an earlier run left waiting.
    void afterLogin();
    // Starts TimerYenile when today's sent log holds a row waiting for its delivery state.
    void resumeDeliveryChecks();
    QTimer *TimerYenile() const { return m_timerYenile; }
    void setPendingLabel(const QString &text, bool visible);
    // A window's sending was accepted: the pending label, the delivery-state timer and, when the
    // answer told it, the credit left.
    void sendingAccepted(const std::optional<QString> &credit);
    QLabel *pendingLabel() const { return m_pendingLabel; }
    CheckListPanel *checkListPanel() const { return m_checkList; }
    CheckListPanel *classPanel() const { return m_classPanel; }
    void openCheckList(CheckListKind kind, QWidget *opener);
    void sendFromCheckList();
    void toggleClassPanel();
    void sendFromClassPanel();
    // Searching and filtering the students (tform1_search.cpp).
    // The advanced search window on the student view with `field` chosen (F3, F4).
    void openSearch(const QString &field);
    // The quick search of `kind` with `text` put into its side-bar box (also the main menu's).
    void quickSearch(quicksearch::Kind kind, const QString &text);
    QuickSearchBox *quickSearchBox(quicksearch::Kind kind) const { return m_quickBoxes[int(kind)]; }
    FilterBuilderPanel *filterBuilder() const { return m_filterBuilder; }
    void toggleFilterBuilder();
    void applyFilterBuilder();
    void listeyihazirlaGoster(QWidget *button, int n);
    // "Telefon Numarası Ara".
    void phoneSearch();
    // "eokuldan Telefonları Al".
    void openEokulWindow();

    // The import window's openers, and the date of the last absence update.
    void eokuldanBilgiAktar();
    void toplamDevamsizliklariGuncelle();
    void showLastAbsenceDate();
    // Number collector: "Biriktirme Listesine Ekle" (also its "Ekle"), "Öğrenci No ile SMS Gönder"
    // and "Telefon Numarası Biriktir...".
    void addToCollector();
    void openCollectorByNumber();
    void openCollector();
    // The student grid lent to the absence letter window while it is open, and put back.
    QTableView *lendStudentGrid();
    void takeBackStudentGrid();
    // The student grid's multi-selected rows in selection order, else the current row.
    QList<int> selectedStudentRows() const;
    // The recipient list of the marked students through `column` (the side bar's sending).
    void sendToStudents(const QString &column);
    // The marked students' list through `column`, each greeted on their next birthday.
    void sendOnBirthdays(const QString &column);
    void openCompose(const QString &list);

    // Totals notice ("Toplam Devamsızlık Bilgilendirme").
    void totalAbsenceNotice();

    // Report pages of the maker's site.
    void openSentReport();
    void openStudentReport();

    // The select-all picture of the student tab and its hidden box.
    void setStudentSelectAll(bool ticked, bool runAction);
    bool studentSelectAll() const { return m_studentSelectAll; }

    // Export and re-import of the rows of a table's view (the Excel items of the "Öğrenci" menu).
    void tabloyuKaydetExcel(TableView &table);
    void tabloyuAlCSV(TableView &table);

    // Record editing.
    void newStudent();
    void changeStudent();
    void addRecord(ContactTab tab);
    void changeRecord(ContactTab tab);
    void deleteRecords(ContactTab tab);
    void changeClassOfMarked();
    void fixStudentNumbers();
    void fixStaffNumbers();
    void newGroupFromMarked();
    void openRegistrationForm();
    void showRepeatedNumbers();

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void creationSteps();
    void buildMenus();
    // "Sınıfları/Grupları Düzenle...": the class list the student form offers.
    void editClassList();
    QWidget *buildStudentPage();
    // The student page's two rows of commands, its grid, and the count under it.
    QLayout *buildStudentCommands(QWidget *main);
    void buildStudentGrid(QWidget *main, QVBoxLayout *lay);
    QLayout *buildStudentCount(QWidget *main);
    QWidget *buildStaffPage();
    QWidget *buildGroupsPage();
    QWidget *buildOthersPage();
    QWidget *buildSideBar();
    // "..: SEÇİLENLERE" and "Kullanıcı Paneli", the side bar's first and last groups.
    SideGroup *buildSendGroup();
    SideGroup *buildUserGroup();
    QTableView *makeGrid(GridModel *model, const QString &objectName);
    void bindGrid(QTableView *grid, GridModel *model, ContactTab tab);
    void gridClicked(QTableView *grid, ContactTab tab, const QModelIndex &index);
    void sendToGroup();
    void fillClassMenu();
    void showError(const std::exception &e);
    // Runs a command; an error of the data layer reaches the user as its message.
    void guarded(const std::function<void()> &job);
    void about();
    void startUpdate();
    QString pageUrl(const QString &siteSetting, const QString &path) const;
    QString kkValue() const;
    void updateSideBarButton();
    void addQuickSearches(SideGroup *group);
    void bindTitleSort(QTableView *grid, GridModel *model);

    AppContext &m_ctx;
    QPointer<TFAnaMenu> m_anaMenu;
    TsmsForm *m_sms = nullptr;
    TForm64 *m_sentLog = nullptr;
    TForm2 *m_settingsWindow = nullptr;
    startup::SetupGap m_setupGap = startup::SetupGap::None;
    TFAra *m_searchWindow = nullptr;
    TfBiriktir *m_collector = nullptr;
    Tfceptel *m_phoneFiles = nullptr;
    QDialog *m_eokulWindow = nullptr;
    FilterBuilderPanel *m_filterBuilder = nullptr;
    QuickSearchBox *m_quickBoxes[quicksearch::KindCount] = {};
    int m_builderRow = 0;
    bool m_checkListReadOnly = false; // showing a builder row's values: ticks do nothing
    TfDevamIlk *m_detailedAbsence = nullptr;
    TFdevam *m_inDayAbsence = nullptr;
    TFexcel *m_excel = nullptr;
    RecordForms m_forms;
    TFSerbestEx *m_serbestEx = nullptr;
    Secim *m_secim;
    bool m_mustEnd = false;

    QTabWidget *m_tabs = nullptr;
    int m_openedTab = -1;
    QSplitter *m_splitter = nullptr;
    QWidget *m_sideBar = nullptr;
    QToolButton *m_showSideBar = nullptr;
    QList<SideGroup *> m_groups;
    QWidget *m_helpPanel = nullptr;
    QMenu *m_classMenu = nullptr;

    GridModel *m_studentModel = nullptr;
    GridModel *m_staffModel = nullptr;
    GridModel *m_groupsModel = nullptr;
    GridModel *m_othersModel = nullptr;
    QTableView *m_studentGrid = nullptr;
    QTableView *m_staffGrid = nullptr;
    QTableView *m_groupsGrid = nullptr;
    QTableView *m_othersGrid = nullptr;
    QBoxLayout *m_studentGridHome = nullptr;
    int m_studentGridPlace = -1;

    QLabel *m_studentCount = nullptr;
    QLabel *m_staffCount = nullptr;
    QLabel *m_othersCount = nullptr;
    QLabel *m_lastAbsence = nullptr;
    QLabel *m_creditLabel = nullptr;
    QLabel *m_senderLabel = nullptr;
    QLabel *m_userLabel = nullptr;
    QLabel *m_pendingLabel = nullptr;
    QPushButton *m_selectAllPicture = nullptr;
    bool m_studentSelectAll = false;
    QCheckBox *m_staffSelectAll = nullptr;
    QCheckBox *m_othersSelectAll = nullptr;
    QPushButton *m_showSelected = nullptr;

    CheckListPanel *m_checkList = nullptr;
    CheckListPanel *m_classPanel = nullptr;
    CheckListKind m_checkKind = CheckListKind::StudentClass;

    QTimer *m_timerYenile = nullptr;
};

// Turns every mouse-wheel step into an up- or down-arrow key for the whole program, so grids
// move one row per step.
class WheelToArrows : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace lumo
