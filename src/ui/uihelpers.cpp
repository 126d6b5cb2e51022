/*
 * Carries the glue shared by windows: job failures turned into messages, ready-message menus built
 * from a folder, and the checks made before sending. The menu entries and the credit callback run
 * long after the call that set them up, so what they capture has to outlive that call.
 */
#include "uihelpers.h"

#include "tform1.h"

#include "core/context.h"
#include "core/errors.h"
#include "messaging/sendchecks.h"
#include "core/seams.h"
#include "messaging/messagefiles.h"

#include <QMenu>

namespace lumo {

bool tellErrors(Prompter &prompter, const std::function<void()> &job)
{
    try {
        job();
        return true;
    } catch (const FileError &e) {
        prompter.info(e.message());
    } catch (const DataError &e) {
        prompter.info(e.message());
    }
    return false;
}

namespace {
void fillItems(QMenu *menu, const QList<ReadyMessageItem> &items, QObject *context,
               const std::function<void(const QString &)> &pick)
{
    for (const ReadyMessageItem &item : items) {
        if (item.isFolder) {
            fillItems(menu->addMenu(item.caption), item.children, context, pick);
            continue;
        }
        QAction *a = menu->addAction(item.caption);
        a->setToolTip(item.hint);
        // `pick` is captured by copy because the caller's function object may be gone when the
        // entry is chosen.
        QObject::connect(a, &QAction::triggered, context, [a, pick] { pick(a->text()); });
    }
}
} // namespace

void fillReadyMenu(QMenu *menu, const QString &folder, QObject *context,
                   const std::function<void(const QString &caption)> &pick)
{
    menu->clear();
    fillItems(menu, readyMessageMenu(folder), context, pick);
}

std::unique_ptr<SendChecks> makeSendChecks(AppContext &ctx, const TForm1 *main)
{
    // The credit is read when the checks ask for it, not here; `main` and `ctx` must outlive them.
    return std::make_unique<SendChecks>(ctx.store, *ctx.settings, ctx.prompter, [&ctx, main] {
        return main ? main->creditText() : startup::readCreditFile(ctx.anadizin());
    });
}

} // namespace lumo
