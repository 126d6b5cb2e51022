#pragma once

#include <QString>

class QWidget;

namespace lumo {

class Prompter;

// Types a key sequence (the keystroke notation) into the widget that has the focus, or into
// `target` when given. Errors are shown in a box titled "SendKeys"; "No Close" stops the rest.
void sendKeys(const QString &sequence, Prompter &prompter, QWidget *target = nullptr);

} // namespace lumo
