#pragma once

#include <QStringList>
#include <QTextStream>

namespace lumo::cli {

class Program;

// "db init | copy | use | test": a school's PostgreSQL server, through the store's own code.
int dbCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace lumo::cli
