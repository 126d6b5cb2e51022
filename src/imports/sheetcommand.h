#pragma once

#include <QStringList>
#include <QTextStream>

namespace lumo {

// The command-line companion's "sheet" command: args are the words after "sheet",
// "FILE [--sheet NAME]". Prints "Sayfalar: " and the sheet names, then the chosen sheet ("Sayfa1"
// when there is one, else the first sheet) as the program reads it: the column names, then one
// line per row, fields separated by tabs. Texts are printed as they are (tab, CR and LF written
// as \t, \r, \n), numbers as the program shows them, dates dd.mm.yyyy, date-times
// dd.mm.yyyy HH:mm:ss, booleans True/False, empty cells empty.
// Returns 0; 1 with the reader's message on err when the file cannot be read; 2 for bad usage.
int runSheetCommand(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace lumo
