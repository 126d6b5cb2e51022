#pragma once

#include <QDialog>
#include "contacts/records.h"

#include <QList>
#include <functional>
#include <optional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLayout;
class QPlainTextEdit;
class QPushButton;

namespace lumo {

struct AppContext;
class TableView;

// What the four record forms share: boxes bound to columns of the current row of a shared
// view, which is in insert or edit state while the form is open. A row still in that state
// when the form closes is cancelled.
class RecordForm : public QDialog {
    Q_OBJECT
public:
    RecordForm(AppContext &ctx, TableView &view, QWidget *parent);

    TableView &view() const { return m_view; }
    // Starts a new row / edits the current one, then shows the form modally.
    int runNew();
    int runChange();
    // Shows the form modally on the row that the caller put in insert or edit state.
    int runPrepared();

    // The text of a bound box (line edit, editable drop-down or multi-line box).
    static QString boxText(const QWidget *box);
    static void setBoxText(QWidget *box, const QString &text);

protected:
    void bind(QWidget *box, const QString &column);
    // Boxes show the row's values.
    void loadBoxes();
    // The boxes' texts into the row; a value its column cannot take is told and its box
    // takes the focus. False then.
    bool saveBoxes();
    // Posts the row as kayit::kaydet does (asking when another PC changed it meanwhile); the
    // boxes show the row anew when the other PC's values were kept. Any other refusal is told
    // in the engine's words and gives nothing: the form stays open to mend or cancel.
    std::optional<kayit::SaveOutcome> postRow();
    // Runs `onLeave` when the user leaves `box` for another control of the form.
    void onLeave(QWidget *box, std::function<void()> onLeave);

    // Drop-down items from a line list of the data folder; the typed text is kept.
    void fillFromList(QComboBox *box, const QString &fileName);
    // The list-edit button beside a drop-down: the list editor, then the items anew.
    QPushButton *listButton(QComboBox *box, const QString &fileName, const QString &instruction);
    QLabel *label(const QString &text, QWidget *buddy);
    // `fields` above a right-aligned row of "KAYDET" (Button1, runs `onSave`) and "İptal" (Button2).
    void saveCancelLayout(QLayout *fields, const std::function<void()> &onSave);

    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    AppContext &m_ctx;
    TableView &m_view;

private:
    struct Binding {
        QWidget *box;
        QString column;
    };
    QList<Binding> m_bindings;
    QList<QPair<QWidget *, std::function<void()>>> m_leave;
};

// The help text of the other-contact and group forms (and the tail of the student form's).
QString phoneHelpText();

// The other-contact and group forms: a multi-line "Telefonlar" box whose invalid numbers are
// dropped, and a save that waits while the cleaning still drops some.
class PhoneListForm : public RecordForm {
    Q_OBJECT
public:
    PhoneListForm(AppContext &ctx, TableView &view, QWidget *parent);

    void TelefonlarExit();
    void KAYDETClick();

protected:
    // The box with its label at `row` of `grid`, and the help text under `helpRow`.
    void addPhoneBox(QGridLayout *grid, int row, int helpRow, int columnSpan);
    // Runs before the row is posted with the cleaned list (the group form counts its entries).
    virtual void beforePost(const QString &list) {}

    QPlainTextEdit *m_phones = nullptr;

private:
    // The list cleaned and put back; false (and `message` told) when numbers were dropped.
    bool clean(const QString &message);
};

} // namespace lumo
