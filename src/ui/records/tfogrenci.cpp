// "Öğrenci Kaydı...": new and changed students.
// Logic: src/contacts/records.*; test: tests/ui/records/records_window_test.cpp.
#include "ui/records/tfogrenci.h"

#include "contacts/records.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/tableview.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace lumo {

namespace {
const QString Classes = QStringLiteral("siniflar.mts");
}

TFOgrenci::TFOgrenci(AppContext &ctx, QWidget *parent) : RecordForm(ctx, ctx.store.teldefteri(), parent)
{
    setObjectName(QStringLiteral("FOgrenci"));
    setWindowTitle(QStringLiteral("Öğrenci Kaydı..."));

    auto *grid = new QGridLayout;
    int row = 0;
    auto add = [&](const QString &caption, QWidget *box, QWidget *extra = nullptr) {
        grid->addWidget(label(caption, box), row, 0);
        if (extra) {
            auto *line = new QHBoxLayout;
            line->addWidget(box, 1);
            line->addWidget(extra);
            grid->addLayout(line, row, 1);
        } else {
            grid->addWidget(box, row, 1);
        }
        ++row;
    };
    m_no = edit(QStringLiteral("DBEdit1"));
    add(QStringLiteral("Öğrenci Numarası: "), m_no);
    bind(m_no, QStringLiteral("ogrencino"));
    QLineEdit *name = edit(QStringLiteral("DBEdit2"));
    add(QStringLiteral("Adı Soyadı: "), name);
    bind(name, QStringLiteral("AdiSoyadi"));
    m_class = new QComboBox(this);
    m_class->setObjectName(QStringLiteral("DBComboBox1"));
    m_class->setEditable(true);
    QPushButton *editClasses = listButton(
        m_class, Classes,
        QStringLiteral("KAyıt esnasında açılan sınıf listesinde görülmesini istediğiniz ögeleri yazınız. Her satır bir "
                       "ögedir."));
    editClasses->setObjectName(QStringLiteral("SpeedButton1"));
    add(QStringLiteral("Sınıfı: "), m_class, editClasses);
    bind(m_class, QStringLiteral("Sinifi"));
    for (int i = 0; i < 3; ++i) {
        m_phones[i] = edit(QStringLiteral("DBEdit%1").arg(3 + i));
        add(QStringLiteral("Telefon%1: ").arg(i + 1), m_phones[i]);
        bind(m_phones[i], QStringLiteral("Telefon%1").arg(i + 1));
        QLineEdit *box = m_phones[i];
        onLeave(box, [this, box] { TelefonExit(box); });
    }
    QLineEdit *remark = edit(QStringLiteral("DBEdit6"));
    add(QStringLiteral("Açıklama: "), remark);
    bind(remark, QStringLiteral("Aciklama"));
    QLineEdit *born = edit(QStringLiteral("DBEdit7"));
    born->setPlaceholderText(QStringLiteral("gg.aa.yyyy"));
    add(QStringLiteral("Doğum Günü"), born);
    bind(born, QStringLiteral("dogumgunu"));
    const struct {
        const char16_t *caption, *column;
    } absences[] = {{u"Özürlü Devamsızlık: ", u"ozurluDevamsizlik"},
                    {u"Özürsüz Devamsızlık: ", u"ozursuzDevamsizlik"},
                    {u"TOPLAM Devm.: ", u"toplamDevamsizlik"}};
    int n = 8;
    for (const auto &a : absences) {
        QLineEdit *box = edit(QStringLiteral("DBEdit%1").arg(n++));
        box->setStyleSheet(QStringLiteral("QLineEdit { background: #cfe0ff; }"));
        add(QString::fromUtf16(a.caption), box);
        bind(box, QString::fromUtf16(a.column));
    }

    auto *help = new QLabel(QStringLiteral("Kutular arasında TAB tuşu ile geçiş yapılabilir.\n"
                                           "Ekle ve devam ete basarsanız pencere kapanmadan yeni kayda geçilir.\n"
                                           "Sol alt köşedeki kutuda seçilmiş olan sınıf yeni kayıtlarda otomatik olarak "
                                           "seçilecektir.\n") +
                                phoneHelpText().replace(QStringLiteral("Telefon numarasında"),
                                                        QStringLiteral("Telefon hanesine birden fazla numara yazmak "
                                                                       "için, Telefon numarasında")) +
                                QStringLiteral("\nMavi zeminli haneler doldurulmak zorunda değildir. Otomatik "
                                               "doldurulacaktır."),
                            this);
    help->setObjectName(QStringLiteral("Label_Yardim"));
    help->setWordWrap(true);
    help->setFixedWidth(260);
    help->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    m_preset = new QComboBox(this);
    m_preset->setObjectName(QStringLiteral("ComboBox1"));
    m_preset->setPlaceholderText(QStringLiteral("Sonraki kayıtlar için sınıf seçiniz"));
    m_preset->setToolTip(QStringLiteral("Yeni Kayıt esnasında burada seçili sınıf otomatik olarak seçilmiş gelir..."));
    m_preset->setAccessibleName(QStringLiteral("Sonraki kayıtlar için sınıf seçiniz"));
    connect(m_preset, &QComboBox::activated, this, &TFOgrenci::ComboBox1Change);
    m_continue = new QPushButton(QStringLiteral("Ekle ve Devam Et (F12)"), this);
    m_continue->setObjectName(QStringLiteral("Button1"));
    auto *saveClose = new QPushButton(QStringLiteral("Ekle ve Kapat"), this);
    saveClose->setObjectName(QStringLiteral("Button2"));
    auto *close = new QPushButton(QStringLiteral("KAPAT"), this);
    close->setObjectName(QStringLiteral("Button3"));
    for (QPushButton *b : {m_continue, saveClose, close})
        b->setAutoDefault(false);
    connect(m_continue, &QPushButton::clicked, this, &TFOgrenci::EkleDevamClick);
    connect(saveClose, &QPushButton::clicked, this, &TFOgrenci::EkleKapatClick);
    connect(close, &QPushButton::clicked, this, &TFOgrenci::KapatClick);
    auto *f12 = new QShortcut(QKeySequence(Qt::Key_F12), this);
    connect(f12, &QShortcut::activated, this, [this] {
        if (m_continue->isVisible())
            m_continue->click();
    });

    auto *top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addWidget(help);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_preset);
    bottom->addStretch();
    bottom->addWidget(m_continue);
    bottom->addWidget(saveClose);
    bottom->addWidget(close);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addLayout(bottom);
    reloadClasses();
}

QLineEdit *TFOgrenci::edit(const QString &objectName)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(objectName);
    return e;
}

void TFOgrenci::reloadClasses()
{
    fillFromList(m_class, Classes);
    const int preset = m_preset->currentIndex();
    m_preset->clear();
    for (int i = 0; i < m_class->count(); ++i)
        m_preset->addItem(m_class->itemText(i));
    m_preset->setCurrentIndex(preset < m_preset->count() ? preset : -1);
}

int TFOgrenci::yeniOgrenci()
{
    m_continue->show();
    if (!m_view.isOpen())
        m_view.open();
    yenikayit();
    return exec();
}

int TFOgrenci::ogrenciDegistir()
{
    m_continue->hide();
    return runChange();
}

void TFOgrenci::yenikayit()
{
    m_view.insert();
    presetClass();
    loadBoxes();
    if (isVisible())
        m_no->setFocus();
}

void TFOgrenci::presetClass()
{
    const int preset = m_preset->currentIndex();
    if (preset >= 0 && preset < m_class->count()) {
        m_class->setCurrentIndex(preset);
        m_view.setValue(u"Sinifi", m_class->itemText(preset));
    }
}

void TFOgrenci::ComboBox1Change()
{
    // The student being entered takes the chosen class too, not only the ones after it; a
    // student being changed keeps the class of its own box.
    if (m_view.state() == TableView::State::Insert)
        presetClass();
}

TFOgrenci::Saved TFOgrenci::saveRow()
{
    if (!saveBoxes())
        return Saved::BoxRefused;
    try {
        switch (kayit::kaydet(m_view, m_ctx.prompter)) {
        case kayit::SaveOutcome::Saved:
            return Saved::Yes;
        case kayit::SaveOutcome::TheirsKept:
            loadBoxes(); // the other PC's values, to change again or close
            return Saved::BoxRefused;
        case kayit::SaveOutcome::Dropped:
            return Saved::Dropped;
        }
    } catch (const DataError &) {
        m_ctx.prompter.info(kayit::MsgSaveFailed);
        m_view.cancel();
    }
    return Saved::RowRefused;
}

void TFOgrenci::EkleDevamClick()
{
    switch (saveRow()) {
    case Saved::Yes:
        yenikayit();
        break;
    case Saved::RowRefused:
    case Saved::Dropped:
        reject();
        break;
    case Saved::BoxRefused:
        break;
    }
}

void TFOgrenci::EkleKapatClick()
{
    if (saveRow() != Saved::BoxRefused)
        accept();
}

void TFOgrenci::KapatClick()
{
    reject(); // a row in edit or insert state is cancelled on closing
}

void TFOgrenci::TelefonExit(QLineEdit *box)
{
    if (box->text().isEmpty())
        return;
    const kayit::CleanedNumber c = kayit::ogrenciTelefonu(box->text());
    box->setText(c.text);
    if (!c.valid)
        m_ctx.prompter.info(kayit::MsgNotMobile);
}

} // namespace lumo
