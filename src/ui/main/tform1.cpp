// "Lumo SMS Gönderme Programı, …": the main window: four contact tabs and grids, side bar, menus, marking,
// delivery-state timer.
// Logic: src/contacts/selection.* (Secim); test: tests/ui/main/mainwindow_test.cpp.
#include "ui/main/tform1.h"
#include "ui/widgets/uihelpers.h"

#include "ui/widgets/checklistpanel.h"
#include "ui/main/filterbuilderpanel.h"
#include "ui/widgets/gridmodel.h"
#include "ui/main/sidebar.h"
#include "ui/main/tfanamenu.h"
#include "ui/absence/tfdevam.h"
#include "ui/absence/tfdevamilk.h"
#include "ui/imports/tfexcel.h"
#include "ui/records/tfogrenci.h"
#include "ui/compose/tfbiriktir.h"
#include "ui/imports/tfceptel.h"
#include "ui/settings/tfkaraliste.h"
#include "ui/settings/tform2.h"
#include "ui/compose/tform64.h"
#include "ui/compose/tsmsform.h"

#include "contacts/records.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/installation.h"
#include "core/startup.h"
#include "core/store.h"
#include "core/tableview.h"
#include "core/textfile.h"
#include "imports/phonebookimport.h"
#include "imports/eokulphones.h"
#include "messaging/numbers.h"
#include "messaging/gateway.h"
#include "contacts/login.h"
#include "messaging/sentlog.h"
#include "messaging/stoplist.h"
#include "ui/records/tfsabit.h"
#include "ui/imports/tfserbestex.h"

#include <utility>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHideEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace lumo {

namespace {

// The delete, new and change buttons of the staff, groups and others tabs.
std::tuple<QPushButton *, QPushButton *, QPushButton *> recordButtons(TForm1 *w, QWidget *page, ContactTab tab)
{
    auto *del = makeButton(QStringLiteral("Sil"), {}, page);
    del->setToolTip(tab == ContactTab::Staff ? QStringLiteral("Seçilenleri SİL")
                                             : QStringLiteral("Aktif kaydı silmek için tıklayınız"));
    auto *add = makeButton(QStringLiteral("Yeni Ekle"), {}, page);
    auto *change = makeButton(QStringLiteral("Düzelt/Değiştir"), {}, page);
    // The window is the context object and the tab is captured by value, so one set of handlers
    // serves three pages.
    QObject::connect(del, &QPushButton::clicked, w, [w, tab] { w->deleteRecords(tab); });
    QObject::connect(add, &QPushButton::clicked, w, [w, tab] { w->addRecord(tab); });
    QObject::connect(change, &QPushButton::clicked, w, [w, tab] { w->changeRecord(tab); });
    // The order matters to the callers, which unpack it as del, add, change. The buttons have page
    // as their parent but are in no layout yet; each page places them itself.
    return {del, add, change};
}

} // namespace

// Prepares what creationSteps() relies on: m_secim and the timer must exist before it runs, since
// the pages connect to m_secim and the last steps may start the timer. The timer is made stopped,
// with a 20-second interval; resumeDeliveryChecks() and sendingAccepted() start it.
TForm1::TForm1(AppContext &ctx, TFAnaMenu *anaMenu, QWidget *parent) : QMainWindow(parent), m_ctx(ctx), m_anaMenu(anaMenu)
{
    setObjectName(QStringLiteral("Form1"));
    m_secim = new Secim(ctx.store, ctx.prompter, ctx.clock, this);
    // The setting is stored as text, "-1" for on; the menu entry in buildSendGroup() writes "-1"
    // or "0" back. Any other text counts as off.
    m_secim->ilkGecerliTelefon = ctx.settings->setting(setting::FirstValidPhone) == u"-1";
    const QString site1 = ctx.settings->setting(setting::ProductSite);
    const QString site2 = ctx.settings->setting(setting::SmsServiceSite);
    setWindowTitle(QStringLiteral("Lumo SMS Gönderme Programı, ") + site1 + QStringLiteral("  ") + site2);
    resize(959, 599 + 26);

    m_timerYenile = new QTimer(this);
    m_timerYenile->setObjectName(QStringLiteral("TimerYenile"));
    m_timerYenile->setInterval(20000);

    creationSteps();
}

TForm1::~TForm1() = default;

// Runs a job and turns any std::exception into a message. Slots use it so that an exception does
// not travel into Qt's event loop, which does not support that. What the job did before the throw
// stays done, and the rest of it is skipped.
void TForm1::guarded(const std::function<void()> &job)
{
    try {
        job();
    } catch (const std::exception &e) {
        showError(e);
    }
}

void TForm1::showError(const std::exception &e)
{
    // The two error types of the program carry their own message() and are tested before the
    // general case, which falls back to what() read as UTF-8.
    if (auto *d = dynamic_cast<const DataError *>(&e))
        m_ctx.prompter.info(d->message());
    else if (auto *f = dynamic_cast<const FileError *>(&e))
        m_ctx.prompter.info(f->message());
    else
        m_ctx.prompter.info(QString::fromUtf8(e.what()));
}

// ---------------------------------------------------------------------------------------------
// Creation

void TForm1::creationSteps()
{
    // When the database step says the program must end, the flag is set and nothing further is
    // built. The tabs and labels then don't exist, which is why currentTab() and creditText() test
    // their pointers before use.
    if (startup::openContactDatabase(m_ctx.store, *m_ctx.settings, m_ctx.prompter, m_ctx.shell, &m_ctx.clock) ==
        startup::Outcome::MustEnd) {
        m_mustEnd = true;
        return;
    }
    TableView &k = m_ctx.store.kullanicilar();
    if (k.isOpen())
        k.first();
    // The first row of the user table is the account until a login chooses another, so the view is
    // moved there before the row is read.
    m_ctx.account = accountFromRow(k);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TabControl1"));
    m_tabs->setTabPosition(QTabWidget::South);
    m_tabs->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { height: 36px; font-weight: bold; }"));
    // The order of the pages is a fixed rule: 0 students, 1 staff, 2 groups, 3 others.
    // TabControl1Change() picks its table by this index, and sendFromCheckList() and
    // enableFieldMenus() also go by it.
    m_tabs->addTab(buildStudentPage(), QStringLiteral("[     ANA EKRAN :Öğrenciler     ]      "));
    m_tabs->addTab(buildStaffPage(), QStringLiteral("      Personel       "));
    m_tabs->addTab(buildGroupsPage(), QStringLiteral("            Grup Telefonları             "));
    m_tabs->addTab(buildOthersPage(), QStringLiteral("       Özel        "));
    // Connected after the pages are added, because adding the first tab to a QTabWidget already
    // emits currentChanged.
    connect(m_tabs, &QTabWidget::currentChanged, this, &TForm1::TabControl1Change);

    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_tabs, 1);
    m_helpPanel = new QWidget(central);
    m_helpPanel->setObjectName(QStringLiteral("Panel_Yardim"));
    m_helpPanel->setFixedWidth(120);
    auto *helpLay = new QVBoxLayout(m_helpPanel);
    for (const QString &t :
         {QStringLiteral("Silmek istediğiniz kayıt(lar)ı seçerek, CTRL + Delete tuşuna basınız."),
          QStringLiteral("NUMARA BİRİKTİRME: SMS menüsünden Telefon numarası biriktir seçeneğini seçiniz. Örneğin akşam "
                         "devamsızlık mesajı gondereceksiniz, F3 tuşu ile numaraya göre arayıp öğrenciyi bulun, ardından "
                         "f12ye basın ilgili Cep numarası biriktirme kutusuna eklenecektir.(Biriktirme penceresi ekranda "
                         "oldugundan) Birktirme bittikten sonra kutunun altındaki SMS gönder düğmesinden hepsine birden "
                         "mesajınızı gönderiniz."),
          QStringLiteral("Listede Sıralamak istediğiniz sütunun başlığına tıklayınız.")}) {
        auto *l = new QLabel(t, m_helpPanel);
        l->setWordWrap(true);
        helpLay->addWidget(l);
    }
    helpLay->addStretch();
    m_helpPanel->hide();
    row->addWidget(m_helpPanel);
    setCentralWidget(central);

    // Belongs to the window but is in no layout: it floats above the tabs, and openCheckList()
    // places it under the button that opened it. The main menu can borrow it for its tray, so its
    // parent may change.
    m_checkList = new CheckListPanel(QString(), QStringLiteral("Vazgeç/çık"), this);
    m_checkList->setObjectName(QStringLiteral("Panel_CheckList"));
    connect(m_checkList, &CheckListPanel::ticksChanged, this, [this] {
        // In a read-only showing, ticks must not change marks. openCheckList() clears the flag
        // each time it shows the panel.
        if (m_checkListReadOnly)
            return;
        guarded([&] {
            if (m_checkKind == CheckListKind::StudentClass || m_checkKind == CheckListKind::StudentAbsence)
                setStudentSelectAll(m_studentSelectAll, false);
            // m_checkKind tells m_secim which column the items belong to, so it has to match the
            // items now in the panel.
            m_secim->checkListChanged(m_checkKind, m_checkList->items(), m_checkList->ticks());
        });
    });
    connect(m_checkList, &CheckListPanel::sendClicked, this, &TForm1::sendFromCheckList);
    // The panel may be showing inside the main menu's tray, so cancelling puts the tray away as
    // well.
    connect(m_checkList, &CheckListPanel::cancelClicked, this, [this] {
        m_checkList->hide();
        if (m_anaMenu)
            m_anaMenu->hideTray();
    });
    // A second panel just for classes, opened from the side bar. It passes StudentClass itself
    // instead of reading m_checkKind, so the two panels don't disturb each other's kind.
    m_classPanel = new CheckListPanel(QStringLiteral("SMS gönderilecek sınıf(lar)ı seçiniz."), QStringLiteral("Vazgeç"),
                                      this);
    m_classPanel->setObjectName(QStringLiteral("Panel_Siniflar"));
    connect(m_classPanel, &CheckListPanel::ticksChanged, this, [this] {
        guarded(
            [&] { m_secim->checkListChanged(CheckListKind::StudentClass, m_classPanel->items(), m_classPanel->ticks()); });
    });
    connect(m_classPanel, &CheckListPanel::sendClicked, this, &TForm1::sendFromClassPanel);
    connect(m_classPanel, &CheckListPanel::cancelClicked, m_classPanel, &QWidget::hide);

    connect(m_secim, &Secim::countChanged, this, [this](ContactTab tab, const QString &label) {
        // Students and Staff have their own labels; a count for any other tab goes to the label on
        // the others page.
        QLabel *l = tab == ContactTab::Students ? m_studentCount : tab == ContactTab::Staff ? m_staffCount : m_othersCount;
        if (l)
            l->setText(label);
    });
    // runAction is false because m_secim has the marks already; only the tick on the button has to
    // follow.
    connect(m_secim, &Secim::studentSelectAllTicked, this, [this] { setStudentSelectAll(true, false); });
    connect(m_secim, &Secim::staffSelectAllTicked, this, [this] {
        // setChecked() would emit toggled, and that handler would call staffSelectAll() again for
        // marks m_secim has just reported.
        QSignalBlocker block(m_staffSelectAll);
        m_staffSelectAll->setChecked(true);
    });
    // Passing the present state back changes nothing but the caption, which is drawn again.
    connect(m_secim, &Secim::syncSelectAllPicture, this, [this] { setStudentSelectAll(m_studentSelectAll, false); });

    buildMenus();
    // Has to follow buildMenus(), which creates m_classMenu.
    fillClassMenu();

    // Step 11: groups closed, tags on, empty select-all picture, student marks cleared.
    for (SideGroup *g : std::as_const(m_groups))
        g->setOpen(false);
    m_secim->detayliRapor = true;
    setStudentSelectAll(false, false);
    if (m_ctx.store.teldefteri().isOpen()) {
        guarded([&] { m_secim->hicbiriClick(); });
    }
    showLastAbsenceDate();

    // Step 12: the credit kept from the last run, and the user panel.
    setCreditText(startup::readCreditFile(m_ctx.anadizin()));
    updateUserPanel();
    // Rows an earlier run left waiting are asked about again; behind an opening password only
    // once the user is in (afterLogin), with that user's account.
    if (m_ctx.store.contacts().isOpen() && !Login(m_ctx.store, *m_ctx.settings, m_ctx.prompter).required())
        resumeDeliveryChecks();

    // Step 13, and the gateway's address that a new installation lacks too: told once here, the
    // settings window follows on the tab to fill (openFirstSetup).
    m_setupGap = startup::setupGap(m_ctx.account.kullaniciAdi, m_ctx.settings->setting(setting::GatewayUrl));
    if (m_setupGap != startup::SetupGap::None) {
        m_ctx.prompter.info(m_setupGap == startup::SetupGap::Account ? startup::MsgNoAccount : startup::MsgNoGatewayAddress);
        if (m_anaMenu)
            m_anaMenu->startSettingsBlink();
    }

    // Step 14.
    if (!QFileInfo::exists(startup::desktopShortcutPath(m_ctx.shell.desktopDir())))
        startup::createDesktopShortcut(m_ctx.shell.desktopDir(), QCoreApplication::applicationFilePath(), m_ctx.anadizin());

    m_tabs->setCurrentIndex(0);
    // Centres the window in the free area of the primary screen; without a screen, a 1280 by 800
    // area is assumed.
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                    QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry()
                                                                  : QRect(0, 0, 1280, 800)));
}

void TForm1::openFirstSetup()
{
    // The gap is taken and reset in one step, so a second call finds None and returns. The user is
    // led to the settings at most once for each time the gap is set.
    const startup::SetupGap gap = std::exchange(m_setupGap, startup::SetupGap::None);
    if (!m_settingsWindow || gap == startup::SetupGap::None)
        return;
    if (gap == startup::SetupGap::Account)
        m_settingsWindow->showSmsTab();
    else
        m_settingsWindow->showServicesTab();
}

// Fills the class submenu with the distinct sinifi values of the student table. The menu is
// cleared first, so the method can run again after classes have changed. The entry for all classes
// is added at the end even when the table is closed or the query fails.
void TForm1::fillClassMenu()
{
    m_classMenu->clear();
    if (m_ctx.store.contacts().isOpen()) {
        try {
            for (const QString &c :
                 statements::distinctValues(m_ctx.store.contacts(), schema::teldefteri, QStringLiteral("sinifi")))
                m_classMenu->addAction(c);
        } catch (const DataError &e) {
            m_ctx.prompter.info(e.message());
        }
    }
    m_classMenu->addAction(QStringLiteral("Tüm Sınıflar"));
}

QTableView *TForm1::makeGrid(GridModel *model, const QString &objectName)
{
    return makeDataGrid(this, model, objectName);
}

// Ties one grid to its view: the current row follows in both directions, a click may toggle a
// mark, and a double click opens the record. Each page calls it once, after its grid and model are
// made.
void TForm1::bindGrid(QTableView *grid, GridModel *model, ContactTab tab)
{
    TableView &view = model->view();
    // The grid's row follows the view's current row and the other way round.
    followGridRow(grid, view);
    // Moves the grid to the view's row and keeps the present column, so the grid does not jump
    // sideways. std::max turns the -1 of a grid without a current cell into column 0. The row
    // comparison stops the two sides from answering each other endlessly.
    auto follow = [grid, model](int index) {
        if (index < 0 || index >= model->rowCount())
            return;
        if (grid->currentIndex().row() != index)
            grid->setCurrentIndex(model->index(index, std::max(0, grid->currentIndex().column())));
    };
    connect(&view, &TableView::currentChanged, grid, follow);
    // A model reset drops the grid's current index although the view still has its row, so the row
    // is set again here.
    connect(model, &QAbstractItemModel::modelReset, grid, [&view, follow] { follow(view.currentIndex()); });
    connect(grid, &QTableView::clicked, this, [this, grid, tab](const QModelIndex &i) { gridClicked(grid, tab, i); });
    connect(grid, &QTableView::doubleClicked, this, [this, model, tab](const QModelIndex &i) {
        // A double click on the sec column is left out, because the clicks there already toggle
        // the mark and must not open a form too.
        if (i.isValid() && model->tableColumn(i.column()) != model->view().columnIndex(u"sec"))
            changeRecord(tab);
    });
}

void TForm1::gridClicked(QTableView *grid, ContactTab tab, const QModelIndex &index)
{
    // The grid column is translated to the table's column before the comparison, since the grid
    // shows a selection of columns in its own order. Clicks outside sec end here and have only
    // moved the row.
    auto *model = static_cast<GridModel *>(grid->model());
    if (!index.isValid() || model->tableColumn(index.column()) != model->view().columnIndex(u"sec"))
        return;
    guarded([&] { m_secim->toggleMark(tab, index.row()); });
}

// ---------------------------------------------------------------------------------------------
// Pages

QWidget *TForm1::buildStudentPage()
{
    auto *page = new QWidget(this);
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_showSideBar = new QToolButton(page);
    m_showSideBar->setObjectName(QStringLiteral("SpeedButton_Ac"));
    m_showSideBar->setText(QStringLiteral(">>"));
    connect(m_showSideBar, &QToolButton::clicked, this, &TForm1::showSideBar);
    outer->addWidget(m_showSideBar);

    m_splitter = new QSplitter(Qt::Horizontal, page);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    // Lets the user drag the side bar down to width 0; the ">>" button is then the way back.
    m_splitter->setChildrenCollapsible(true);
    m_splitter->addWidget(buildSideBar());
    outer->addWidget(m_splitter, 1);

    auto *main = new QWidget(m_splitter);
    auto *lay = new QVBoxLayout(main);
    lay->setContentsMargins(2, 2, 2, 2);

    lay->addLayout(buildStudentCommands(main));
    m_filterBuilder = new FilterBuilderPanel(schema::teldefteri.columnNames(), main);
    connect(m_filterBuilder, &FilterBuilderPanel::applyClicked, this, &TForm1::applyFilterBuilder);
    connect(m_filterBuilder, &FilterBuilderPanel::distinctClicked, this, &TForm1::listeyihazirlaGoster);
    lay->addWidget(m_filterBuilder);

    buildStudentGrid(main, lay);
    lay->addLayout(buildStudentCount(main));

    m_splitter->addWidget(main);
    // sideBarWidth() measures the groups in m_groups, so this has to come after buildSideBar() has
    // filled the list.
    m_splitter->setSizes({sideBarWidth(), 780});
    // The right-hand side alone has a stretch factor, so extra width goes to the grid when the
    // window grows, not to the side bar.
    m_splitter->setStretchFactor(1, 1);
    connect(m_splitter, &QSplitter::splitterMoved, this, &TForm1::updateSideBarButton);
    // The side bar starts open. updateSideBarButton() shows the button once the bar has been
    // dragged nearly shut.
    m_showSideBar->hide();
    return page;
}

QLayout *TForm1::buildStudentCommands(QWidget *main)
{
    auto *rows = new QVBoxLayout;
    auto *bar = new QHBoxLayout;
    addButtons(main, bar, this,
               {
                   {QStringLiteral("Seçilenleri Sil"), QStringLiteral("SpeedButton_Sil"),
                    [this] { deleteRecords(ContactTab::Students); }},
                   {QStringLiteral("Yeni Öğrenci Kişi Ekle"), QStringLiteral("SpeedButton_Ekle"), [this] { newStudent(); }},
                   {QStringLiteral("Bilgi Değiştir/Düzelt"), QStringLiteral("SpeedButton_Degistir"),
                    [this] { changeStudent(); }},
               });
    auto *search = makeButton(QStringLiteral("ARA"), QStringLiteral("SpeedButton_Ara"), main);
    auto *searchMenu = new QMenu(search);
    addCommands(searchMenu, this,
                {
                    {QStringLiteral("Ada Göre Ara"), {}, [this] { openSearch(QStringLiteral("AdiSoyadi")); }},
                    {QStringLiteral("Öğrenci Numarası ile Ara"), {}, [this] { openSearch(QStringLiteral("OgrenciNo")); }},
                    {QStringLiteral("Telefon Numarası Ara"), {}, [this] { phoneSearch(); }},
                    {QStringLiteral("Gelişmiş Arama(Süzgeç)"), {}, [this] { toggleFilterBuilder(); }},
                });
    connect(search, &QPushButton::clicked, this,
            [search, searchMenu] { searchMenu->popup(search->mapToGlobal(QPoint(0, search->height()))); });
    bar->addWidget(search);
    rows->addLayout(bar);

    auto *marks = new QHBoxLayout;
    // A job that takes a QWidget is given its own button; openCheckList() uses it for the panel's
    // position and header.
    addButtons(main, marks, this,
               {
                   {QStringLiteral("D.Olmynları seçme"), QStringLiteral("SpeedButton_DOlmayan"),
                    [this] { guarded([&] { m_secim->unmarkWithoutAbsence(); }); }},
                   {QStringLiteral("DEVAMsızlık Seçin"), QStringLiteral("SpeedButton_Devam"),
                    [this](QWidget *self) { openCheckList(CheckListKind::StudentAbsence, self); }},
                   {QStringLiteral("SINIF Seçin"), QStringLiteral("SpeedButton_Sinif"),
                    [this](QWidget *self) {
                        // The second argument is read before the state changes. If everything was
                        // ticked, the call is (false, true) and clears all marks; if not, it is
                        // (false, false) and only the caption is drawn. Marks from an earlier
                        // select-all therefore don't mix with the classes chosen next.
                        setStudentSelectAll(false, m_studentSelectAll);
                        openCheckList(CheckListKind::StudentClass, self);
                    }},
                   {QStringLiteral("Tüm Kayıtlar"), QStringLiteral("SpeedButton_TumKayitlar"),
                    [this] {
                        guarded([&] {
                            // Removes the filter but leaves the marks as they are, unlike the
                            // button of the same caption on the staff page. The count label is
                            // refreshed afterwards.
                            m_ctx.store.teldefteri().setFiltered(false);
                            m_secim->label1iYenile();
                        });
                    }},
               });
    // Made without a caption: setStudentSelectAll() writes the box character and the text, first
    // called near the end of creationSteps(). The state lives in m_studentSelectAll, not in the
    // button.
    m_selectAllPicture = makeButton(QString(), QStringLiteral("Panel29"), main);
    m_selectAllPicture->setAccessibleName(QStringLiteral("Tümünü Seç / Temizle"));
    m_selectAllPicture->setFlat(true);
    connect(m_selectAllPicture, &QPushButton::clicked, this, [this] { setStudentSelectAll(!m_studentSelectAll, true); });
    marks->addWidget(m_selectAllPicture);
    marks->addStretch();

    // Made after the marks row, so that it comes last in the tab order as it always has.
    auto *eokul = makeButton(QStringLiteral("eokuldan Telefonları Al"), QStringLiteral("SpeedButton_Eokul"), main);
    eokul->setStyleSheet(QStringLiteral("color: red;"));
    connect(eokul, &QPushButton::clicked, this, [this] { guarded([&] { openEokulWindow(); }); });
    bar->addWidget(eokul);
    bar->addStretch();
    rows->addLayout(marks);
    return rows;
}

void TForm1::buildStudentGrid(QWidget *main, QVBoxLayout *lay)
{
    // Pairs a field of the table with a title, in display order. The positions are used by number
    // below: column 0 is sec, and column 2, widened to 170, is AdiSoyadi.
    m_studentModel = new GridModel(m_ctx.store.teldefteri(),
                                   {{QStringLiteral("sec"), {}},
                                    {QStringLiteral("ogrencino"), QStringLiteral("OgrNo")},
                                    {QStringLiteral("AdiSoyadi"), {}},
                                    {QStringLiteral("Sinifi"), {}},
                                    {QStringLiteral("Aciklama"), {}},
                                    {QStringLiteral("Telefon1"), {}},
                                    {QStringLiteral("Telefon2"), {}},
                                    {QStringLiteral("Telefon3"), {}},
                                    {QStringLiteral("toplamDevamsizlik"), QStringLiteral("toplamDev.")},
                                    {QStringLiteral("ozurluDevamsizlik"), QStringLiteral("ozurluDev.")},
                                    {QStringLiteral("ozursuzDevamsizlik"), QStringLiteral("ozursuzDev.")},
                                    {QStringLiteral("dogumgunu"), {}},
                                    {QStringLiteral("Cinsiyeti"), {}}},
                                   this);
    m_studentGrid = makeGrid(m_studentModel, QStringLiteral("DBGrid1"));
    // Several rows at once go to the number collector.
    m_studentGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_studentGrid->setColumnWidth(2, 170);
    bindGrid(m_studentGrid, m_studentModel, ContactTab::Students);
    bindTitleSort(m_studentGrid, m_studentModel);
    m_studentGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *gridMenu = new QMenu(m_studentGrid);
    addCommands(gridMenu, this,
                {
                    {QStringLiteral("Değiştir/Güncelle"), {}, [this] { changeStudent(); }},
                    {QStringLiteral("Seçilenlere S M S  Gönder"), {}, [this] { showSideBar(); }},
                    {QStringLiteral("Yeni Öğrenci Ekle"), {}, [this] { newStudent(); }},
                });
    // For eventFilter(), which deals with an unsaved change when the focus leaves the grid.
    m_studentGrid->installEventFilter(this);
    connect(m_studentGrid, &QWidget::customContextMenuRequested, this,
            [this, gridMenu](const QPoint &p) { gridMenu->popup(m_studentGrid->viewport()->mapToGlobal(p)); });
    lay->addWidget(m_studentGrid, 1);
    // The layout is remembered so that lendStudentGrid() can take the grid out and
    // takeBackStudentGrid() can put it back at the same place.
    m_studentGridHome = lay;
}

QLayout *TForm1::buildStudentCount(QWidget *main)
{
    auto *bottom = new QHBoxLayout;
    m_showSelected = makeButton(QStringLiteral("Seçili kayıtları göster"), QStringLiteral("SpeedButton23"), main);
    m_showSelected->setCheckable(true);
    // toggled passes the new state, so the same button narrows the list to the marked rows and
    // opens it again.
    connect(m_showSelected, &QPushButton::toggled, this,
            [this](bool pressed) { guarded([&] { m_secim->showSelected(pressed); }); });
    m_studentCount = new QLabel(main);
    m_studentCount->setObjectName(QStringLiteral("Label1"));
    auto *hint = new QLabel(QStringLiteral("Sıralamak için sütun başlıklarına tıklayınız..."), main);
    bottom->addWidget(m_showSelected);
    bottom->addWidget(m_studentCount);
    bottom->addStretch();
    bottom->addWidget(hint);
    return bottom;
}

// Builds the side bar: five foldable groups, then the registration link and the label for waiting
// messages. The groups must be in m_groups before the bar is measured by sideBarWidth() or opened
// by showSideBar().
QWidget *TForm1::buildSideBar()
{
    m_sideBar = new QWidget(this);
    m_sideBar->setObjectName(QStringLiteral("Panel_Yan"));
    m_sideBar->setMinimumWidth(1); // the splitter may narrow it below its buttons
    auto *lay = new QVBoxLayout(m_sideBar);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->setSpacing(2);

    SideGroup *selected = buildSendGroup();

    auto *eokul = new SideGroup(QStringLiteral("..: E-OKUL'dan Bilgi Alma"), 0, m_sideBar);
    auto *devam = new SideGroup(QStringLiteral("..: DEVAMSIZLIK İşlemleri"), 0, m_sideBar);
    m_lastAbsence = new QLabel(devam);
    m_lastAbsence->setObjectName(QStringLiteral("Label_SonDevam"));
    m_lastAbsence->setToolTip(QStringLiteral("Son Devamsızlık Güncelleme Tarihiniz"));
    addButtons(devam, devam->content(), this,
               {
                   {QStringLiteral("Günlük dev. bildir(Gün içi dev. rap.)"), QStringLiteral("SpeedButton_GunIci"),
                    [this] { openInDayAbsence(); }},
                   {QStringLiteral("Günlük devamsızlıkları bildir(Ayrntlı)"), QStringLiteral("SpeedButton_Ayrintili"),
                    [this] { openDetailedAbsence(); }},
               });
    devam->content()->addWidget(m_lastAbsence);
    addButtons(eokul, eokul->content(), this,
               {
                   {QStringLiteral("E-okuldan Bilgi Aktar"), QStringLiteral("SpeedButton_EokulAktar"),
                    [this] { eokuldanBilgiAktar(); }},
                   {QStringLiteral("Toplam devamsızlıkları güncelle"), QStringLiteral("SpeedButton_Toplam"),
                    [this] { toplamDevamsizliklariGuncelle(); }},
                   {QStringLiteral("Nasıl Aktarılır(YARDIM)"), QStringLiteral("SpeedButton_EokulYardim"),
                    [this] { m_ctx.shell.openUrl(m_ctx.settings->setting(setting::HelpSite)); }},
               });
    // An attempt to open either of these two groups is answered with a message that sends the user
    // to the buttons of the first window.
    for (SideGroup *g : {eokul, devam})
        connect(g, &SideGroup::refusedToOpen, this,
                [this] { m_ctx.prompter.info(QStringLiteral("İlk penceredeki düğmeleri kullanınız")); });

    auto *find = new SideGroup(QStringLiteral("..: Ara-Bul"), 180, m_sideBar);
    addQuickSearches(find);
    addButtons(find, find->content(), this,
               {{QStringLiteral("Gelişmiş Arama (Süzgeç)"), QStringLiteral("SpeedButton_Suzgec"),
                 [this] { toggleFilterBuilder(); }}});

    SideGroup *user = buildUserGroup();

    // The send group has to stay first, because showSideBar() opens m_groups.front().
    m_groups = {selected, eokul, devam, find, user};
    for (SideGroup *g : std::as_const(m_groups)) {
        lay->addWidget(g);
        // When a group opens, makeRoomFor() is given all the groups and the bar, so that space is
        // found for the one just opened.
        connect(g, &SideGroup::opened, this, [this, g] { makeRoomFor(g, m_groups, m_sideBar); });
    }
    lay->addStretch();

    // The "#" is there to make the text a link. The address to open is read from the settings at
    // the click, so a changed setting works without a restart.
    auto *register_ = new QLabel(QStringLiteral("<a href=\"#\">Kullanıcı adınız yoksa SMS hizmetinin web sitesinden "
                                                "kaydolunuz.</a>"),
                                 m_sideBar);
    register_->setWordWrap(true);
    register_->setStyleSheet(QStringLiteral("color: grey;"));
    connect(register_, &QLabel::linkActivated, this,
            [this] { m_ctx.shell.openUrl(m_ctx.settings->setting(setting::SmsServiceSite)); });
    lay->addWidget(register_);
    m_pendingLabel = new QLabel(m_sideBar);
    m_pendingLabel->setObjectName(QStringLiteral("Label_Bekleyen"));
    m_pendingLabel->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    m_pendingLabel->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter() watches for the mouse release and opens the
    // sent-message window.
    m_pendingLabel->installEventFilter(this);
    // Hidden until setPendingLabel() gives it a text and shows it.
    m_pendingLabel->hide();
    lay->addWidget(m_pendingLabel);
    return m_sideBar;
}

SideGroup *TForm1::buildSendGroup()
{
    auto *selected = new SideGroup(QStringLiteral("..: SEÇİLENLERE"), 200, m_sideBar);
    auto *send = makeButton(QStringLiteral("SMS Gönder(F12)"), QStringLiteral("SpeedButton_SmsGonder"), selected);
    // The main button takes the first phone; the menu beside it offers the other columns.
    connect(send, &QPushButton::clicked, this, [this] { sendToStudents(QStringLiteral("telefon1")); });
    auto *sendMore = new QToolButton(selected);
    sendMore->setObjectName(QStringLiteral("SpeedButton_SmsMenu"));
    sendMore->setText(QStringLiteral("▼"));
    sendMore->setAccessibleName(QStringLiteral("Gönderim seçenekleri"));
    auto *sendMenu = new QMenu(sendMore);
    sendMenu->setObjectName(QStringLiteral("PopupMenu_Gonder"));
    const QStringList phones = {QStringLiteral("telefon1"), QStringLiteral("telefon2"), QStringLiteral("telefon3")};
    for (int i = 0; i < 3; ++i) {
        const QString caption = i == 0 ? QStringLiteral("Seçtiklerime SMS gönder(1. Telefona)")
                                       : QStringLiteral("(%1. Telefona)").arg(i + 1);
        // i and phones are captured by value, as the menu outlives this method. For i = 1 the
        // caption is "(2. Telefona)" and the column is telefon2.
        connect(sendMenu->addAction(caption), &QAction::triggered, this, [this, phones, i] { sendToStudents(phones[i]); });
    }
    // Beside the column choice, since it changes what "the chosen column" gives; it serves every
    // student list built from marks (class panel and main menu too) and is remembered.
    QAction *fallback = sendMenu->addAction(secim::FallbackCaption);
    fallback->setObjectName(QStringLiteral("Action_IlkGecerliTelefon"));
    fallback->setCheckable(true);
    // Set before toggled is connected, so showing the stored choice does not write it to the
    // settings again.
    fallback->setChecked(m_secim->ilkGecerliTelefon);
    connect(fallback, &QAction::toggled, this, [this](bool on) {
        // Takes effect before the setting is saved: if saving fails, the message appears but the
        // choice holds for this run.
        m_secim->ilkGecerliTelefon = on;
        guarded(
            [&] { m_ctx.settings->setSetting(setting::FirstValidPhone, on ? QStringLiteral("-1") : QStringLiteral("0")); });
    });
    sendMenu->addSeparator();
    for (int i = 0; i < 3; ++i)
        connect(sendMenu->addAction(
                    QStringLiteral("Seçilenlere Doğum Tarihlerinde iletilmek üzere SMS Gönder(%1. Telefona)").arg(i + 1)),
                &QAction::triggered, this, [this, phones, i] { sendOnBirthdays(phones[i]); });
    connect(sendMenu->addAction(QStringLiteral("Bu gün Doğum Günü Olanlara SMS Gönder(1. Telefona)")), &QAction::triggered,
            this, [this] {
                guarded([&] {
                    // Marks today's birthdays and sends nothing yet: with at least one match the
                    // side bar opens with its send button, and with none the user is told so.
                    if (m_secim->markTodaysBirthdays() > 0)
                        showSideBar();
                    else
                        m_ctx.prompter.info(secim::MsgNoBirthdayToday);
                });
            });
    connect(sendMenu->addAction(QStringLiteral("Seçilenlere İLERİ BİR TARİHte SMS Gönder")), &QAction::triggered, this,
            [this] {
                m_ctx.prompter.info(QStringLiteral("İleri tarihli mesaj göndermek için normal mesaj göndermeye tıklayarak, "
                                                   "Gönderim zamanını belirtmeniz yeterli olacaktır."));
            });
    connect(sendMore, &QToolButton::clicked, this,
            [sendMore, sendMenu] { sendMenu->popup(sendMore->mapToGlobal(QPoint(0, sendMore->height()))); });
    auto *sendRow = new QHBoxLayout;
    sendRow->addWidget(send, 1);
    sendRow->addWidget(sendMore);
    selected->content()->addLayout(sendRow);
    addButtons(selected, selected->content(), this,
               {
                   {QStringLiteral("Sınıf(lar)a SMS Gönder"), QStringLiteral("SpeedButton_Siniflara"),
                    [this] { toggleClassPanel(); }},
                   {QStringLiteral("Öğrenci No ile SMS Gönder"), QStringLiteral("SpeedButton_OgrNo"),
                    [this] { openCollectorByNumber(); }},
                   {QStringLiteral("Biriktirme Listesine Ekle"), QStringLiteral("SpeedButton_Biriktir"),
                    [this] { addToCollector(); }},
                   {QStringLiteral("Telefon Numarası Biriktir..."), QStringLiteral("SpeedButton_TelBiriktir"),
                    [this] { openCollector(); }},
               });
    return selected;
}

SideGroup *TForm1::buildUserGroup()
{
    auto *user = new SideGroup(QStringLiteral("Kullanıcı Paneli"), 170, m_sideBar);
    auto *form = user->content();
    // Adds a caption with an empty value label under it and returns the value label.
    // updateUserPanel() fills the first two and setCreditText() the third, so the member pointers
    // have to be kept.
    auto shown = [user, form](const QString &caption, const QString &objectName) {
        form->addWidget(new QLabel(caption, user));
        auto *value = new QLabel(user);
        value->setObjectName(objectName);
        form->addWidget(value);
        return value;
    };
    m_senderLabel = shown(QStringLiteral("Gönderen tanımı"), QStringLiteral("Label_Gonderen"));
    m_userLabel = shown(QStringLiteral("Kullanıcı Adınız:"), QStringLiteral("Label_Kullanici"));
    m_creditLabel = shown(QStringLiteral("Kalan Mesajınız"), QStringLiteral("Label_Kalan"));
    m_creditLabel->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    addLinks(user, form, this,
             {
                 {QStringLiteral("sms Gönderim ayarları için tıkl."),
                  {},
                  [this] {
                      // The settings window is handed over from outside; without it the link does
                      // nothing.
                      if (m_settingsWindow)
                          m_settingsWindow->showSmsTab();
                  }},
                 {QStringLiteral("Giden mesajları görmek için tıkl."), {}, [this] { openSentReport(); }},
                 {QStringLiteral("SMS almak için tıklayınız"),
                  {},
                  [this] {
                      // User name and kk value are read when the link is used, so the page opens
                      // for the account that is current then.
                      m_ctx.shell.openUrl(pageUrl(setting::SmsServiceSite,
                                                  QStringLiteral("/onsaal.php?k=") + m_ctx.account.kullaniciAdi +
                                                      QStringLiteral("&k_k=") + kkValue()));
                  }},
                 {QStringLiteral("Bize Yazın..."),
                  {},
                  [this] {
                      m_ctx.shell.openUrl(
                          pageUrl(setting::SmsServiceSite, QStringLiteral("/osmekle.php?k=") + m_ctx.account.kullaniciAdi));
                  }},
             });
    return user;
}

QWidget *TForm1::buildStaffPage()
{
    auto *page = new QWidget(this);
    auto *lay = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    auto [del, add, change] = recordButtons(this, page, ContactTab::Staff);
    auto *send = makeButton(QStringLiteral("SMS Gönder"), QStringLiteral("SpeedButton_PersonelSms"), page);
    connect(send, &QPushButton::clicked, this, [this] {
        // dizeyiHazirla2() prepares the number list from the telefonlar field and hands it on
        // through the callback, which opens the compose window. An error on the way is shown by
        // guarded(), and the compose window does not open.
        guarded([&] { m_secim->dizeyiHazirla2(QStringLiteral("telefonlar"), [this](const QString &l) { openCompose(l); }); });
    });
    m_staffCount = new QLabel(page);
    m_staffCount->setObjectName(QStringLiteral("Label8"));
    m_staffSelectAll = new QCheckBox(QStringLiteral("Tümünü Seç / Temizle"), page);
    m_staffSelectAll->setObjectName(QStringLiteral("CheckBox4"));
    // Connected to toggled, so a change from code would run it too; the staffSelectAllTicked
    // handler blocks the signal for that reason.
    connect(m_staffSelectAll, &QCheckBox::toggled, this, [this](bool on) { guarded([&] { m_secim->staffSelectAll(on); }); });
    auto *all = makeButton(QStringLiteral("Tüm Kayıtlar"), {}, page);
    connect(all, &QPushButton::clicked, this, [this] {
        guarded([&] {
            // Here the filter and the marks both go: all rows come back and none stays marked. The
            // label is refreshed last, when the count is settled.
            m_ctx.store.personel().setFiltered(false);
            m_secim->tumunuTemizle(QStringLiteral("personel"), true);
            m_secim->label8iYenile();
        });
    });
    auto *fix = makeButton(QStringLiteral("Numaraları düzenle"), {}, page);
    connect(fix, &QPushButton::clicked, this, &TForm1::fixStaffNumbers);
    auto *branches = makeButton(QStringLiteral("Branşlar"), {}, page);
    auto *duties = makeButton(QStringLiteral("Görevler"), {}, page);
    auto *classes = makeButton(QStringLiteral("Sınıflar"), {}, page);
    connect(branches, &QPushButton::clicked, this, [this, branches] { openCheckList(CheckListKind::StaffBranch, branches); });
    connect(duties, &QPushButton::clicked, this, [this, duties] { openCheckList(CheckListKind::StaffDuty, duties); });
    connect(classes, &QPushButton::clicked, this, [this, classes] { openCheckList(CheckListKind::StaffClass, classes); });
    for (QWidget *w : std::initializer_list<QWidget *>{del, add, change, send, fix})
        bar->addWidget(w);
    bar->addStretch();
    lay->addLayout(bar);
    auto *marks = new QHBoxLayout;
    // The list mixes check box, buttons and label, so the element type has to be named; it could
    // not be deduced from different pointer types.
    for (QWidget *w : std::initializer_list<QWidget *>{m_staffSelectAll, all, branches, duties, classes, m_staffCount})
        marks->addWidget(w);
    marks->addStretch();
    lay->addLayout(marks);
    m_staffModel = new GridModel(m_ctx.store.personel(),
                                 {{QStringLiteral("sec"), {}},
                                  {QStringLiteral("AdiSoyadi"), {}, true},
                                  {QStringLiteral("Bransi"), {}},
                                  {QStringLiteral("Gorevi"), {}},
                                  {QStringLiteral("Sinifi"), {}},
                                  {QStringLiteral("Telefonlar"), {}}},
                                 this);
    m_staffGrid = makeGrid(m_staffModel, QStringLiteral("DBGrid2"));
    m_staffGrid->setColumnWidth(1, 200);
    bindGrid(m_staffGrid, m_staffModel, ContactTab::Staff);
    bindTitleSort(m_staffGrid, m_staffModel);
    lay->addWidget(m_staffGrid, 1);
    return page;
}

QWidget *TForm1::buildGroupsPage()
{
    auto *page = new QWidget(this);
    auto *lay = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    auto [del, add, change] = recordButtons(this, page, ContactTab::Groups);
    auto *send = makeButton(QStringLiteral("SMS Gönder"), QStringLiteral("SpeedButton_GrupSms"), page);
    // There is no sec column on this page, so sending goes by the current row, not by marks.
    connect(send, &QPushButton::clicked, this, &TForm1::sendToGroup);
    for (QWidget *w : {del, add, change, send})
        bar->addWidget(w);
    bar->addStretch();
    lay->addLayout(bar);
    m_groupsModel = new GridModel(m_ctx.store.gruplar(),
                                  {{QStringLiteral("Grupadi"), {}},
                                   {QStringLiteral("telAdedi"), {}},
                                   {QStringLiteral("Aciklamalar"), {}},
                                   {QStringLiteral("Telefonlar"), {}}},
                                  this);
    m_groupsGrid = makeGrid(m_groupsModel, QStringLiteral("DBGrid3"));
    m_groupsGrid->setColumnWidth(0, 180);
    m_groupsGrid->setColumnWidth(3, 400);
    bindGrid(m_groupsGrid, m_groupsModel, ContactTab::Groups);
    lay->addWidget(m_groupsGrid, 1);
    return page;
}

QWidget *TForm1::buildOthersPage()
{
    auto *page = new QWidget(this);
    auto *lay = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    auto [del, add, change] = recordButtons(this, page, ContactTab::Others);
    auto *send = makeButton(QStringLiteral("SMS Gönder"), QStringLiteral("SpeedButton_OzelSms"), page);
    connect(send, &QPushButton::clicked, this, [this] {
        // Same path as on the staff page, but dizeyiHazirla3() works on this tab's list.
        guarded([&] { m_secim->dizeyiHazirla3(QStringLiteral("telefonlar"), [this](const QString &l) { openCompose(l); }); });
    });
    // Filled through countChanged, which sends here what belongs neither to students nor to staff.
    m_othersCount = new QLabel(page);
    m_othersCount->setObjectName(QStringLiteral("Label9"));
    m_othersSelectAll = new QCheckBox(QStringLiteral("Tümünü Seç / Temizle"), page);
    m_othersSelectAll->setObjectName(QStringLiteral("CheckBox5"));
    connect(m_othersSelectAll, &QCheckBox::toggled, this,
            [this](bool on) { guarded([&] { m_secim->othersSelectAll(on); }); });
    auto *groups = makeButton(QStringLiteral("Gruplar"), {}, page);
    connect(groups, &QPushButton::clicked, this, [this, groups] { openCheckList(CheckListKind::OthersGroup, groups); });
    for (QWidget *w : std::initializer_list<QWidget *>{del, add, change, send, m_othersCount, m_othersSelectAll, groups})
        bar->addWidget(w);
    bar->addStretch();
    lay->addLayout(bar);
    m_othersModel = new GridModel(m_ctx.store.diger(),
                                  {{QStringLiteral("sec"), {}},
                                   {QStringLiteral("adisoyadi"), {}, true},
                                   {QStringLiteral("grubu"), {}},
                                   {QStringLiteral("Telefonlar"), {}}},
                                  this);
    m_othersGrid = makeGrid(m_othersModel, QStringLiteral("DBGrid4"));
    m_othersGrid->setColumnWidth(1, 200);
    bindGrid(m_othersGrid, m_othersModel, ContactTab::Others);
    lay->addWidget(m_othersGrid, 1);
    return page;
}

// ---------------------------------------------------------------------------------------------
// Menus

void TForm1::buildMenus()
{
    QMenuBar *mb = menuBar();
    // Makes a job that opens the search on a given field. The field name is copied into the job,
    // because it runs long after this method has returned.
    auto ask = [this](const QString &orderBy) { return [this, orderBy] { openSearch(orderBy); }; };
    // Wraps a job in guarded(), for entries that call functions which may throw and don't catch
    // errors themselves.
    auto tell = [this](auto job) { return [this, job] { guarded(job); }; };

    QMenu *student = mb->addMenu(QStringLiteral("Öğrenci"));
    addCommands(student, this,
                {
                    {QStringLiteral("Öğrenci Ekle"), {}, [this] { newStudent(); }},
                    {QStringLiteral("Adına göre Ara..."), {}, ask(QStringLiteral("AdiSoyadi")), Qt::Key_F3},
                    {QStringLiteral("Numarasına Göre Ara"), {}, ask(QStringLiteral("OgrenciNo")), Qt::Key_F4},
                });
    // Stays empty here; fillClassMenu() adds the entries from the database.
    m_classMenu = student->addMenu(QStringLiteral("Sınıf - grup seç"));
    m_classMenu->setObjectName(QStringLiteral("SinifGrupSec"));
    addCommands(
        student, this,
        {
            {QStringLiteral("Günlük Devamsızlık Bildir"),
             {},
             [this] {
                 if (m_inDayAbsence)
                     m_inDayAbsence->showFromStart();
             }},
            {},
            {QStringLiteral("Kişi Verilerini Excel Dosyası olarak Kaydet"),
             {},
             [this] { tabloyuKaydetExcel(m_ctx.store.teldefteri()); }},
            {QStringLiteral("Personel Verilerini Excele Dosyası olarak kaydet"),
             {},
             [this] { tabloyuKaydetExcel(m_ctx.store.personel()); }},
            {QStringLiteral("Kaydedilmiş Kişi Verilerini Al"), {}, [this] { tabloyuAlCSV(m_ctx.store.teldefteri()); }},
            {QStringLiteral("Kaydedilmiş Personel verilerini al"), {}, [this] { tabloyuAlCSV(m_ctx.store.personel()); }},
        });

    addCommands(mb->addMenu(QStringLiteral("Özel Servisler")), this,
                {
                    {QStringLiteral("Numara Düzenle(Her ogrencinin telefon1 alanına cep telefonu numarasını aktarır )"),
                     {},
                     [this] { fixStudentNumbers(); }},
                    {QStringLiteral("Seçilen Öğrencilerden yeni Grup oluştur"), {}, [this] { newGroupFromMarked(); }},
                    {QStringLiteral("Seçilen öğrencilerin sınıfını değiştir"), {}, [this] { changeClassOfMarked(); }},
                    {QStringLiteral("Öğrenci/Kişi Kayıtlarını Excel dosyasına girerek içeri aktarmak istiyorum"),
                     QStringLiteral("KayitFormuAc"), [this] { openRegistrationForm(); }},
                    {QStringLiteral("Gelişmiş kayıt süzme"), {}, [this] { toggleFilterBuilder(); }},
                    {QStringLiteral("Numara geçerliliklerini kontrol et(telefon1 cep numarası mı?)"),
                     QStringLiteral("Numarageerliliklerinikontrolet1"),
                     tell([this] { checkStudentNumbers(m_ctx.store.teldefteri(), m_ctx.prompter); })},
                    {QStringLiteral("Telefon numaralarının tekrarlarını kontrol et"), {}, [this] { showRepeatedNumbers(); }},
                    {QStringLiteral("SERBEST EXCEL: herhangi bir excel dosyasından SMS gönder"),
                     {},
                     [this] {
                         if (m_serbestEx)
                             m_serbestEx->showFirstPage();
                     }},
                    {QStringLiteral("DEvamsızlığı olmayanları SIFIR yap"), QStringLiteral("DEvamszlolmayanlarSIFIRyap1"),
                     tell([this] {
                         // The number of records or marks shown may depend on the data, so the
                         // label is refreshed after the zeros are written.
                         zeroFillAbsences(m_ctx.store);
                         m_secim->label1iYenile();
                     })},
                    {QStringLiteral("Cep Telefonundan telefon numaralarını al( vcf formatında)"),
                     {},
                     [this] {
                         if (m_phoneFiles)
                             m_phoneFiles->exec();
                     }},
                    {QStringLiteral("Seçilenlere doğum günlerinde iletilmek üzere SMS gönder"),
                     {},
                     [this] { sendOnBirthdays(QStringLiteral("telefon1")); }},
                });

    // Not shown, but its shortcut works; the help panel sends the user to its collector, which the
    // side bar has too.
    QMenu *sms = mb->addMenu(QStringLiteral("S M S"));
    // The returned actions are in the order of the list, and the code below takes the first one as
    // the F12 command. A new entry must therefore not go in front of it.
    const QList<QAction *> smsActions = addCommands(
        sms, this,
        {
            {QStringLiteral("S M S Gönder . . ."), QStringLiteral("SMSGnder1"), [this] { showSideBar(); }, Qt::Key_F12},
            {QStringLiteral("Telefon Numarası Biriktir..."), {}, [this] { openCollector(); }},
        });
    smsActions.first()->setShortcutContext(Qt::WindowShortcut);
    // An action that sits only in a hidden menu would not react to its key, so it is added to the
    // window itself, with a shortcut that works anywhere in this window.
    addAction(smsActions.first());
    sms->menuAction()->setVisible(false);

    addCommands(mb->addMenu(QStringLiteral("Raporlar")), this,
                {
                    {QStringLiteral("Gönderilen SMSler"), {}, [this] { openSentReport(); }},
                    {QStringLiteral("Kalan SMS/kontör sorgulama"), {}, [this] { openSentReport(); }},
                    {QStringLiteral("Aktif(ekrandaki) öğrenciye gönderilen SMSler"), {}, [this] { openStudentReport(); }},
                    {},
                    {QStringLiteral("Telefon Numarası girilmemiş öğrenciler"), {}, tell([this] {
                         m_secim->showMissingNumbers();
                     })},
                    {QStringLiteral("Doğum Günü Gelecekler(yıl içi)"), {}, tell([this] { m_secim->showComingBirthdays(); })},
                    {QStringLiteral("Bu gün Doğum günü olanlar"), {}, tell([this] { m_secim->markTodaysBirthdays(); })},
                });

    addCommands(mb->addMenu(QStringLiteral("Ayarlar")), this,
                {
                    {QStringLiteral("SMS Gönderim Ayarları"),
                     {},
                     [this] {
                         if (m_settingsWindow)
                             m_settingsWindow->showSmsTab();
                     }},
                    // Beside the account: who must not be messaged is the school's setting for every sending.
                    {stoplist::Caption + QStringLiteral("..."), {}, [this] { TFKaraListe::edit(m_ctx, this); }},
                    {QStringLiteral("SMS kontör yükle..."),
                     {},
                     [this] {
                         m_ctx.shell.openUrl(pageUrl(setting::SmsServiceSite,
                                                     QStringLiteral("/sip.php?kullanici=") + m_ctx.account.kullaniciAdi));
                     }},
                    {QStringLiteral("Sınıfları/Grupları Düzenle..."), {}, [this] { editClassList(); }},
                    {QStringLiteral("Program açılırken şifre ile açılsın"),
                     {},
                     [this] {
                         if (m_settingsWindow)
                             m_settingsWindow->showPasswordTab();
                     }},
                });

    addCommands(mb->addMenu(QStringLiteral("Yardım")), this,
                {
                    {QStringLiteral("Yardım Bölümünü Göster/Gizle"),
                     {},
                     [this] { m_helpPanel->setVisible(!m_helpPanel->isVisible()); }},
                    {QStringLiteral("Masaüstü kısayolu oluştur"),
                     {},
                     [this] {
                         startup::createDesktopShortcut(m_ctx.shell.desktopDir(), QCoreApplication::applicationFilePath(),
                                                        m_ctx.anadizin());
                     }},
                    {QStringLiteral("Online videolu yardım"),
                     {},
                     [this] { m_ctx.shell.openUrl(m_ctx.settings->setting(setting::SmsServiceSite)); }},
                    {QStringLiteral("Programı Güncelle"), {}, [this] { startUpdate(); }},
                    {QStringLiteral("Hakkında"), {}, [this] { about(); }},
                });
}

void TForm1::editClassList()
{
    // The class list is a plain text file with one class on each line. The student form, if it
    // exists, reads it again after the editor returns, so new classes appear without a restart.
    TFSabit::edit(m_ctx, QStringLiteral("siniflar.mts"),
                  QStringLiteral("KAyıt esnasında açılan sınıf listesinde görülmesini istediğiniz ögeleri yazınız. "
                                 "Her satır bir ögedir."),
                  this);
    if (m_forms.ogrenci)
        m_forms.ogrenci->reloadClasses();
}

void TForm1::about()
{
    m_ctx.prompter.info(QStringLiteral("Versiyon: ") + QString::number(program::Version) + u'\r' +
                        m_ctx.settings->setting(setting::SmsServiceSite) + QStringLiteral("\rLumo Yazılım...\r") +
                        m_ctx.settings->setting(setting::MakerContact));
}

void TForm1::startUpdate()
{
    // Updates are fetched by hand from the product's download page: nothing is downloaded or run.
    const QString page = m_ctx.settings->setting(setting::DownloadPage);
    // Without an address there is nothing to open, so the user is told whom to ask and the method
    // ends.
    if (page.isEmpty()) {
        m_ctx.prompter.info(QStringLiteral("Güncelleme sayfasının adresi ayarlanmamış.\rLütfen okulunuzun bilgi işlem "
                                           "sorumlusundan yardım isteyiniz."));
        return;
    }
    m_ctx.shell.openUrl(page);
    m_ctx.prompter.info(QStringLiteral("Programın güncel sürümünün indirme sayfası tarayıcınızda açıldı.\rGüncel sürümü "
                                       "indirip kurduktan sonra programı yeniden başlatınız."));
}

void TForm1::eokuldanBilgiAktar()
{
    if (m_excel)
        m_excel->eokuldanBilgiAktar();
}

QTableView *TForm1::lendStudentGrid()
{
    // m_studentGridPlace doubles as the "lent" flag: 0 or more means the grid is away. A second
    // borrower gets nullptr, so callers have to test the result.
    if (m_studentGridPlace >= 0)
        return nullptr;
    // Read before the removal, since indexOf() gives -1 afterwards. In the page's layout the
    // command rows are item 0 and the filter panel is item 1, so the grid is normally at 2.
    m_studentGridPlace = m_studentGridHome->indexOf(m_studentGrid);
    m_studentGridHome->removeWidget(m_studentGrid);
    return m_studentGrid;
}

void TForm1::takeBackStudentGrid()
{
    // Does nothing when the grid is at home, so it may be called without knowing whether the grid
    // was lent.
    if (m_studentGridPlace < 0)
        return;
    // setParent() hides a widget, hence the show() below. The stretch of 1 is the one the grid was
    // first added with; without it the grid would not take the free height.
    m_studentGrid->setParent(m_studentGridHome->parentWidget());
    m_studentGridHome->insertWidget(m_studentGridPlace, m_studentGrid, 1);
    m_studentGrid->show();
    // Marks the grid as home again, so that it can be lent the next time.
    m_studentGridPlace = -1;
}

void TForm1::toplamDevamsizliklariGuncelle()
{
    if (m_excel)
        m_excel->toplamDevamsizliklariGuncelle();
}

void TForm1::showLastAbsenceDate()
{
    // Shown as the text that is stored, without reading it as a date.
    m_lastAbsence->setText(m_ctx.settings->readRegistry(QStringLiteral("sondevam")));
}

void TForm1::openEokulWindow()
{
    // The import is refused while the student list has fewer than eokul::MinStudents rows.
    // Otherwise the instruction is shown first and the window opens after it is dismissed.
    if (m_ctx.store.teldefteri().rowCount() < eokul::MinStudents) {
        m_ctx.prompter.info(eokul::MsgTooFewStudents);
        return;
    }
    m_ctx.prompter.info(eokul::MsgOpenWindow);
    if (m_eokulWindow)
        m_eokulWindow->exec();
}

QString TForm1::pageUrl(const QString &siteSetting, const QString &path) const
{
    // Takes the key of a setting, not an address: the site comes from the settings and
    // gateway::join() puts the path behind it.
    return gateway::join(m_ctx.settings->setting(siteSetting), path);
}

QString TForm1::kkValue() const
{
    // Worked out anew at each call from the current user name, so it follows a login or a change
    // of account.
    return gateway::kk(m_ctx.account.kullaniciAdi, *m_ctx.settings);
}

void TForm1::openSentReport()
{
    m_ctx.shell.openUrl(
        gateway::sentMessagesPage(m_ctx.settings->setting(setting::MakerSite), m_ctx.account.kullaniciAdi, kkValue()));
}

void TForm1::openStudentReport()
{
    // The report is for the row the view stands on. All three phones go along, so messages to any
    // of them can be found.
    TableView &v = m_ctx.store.teldefteri();
    m_ctx.shell.openUrl(gateway::studentMessagesPage(m_ctx.settings->setting(setting::MakerSite), m_ctx.account.kullaniciAdi,
                                                     kkValue(), v.text(u"Telefon1"), v.text(u"Telefon2"),
                                                     v.text(u"Telefon3")));
}

// ---------------------------------------------------------------------------------------------
// Tabs, side bar, labels

int TForm1::currentTab() const
{
    // Gives 0, the students page, while the tabs don't exist, which is the case when
    // creationSteps() ended early.
    return m_tabs ? m_tabs->currentIndex() : 0;
}

void TForm1::showTab(int page)
{
    // QTabWidget emits currentChanged only when the index really changes. For the page already in
    // front the handler is called directly, so showTab(1) on the staff page closes its table and
    // opens it again.
    if (m_tabs->currentIndex() == page)
        TabControl1Change(page);
    else
        m_tabs->setCurrentIndex(page);
}

// Keeps at most one of the staff, groups and others tables open, the one in front. Going from tab
// 1 to tab 3 closes personel, opens diger and refreshes its count label. Going back to tab 0 just
// closes, because the student table is not managed here.
void TForm1::TabControl1Change(int page)
{
    guarded([&] {
        static const TableDef *tables[] = {nullptr, &schema::personel, &schema::gruplar, &schema::diger};
        // The range check keeps -1 away from the array and skips its empty entry 0.
        if (m_openedTab >= 1 && m_openedTab <= 3)
            m_ctx.store.view(*tables[m_openedTab]).close();
        // Reset before the next table is opened: if open() throws, no tab counts as opened, and
        // the next change does not try to close one.
        m_openedTab = -1;
        if (page >= 1 && page <= 3) {
            m_ctx.store.view(*tables[page]).open();
            m_openedTab = page;
            // The groups page has no marks, so there is no count to refresh for it.
            if (page == 1)
                m_secim->label8iYenile();
            else if (page == 3)
                m_secim->label9uYenile();
        }
    });
    // Stands outside the guarded block, so the compose window's field menus match the page even
    // when its table failed to open.
    if (m_sms)
        m_sms->enableFieldMenus(page == 0, page == 1);
}

int TForm1::sideBarWidth() const
{
    // 180 pixels, or what the side bar's captions need in this machine's font.
    // The groups' titles and buttons; the wrapped labels below them take any width.
    int need = 0;
    if (m_sideBar && m_sideBar->layout()) {
        m_sideBar->ensurePolished(); // its style sheets set the captions' fonts
        const QMargins m = m_sideBar->layout()->contentsMargins();
        // The layout's side margins are added to what each group needs. With margins of 2 and 2, a
        // need of 210 gives 214; a need of 150 gives 154, and the lower limit of 180 wins.
        for (const SideGroup *g : m_groups)
            need = std::max(need, g->neededWidth() + m.left() + m.right());
    }
    return std::max(180, need);
}

void TForm1::showSideBar()
{
    // The side bar is part of the students page, so that page has to be in front first. This also
    // makes the F12 command work from the other tabs.
    if (m_tabs->currentIndex() != 0)
        m_tabs->setCurrentIndex(0);
    QList<int> sizes = m_splitter->sizes();
    // The total stays the same and only the division changes: sizes of 0 and 900 with a bar of 180
    // become 180 and 720. std::max keeps the grid's share from going below 0 in a narrow window.
    const int total = sizes.value(0) + sizes.value(1);
    const int side = sideBarWidth();
    m_splitter->setSizes({side, std::max(0, total - side)});
    m_groups.front()->setOpen(true);
    // Called directly, because setSizes() does not emit splitterMoved.
    updateSideBarButton();
}

void TForm1::updateSideBarButton()
{
    const int w = m_splitter ? m_splitter->sizes().value(0) : 180;
    // Between the two limits the button stays as it is, so it does not flicker while the splitter
    // is dragged. A width of 0 shows it, 100 changes nothing and 180 hides it.
    if (w < 20)
        m_showSideBar->show();
    else if (w > 150)
        m_showSideBar->hide();
}

void TForm1::setCreditText(const QString &text)
{
    // The label is also where the credit text is kept: creditText() reads it back, and
    // closeEvent() writes that to the file.
    m_creditLabel->setText(text);
    if (m_anaMenu)
        m_anaMenu->setCreditText(text);
}

QString TForm1::creditText() const
{
    return m_creditLabel ? m_creditLabel->text() : QString();
}

void TForm1::updateUserPanel()
{
    m_senderLabel->setText(m_ctx.account.gonderen);
    m_userLabel->setText(m_ctx.account.kullaniciAdi);
}

void TForm1::afterLogin()
{
    // The login may have changed the account, so the names are shown again before the delivery
    // checks start with it.
    updateUserPanel();
    resumeDeliveryChecks();
}

void TForm1::resumeDeliveryChecks()
{
    guarded([&] {
        // A running timer is left alone, as start() would begin its 20 seconds again. Without an
        // open database or messages still waiting today, the timer stays off.
        if (!m_timerYenile->isActive() && m_ctx.store.contacts().isOpen() &&
            waitingToday(m_ctx.store.contacts(), m_ctx.clock))
            m_timerYenile->start();
    });
}

void TForm1::setPendingLabel(const QString &text, bool visible)
{
    m_pendingLabel->setText(text);
    m_pendingLabel->setVisible(visible);
}

// Sets the select-all state and its caption, and with runAction changes the marks too. Callers
// whose marks are already settled pass false; a click on the button passes true.
void TForm1::setStudentSelectAll(bool ticked, bool runAction)
{
    m_studentSelectAll = ticked;
    m_selectAllPicture->setText(ticked ? QStringLiteral("☑ Tümünü Seç / Temizle") : QStringLiteral("☐ Tümünü Seç / Temizle"));
    if (!runAction)
        return;
    // Marking works on the view, while clearing goes by the table's name. The count label is
    // refreshed after either one.
    guarded([&] {
        if (ticked)
            m_secim->tumunuSec(m_ctx.store.teldefteri());
        else
            m_secim->tumunuTemizle(QStringLiteral("teldefteri"), true);
        m_secim->label1iYenile();
    });
}

// ---------------------------------------------------------------------------------------------
// Check lists and sending

void TForm1::openCheckList(CheckListKind kind, QWidget *opener)
{
    // The main menu's tray may still hold the panel from a fly-out chooser.
    if (m_checkList->parentWidget() != this && m_anaMenu)
        m_anaMenu->hideTray();
    // Tested again, since hiding the tray may have given the panel back already. Under the right
    // parent, the position worked out below is in this window's coordinates.
    if (m_checkList->parentWidget() != this)
        m_checkList->setParent(this);
    // Stored before the items are loaded, because the ticksChanged handler reads the kind to know
    // which column to mark by.
    m_checkKind = kind;
    m_checkListReadOnly = false;
    const CheckListOpener &o = checkListOpener(kind);
    // The compose window is told the purpose of this kind of list before anything is sent from it.
    if (m_sms)
        m_sms->setAciklama(o.purpose);
    try {
        m_checkList->setItems(m_secim->checkListItems(kind));
    } catch (const std::exception &e) {
        showError(e);
        // If the items can't be read, the error is shown and the panel does not open.
        return;
    }
    // The text is read as a property, so any kind of button can be the opener; without an opener
    // the header is empty.
    m_checkList->setHeader(opener ? opener->property("text").toString() : QString());
    if (opener) {
        // The panel hangs below the opener with their right edges in line. If the opener ends at
        // 150 and the panel is 200 wide, the result of -50 becomes 0, so that its left side stays
        // visible.
        const QPoint bottomRight = opener->mapTo(this, QPoint(opener->width(), opener->height()));
        m_checkList->move(std::max(0, bottomRight.x() - m_checkList->width()), bottomRight.y());
    }
    m_checkList->show();
    // The panel overlaps the central widget, so it is put on top.
    m_checkList->raise();
}

void TForm1::sendFromCheckList()
{
    const int tab = currentTab();
    // Runs as one guarded job: if marking fails, the steps after it are skipped and the panel
    // stays open. Otherwise the panel and the tray are put away before the compose window comes
    // up.
    guarded([&] {
        if (tab == 0) {
            m_secim->tumunuSec(m_ctx.store.teldefteri());
            m_checkList->hide();
            if (m_anaMenu)
                m_anaMenu->hideTray();
            sendToStudents(QStringLiteral("telefon1"));
        } else if (tab == 1) {
            m_secim->tumunuSec(m_ctx.store.personel());
            m_checkList->hide();
            if (m_anaMenu)
                m_anaMenu->hideTray();
            m_secim->dizeyiHazirla2(QStringLiteral("telefonlar"), [this](const QString &l) { openCompose(l); });
        } else {
            m_ctx.prompter.info(secim::MsgInternal456673);
        }
    });
}

void TForm1::toggleClassPanel()
{
    // A second click on the same button closes the panel. On opening, the class list is read
    // again, so new classes are included.
    if (m_classPanel->isVisible()) {
        m_classPanel->hide();
        return;
    }
    try {
        m_classPanel->setItems(m_secim->checkListItems(CheckListKind::StudentClass));
    } catch (const std::exception &e) {
        showError(e);
        return;
    }
    // Placed at the right edge of the side bar, 40 pixels down, converted to the window's
    // coordinates because the panel is a child of the window.
    const QPoint at = m_sideBar->mapTo(this, QPoint(m_sideBar->width(), 40));
    m_classPanel->move(at);
    m_classPanel->show();
    m_classPanel->raise();
}

void TForm1::sendFromClassPanel()
{
    m_classPanel->hide();
    setStudentSelectAll(!m_studentSelectAll, true);
    // The panel can also be used while this window is hidden; that case is treated as a
    // total-absence message, with its reminder and prepared text.
    if (isVisible())
        sendToStudents(QStringLiteral("telefon1"));
    else
        totalAbsenceNotice();
}

void TForm1::openDetailedAbsence()
{
    if (m_detailedAbsence)
        m_detailedAbsence->showModal();
}

void TForm1::openInDayAbsence()
{
    if (m_inDayAbsence)
        m_inDayAbsence->showModal();
}

void TForm1::sendingAccepted(const std::optional<QString> &credit)
{
    // Runs once the gateway has taken a sending: the label says that reports are pending, and the
    // timer starts unless it is already counting. Without a credit value the old credit text
    // stays.
    setPendingLabel(sentlog::MsgPendingLabel, true);
    if (!m_timerYenile->isActive())
        m_timerYenile->start();
    if (credit)
        setCreditText(*credit);
}

void TForm1::totalAbsenceNotice()
{
    m_ctx.prompter.info(QStringLiteral("Toplam devamsızlıkları bildirmeden önce, toplam devamsızlıkları güncellemeyi "
                                       "unutmayınız.\rAksi halde mevcut devamsızlıklar ESKİden alınanlar olacaktır"));
    // The prepared text is loaded before the list is built, because sendToStudents() ends in the
    // compose window. If the file does not exist, that window is left with the text it has.
    const QString ready = m_ctx.folder().dataFile(QStringLiteral("Toplam devamsızlık bildirimi.hmj"));
    if (m_sms && QFileInfo::exists(ready))
        m_sms->loadMessageFile(ready);
    sendToStudents(QStringLiteral("telefon1"));
}

void TForm1::sendToStudents(const QString &column)
{
    // The student counterpart of dizeyiHazirla2() and dizeyiHazirla3(): the list is built from the
    // given phone column and passed to openCompose() by the callback. Errors are shown here, so
    // callers need no guard of their own.
    guarded([&] { m_secim->dizeyiHazirla(column, [this](const QString &l) { openCompose(l); }); });
}

void TForm1::sendOnBirthdays(const QString &column)
{
    guarded([&] {
        // Builds the same list as sendToStudents(), but the second argument of smsHazirla() tells
        // the compose window that this is a birthday sending.
        m_secim->dizeyiHazirla(column, [this](const QString &l) {
            if (m_sms)
                m_sms->smsHazirla(l, true);
        });
    });
}

void TForm1::openCompose(const QString &list)
{
    if (m_sms)
        m_sms->smsHazirla(list);
}

void TForm1::addToCollector()
{
    if (!m_collector)
        return;
    // The collector is brought up first, so the user sees the numbers arrive in it.
    m_collector->showCollecting();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_collector->addStudents(selectedStudentRows());
    QApplication::restoreOverrideCursor();
}

void TForm1::openCollectorByNumber()
{
    if (m_collector)
        m_collector->showByNumber();
}

void TForm1::openCollector()
{
    if (m_collector)
        m_collector->showCollecting();
}

// Gives the rows to collect. Rows 3 and 5 selected give both; with one row or none selected, the
// view's current row is used instead. An empty list means that there is no student to take.
QList<int> TForm1::selectedStudentRows() const
{
    QList<int> rows;
    if (QItemSelectionModel *s = m_studentGrid->selectionModel()) {
        for (const QModelIndex &i : s->selectedRows())
            rows << i.row();
    }
    if (rows.size() > 1)
        return rows;
    const TableView &v = m_ctx.store.teldefteri();
    // A closed or empty view, or one without a current row, gives no result instead of an invalid
    // row number.
    if (v.isOpen() && v.currentIndex() >= 0 && !v.isEmpty())
        return {v.currentIndex()};
    return {};
}

void TForm1::sendToGroup()
{
    TableView &g = m_ctx.store.gruplar();
    if (!g.isOpen() || g.isEmpty())
        return;
    // The group's Telefonlar field already holds its numbers as text, so it goes to the compose
    // window as it is, without a list being built from marks.
    openCompose(g.text(u"Telefonlar"));
}

// ---------------------------------------------------------------------------------------------

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the grid for another widget is the moment to deal with a change not yet saved.
    // Losing the focus to another window or to a popup does not count; otherwise opening the
    // grid's own menu or switching programs would trigger it. The event then goes on to the grid
    // as usual.
    if (watched == m_studentGrid && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason why = static_cast<QFocusEvent *>(event)->reason();
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason)
            guarded([&] { kayit::bekleyenDegisiklik(m_ctx.store.teldefteri(), m_ctx.prompter); });
    }
    // Stands in for a click on the label, and returning true ends the event here.
    if (watched == m_pendingLabel && event->type() == QEvent::MouseButtonRelease) {
        if (m_sentLog)
            m_sentLog->showFromMainWindow();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    // A modal showing (the main menu's quick searches) lasts until the window hides: every
    // other opener shows it beside the main menu.
    if (event->spontaneous())
        return;
    // Qt applies a change of modality to a hidden window, and it shows its effect at the next
    // show(), so this is the moment for it.
    setWindowModality(Qt::NonModal);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Closing hides the window; the credit text is kept for the next run.
    event->ignore();
    hide();
    // The window is already hidden when the file is written, so a failure brings up a message but
    // does not stop the closing.
    try {
        startup::writeCreditFile(m_ctx.anadizin(), creditText());
    } catch (const FileError &e) {
        m_ctx.prompter.info(e.message());
    }
}

// Turns a wheel turn into one press and release of an arrow key, so that a list moves its current
// row instead of scrolling. Only the sign of the turn counts: 120 and 240 both give one step up,
// and -120 gives one step down.
bool WheelToArrows::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    auto *wheel = static_cast<QWheelEvent *>(event);
    const int dy = wheel->angleDelta().y();
    // A purely horizontal turn has no y part and is passed on unchanged.
    if (dy == 0)
        return false;
    const int key = dy > 0 ? Qt::Key_Up : Qt::Key_Down;
    // The key goes to the widget with the focus, as a real key would, not to the one under the
    // pointer. The watched object is used when nothing has the focus.
    QObject *target = QApplication::focusWidget();
    if (!target)
        target = watched;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    // sendEvent() delivers at once and does not take ownership, so the two events can live on the
    // stack.
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
    // Swallows the wheel event; otherwise the list would scroll as well as move its row.
    return true;
}

} // namespace lumo
