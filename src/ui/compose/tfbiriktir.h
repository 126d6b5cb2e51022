#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace lumo {

struct AppContext;
class TForm1;

// "Telefon Biriktir...": collects recipients line by line (students added from the main window,
// school numbers typed or pasted) and sends to them or selects them. Always on top, not modal,
// so students can be added from the main window while it is open.
class TfBiriktir : public QWidget {
    Q_OBJECT
public:
    TfBiriktir(AppContext &ctx, TForm1 *main, QWidget *parent = nullptr);

    // Collecting: "Ekle", "Tümüne SMS Gönder", "Temizle" (Panel2).
    void showCollecting();
    // Sending by school number: "Numaralı Öğrencileri Bul", "SMS Gönder >> >" (Panel3).
    void showByNumber();
    // The lines of the student rows (positions in the student view), each unless already there.
    void addStudents(const QList<int> &rows);

    QStringList lines() const;
    void setLines(const QStringList &lines);

    // Handlers.
    void EkleClick();
    void TumuneSmsGonderClick();
    void NumaraliOgrencileriBulClick();
    void SmsGonderClick();
    void TemizleClick();

private:
    void showCentred();
    // `numaralaribul`, closing and selecting every student found; false when none was found.
    bool findNumbered();

    AppContext &m_ctx;
    TForm1 *m_main;
    QPlainTextEdit *m_memo1;
    QWidget *m_panel2;
    QWidget *m_panel3;
};

} // namespace lumo
