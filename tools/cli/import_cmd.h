#pragma once

#include <QStringList>
#include <QTextStream>

namespace lumo::cli {

class Program;

// lumosms-cli import totals|registration|free|names FILE [...]: the import window's imports.
int importCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace lumo::cli
