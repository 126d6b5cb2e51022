#pragma once

#include <QString>
#include <functional>
#include <memory>

class QMenu;
class QObject;

namespace lumo {

class Prompter;
class SendChecks;
class TForm1;
struct AppContext;

// Runs `job`; a FileError or DataError reaches the user as its message. False when one came.
bool tellErrors(Prompter &prompter, const std::function<void()> &job);

// A ready-message menu: the messages of `folder` (its folders as submenus), each with its path as
// hint; choosing one calls `pick` with the chosen item's caption. `context` owns the connections.
void fillReadyMenu(QMenu *menu, const QString &folder, QObject *context,
                   const std::function<void(const QString &caption)> &pick);

// The checks before every sending of a window, with the credit the main window shows (or, without
// one, the credit kept in "buff.txt").
std::unique_ptr<SendChecks> makeSendChecks(AppContext &ctx, const TForm1 *main);

} // namespace lumo
