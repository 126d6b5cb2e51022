#pragma once

#include "core/backup.h"

#include <QDialog>

class QTableWidget;

namespace lumo {

struct AppContext;

// "Yedekten Geri Yükle": the program folder's backups with their date, reason and row counts;
// the chosen one is restored after a backup of the present state.
class TFYedek : public QDialog {
    Q_OBJECT
public:
    explicit TFYedek(AppContext &ctx, QWidget *parent = nullptr);

    // Lists the backups and shows the window modally; tells when there is none.
    void yedekleriGoster();
    // "Geri Yükle": asks, then restores the chosen backup and tells where the present state went.
    void GeriYukleClick();

    QTableWidget *list() const { return m_list; }
    const QList<backup::Info> &backups() const { return m_backups; }

private:
    void fill();

    AppContext &m_ctx;
    QTableWidget *m_list;
    QList<backup::Info> m_backups;
};

} // namespace lumo
