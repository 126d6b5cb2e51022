#pragma once

#include <QDialog>

class QLineEdit;
class QTableWidget;

namespace lumo {

struct AppContext;

// "Mesaj Almak İstemeyenler": the numbers that asked not to receive messages, with the day they
// were added and a note. Every sending leaves them out. Made anew for each opening from the main
// window's "Ayarlar" menu; the list itself is `StopList` (src/messaging/stoplist.h).
class TFKaraListe : public QDialog {
    Q_OBJECT
public:
    explicit TFKaraListe(AppContext &ctx, QWidget *parent = nullptr);
    static void edit(AppContext &ctx, QWidget *parent);

    // The buttons.
    void addNumber();      // "Ekle": the number box and the note box
    void removeSelected(); // "Listeden Çıkar": the selected rows, after a question
    void importFile();     // "Dosyadan Al...": a text file, or a column of a spreadsheet
    void exportFile();     // "Dışa Aktar..."
    void reload();

private:
    AppContext &m_ctx;
    QLineEdit *m_number;
    QLineEdit *m_note;
    QTableWidget *m_grid;
};

} // namespace lumo
