#pragma once

#include <QStringList>
#include <QTextStream>

namespace lumo::cli {

class Program;

// "serbest-excel FILE ...": the personalised messages of a sheet, built by the window's own code;
// listed, previewed for one row, or sent.
int serbestCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace lumo::cli
