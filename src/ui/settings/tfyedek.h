#pragma once

#include "core/backup.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace lumo {

struct AppContext;

// "Yedekten Geri Yükle": the program folder's backups with their date, reason and row counts;
// the chosen one is restored after a backup of the present state.
class TFYedek : public QDialog {
    Q_OBJECT
public:
    explicit TFYedek(AppContext &ctx, QWidget *parent = nullptr);

    // Lists the backups and shows the window modally (on PostgreSQL it tells whose backups apply).
    void yedekleriGoster();
    // "Geri Yükle": asks, then restores the chosen backup and tells where the present state went.
    void GeriYukleClick();
    // "Şimdi Yedek Al": a backup of the present state, added to the list.
    void YedekAlClick();
    // "Kaydet" beside the second place: the setting that names it.
    void IkinciYerKaydetClick();

    QTableWidget *list() const { return m_list; }
    QLineEdit *secondPlaceBox() const { return m_secondPlace; }
    const QList<backup::Info> &backups() const { return m_backups; }

private:
    void fill();

    AppContext &m_ctx;
    QLabel *m_hint;
    QTableWidget *m_list;
    QLineEdit *m_secondPlace;
    QList<backup::Info> m_backups;
};

} // namespace lumo
