#pragma once

class QWidget;

namespace lumo {

// Only with the environment variable LUMO_READY_SIGNAL set (the start-up benchmarks of bench/):
// writes "ready" on standard output once the event loop waits for input with `menu` shown and no
// box or request open. With the value "students" it then opens the student list as the menu's
// button does and writes "shown" once the event loop is idle again after the list's first paint.
// Without the variable it does nothing.
void announceReadiness(QWidget *menu);

} // namespace lumo
