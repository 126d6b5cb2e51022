#pragma once

#include <QString>
#include <functional>

class QMenu;
class QObject;
class QPushButton;
class QWidget;

namespace lumo {

class Prompter;
class SendRun;

// Runs `job`; a FileError or DataError reaches the user as its message. False when one came.
bool tellErrors(Prompter &prompter, const std::function<void()> &job);

// A ready-message menu: the messages of `folder` (its folders as submenus), each with its path as
// hint; choosing one calls `pick` with the chosen item's caption. `context` owns the connections.
void fillReadyMenu(QMenu *menu, const QString &folder, QObject *context,
                   const std::function<void(const QString &caption)> &pick);

// The "Durdur" button of a sending's progress: stops `run` before its next part. It takes clicks
// while a request waits (every other control gets none then) and is off once pressed, until the
// next sending starts.
QPushButton *makeStopButton(SendRun &run, QWidget *parent);

} // namespace lumo
