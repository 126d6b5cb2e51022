/*
 * Builds, splits, reads and writes the lines that map a sheet column to a table field, leaving
 * file access and text encoding to textfile.
 */
#include "eslfile.h"

#include <QFileInfo>

namespace lumo::esl {

QString absenceFileFor(const QString &numberColumn)
{
    return QStringLiteral("devam") + numberColumn + QStringLiteral(".esl");
}

Line split(const QString &line)
{
    const qsizetype at = line.indexOf(Separator);
    if (at < 0)
        return {line, {}, false};
    // "Okul No -> NO" has its separator at 7, so the source is "Okul No" and the target starts at
    // 7 + 4 = 11.
    return {line.left(at), line.mid(at + Separator.size(), MaxTargetLength), true};
}

QString join(const QString &source, const QString &target)
{
    return source + Separator + target;
}

MappingList read(const QString &path)
{
    const textfile::Content c = textfile::read(path);
    return {textfile::splitLines(c.text), c.encoding};
}

std::optional<MappingList> readIfExists(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return read(path);
}

void write(const QString &path, const MappingList &list)
{
    textfile::writeLines(path, list.lines, list.encoding);
}

} // namespace lumo::esl
