// The main window's searching and filtering of the students: the advanced search window, the
// quick searches, the filter builder, the phone search and the title-click sort.
#include "ui/main/tform1.h"

#include "ui/widgets/checklistpanel.h"
#include "ui/main/filterbuilderpanel.h"
#include "ui/widgets/gridmodel.h"
#include "ui/main/quicksearchbox.h"
#include "ui/main/sidebar.h"
#include "ui/main/tfara.h"

#include "contacts/search.h"
#include "core/context.h"
#include "core/store.h"
#include "core/tableview.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace lumo {

// The tab changes before ara is asked, so the student tab stays in front even when a true result
// ends the command there. Only a false result leads on to run.
void TForm1::openSearch(const QString &field)
{
    if (!m_searchWindow)
        return;
    showTab(0);
    if (!m_searchWindow->ara(&m_ctx.store.teldefteri(), field, 1))
        return;
    m_searchWindow->run();
    guarded([&] { m_secim->label1iYenile(); });
}

// Uses the box of this kind without a null check, so addQuickSearches must have filled
// m_quickBoxes first.
void TForm1::quickSearch(quicksearch::Kind kind, const QString &text)
{
    QuickSearchBox *box = m_quickBoxes[int(kind)];
    const quicksearch::Result r = quicksearch::build(kind, text);
    // The separators change in the box first, where the user sees them.
    box->setText(r.boxText);
    guarded([&] {
        m_ctx.store.teldefteri().applyFilter(r.filter);
        m_secim->label1iYenile();
    });
}

void TForm1::addQuickSearches(SideGroup *group)
{
    using K = quicksearch::Kind;
    // Indexed by the kind's number, so the order must follow quicksearch::Kind: k = 0 pairs
    // Kind(0) with "Edit_AraNo". A sixth kind needs a sixth name, or names[5] reads past the end.
    static const char *const names[] = {"Edit_AraNo", "Edit_AraAd", "Edit_AraSube", "Edit_AraSinif", "Edit_AraTel"};
    group->content()->setSpacing(1);
    for (int k = 0; k < quicksearch::KindCount; ++k) {
        const K kind = K(k);
        m_quickBoxes[k] = QuickSearchBox::addRow(group->content(), kind, kind == K::Number, quicksearch::initialHint(kind),
                                                 group, QString::fromLatin1(names[k]),
                                                 [this](QuickSearchBox *box) { quickSearch(box->kind(), box->typedText()); });
    }
}

void TForm1::toggleFilterBuilder()
{
    // Tested before the toggle, so the tab changes only when the panel is about to appear, not
    // when it is being closed.
    if (m_filterBuilder->isHidden())
        showTab(0);
    m_filterBuilder->toggleShown();
}

void TForm1::applyFilterBuilder()
{
    guarded([&] {
        // The text shown to the user is the very one applied next. If building it throws, neither
        // the message nor the filter change happens.
        const QString text = filterbuilder::buildFilterText(m_filterBuilder->shownRows(), schema::teldefteri);
        m_ctx.prompter.info(text);
        filterbuilder::apply(m_ctx.store.teldefteri(), text);
        m_secim->label1iYenile();
    });
}

void TForm1::listeyihazirlaGoster(QWidget *button, int n)
{
    m_builderRow = n;
    const QString field = m_filterBuilder->fieldBox(n)->currentText();
    m_checkList->setHeader(filterbuilder::distinctHeader(field));
    if (!m_filterBuilder->fieldChosen(n))
        return;
    // Lines up the panel's right edge with the button's, just below it. With the button's right
    // edge at 500 and a panel 200 wide, x is 300; at 150 it would be -50, so max keeps it at 0.
    const QPoint bottomRight = button->mapTo(this, QPoint(button->width(), button->height()));
    m_checkList->move(std::max(0, bottomRight.x() - m_checkList->width()), bottomRight.y());
    m_checkList->show();
    m_checkList->raise();
    // The values are for reading: ticking them does nothing.
    m_checkListReadOnly = true;
    guarded([&] { m_checkList->setItems(statements::distinctValues(m_ctx.store.contacts(), schema::teldefteri, field)); });
}

void TForm1::phoneSearch()
{
    showTab(0);
    // No value ends the command with the filter untouched, whereas an empty string that was
    // entered still goes to the search.
    const std::optional<QString> typed = m_ctx.prompter.input(search::PhoneTitle, search::PhonePrompt);
    if (!typed)
        return;
    guarded([&] {
        // Negative means no digits, zero no match, and a positive count gives no message. The
        // label is refreshed in all three cases.
        const int found = search::phoneSearch(m_ctx.store.teldefteri(), *typed);
        if (found < 0)
            m_ctx.prompter.info(search::MsgPhoneNoDigits);
        else if (found == 0)
            m_ctx.prompter.info(search::MsgPhoneNotFound);
        m_secim->label1iYenile();
    });
}

// Call once per grid: each call adds another connection, and a title click would then sort twice.
// The model is captured as a plain pointer and must outlive the connection.
void TForm1::bindTitleSort(QTableView *grid, GridModel *model)
{
    // QHeaderView emits sectionClicked only for clickable sections.
    grid->horizontalHeader()->setSectionsClickable(true);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this, grid, model](int section) { guarded([&] { sortByTitle(grid, model, section); }); });
}

} // namespace lumo
