/*
 * Base for modal dialogs that edit one row of a table view, with a variant for rows that hold a
 * phone list. A derived form binds its boxes to columns, then runNew or runChange puts the view
 * into insert or edit state, loads the boxes and runs the dialog. Saving goes the other way: boxes
 * are checked and written to the row, then the row is posted. Accepting or rejecting ends in
 * done(), which gives up a row that is still being edited.
 */
#include "ui/widgets/recordform.h"

#include "ui/records/tfsabit.h"

#include "contacts/records.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/tableview.h"
#include "core/textfile.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumo {

QString phoneHelpText()
{
    return QStringLiteral("Telefon numarasında boşluk yada başka karakter bulunumaz, Birden fazla telefon numarasını her "
                          "satıra ayrı ayrı yazarak yada aralarına , ; boşluk yada enter tuşlarından birini koyarak "
                          "yazabilirsiniz.\n05321234567\n05421234567");
}

RecordForm::RecordForm(AppContext &ctx, TableView &view, QWidget *parent) : QDialog(parent), m_ctx(ctx), m_view(view)
{
    setModal(true);
}

int RecordForm::runNew()
{
    if (!m_view.isOpen())
        m_view.open();
    // The new row is only pending; done() cancels it unless it is posted first.
    m_view.insert();
    return runPrepared();
}

int RecordForm::runChange()
{
    if (!m_view.isOpen())
        m_view.open();
    // With no row to edit, or when the edit cannot begin, the dialog is never shown and the caller
    // sees the same result as a cancel.
    if (m_view.isEmpty() || !kayit::duzenlemeyeBasla(m_view, m_ctx.prompter))
        return QDialog::Rejected;
    return runPrepared();
}

int RecordForm::runPrepared()
{
    loadBoxes();
    return exec();
}

// Handles line edits, combo boxes and plain text boxes; another kind of widget reads as empty, and
// setBoxText leaves it untouched.
QString RecordForm::boxText(const QWidget *box)
{
    if (auto *e = qobject_cast<const QLineEdit *>(box))
        return e->text();
    if (auto *c = qobject_cast<const QComboBox *>(box))
        return c->currentText();
    if (auto *m = qobject_cast<const QPlainTextEdit *>(box))
        return m->toPlainText();
    return {};
}

void RecordForm::setBoxText(QWidget *box, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(box))
        e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(box))
        c->setCurrentText(text);
    else if (auto *m = qobject_cast<QPlainTextEdit *>(box))
        m->setPlainText(text);
}

void RecordForm::bind(QWidget *box, const QString &column)
{
    m_bindings.append({box, column});
}

void RecordForm::loadBoxes()
{
    for (const Binding &b : std::as_const(m_bindings))
        setBoxText(b.box, m_view.text(b.column));
}

bool RecordForm::saveBoxes()
{
    // Stops at the first value that is refused and puts the focus on its box. Columns before it
    // are already written to the row, but nothing has been posted.
    for (const Binding &b : std::as_const(m_bindings)) {
        try {
            kayit::setFromText(m_view, b.column, boxText(b.box));
        } catch (const DataError &e) {
            m_ctx.prompter.info(e.message());
            b.box->setFocus();
            return false;
        }
    }
    return true;
}

std::optional<kayit::SaveOutcome> RecordForm::postRow()
{
    try {
        const kayit::SaveOutcome outcome = kayit::kaydet(m_view, m_ctx.prompter);
        // The row now holds the other values, so the boxes are loaded again to match it.
        if (outcome == kayit::SaveOutcome::TheirsKept)
            loadBoxes();
        return outcome;
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message());
        // An empty result means the error has already been shown, so the caller only has to keep
        // the form open.
        return std::nullopt;
    }
}

void RecordForm::onLeave(QWidget *box, std::function<void()> onLeave)
{
    box->installEventFilter(this);
    m_leave.append({box, std::move(onLeave)});
}

bool RecordForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason why = static_cast<QFocusEvent *>(event)->reason();
        // Another window taking the focus (a message box among them) is no leaving.
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) {
            // Goes through the whole list, so a box registered more than once has each of its
            // handlers run, in order of registration.
            for (const auto &[box, handler] : std::as_const(m_leave))
                if (box == watched)
                    handler();
        }
    }
    // The event is passed on, so the box still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

void RecordForm::fillFromList(QComboBox *box, const QString &fileName)
{
    // clear() also empties the edit field, so the typed text is kept here and put back at the end.
    const QString typed = box->currentText();
    box->clear();
    if (const auto text = textfile::readIfExists(m_ctx.folder().dataFile(fileName)))
        box->addItems(textfile::splitLines(*text));
    // Adding items to an empty combo box selects the first one; this undoes that before the typed
    // text returns. A file that does not exist leaves just an empty list.
    box->setCurrentIndex(-1);
    box->setCurrentText(typed);
}

QPushButton *RecordForm::listButton(QComboBox *box, const QString &fileName, const QString &instruction)
{
    auto *b = new QPushButton(QStringLiteral("..."), this);
    b->setToolTip(QStringLiteral("Açılan Listeyi Düzenle"));
    b->setAccessibleName(QStringLiteral("Açılan Listeyi Düzenle"));
    b->setFixedWidth(28);
    connect(b, &QPushButton::clicked, this, [this, box, fileName, instruction] {
        TFSabit::edit(m_ctx, fileName, instruction, this);
        // Loads the list again after the editor returns, keeping what was typed in the box.
        fillFromList(box, fileName);
    });
    return b;
}

QLabel *RecordForm::label(const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, this);
    l->setBuddy(buddy);
    // Screen readers get the label's text as the box's name, without padding spaces.
    buddy->setAccessibleName(text.trimmed());
    return l;
}

void RecordForm::saveCancelLayout(QLayout *fields, const std::function<void()> &onSave)
{
    auto *save = new QPushButton(QStringLiteral("KAYDET"), this);
    save->setObjectName(QStringLiteral("Button1"));
    auto *cancel = new QPushButton(QStringLiteral("İptal"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    // With auto-default off, Enter in a field does not press either button.
    for (QPushButton *b : {save, cancel})
        b->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, onSave);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    // Becomes the dialog's own layout, so call this once per form.
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(fields);
    lay->addLayout(buttons);
}

void RecordForm::done(int result)
{
    // Covers cancel, Escape and closing the window alike: an insert or edit left open would
    // otherwise stay pending in the shared view.
    if (m_view.state() != TableView::State::Browse)
        m_view.cancel();
    QDialog::done(result);
}

PhoneListForm::PhoneListForm(AppContext &ctx, TableView &view, QWidget *parent) : RecordForm(ctx, view, parent) {}

void PhoneListForm::addPhoneBox(QGridLayout *grid, int row, int helpRow, int columnSpan)
{
    // Must have run before clean() or KAYDETClick(), which use this box without checking it.
    m_phones = new QPlainTextEdit(this);
    m_phones->setObjectName(QStringLiteral("DBMemo1"));
    // Without this, Tab would insert a tab character and not move to the next field.
    m_phones->setTabChangesFocus(true);
    grid->addWidget(label(QStringLiteral("Telefonlar"), m_phones), row, 0, Qt::AlignTop);
    grid->addWidget(m_phones, row, 1, 1, columnSpan);
    bind(m_phones, QStringLiteral("Telefonlar"));
    onLeave(m_phones, [this] { TelefonlarExit(); });
    auto *help = new QLabel(phoneHelpText(), this);
    help->setObjectName(QStringLiteral("Label_Yardim"));
    help->setWordWrap(true);
    grid->addWidget(help, helpRow, 1, 1, columnSpan);
}

bool PhoneListForm::clean(const QString &message)
{
    const kayit::CleanedList c = kayit::telefonListesi(m_phones->toPlainText(), m_ctx.prompter);
    // Written back only when it differs, since setPlainText resets the cursor and the undo
    // history.
    if (c.text != m_phones->toPlainText())
        m_phones->setPlainText(c.text);
    if (c.dropped)
        m_ctx.prompter.info(message);
    // False tells the save to stop, so the user sees the shortened list before it is stored.
    return !c.dropped;
}

void PhoneListForm::TelefonlarExit()
{
    clean(kayit::MsgNumbersDropped);
}

void PhoneListForm::KAYDETClick()
{
    // Cleaning comes first so that saveBoxes stores the cleaned list and not the text as typed.
    if (!clean(kayit::MsgListUpdated) || !saveBoxes())
        return;
    try {
        // Runs when the row is filled but not yet posted; a DataError thrown here stops the save
        // and keeps the form open.
        beforePost(m_phones->toPlainText());
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message());
        return;
    }
    const auto outcome = postRow();
    // The form closes only after a post that kept the user's values; otherwise it stays open with
    // the message shown or the boxes reloaded.
    if (!outcome || *outcome == kayit::SaveOutcome::TheirsKept)
        return;
    accept();
}

} // namespace lumo
