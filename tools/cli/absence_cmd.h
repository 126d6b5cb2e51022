#pragma once

#include <QStringList>
#include <QTextStream>

namespace lumo::cli {

class Program;

// "absence import FILE [--day YYYY-MM-DD] [--kind detailed|inday]" and "absence list": the daily
// absence list of the program folder, filled by the windows' own import code.
int absenceCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace lumo::cli
