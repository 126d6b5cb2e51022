#pragma once

#include <QStringList>
#include <QTextStream>

namespace lumo::cli {

class Program;

// "backup [--to DIR]", "backup list" and "restore FOLDER": the backups of the program folder
// through the code of the main menu's "Yedekten Geri Yükle".
int backupCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err);
int restoreCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace lumo::cli
