#pragma once

class QComboBox;

namespace lumo {

struct AppContext;
class Gateway;

// Fills an originator selector with the account's originators, the first chosen (empty, with the
// message, when the list cannot be fetched).
void fillOriginators(QComboBox *box, Gateway &gateway, AppContext &ctx);

} // namespace lumo
