// "Telefon Biriktir...": the number collector: students added from the main window, school numbers typed
// or pasted.
// Logic: src/messaging/collector.*; test: tests/ui/compose/collector_window_test.cpp.
#include "ui/compose/tfbiriktir.h"
#include "ui/widgets/uihelpers.h"

#include "ui/main/tform1.h"

#include "core/context.h"
#include "core/errors.h"
#include "messaging/collector.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace lumo {

namespace {} // namespace

TfBiriktir::TfBiriktir(AppContext &ctx, TForm1 *main, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_ctx(ctx), m_main(main)
{
    setObjectName(QStringLiteral("fBiriktir"));
    setWindowTitle(QStringLiteral("Telefon Biriktir..."));
    resize(340, 460);

    auto *lay = new QVBoxLayout(this);
    m_panel3 = new QWidget(this);
    m_panel3->setObjectName(QStringLiteral("Panel3"));
    auto *upper = new QHBoxLayout(m_panel3);
    upper->setContentsMargins(0, 0, 0, 0);
    auto *find = makeButton(QStringLiteral("Numaralı Öğrencileri Bul"), QStringLiteral("SpeedButton_Bul"), m_panel3);
    auto *send = makeButton(QStringLiteral("SMS Gönder >> >"), QStringLiteral("SpeedButton_SmsGonder"), m_panel3);
    upper->addWidget(find);
    upper->addWidget(send);
    lay->addWidget(m_panel3);

    m_memo1 = new QPlainTextEdit(this);
    m_memo1->setObjectName(QStringLiteral("Memo1"));
    m_memo1->setAccessibleName(QStringLiteral("Biriktirilen numaralar"));
    m_memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = new QMenu(m_memo1);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    connect(menu->addAction(QStringLiteral("Kes")), &QAction::triggered, m_memo1, &QPlainTextEdit::cut);
    connect(menu->addAction(QStringLiteral("Kopyala")), &QAction::triggered, m_memo1, &QPlainTextEdit::copy);
    // Through the program's clipboard, as every paste of numbers.
    connect(menu->addAction(QStringLiteral("YAPIŞTIR")), &QAction::triggered, this,
            [this] { m_memo1->insertPlainText(m_ctx.clipboard.text()); });
    connect(menu->addAction(QStringLiteral("Tümünü Seç")), &QAction::triggered, m_memo1, &QPlainTextEdit::selectAll);
    connect(m_memo1, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(m_memo1->viewport()->mapToGlobal(p)); });
    lay->addWidget(m_memo1, 1);

    auto *instruction = new QLabel(collector::Instruction, this);
    instruction->setObjectName(QStringLiteral("Label1"));
    instruction->setWordWrap(true);
    lay->addWidget(instruction);

    m_panel2 = new QWidget(this);
    m_panel2->setObjectName(QStringLiteral("Panel2"));
    auto *lower = new QHBoxLayout(m_panel2);
    lower->setContentsMargins(0, 0, 0, 0);
    auto *add = makeButton(QStringLiteral("Ekle"), QStringLiteral("SpeedButton_Ekle"), m_panel2);
    auto *sendAll = makeButton(QStringLiteral("Tümüne SMS Gönder"), QStringLiteral("SpeedButton_Tumune"), m_panel2);
    auto *clear = makeButton(QStringLiteral("Temizle"), QStringLiteral("SpeedButton_Temizle"), m_panel2);
    lower->addWidget(add);
    lower->addWidget(sendAll);
    lower->addWidget(clear);
    lay->addWidget(m_panel2);

    connect(find, &QPushButton::clicked, this, &TfBiriktir::NumaraliOgrencileriBulClick);
    connect(send, &QPushButton::clicked, this, &TfBiriktir::SmsGonderClick);
    connect(add, &QPushButton::clicked, this, &TfBiriktir::EkleClick);
    connect(sendAll, &QPushButton::clicked, this, &TfBiriktir::TumuneSmsGonderClick);
    connect(clear, &QPushButton::clicked, this, &TfBiriktir::TemizleClick);
    m_panel3->hide();
}

void TfBiriktir::showCentred()
{
    if (!isVisible()) {
        const QScreen *screen = QApplication::primaryScreen();
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                        screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800)));
    }
    show();
    raise();
    activateWindow();
}

void TfBiriktir::showCollecting()
{
    m_panel3->hide();
    m_panel2->show();
    showCentred();
}

void TfBiriktir::showByNumber()
{
    m_panel2->hide();
    m_panel3->show();
    showCentred();
}

QStringList TfBiriktir::lines() const
{
    return collector::lines(m_memo1->toPlainText());
}

void TfBiriktir::setLines(const QStringList &lines)
{
    m_memo1->setPlainText(lines.join(u'\n'));
}

void TfBiriktir::addStudents(const QList<int> &rows)
{
    QStringList box = lines();
    try {
        if (lumo::addStudents(box, m_ctx.store.teldefteri(), rows, m_ctx.prompter) > 0)
            setLines(box);
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message());
    }
}

void TfBiriktir::EkleClick()
{
    if (m_main)
        m_main->addToCollector();
}

void TfBiriktir::TumuneSmsGonderClick()
{
    try {
        const CollectorSend s = tumuneGonder(lines(), m_ctx.store.teldefteri(), m_ctx.prompter, [this](const QString &list) {
            if (m_main)
                m_main->openCompose(list);
        });
        if (s.box != lines())
            setLines(s.box);
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message());
    }
}

bool TfBiriktir::findNumbered()
{
    try {
        const QStringList box = lines();
        const NumberSearch found = numaralaribul(box, m_ctx.store.teldefteri(), m_ctx.prompter);
        if (found.found == 0) {
            // Selecting "every row" of the unfiltered view would hand the whole school on.
            if (found.missing == 0)
                m_ctx.prompter.info(collector::MsgNothingMatched);
            return false;
        }
        close();
        if (m_main)
            m_main->secim().butonHepsiClick();
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message());
        return false;
    }
    return true;
}

void TfBiriktir::NumaraliOgrencileriBulClick()
{
    if (!findNumbered() || !m_main)
        return;
    if (!m_main->isVisible()) {
        m_main->showTab(0);
        m_main->show();
    }
}

void TfBiriktir::SmsGonderClick()
{
    if (!findNumbered() || !m_main)
        return;
    if (!m_main->isVisible()) {
        m_main->showTab(0);
        m_main->show();
    }
    m_main->sendToStudents(QStringLiteral("telefon1"));
}

void TfBiriktir::TemizleClick()
{
    m_memo1->clear();
}

} // namespace lumo
