// "fceptel": mobile numbers of the contact files (.vcf) a phone exported into a folder.
// Logic: src/imports/vcard.*; test: tests/ui/imports/phonefile_window_test.cpp.
#include "ui/imports/tfceptel.h"
#include "ui/widgets/uihelpers.h"

#include "core/context.h"
#include "imports/vcard.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumo {

// Lists the contact files of one folder and pulls the mobile numbers out of them into a text box.
// The constructor builds the window and wires its two buttons; AcClick asks for a file and hands
// its folder to setFolder, which fills m_files along with the visible list and the count.
// AktarClick then works from m_files, not from the list widget, so selecting a row has no effect
// on what is extracted. A folder has to be chosen first, otherwise a message takes the place of
// the result.
Tfceptel::Tfceptel(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("fceptel"));
    setWindowTitle(QStringLiteral("fceptel"));
    setModal(true);
    resize(560, 420);

    auto *lay = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *open = new QPushButton(QStringLiteral("A  Ç"), this);
    open->setObjectName(QStringLiteral("Button1"));
    open->setToolTip(QStringLiteral("Telefondan aktardığınız .vcf dosyalarından birini seçiniz"));
    m_fileList = new QListWidget(this);
    giveRowsRoom(m_fileList);
    m_fileList->setObjectName(QStringLiteral("FileListBox1"));
    m_fileList->setAccessibleName(QStringLiteral("Klasördeki .vcf dosyaları"));
    m_count = new QLabel(QStringLiteral("0"), this);
    m_count->setObjectName(QStringLiteral("Label1"));
    m_count->setAccessibleName(QStringLiteral("Dosya sayısı"));
    auto *extract = new QPushButton(QStringLiteral("Aktar"), this);
    extract->setObjectName(QStringLiteral("Button2"));
    left->addWidget(open);
    left->addWidget(m_fileList, 1);
    left->addWidget(m_count);
    left->addWidget(extract);
    lay->addLayout(left, 2);

    m_memo1 = new QPlainTextEdit(QStringLiteral("Memo1"), this);
    m_memo1->setObjectName(QStringLiteral("Memo1"));
    m_memo1->setAccessibleName(QStringLiteral("Bulunan cep numaraları"));
    m_memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    lay->addWidget(m_memo1, 3);

    connect(open, &QPushButton::clicked, this, &Tfceptel::AcClick);
    connect(extract, &QPushButton::clicked, this, &Tfceptel::AktarClick);
}

void Tfceptel::AcClick()
{
    const QString path = m_ctx.prompter.openFile(QStringLiteral("Telefon rehberi (*.vcf *.VCF);;Tüm dosyalar (*)"),
                                                 m_ctx.shell.documentsDir());
    if (path.isEmpty())
        return;
    // The picked file just points to its folder: for /rehber/a.vcf, /rehber is searched. The "all
    // files" filter lets a file of another kind be picked too, so the folder may yield nothing and
    // m_files is checked afterwards.
    setFolder(QFileInfo(path).absolutePath());
    if (m_files.isEmpty())
        m_ctx.prompter.info(vcard::MsgNoFiles);
}

void Tfceptel::setFolder(const QString &folder)
{
    // m_files, the rows and the count must change together; the rows are cleared first so that a
    // second folder does not add to the first.
    m_files = vcfFilesIn(folder);
    m_fileList->clear();
    for (const QString &f : std::as_const(m_files))
        m_fileList->addItem(QFileInfo(f).fileName());
    m_count->setText(QString::number(m_files.size()));
}

void Tfceptel::AktarClick()
{
    if (m_files.isEmpty()) {
        m_ctx.prompter.info(vcard::MsgNoFiles);
        return;
    }
    const PhoneFileExtract e = extractMobileNumbers(m_files, m_ctx.prompter);
    // Results are appended, so a second click puts the numbers and the count below the earlier
    // ones.
    for (const QString &l : e.lines)
        m_memo1->appendPlainText(l);
    m_memo1->appendPlainText(QString::number(e.count));
}

} // namespace lumo
