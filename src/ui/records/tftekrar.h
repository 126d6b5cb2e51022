#pragma once

#include "contacts/records.h"

#include <QDialog>

class QLabel;
class QTreeWidget;

namespace lumo {

struct AppContext;
class Secim;

// "Telefon Numarası Tekrarları": every mobile number that stands on more than one student
// record (siblings sharing a parent's phone, typing mistakes), with those records; the user
// can mark them to check them in the student grid.
class TFTekrar : public QDialog {
    Q_OBJECT
public:
    TFTekrar(AppContext &ctx, Secim &secim, QWidget *parent = nullptr);

    // Searches the student table; tells when no number repeats, else shows the list modally.
    void tekrarlariGoster();
    // "Listelenenleri Seç": clears the student marks and marks the listed records.
    void SecClick();

    QTreeWidget *list() const { return m_list; }
    const QList<kayit::RepeatedNumber> &repeats() const { return m_repeats; }

private:
    AppContext &m_ctx;
    Secim &m_secim;
    QLabel *m_summary;
    QTreeWidget *m_list;
    QList<kayit::RepeatedNumber> m_repeats;
};

} // namespace lumo
