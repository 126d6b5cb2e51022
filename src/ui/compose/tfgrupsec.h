#pragma once

#include <QDialog>

class QLabel;
class QTableView;

namespace lumo {

class TableView;

// "Grup Seçim Ekranı": picks a group; the chosen group is the shared groups view's current row.
class TFGrupSec : public QDialog {
    Q_OBJECT
public:
    TFGrupSec(TableView &gruplar, QWidget *parent = nullptr);
    // Shows the dialog modally with the caller's instruction; true when closed with OK.
    bool choose(const QString &instruction);
    QTableView *grid() const { return m_grid; }

private:
    TableView &m_gruplar;
    QLabel *m_instruction;
    QTableView *m_grid;
};

} // namespace lumo
