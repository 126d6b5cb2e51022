#pragma once

#include "ui/widgets/recordform.h"

class QLineEdit;

namespace lumo {

// "Personel Formu": the staff form over the current row of the staff view.
class TFPersonel : public RecordForm {
    Q_OBJECT
public:
    TFPersonel(AppContext &ctx, QWidget *parent = nullptr);

    void KAYDETClick();
    void TelefonlarExit();

private:
    QLineEdit *m_phones;
};

} // namespace lumo
