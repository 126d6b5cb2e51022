#include "qtseams.h"

#include "core/installation.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace lumo {

namespace {
QString shown(QString text)
{
    // Pairs go first; otherwise "\r\n" would turn into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}
QString titleOr(const QString &title)
{
    return title.isEmpty() ? program::Title : title;
}
} // namespace

void QtPrompter::info(const QString &text, const QString &title)
{
    QMessageBox box(QMessageBox::Information, titleOr(title), shown(text), QMessageBox::Ok, QApplication::activeWindow());
    box.setButtonText(QMessageBox::Ok, QStringLiteral("Tamam"));
    box.exec();
}

namespace {
bool yesNo(const QString &text, const QString &title, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(QMessageBox::Question, titleOr(title), shown(text), QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setButtonText(QMessageBox::Yes, QStringLiteral("Evet"));
    box.setButtonText(QMessageBox::No, QStringLiteral("Hayır"));
    box.setDefaultButton(defaultButton);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
} // namespace

bool QtPrompter::ask(const QString &text, const QString &title)
{
    return yesNo(text, title, QMessageBox::Yes);
}

bool QtPrompter::askDefaultNo(const QString &text, const QString &title)
{
    return yesNo(text, title, QMessageBox::No);
}

Choice QtPrompter::choose(const QString &text, const QString &third, const QString &title)
{
    QMessageBox box(QMessageBox::Question, titleOr(title), shown(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    QPushButton *yes = box.addButton(QStringLiteral("Evet"), QMessageBox::YesRole);
    QPushButton *other = box.addButton(third, QMessageBox::AcceptRole);
    QPushButton *no = box.addButton(QStringLiteral("Hayır"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    if (box.clickedButton() == yes)
        return Choice::Yes;
    if (box.clickedButton() == other)
        return Choice::Third;
    return Choice::No;
}

std::optional<QString> QtPrompter::input(const QString &title, const QString &prompt, const QString &preset)
{
    QInputDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(titleOr(title));
    dlg.setLabelText(shown(prompt));
    dlg.setTextValue(preset);
    dlg.setOkButtonText(QStringLiteral("Tamam"));
    dlg.setCancelButtonText(QStringLiteral("İptal"));
    // Cancelling gives nullopt, which keeps it distinct from accepting an empty text.
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
}

QString QtPrompter::qtFilter(const QString &pipeFilter)
{
    const QStringList parts = pipeFilter.split(u'|');
    QStringList out;
    // Takes the parts two at a time, label then patterns: "A|*.xls;*.xlsx" becomes "A (*.xls
    // *.xlsx)". A last label without patterns is dropped, and a text with no bar at all is
    // returned unchanged.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        out << parts[i] + QStringLiteral(" (") + patterns + u')';
    }
    return out.isEmpty() ? pipeFilter : out.join(QStringLiteral(";;"));
}

QString QtPrompter::openFile(const QString &filter, const QString &dir, const QString &title)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title.isEmpty() ? QStringLiteral("Aç") : title, dir,
                                        qtFilter(filter));
}

QString QtPrompter::saveFile(const QString &filter, const QString &dir, const QString &defaultSuffix,
                             const QString &title)
{
    // A dialog object is used because the static getSaveFileName() takes no default suffix.
    // Cancelling returns an empty string.
    QFileDialog dlg(QApplication::activeWindow(), title.isEmpty() ? QStringLiteral("Kaydet") : title, dir,
                    qtFilter(filter));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(defaultSuffix);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().front();
}

void QtShell::openUrl(const QString &url)
{
    StandardShell::openUrl(url);
    QDesktopServices::openUrl(QUrl(url));
}

void QtShell::openPath(const QString &path)
{
    StandardShell::openPath(path);
    // fromLocalFile() is needed here: parsed as a plain URL, the drive letter of "C:/a" would be
    // taken for a scheme.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString QtClipboard::text() const
{
    return QGuiApplication::clipboard()->text();
}

void QtClipboard::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace lumo
