#pragma once

// Mapping files (".esl"): which sheet column feeds which table field, one line each:
//   source + " -> " + target
// The source is a sheet column name, two column names joined by "+" (their sum, absence
// imports), or "Otomatik Sayı" (free import). Files keep the encoding they were read in.

#include "core/textfile.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace lumo::esl {

inline const QString Separator = QStringLiteral(" -> ");
inline const QString AutoNumber = QStringLiteral("Otomatik Sayı");
inline constexpr int MaxTargetLength = 500;

// Installation files in the data folder.
inline const QString InitialList = QStringLiteral("esles.esl");
inline const QString AbsenceWithNames = QStringLiteral("devam2.esl");
inline const QString AbsenceWithoutNames = QStringLiteral("devam.esl");
inline const QString Registration = QStringLiteral("exkayit.esl");
// The absence import's mapping for a number column ("devam" + column + ".esl").
QString absenceFileFor(const QString &numberColumn);

struct Line {
    QString source;
    QString target;
    bool valid = false; // the line holds the separator
};

// Split at the first separator; the target keeps at most 500 characters.
Line split(const QString &line);
QString join(const QString &source, const QString &target);

struct MappingList {
    QStringList lines;
    textfile::Encoding encoding = textfile::Encoding::Windows1254;
};

// Throws FileError naming the file when it cannot be read.
MappingList read(const QString &path);
std::optional<MappingList> readIfExists(const QString &path);
// Written in the list's encoding, CR LF after each line; throws FileError.
void write(const QString &path, const MappingList &list);

} // namespace lumo::esl
