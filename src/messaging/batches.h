#pragma once

#include "pieces.h"
#include "textrules.h"

#include <QList>
#include <QString>

namespace lumo {

// A sending whose recipient list (or a slot's value list) is longer than the gateway takes in
// one field goes out as several requests, each a whole number of recipients; nobody is cut off.
struct RecipientBatch {
    QString to;    // entries, each ended by ";"
    Pieces slots;  // "aN" = the batch's values of slot N, joined by "#"
    int count = 0; // entries in this batch
};

// `to` is a normalised list; `values` (may be null) holds one value per entry for every used slot.
// Every field of a batch stays within `limit` characters, except an entry that alone is longer.
QList<RecipientBatch> splitRecipients(const QString &to, const AlanDegerleri *values, qsizetype limit);

} // namespace lumo
