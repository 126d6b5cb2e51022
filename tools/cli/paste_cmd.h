#pragma once

#include <QStringList>
#include <QTextStream>

namespace lumo::cli {

class Program;

// "paste --flow absence|students|parents|totals FILE [--day YYYY-MM-DD] ...": a text file read as
// if it had been pasted into the pasted-report window, through the window's own readers and stores.
int pasteCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace lumo::cli
