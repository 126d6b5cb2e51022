/*
 * Maps relative names to paths below a folder and decides which folder the program works in.
 * resolvePath() does the lookup for both ProgramFolder::file() and defaultFor(), so an existing
 * name is found in any letter case.
 */
#include "paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace lumo {

QString resolvePath(const QString &base, const QString &relative)
{
    QString rel = relative;
    rel.replace(u'\\', u'/');
    // Empty parts vanish, so "/veriler//1" resolves like "veriler/1" below the base.
    const QStringList parts = rel.split(u'/', Qt::SkipEmptyParts);
    QString current = QDir::cleanPath(base);
    // Once a component is missing this stays false, and the rest is appended as given without
    // asking the disk.
    bool exists = QFileInfo(current).isDir();
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return {};
        if (part == QLatin1String("."))
            continue;
        QString next = current + u'/' + part;
        // An exact name wins; the folder is listed only when there is none.
        if (exists && !QFileInfo::exists(next)) {
            // Look for the same name in another letter case.
            const QStringList entries = QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                QDir::NoDotAndDotDot);
            for (const QString &e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    next = current + u'/' + e;
                    break;
                }
            }
        }
        exists = exists && QFileInfo::exists(next);
        current = next;
    }
    return current;
}

bool makePrivateDir(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    const QString parent = info.absolutePath();
    if (!QDir().mkpath(parent))
        return false;
    // mkdir() fails if another process made the folder meanwhile, so a fresh QFileInfo has the
    // last word; `info` may still hold its earlier answer.
    return QDir().mkdir(info.absoluteFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) ||
        QFileInfo(path).isDir();
}

// An empty root becomes the working directory, so isNull() holds for a default-constructed folder
// only.
ProgramFolder::ProgramFolder(const QString &root) : m_root(QDir::cleanPath(QDir(root).absolutePath())) {}

QString ProgramFolder::file(const QString &relative) const
{
    return resolvePath(m_root, relative);
}

QString ProgramFolder::choose(const QString &homeOption, const QString &executableDir)
{
    if (!homeOption.isEmpty())
        return QDir(homeOption).absolutePath();
    const QString env = qEnvironmentVariable("LUMOSMS_HOME");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    return defaultFor(executableDir);
}

QString ProgramFolder::defaultFor(const QString &executableDir)
{
    // With an empty folder name the lookup would test "/veriler" at the root of the file system.
    if (!executableDir.isEmpty() && QFileInfo(resolvePath(executableDir, QStringLiteral("veriler"))).isDir())
        return QDir(executableDir).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace lumo
