#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace lumo {

struct AppContext;

// The list editor "Sabit Bilgiler Formu...": one item per line, saved without its empty lines.
class TFSabit : public QDialog {
    Q_OBJECT
public:
    TFSabit(AppContext &ctx, const QString &fileName, const QString &instruction, QWidget *parent = nullptr);

    // Opens the editor modally, created anew for each opening. Returns true when saved.
    static bool edit(AppContext &ctx, const QString &fileName, const QString &instruction, QWidget *parent);

    QPlainTextEdit *listBox() const { return m_list; }
    void KAYDETClick();

private:
    AppContext &m_ctx;
    QString m_path;
    QLabel *m_title;
    QPlainTextEdit *m_list;
};

// The lines of a list editor's box as they are saved: empty lines dropped (a line of blanks is
// kept), order kept.
QStringList listLinesToSave(const QString &boxText);

} // namespace lumo
