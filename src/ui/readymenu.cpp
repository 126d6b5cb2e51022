/*
 * Turns a tree of ready messages into nested menus by calling itself for each folder, so one
 * callback serves items at any depth.
 */
#include "readymenu.h"

#include <QMenu>

namespace lumo {

void fillReadyMessageMenu(QMenu *menu, const QList<ReadyMessageItem> &items,
                          const std::function<void(const QString &caption)> &chosen)
{
    for (const ReadyMessageItem &item : items) {
        if (item.isFolder) {
            fillReadyMessageMenu(menu->addMenu(item.caption), item.children, chosen);
            continue;
        }
        QAction *a = menu->addAction(item.caption);
        a->setToolTip(item.hint);
        // The callback is copied, since the click comes after this call has returned.
        QObject::connect(a, &QAction::triggered, menu, [chosen, a] { chosen(a->text()); });
    }
}

} // namespace lumo
