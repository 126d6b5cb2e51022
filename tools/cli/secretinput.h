#pragma once

#include <QString>
#include <optional>

namespace lumo::cli {

// One line of standard input. On a terminal the prompt goes to standard error and what is typed
// is not echoed. Empty optional at the end of the input.
std::optional<QString> readSecretLine(const QString &prompt);
// Whether standard input is a terminal someone can answer on.
bool inputIsTerminal();
// One line of standard input, echoed as typed; empty optional at the end of the input.
std::optional<QString> readLine();

} // namespace lumo::cli
