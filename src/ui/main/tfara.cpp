// "Gelişmiş Arama": finds students as the user types and leaves the student view on the confirmed row.
// Logic: src/contacts/search.*; test: tests/ui/main/search_window_test.cpp.
#include "ui/main/tfara.h"
#include "ui/widgets/uihelpers.h"

#include "ui/widgets/gridmodel.h"

#include "core/context.h"
#include "core/errors.h"
#include "core/tableview.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumo {

namespace {
// Runs the student search dialog over a table view that the caller hands in. ara() binds the view
// to m_search and fills the field list, showField() builds a grid model for the chosen field, and
// run() shows the window until a row is confirmed or the search is cancelled. Typing, the Bul
// button and some operator changes go through runSearch(), which passes operator and text on to
// m_search. The grid and the view follow each other's current row. ara() has to come before run(),
// because runSearch() and showField() return at once while there is no view.
QPushButton *button(const QString &caption, const QString &objectName, QWidget *parent)
{
    auto *b = makeButton(caption, objectName, parent);
    b->setAutoDefault(false); // Enter confirms, whatever has the focus
    return b;
}
} // namespace

TFAra::TFAra(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("FAra"));
    setWindowTitle(QStringLiteral("Gelişmiş Arama"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);

    auto *outer = new QHBoxLayout(this);
    auto *instruction = new QLabel(
        QStringLiteral("En üstteki açılır kutudan sorgulamak istediğiniz bilgiyi seçiniz.\n\nSonra aramanın nasıl "
                       "yapılacağını seçip aradığınız değeri yazınız; liste siz yazdıkça süzülür.\n\nAradığınız kaydı "
                       "listeden seçip ENTER tuşuna basınız."),
        this);
    instruction->setObjectName(QStringLiteral("Label_Aciklama"));
    instruction->setWordWrap(true);
    instruction->setFixedWidth(150);
    outer->addWidget(instruction);

    auto *lay = new QVBoxLayout;
    outer->addLayout(lay, 1);
    auto *top = new QGridLayout;
    m_fields = new QComboBox(this);
    m_fields->setObjectName(QStringLiteral("ComboBox2"));
    m_fields->setToolTip(QStringLiteral("Aranacak Alan"));
    m_fields->setAccessibleName(QStringLiteral("Aranacak Alan"));
    m_prev = new QToolButton(this);
    m_prev->setObjectName(QStringLiteral("UpDown1_Onceki"));
    m_prev->setArrowType(Qt::UpArrow);
    m_prev->setAccessibleName(QStringLiteral("Önceki alan"));
    m_next = new QToolButton(this);
    m_next->setObjectName(QStringLiteral("UpDown1_Sonraki"));
    m_next->setArrowType(Qt::DownArrow);
    m_next->setAccessibleName(QStringLiteral("Sonraki alan"));
    auto *arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    arrows->addWidget(m_prev);
    arrows->addWidget(m_next);
    m_ops = new QComboBox(this);
    m_ops->setObjectName(QStringLiteral("ComboBox3"));
    m_ops->setToolTip(QStringLiteral("Aramanın Nasıl Yapılacağı"));
    m_ops->setAccessibleName(QStringLiteral("Aramanın Nasıl Yapılacağı"));
    m_ops->addItems(AdvancedSearch::operators());
    // A starting choice; showField() later sets the box to whatever m_search.op() reports.
    m_ops->setCurrentText(AdvancedSearch::OpStartsWith);
    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("Edit1"));
    m_value->setToolTip(QStringLiteral("Değer ( Aranan )"));
    m_value->setAccessibleName(QStringLiteral("Değer ( Aranan )"));
    m_value->setStyleSheet(QStringLiteral("QLineEdit { color: red; font-weight: bold; font-size: 16pt; }"));
    top->addWidget(m_fields, 0, 0);
    top->addLayout(arrows, 0, 1);
    top->addWidget(m_ops, 0, 2);
    top->addWidget(m_value, 1, 0, 1, 3);
    top->setColumnStretch(0, 1);
    lay->addLayout(top);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setToolTip(QStringLiteral("Sonuç listesi"));
    m_grid->setAccessibleName(QStringLiteral("Sonuç listesi"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(m_grid, 1);

    auto *keys = new QLabel(QStringLiteral("F2) No'ya göre F3) SoyadıAd'ına göre Arama"), this);
    auto *keys2 = new QLabel(QStringLiteral("ENTER ) Seçili kaydı AÇ, ESC) İptal"), this);
    lay->addWidget(keys);
    lay->addWidget(keys2);
    auto *buttons = new QHBoxLayout;
    auto *find = button(QStringLiteral("&Bul"), QStringLiteral("SpeedButton1"), this);
    auto *ok = button(QStringLiteral("&Tamam"), QStringLiteral("SpeedButton2"), this);
    auto *cancel = button(QStringLiteral("&Iptal"), QStringLiteral("SpeedButton3"), this);
    buttons->addStretch();
    for (QPushButton *b : {find, ok, cancel})
        buttons->addWidget(b);
    lay->addLayout(buttons);

    // The operator entries again as the window's pop-up menu, without actions.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const QString &op : AdvancedSearch::operators())
        addAction(new QAction(op, this));

    connect(find, &QPushButton::clicked, this, &TFAra::SpeedButton1Click);
    connect(ok, &QPushButton::clicked, this, &TFAra::SpeedButton2Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_value, &QLineEdit::textChanged, this, &TFAra::runSearch);
    // activated is emitted for a user's pick but not for setCurrentIndex() or setCurrentText(), so
    // showField() and stepField() can set the boxes without coming back here.
    connect(m_fields, &QComboBox::activated, this, &TFAra::fieldChosen);
    connect(m_ops, &QComboBox::activated, this, [this] {
        m_search.setOperator(m_ops->currentText());
        // The new operator is stored in any case; m_search decides from the typed text whether the
        // list is searched again at once.
        if (m_search.searchesOnOperatorClose(m_value->text()))
            runSearch();
    });
    connect(m_prev, &QToolButton::clicked, this, [this] { stepField(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { stepField(1); });
    connect(m_grid, &QTableView::doubleClicked, this, &TFAra::SpeedButton2Click);
    // Both children pass their keys through eventFilter() first, so Enter, F2 and F3 act the same
    // in the box and in the list.
    m_value->installEventFilter(this);
    m_grid->installEventFilter(this);
    resize(620, 460);
}

bool TFAra::ara(TableView *view, const QString &aranacakalanadi, quint8 ilkKaciAnahtar)
{
    // Emptying the box switches off the filter of the table searched before.
    m_value->clear();
    m_search.bulunamayan.clear();
    try {
        // Comes after the box is emptied: clearing typed text emits textChanged, and that
        // runSearch() has to meet the old view, not the new one.
        m_search.ara(view, aranacakalanadi, ilkKaciAnahtar);
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message());
        return false;
    }
    {
        const QSignalBlocker block(m_fields);
        m_fields->clear();
        m_fields->addItems(m_search.fields());
        // A negative index, when no field matches, leaves the box without a choice.
        m_fields->setCurrentIndex(m_search.fieldIndex());
    }
    showField();
    // Set anew at each use, as the dialog is kept between searches. Asking for a field that is
    // found gives true; an empty name gives false and leaves the focus to Qt.
    m_valueFirst = !aranacakalanadi.isEmpty() && m_search.fieldIndex() >= 0;
    return true;
}

bool TFAra::run()
{
    // Blocks until the dialog closes: accept() in SpeedButton2Click() gives true, Esc or Iptal
    // gives false.
    return exec() == QDialog::Accepted;
}

void TFAra::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_valueFirst)
        m_value->setFocus();
}

// Builds a new GridModel for the field m_search now shows and ties it to the view in both
// directions. ara(), fieldChosen() and the F2/F3 keys call it after the field has changed in
// m_search.
void TFAra::showField()
{
    TableView *view = m_search.view();
    if (!view)
        return;
    // The old model stays alive until the grid has taken the new one, and is deleted further down.
    GridModel *old = m_model;
    const QString field = m_search.gridField();
    // The second column has no field and a blank title; as the last section it stretches, so the
    // field column can keep its 300 pixels.
    m_model = new GridModel(*view, {{field, {}}, {QString(), QStringLiteral(" ")}}, this);
    m_grid->setModel(m_model);
    m_grid->setColumnWidth(0, 300);
    followGridRow(m_grid, *view);
    // The grid follows the view's row.
    connect(view, &TableView::currentChanged, m_model, [this](int row) {
        if (row >= 0 && row < m_model->rowCount() && m_grid->currentIndex().row() != row)
            m_grid->setCurrentIndex(m_model->index(row, 0));
    });
    // A reset clears the grid's current index, so the row is set again from the view.
    connect(m_model, &QAbstractItemModel::modelReset, m_grid, [this, view] {
        const int row = view->currentIndex();
        if (row >= 0 && row < m_model->rowCount())
            m_grid->setCurrentIndex(m_model->index(row, 0));
    });
    // The signals report later changes; the row the view already stands on has to be set by hand.
    if (view->currentIndex() >= 0)
        m_grid->setCurrentIndex(m_model->index(view->currentIndex(), 0));
    delete old;
    const QSignalBlocker block(m_ops);
    m_ops->setCurrentText(m_search.op());
}

void TFAra::fieldChosen(int index)
{
    // Goes first, because showField() reads the grid field and the operator back from m_search.
    m_search.chooseField(index);
    showField();
}

// Up stops at the first entry; down wraps early. With 5 entries, down goes from index 2 to 3, and
// from 3 to 0, since 3 + 1 >= 4.
void TFAra::stepField(int delta)
{
    const int count = m_fields->count();
    int i = m_fields->currentIndex();
    if (delta < 0) {
        if (i <= 0)
            return;
        --i;
    } else {
        i = i + 1 >= count - 1 ? 0 : i + 1; // never the last entry
    }
    m_fields->setCurrentIndex(i);
    // setCurrentIndex() does not emit activated, so the handler is called directly.
    fieldChosen(i);
}

void TFAra::runSearch()
{
    if (!m_search.view())
        return;
    // Read from the box on each search, so the search uses what the user sees.
    m_search.setOperator(m_ops->currentText());
    try {
        m_search.search(m_value->text());
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message());
    }
}

void TFAra::SpeedButton1Click()
{
    runSearch();
}

void TFAra::SpeedButton2Click()
{
    // When confirm() fails, the message is shown and the dialog stays open for another try.
    if (m_search.confirm(m_value->text())) {
        accept();
        return;
    }
    m_ctx.prompter.info(search::MsgNotFound);
}

void TFAra::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        SpeedButton2Click();
        return;
    case Qt::Key_F2:
    case Qt::Key_F3: {
        // No'ya göre, SoyadıAd'ına göre.
        const bool found = m_search.chooseFieldNamed(event->key() == Qt::Key_F2 ? QStringLiteral("ogrencino")
                                                                                : QStringLiteral("AdiSoyadi"));
        // If the table lacks the field, the box is left empty and the grid keeps its present
        // column.
        m_fields->setCurrentIndex(found ? m_search.fieldIndex() : -1);
        if (found)
            showField();
        return;
    }
    default:
        // Esc ends up here, and QDialog turns it into reject().
        QDialog::keyPressEvent(event);
    }
}

bool TFAra::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_F2 || key->key() == Qt::Key_F3) {
        // Handled by the dialog and then swallowed, so the child does not act on the same key.
        keyPressEvent(key);
        return true;
    }
    if (watched == m_value && key->key() == Qt::Key_Down) {
        m_grid->setFocus();
        return true;
    }
    // Typing while the list has the focus goes on in the value box: "a" is inserted there, and
    // textChanged searches at once. Keys with Ctrl or Alt stay with the grid.
    if (watched == m_grid && !key->text().isEmpty() && key->text().at(0).isPrint() &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        m_value->setFocus();
        m_value->insert(key->text());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace lumo
