#pragma once

#include <QStringList>
#include <QTextStream>

namespace lumo::cli {

class Program;

// "letters list|send N [--from A --to B]": the absence letter window's listing (students marked)
// and sending, through the same code.
int lettersCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace lumo::cli
