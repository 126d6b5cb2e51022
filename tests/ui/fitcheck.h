// Finds what a user would see cut or out of reach in a shown window: captions wider than their
// control, prompts wider than their box, a window or fly-out that leaves its screen.
#pragma once

#include <QStringList>

class QWidget;

namespace lumo::test {

// One line per problem, naming the window, the control (object name or class) and its text.
QStringList fitProblems(QWidget *window);

} // namespace lumo::test
