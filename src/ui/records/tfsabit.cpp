// "Sabit Bilgiler Formu...": the editor of the line lists (classes, branches, duties, groups).
// Logic: src/core/textfile.*; test: tests/ui/main/mainwindow_test.cpp.
#include "ui/records/tfsabit.h"

#include "core/context.h"
#include "core/errors.h"
#include "core/textfile.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumo {

QStringList listLinesToSave(const QString &boxText)
{
    QStringList out;
    for (const QString &line : textfile::splitLines(boxText))
        if (!line.isEmpty())
            out << line;
    return out;
}

TFSabit::TFSabit(AppContext &ctx, const QString &fileName, const QString &instruction, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_path(ctx.folder().dataFile(fileName))
{
    setObjectName(QStringLiteral("FSabit"));
    setWindowTitle(QStringLiteral("Sabit Bilgiler Formu..."));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *lay = new QVBoxLayout(this);
    m_title = new QLabel(instruction, this);
    m_title->setObjectName(QStringLiteral("Label1"));
    m_title->setWordWrap(true);
    m_title->setStyleSheet(QStringLiteral("color: red; font-weight: bold; background: white; padding: 4px;"));
    m_list = new QPlainTextEdit(this);
    m_list->setObjectName(QStringLiteral("Memo1"));
    m_list->setAccessibleName(instruction);
    m_title->setBuddy(m_list);
    auto *save = new QPushButton(QStringLiteral("KAYDET"), this);
    save->setObjectName(QStringLiteral("Button1"));
    auto *cancel = new QPushButton(QStringLiteral("VAZGEÇ"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    lay->addWidget(m_title);
    lay->addWidget(m_list, 1);
    lay->addLayout(buttons);
    resize(380, 420);
    connect(save, &QPushButton::clicked, this, &TFSabit::KAYDETClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    try {
        if (!QFileInfo::exists(m_path))
            textfile::write(m_path, QString());
        m_list->setPlainText(textfile::readLines(m_path).join(u'\n'));
    } catch (const FileError &e) {
        m_ctx.prompter.info(e.message());
    }
}

void TFSabit::KAYDETClick()
{
    try {
        textfile::writeLines(m_path, listLinesToSave(m_list->toPlainText()));
        accept();
    } catch (const FileError &e) {
        m_ctx.prompter.info(e.message());
    }
}

bool TFSabit::edit(AppContext &ctx, const QString &fileName, const QString &instruction, QWidget *parent)
{
    TFSabit dlg(ctx, fileName, instruction, parent);
    return dlg.exec() == QDialog::Accepted;
}

} // namespace lumo
