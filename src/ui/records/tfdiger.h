#pragma once

#include "ui/widgets/recordform.h"

namespace lumo {

// "Kayıt Ekleme/Değiştirme": the other-contact form over the current row of the others view.
class TFDiger : public PhoneListForm {
    Q_OBJECT
public:
    TFDiger(AppContext &ctx, QWidget *parent = nullptr);
};

} // namespace lumo
