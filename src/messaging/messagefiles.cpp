/*
 * Builds the ready-message menu from a folder, turns a chosen caption back into a file path, and
 * reads and writes message, history, last-message and note texts. File contents pass through
 * textfile, and the save dialog through Prompter. The history is a single string with the newest
 * message in front: addToHistory puts a message and its separator before the old text, and ayir
 * cuts that string back into entries.
 */
#include "messagefiles.h"

#include "core/errors.h"
#include "core/paths.h"
#include "core/seams.h"
#include "core/textfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

namespace lumo {

using namespace messagefiles;

namespace {
// Depth-first walk; `visited` is shared by the whole recursion and holds canonical paths, so a
// link back to a parent folder ends there instead of recursing forever. A folder met again still
// gets its entry, but with no children.
void fillMenu(const QString &folder, QList<ReadyMessageItem> &out, QSet<QString> &visited)
{
    // A folder reached twice (links) is not entered again.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // The canonical path is empty when the folder does not exist, which leaves the menu empty.
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);
    // Without QDir::AllDirs the name filter applies to folders as well as files.
    QDirIterator it(folder, {QStringLiteral("*") + Extension},
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        ReadyMessageItem item;
        if (fi.isDir()) {
            item.isFolder = true;
            item.caption = fi.fileName();
            fillMenu(fi.filePath(), item.children, visited);
            out.append(item);
        } else if (fi.fileName().endsWith(Extension, Qt::CaseInsensitive)) {
            // "Bayram.hmj" becomes "Bayram"; readyMessagePath adds the extension again.
            item.caption = fi.fileName().chopped(Extension.size());
            item.hint = fi.filePath();
            out.append(item);
        }
    }
}

QString dataFile(const ProgramFolder &program, const QString &name)
{
    return program.dataFile(name);
}
} // namespace

QList<ReadyMessageItem> readyMessageMenu(const QString &folder)
{
    QList<ReadyMessageItem> items;
    QSet<QString> visited;
    fillMenu(folder, items, visited);
    return items;
}

QString readyMessagePath(const QString &folder, const QString &caption)
{
    QString name = caption;
    name.remove(u'&');
    // Tested after "&" is removed, because the removal can form a refused name: ".&." becomes
    // "..".
    if (name.isEmpty() || name.contains(QStringLiteral("..")) || name.contains(u'/') || name.contains(u'\\') ||
        name.contains(u':') || name.contains(QChar(0)))
        return {};
    return resolvePath(folder, name + Extension);
}

QString loadReadyMessage(const QString &folder, const QString &caption)
{
    const QString path = readyMessagePath(folder, caption);
    if (path.isEmpty())
        throw FileError(MsgBadReadyMessageName.arg(caption));
    return textfile::read(path).text;
}

QString saveReadyMessage(const ProgramFolder &program, const QString &text, Prompter &prompter)
{
    const QString path = saveMessageFile(program.dataDir(), text, prompter);
    // An empty path means the dialog was cancelled. A failed write throws before this point, so
    // success is not announced for it.
    if (!path.isEmpty())
        prompter.info(MsgSaved);
    return path;
}

QString saveMessageFile(const QString &startDir, const QString &text, Prompter &prompter)
{
    QString path = prompter.saveFile(SaveFilter, startDir, SaveSuffix);
    if (path.isEmpty())
        return {};
    // "Bayram" becomes "Bayram.hmj", while "Bayram.txt" keeps its own extension.
    if (QFileInfo(path).suffix().isEmpty())
        path += Extension;
    textfile::write(path, text);
    return path;
}

QStringList ayir(const QString &s)
{
    QStringList out;
    qsizetype start = 0;
    // Text after the last separator is left out: "a##b##c" gives "a" and "b". addToHistory ends
    // each message with a separator, so its entries are all complete.
    while (out.size() < HistoryMenuSize) {
        const qsizetype sep = s.indexOf(HistorySeparator, start);
        if (sep < 0)
            break;
        out << s.mid(start, sep - start);
        start = sep + HistorySeparator.size();
    }
    return out;
}

QString addToHistory(const QString &gecmis, const QString &message)
{
    // Nothing is trimmed here; the limit of 13 applies when ayir splits the text.
    return message + HistorySeparator + gecmis;
}

std::optional<QString> readHistory(const ProgramFolder &program)
{
    return textfile::readIfExists(dataFile(program, QStringLiteral("gcms.gcm")));
}

void writeHistory(const ProgramFolder &program, const QString &gecmis)
{
    textfile::write(dataFile(program, QStringLiteral("gcms.gcm")), gecmis);
}

std::optional<QString> readLastMessage(const ProgramFolder &program)
{
    // Uses the program folder itself, unlike the history and the note, which go through dataFile.
    return textfile::readIfExists(program.file(QStringLiteral("sonmesaj.mss")));
}

void writeLastMessage(const ProgramFolder &program, const QString &text)
{
    textfile::write(program.file(QStringLiteral("sonmesaj.mss")), text);
}

std::optional<QString> readNote(const ProgramFolder &program)
{
    return textfile::readIfExists(dataFile(program, QStringLiteral("yndn.mtr")));
}

void writeNote(const ProgramFolder &program, const QString &text)
{
    textfile::write(dataFile(program, QStringLiteral("yndn.mtr")), text);
}

} // namespace lumo
