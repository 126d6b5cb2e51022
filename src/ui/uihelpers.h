#pragma once

#include <QString>
#include <functional>

class QMenu;
class QObject;

namespace lumo {

class Prompter;

// Runs `job`; a FileError or DataError reaches the user as its message. False when one came.
bool tellErrors(Prompter &prompter, const std::function<void()> &job);

// A ready-message menu: the messages of `folder` (its folders as submenus), each with its path as
// hint; choosing one calls `pick` with the chosen item's caption. `context` owns the connections.
void fillReadyMenu(QMenu *menu, const QString &folder, QObject *context,
                   const std::function<void(const QString &caption)> &pick);

} // namespace lumo
