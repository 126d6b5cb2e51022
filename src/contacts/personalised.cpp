/*
 * Walks the marked rows of a view and builds the recipient list, the slot values of each entry and
 * the text cut to its limit. Column positions are looked up before the loop, so a field that the
 * table lacks throws before anything is collected. For a valid number the entry is appended first,
 * then the text is cut, then the values are collected. A refused value ends the walk with
 * `stopped` set.
 */
#include "personalised.h"

#include "selection.h"

#include "core/errors.h"
#include "core/seams.h"
#include "core/tableview.h"
#include "core/values.h"
#include "messaging/numbers.h"

#include <array>

namespace lumo {

namespace {
struct SlotColumns {
    std::array<int, textrules::SlotCount> cols{};
    int used = 0;
};

// The first empty name ends the list, so {"A", "", "B"} uses one slot and "B" is not looked up.
SlotColumns slotColumns(const TableView &v, const Slots &alanAdlari)
{
    SlotColumns s;
    while (s.used < int(alanAdlari.size()) && !alanAdlari[size_t(s.used)].isEmpty()) {
        s.cols[size_t(s.used)] = v.requireColumn(alanAdlari[size_t(s.used)]);
        ++s.used;
    }
    return s;
}

// Appends the row's slot values; false (with the message shown) when one cannot travel.
bool collect(PersonalisedWalk &w, const TableView &v, int row, const SlotColumns &slots, const QString &name,
             Prompter &prompter)
{
    for (int s = 0; s < slots.used; ++s) {
        if (auto refusal = w.values.append(s, displayText(v.valueAt(row, slots.cols[size_t(s)])), name)) {
            prompter.info(*refusal);
            w.stopped = true;
            return false;
        }
    }
    return true;
}

// Called for each valid entry, yet the message shows once: after the first cut the text is exactly
// `limit` long and passes the test. A walk without a valid number leaves a long text whole.
void cut(PersonalisedWalk &w, int limit, const QString &message, Prompter &prompter)
{
    if (w.text.size() <= limit)
        return;
    w.text = w.text.left(limit);
    prompter.info(message + u'"' + u'\r' + w.text + u'"');
}
} // namespace

PersonalisedWalk walkStudents(TableView &v, const QString &aktiftelefon, const QString &codedText, const Slots &alanAdlari,
                              Prompter &prompter, const QList<int> *rows)
{
    PersonalisedWalk w;
    w.text = codedText;
    const int sec = v.requireColumn(u"sec"), phone = v.requireColumn(aktiftelefon), no = v.requireColumn(u"ogrencino"),
              name = v.requireColumn(u"AdiSoyadi");
    const SlotColumns slots = slotColumns(v, alanAdlari);
    const int count = rows ? int(rows->size()) : v.rowCount();
    for (int k = 0; k < count; ++k) {
        const int i = rows ? rows->at(k) : k;
        // Positions in `rows` outside the view are skipped; a position given twice is walked
        // twice.
        if (i < 0 || i >= v.rowCount() || !v.valueAt(i, sec).toBool())
            continue;
        ++w.recipients;
        QString number = displayText(v.valueAt(i, phone));
        number.remove(u';');
        if (!gecerlimi(number))
            continue;
        const QString fullName = displayText(v.valueAt(i, name));
        w.to += number + Secim::studentTag(displayText(v.valueAt(i, no)), fullName) + u';';
        cut(w, textrules::StudentCut, personalised::MsgStudentCut, prompter);
        if (!collect(w, v, i, slots, fullName, prompter))
            return w;
    }
    return w;
}

PersonalisedWalk walkStaff(TableView &v, const QString &codedText, const Slots &alanAdlari, Prompter &prompter)
{
    PersonalisedWalk w;
    w.text = codedText;
    const int sec = v.requireColumn(u"sec"), phones = v.requireColumn(u"Telefonlar"), name = v.requireColumn(u"AdiSoyadi");
    const SlotColumns slots = slotColumns(v, alanAdlari);
    for (int i = 0; i < v.rowCount(); ++i) {
        if (!v.valueAt(i, sec).toBool())
            continue;
        ++w.recipients;
        const QString fullName = displayText(v.valueAt(i, name));
        // A person with two valid numbers gets two entries, with the slot values appended once for
        // each, while `recipients` grows by one.
        for (const QString &part : displayText(v.valueAt(i, phones)).split(u';', Qt::SkipEmptyParts)) {
            if (!gecerlimi(part))
                continue;
            w.to += part + Secim::staffTag(fullName) + u';';
            cut(w, textrules::StaffCut, personalised::MsgStaffCut, prompter);
            if (!collect(w, v, i, slots, fullName, prompter))
                return w;
        }
    }
    return w;
}

} // namespace lumo
