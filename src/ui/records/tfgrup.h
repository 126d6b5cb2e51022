#pragma once

#include "ui/widgets/recordform.h"

namespace lumo {

// "GRUP Düzenleme...": the group form over the current row of the groups view.
class TFGrup : public PhoneListForm {
    Q_OBJECT
public:
    TFGrup(AppContext &ctx, QWidget *parent = nullptr);

protected:
    void beforePost(const QString &list) override;
};

} // namespace lumo
