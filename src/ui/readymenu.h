#pragma once

#include "messaging/messagefiles.h"

#include <functional>

class QMenu;

namespace lumo {

// Fills `menu` with the ready messages of a folder: a submenu per folder, an item per message;
// choosing an item hands its caption to `chosen`.
void fillReadyMessageMenu(QMenu *menu, const QList<ReadyMessageItem> &items,
                          const std::function<void(const QString &caption)> &chosen);

} // namespace lumo
