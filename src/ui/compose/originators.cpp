#include "ui/compose/originators.h"

#include "core/context.h"
#include "messaging/gateway.h"

#include <QComboBox>

namespace lumo {

void fillOriginators(QComboBox *box, Gateway &gateway, AppContext &ctx)
{
    box->clear();
    box->addItems(originatorList(gateway, ctx.account.kullaniciAdi, ctx.account.sifre, ctx.prompter));
    if (box->count() > 0)
        box->setCurrentIndex(0);
}

} // namespace lumo
