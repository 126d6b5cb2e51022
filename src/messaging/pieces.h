#pragma once

#include <QList>
#include <QString>
#include <utility>

namespace lumo {

// One name=value field of a gateway request. A request is an ordered list of them, so a value
// may hold "&", "=", "#", "|" or any letter without starting a new field.
using Piece = std::pair<QString, QString>;
using Pieces = QList<Piece>;

} // namespace lumo
