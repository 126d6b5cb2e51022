#include "uihelpers.h"

#include "core/errors.h"
#include "core/seams.h"
#include "messaging/gateway.h"
#include "messaging/messagefiles.h"
#include "messaging/sendrun.h"

#include <QMenu>
#include <QPushButton>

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

QPushButton *makeStopButton(SendRun &run, QWidget *parent)
{
    auto *b = new QPushButton(QStringLiteral("Durdur"), parent);
    b->setObjectName(QStringLiteral("Button_Durdur"));
    b->setToolTip(QStringLiteral("Gönderimi sıradaki parçadan önce durdurur; gönderilmeyen parçalar Gönderilen "
                                 "Mesajlar bölümünden tekrar gönderilebilir."));
    b->setAutoDefault(false);
    b->setProperty(gateway::InputDuringRequest, true);
    QObject::connect(b, &QPushButton::clicked, b, [b, &run] {
        run.stop();
        b->setEnabled(false);
    });
    QObject::connect(&run, &SendRun::progress, b, [b](int done, int) {
        if (done == 0)
            b->setEnabled(true);
    });
    return b;
}

} // namespace lumo
