#pragma once

#include <QStringList>
#include <QTextStream>

namespace lumo::cli {

// Exit codes of lumosms-cli.
enum Exit : int {
    Ok = 0,
    Refused = 1,     // the gateway answered with a refusal
    BadInput = 2,    // wrong usage, invalid numbers or values
    Transport = 3,   // no answer: transport failure or time-out
    DataFailure = 4, // the program folder or its database cannot be used
};

// Runs one command line (without the program name). `executableDir` takes part in choosing
// the program folder as the program does.
int run(const QStringList &args, QTextStream &out, QTextStream &err, const QString &executableDir);

QString usage();

} // namespace lumo::cli
