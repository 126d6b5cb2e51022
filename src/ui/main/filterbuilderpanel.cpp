#include "ui/main/filterbuilderpanel.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumo {

FilterBuilderPanel::FilterBuilderPanel(const QStringList &fields, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Panel_Suzgec"));
    setFrameShape(QFrame::StyledPanel);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 2, 4, 2);
    lay->setSpacing(1);
    for (int n = 1; n <= Rows; ++n) {
        RowWidgets &r = m_rows[size_t(n - 1)];
        const QString no = QString::number(n);
        r.row = new QWidget(this);
        auto *h = new QHBoxLayout(r.row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(3);
        r.field = new QComboBox(r.row);
        r.field->setObjectName(QStringLiteral("ComboBox_Alan") + no);
        r.field->setEditable(true);
        r.field->addItems(fields);
        r.field->setCurrentIndex(-1);
        r.field->setEditText(filterbuilder::FieldPrompt);
        r.field->setAccessibleName(QStringLiteral("%1. satırın alanı").arg(n));
        r.field->setMinimumWidth(150);
        r.op = new QComboBox(r.row);
        r.op->setObjectName(QStringLiteral("ComboBox_Islem") + no);
        r.op->addItems(n == 1 ? filterbuilder::firstRowCaptions() : filterbuilder::laterRowCaptions());
        r.op->setCurrentIndex(0);
        r.op->setAccessibleName(QStringLiteral("%1. satırın karşılaştırması").arg(n));
        r.value = new QLineEdit(r.row);
        r.value->setObjectName(QStringLiteral("Edit_Deger") + no);
        r.value->setAccessibleName(QStringLiteral("%1. satırın değeri (birden çok değeri # ile ayırınız)").arg(n));
        r.distinct = new QToolButton(r.row);
        r.distinct->setObjectName(QStringLiteral("SpeedButton_Farkli") + no);
        r.distinct->setText(QStringLiteral("..."));
        r.distinct->setToolTip(filterbuilder::HintDistinct);
        r.distinct->setAccessibleName(filterbuilder::HintDistinct);
        h->addWidget(r.field);
        h->addWidget(r.op);
        h->addWidget(r.value, 1);
        h->addWidget(r.distinct);
        if (n < Rows) {
            r.ve = new QRadioButton(QStringLiteral("VE"), r.row);
            r.ve->setObjectName(QStringLiteral("RadioButton_Ve") + no);
            r.veya = new QRadioButton(QStringLiteral("VeYA"), r.row);
            r.veya->setObjectName(QStringLiteral("RadioButton_Veya") + no);
            auto *group = new QButtonGroup(r.row);
            group->addButton(r.ve);
            group->addButton(r.veya);
            h->addWidget(r.ve);
            h->addWidget(r.veya);
            // Choosing how this row joins the next shows the next row.
            for (QRadioButton *b : {r.ve, r.veya})
                connect(b, &QRadioButton::clicked, this, [this, n] { m_rows[size_t(n)].row->show(); });
        }
        r.remove = new QToolButton(r.row);
        r.remove->setObjectName(QStringLiteral("SpeedButton_Kaldir") + no);
        r.remove->setText(QStringLiteral("X"));
        r.remove->setToolTip(filterbuilder::HintRemove);
        r.remove->setAccessibleName(filterbuilder::HintRemove);
        h->addWidget(r.remove);
        connect(r.remove, &QToolButton::clicked, this, [this, n] {
            if (n == 1)
                hide();
            else
                m_rows[size_t(n - 1)].row->hide();
        });
        connect(r.distinct, &QToolButton::clicked, this,
                [this, n] { Q_EMIT distinctClicked(m_rows[size_t(n - 1)].distinct, n); });
        lay->addWidget(r.row);
        if (n > 1)
            r.row->hide();
    }
    auto *apply = new QPushButton(QStringLiteral("Seçimi UYGULA"), this);
    apply->setObjectName(QStringLiteral("SpeedButton_Uygula"));
    connect(apply, &QPushButton::clicked, this, &FilterBuilderPanel::applyClicked);
    auto *foot = new QHBoxLayout;
    foot->addStretch();
    foot->addWidget(apply);
    lay->addLayout(foot);
    lay->addStretch();
    hide();
}

void FilterBuilderPanel::toggleShown()
{
    setFixedHeight(155);
    setVisible(!isVisible());
}

bool FilterBuilderPanel::rowShown(int n) const
{
    // Row 1 is always there; hidden rows are hidden also while the builder itself is.
    return n == 1 || !m_rows[size_t(n - 1)].row->isHidden();
}

bool FilterBuilderPanel::fieldChosen(int n) const
{
    const QComboBox *f = fieldBox(n);
    return f->findText(f->currentText(), Qt::MatchFixedString) >= 0;
}

std::vector<filterbuilder::Row> FilterBuilderPanel::shownRows() const
{
    std::vector<filterbuilder::Row> rows;
    for (int n = 1; n <= Rows && rowShown(n); ++n) {
        const RowWidgets &r = m_rows[size_t(n - 1)];
        filterbuilder::Row row{r.field->currentText(), r.op->currentText(), r.value->text()};
        if (r.ve && r.ve->isChecked())
            row.join = filterbuilder::Join::Ve;
        else if (r.veya && r.veya->isChecked())
            row.join = filterbuilder::Join::Veya;
        rows.push_back(row);
    }
    return rows;
}

} // namespace lumo
