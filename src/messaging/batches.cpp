/*
 * Cuts long recipient data into consecutive requests in one pass, closing the running batch as
 * soon as the next entry would push one of its fields over the limit. Fields that belong together
 * grow in step, so position i means the same recipient in each of them, and the order of the
 * entries is kept.
 */
#include "batches.h"

#include <QStringList>

namespace lumo {

QList<RecipientBatch> splitRecipients(const QString &to, const AlanDegerleri *values, qsizetype limit)
{
    const QStringList entries = to.split(u';', Qt::SkipEmptyParts);
    QList<QStringList> slotValues;
    QList<int> slotNumbers;
    if (values) {
        for (int s = 0; s < textrules::SlotCount; ++s) {
            if (values->slot(s).isEmpty())
                continue;
            // mid(1) drops the leading character before the split: "#x#y" gives x for entry 0 and
            // y for entry 1.
            slotValues << values->slot(s).mid(1).split(u'#');
            slotNumbers << s + 1;
        }
    }
    QList<RecipientBatch> batches;
    RecipientBatch current;
    QList<QString> currentSlots(slotValues.size());
    auto flush = [&] {
        if (current.count == 0)
            return;
        for (int k = 0; k < slotValues.size(); ++k)
            current.slots.append({QStringLiteral("a") + QString::number(slotNumbers[k]), currentSlots[k]});
        batches << current;
        current = {};
        currentSlots = QList<QString>(slotValues.size());
    };
    for (int i = 0; i < entries.size(); ++i) {
        // The 1 is for the ";": with limit 10 and "12345;" collected, "6789" would make 11 and
        // opens a new batch.
        bool fits = current.to.size() + entries[i].size() + 1 <= limit;
        for (int k = 0; fits && k < slotValues.size(); ++k)
            fits = currentSlots[k].size() + 1 + slotValues[k].value(i).size() <= limit;
        if (!fits)
            flush();
        current.to += entries[i] + u';';
        // value(i) is empty when a slot has too few values, so later positions do not shift. The
        // count must still be the old one here, since zero means no "#" yet.
        for (int k = 0; k < slotValues.size(); ++k)
            currentSlots[k] += (current.count ? QStringLiteral("#") : QString()) + slotValues[k].value(i);
        ++current.count;
    }
    flush();
    return batches;
}

QList<QList<ListEntry>> splitListEntries(const QList<ListEntry> &entries, qsizetype limit)
{
    QList<QList<ListEntry>> parts;
    QList<ListEntry> current;
    qsizetype numbers = 0, messages = 0;
    for (const ListEntry &e : entries) {
        const qsizetype n = e.number.size() + 1, m = e.message.size() + 1;
        if (!current.isEmpty() && (numbers + n > limit || messages + m > limit)) {
            parts << current;
            current.clear();
            numbers = messages = 0;
        }
        current << e;
        numbers += n;
        messages += m;
    }
    if (!current.isEmpty())
        parts << current;
    return parts;
}

} // namespace lumo
