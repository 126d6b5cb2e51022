#pragma once

#include "contacts/search.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace lumo {

struct AppContext;
class GridModel;
class TableView;

// "Gelişmiş Arama": finds students as the user types, on the table view it is handed; on
// confirmation the view stays on the chosen row. Made once and reused; each use starts with ara().
class TFAra : public QDialog {
    Q_OBJECT
public:
    explicit TFAra(AppContext &ctx, QWidget *parent = nullptr);

    // Prepares the window for `view` with `aranacakalanadi` chosen; false (after the message)
    // when there is no view to search.
    bool ara(TableView *view, const QString &aranacakalanadi, quint8 ilkKaciAnahtar);
    // Shows the window modally, centred on its parent; true when a row was confirmed.
    bool run();

    QString bulunan() const { return m_search.bulunan; }
    QString bulunamayan() const { return m_search.bulunamayan; }
    const AdvancedSearch &search() const { return m_search; }

    // The controls' handlers, also driven by the tests.
    void SpeedButton1Click(); // "&Bul"
    void SpeedButton2Click(); // "&Tamam"
    void fieldChosen(int index);
    void stepField(int delta); // the arrow control

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void runSearch();
    void showField();

    AppContext &m_ctx;
    AdvancedSearch m_search;
    QComboBox *m_fields;
    QComboBox *m_ops;
    QLineEdit *m_value;
    QTableView *m_grid;
    GridModel *m_model = nullptr;
    QToolButton *m_prev;
    QToolButton *m_next;
    bool m_valueFirst = false;
};

} // namespace lumo
