/*
 * Looks up the user's folders through Qt; the documents and desktop paths come back empty when Qt
 * cannot determine them.
 */
#include "seams.h"

#include <QDir>
#include <QStandardPaths>

namespace lumo {

QString StandardShell::documentsDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString StandardShell::desktopDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString StandardShell::tempDir() const
{
    return QDir::tempPath();
}

} // namespace lumo
