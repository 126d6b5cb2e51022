#pragma once

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTableView;

namespace lumo {

struct AppContext;
class DeliveryChecks;
class Gateway;
class GridModel;
class TableView;
class TForm1;
class TsmsForm;
enum class DeliveryCheck;

// "G ö n d e r i l e n   M e s a j l a r . . .": the sent log, resending and delivery states.
class TForm64 : public QDialog {
    Q_OBJECT
public:
    TForm64(AppContext &ctx, Gateway &gateway, TForm1 *main, QWidget *parent = nullptr);
    ~TForm64() override;

    void setComposeWindow(TsmsForm *sms) { m_sms = sms; }
    DeliveryChecks &checks() const { return *m_checks; }

    // The main menu's button: the log is closed and reopened, then shown modally.
    void showModalFromMenu();
    // The main window's pending label.
    void showFromMainWindow();

    // `durumuYenile`, also run by the main window's timer; updates the pending label.
    void durumuYenile();
    void Button1Click(); // delete the current row
    void Button2Click(); // resend to the selected rows
    // "İletilmeyenlere tekrar gönder": the current row's recipients not reported delivered.
    void resendUndelivered();
    void runCheck(DeliveryCheck which);
    // The search box's text as the view's filter (empty: every row).
    void search();
    QTableView *grid() const { return m_grid; }

private:
    // The window's rows, top to bottom.
    QHBoxLayout *buildSearchRow();
    QHBoxLayout *buildGridRow(TableView &log);
    void buildGrid(TableView &log);
    QLabel *buildOutcomeNote(TableView &log);
    QHBoxLayout *buildButtonBar(TableView &log);
    QHBoxLayout *buildStatusRow();

    void reopen();
    void setStatus(const QString &text);
    void showCurrentRowNote();

    AppContext &m_ctx;
    Gateway &m_gateway;
    TForm1 *m_main;
    TsmsForm *m_sms = nullptr;
    DeliveryChecks *m_checks;
    GridModel *m_model;
    QTableView *m_grid;
    QLabel *m_label7;
    QLineEdit *m_search;
    QLabel *m_unknownNote; // shown while the current row's outcome is unknown
};

} // namespace lumo
