#pragma once

#include <QStringList>
#include <QTextStream>

namespace lumo::cli {

class Program;

// "export students|staff FILE" and "import students|staff FILE": the student and staff lists
// to and from the semicolon-separated file, through the code of the main window's menu items.
int exportCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err);
int importTableCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace lumo::cli
