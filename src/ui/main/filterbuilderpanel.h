#pragma once

#include "contacts/filterbuilder.h"

#include <QFrame>
#include <array>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QPushButton;

namespace lumo {

// The five-row filter builder of the student page; it gathers the rows and hands them on.
class FilterBuilderPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int Rows = 5;
    explicit FilterBuilderPanel(const QStringList &fields, QWidget *parent = nullptr);

    // The menu commands: 155 pixels high, shown or hidden.
    void toggleShown();
    // Row 1 and the rows after it up to the first hidden one.
    std::vector<filterbuilder::Row> shownRows() const;
    bool rowShown(int n) const; // n from 1
    QComboBox *fieldBox(int n) const { return m_rows[size_t(n - 1)].field; }
    // Whether row n's field box has one of its items chosen.
    bool fieldChosen(int n) const;

Q_SIGNALS:
    void applyClicked();
    void distinctClicked(QWidget *button, int n);

private:
    struct RowWidgets {
        QWidget *row = nullptr;
        QComboBox *field = nullptr;
        QComboBox *op = nullptr;
        QLineEdit *value = nullptr;
        QToolButton *distinct = nullptr;
        QRadioButton *ve = nullptr;
        QRadioButton *veya = nullptr;
        QToolButton *remove = nullptr;
    };
    std::array<RowWidgets, Rows> m_rows;
};

} // namespace lumo
