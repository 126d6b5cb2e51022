#pragma once

#include <QStringList>
#include <QTextStream>

namespace lumo::cli {

class Program;

// "stoplist list|add|remove|import|export": the numbers that asked not to receive messages, as
// the window "Mesaj Almak İstemeyenler" keeps them.
int stoplistCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace lumo::cli
