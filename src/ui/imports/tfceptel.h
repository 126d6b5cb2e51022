#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPlainTextEdit;

namespace lumo {

struct AppContext;

// "fceptel": the mobile numbers of the contact files (.vcf) a phone exported into a folder.
// The numbers are only shown; the user copies them, for example into the compose window.
class Tfceptel : public QDialog {
    Q_OBJECT
public:
    explicit Tfceptel(AppContext &ctx, QWidget *parent = nullptr);

    // "A  Ç": a file picked in the open-file dialog; its folder's .vcf files are listed.
    void AcClick();
    // The list shows the .vcf files of `folder`.
    void setFolder(const QString &folder);
    // "Aktar": every listed file's mobile numbers, then their count, added to the result box.
    void AktarClick();

    QStringList files() const { return m_files; }

private:
    AppContext &m_ctx;
    QStringList m_files;
    QListWidget *m_fileList;
    QLabel *m_count;
    QPlainTextEdit *m_memo1;
};

} // namespace lumo
