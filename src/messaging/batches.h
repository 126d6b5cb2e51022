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

// One recipient of a list-form sending: message i goes to number i.
struct ListEntry {
    QString number; // the entry: number, optionally a space and a tag in double quotes
    QString message;
};
// The entries cut into parts of whole entries so that a part's numbers and its messages, each
// with one separator per entry, stay within `limit` characters (an entry alone may be longer).
QList<QList<ListEntry>> splitListEntries(const QList<ListEntry> &entries, qsizetype limit);

} // namespace lumo
