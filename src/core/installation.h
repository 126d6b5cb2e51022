#pragma once

#include "paths.h"

#include <QString>

namespace lumo {

class Database;

// Program identity.
namespace program {
inline const QString LongName = QStringLiteral("Lumo SMS Gönderme Programı");
inline const QString Title = QStringLiteral("LumoSMS Sms Gönderme Programı");
inline constexpr int Version = 1065;
inline const QString ShortcutName = QStringLiteral("LumoSmsGonder");
} // namespace program

// The installation data shipped with the program (connection template, line lists, ready
// messages, mapping files, registration workbook), found relative to the running executable.
QString installationDataDir();
// The same for an executable in `executableDir`; empty when no installation data is there.
QString installationDataDir(const QString &executableDir);

// Makes a program folder ready for a first start: creates the contact database and the
// absence list database with their full schema when they do not exist, and copies every
// installation file that the folder lacks. Existing files are never replaced. Throws FileError
// naming the folder when it cannot be written.
void prepareProgramFolder(const ProgramFolder &folder, const QString &dataDir = installationDataDir());

// Creates the missing tables of an open database (the contact database or the absence list)
// and gives an earlier program's tables the row version.
void createMissingTables(Database &db, bool absenceFile);
// A new, empty contact database: every table, and the main account as the first users row.
void initialiseContactDatabase(Database &db);

} // namespace lumo
