#include "personalised.h"

#include "selection.h"

#include "core/seams.h"
#include "core/tableview.h"
#include "messaging/numbers.h"

namespace lumo {

namespace {
// Appends the row's slot values; false (with the message shown) when one cannot travel.
bool collect(PersonalisedWalk &w, const TableView &row, const Slots &alanAdlari, const QString &name,
             Prompter &prompter)
{
    for (int s = 0; s < int(alanAdlari.size()) && !alanAdlari[size_t(s)].isEmpty(); ++s) {
        if (auto refusal = w.values.append(s, row.text(alanAdlari[size_t(s)]), name)) {
            prompter.info(*refusal);
            w.stopped = true;
            return false;
        }
    }
    return true;
}

void cut(PersonalisedWalk &w, int limit, const QString &message, Prompter &prompter)
{
    if (w.text.size() <= limit)
        return;
    w.text = w.text.left(limit);
    prompter.info(message + u'"' + u'\r' + w.text + u'"');
}
} // namespace

PersonalisedWalk walkStudents(TableView &v, const QString &aktiftelefon, const QString &codedText,
                              const Slots &alanAdlari, Prompter &prompter)
{
    PersonalisedWalk w;
    w.text = codedText;
    for (v.first(); !v.eof(); v.next()) {
        if (!v.boolean(u"sec"))
            continue;
        ++w.recipients;
        QString number = v.text(aktiftelefon);
        number.remove(u';');
        if (!gecerlimi(number))
            continue;
        w.to += number + Secim::studentTag(v.text(u"ogrencino"), v.text(u"AdiSoyadi")) + u';';
        cut(w, textrules::StudentCut, personalised::MsgStudentCut, prompter);
        if (!collect(w, v, alanAdlari, v.text(u"adisoyadi"), prompter))
            return w;
    }
    return w;
}

PersonalisedWalk walkStaff(TableView &v, const QString &codedText, const Slots &alanAdlari, Prompter &prompter)
{
    PersonalisedWalk w;
    w.text = codedText;
    for (v.first(); !v.eof(); v.next()) {
        if (!v.boolean(u"sec"))
            continue;
        ++w.recipients;
        for (const QString &part : v.text(u"Telefonlar").split(u';', Qt::SkipEmptyParts)) {
            if (!gecerlimi(part))
                continue;
            w.to += part + Secim::staffTag(v.text(u"AdiSoyadi")) + u';';
            cut(w, textrules::StaffCut, personalised::MsgStaffCut, prompter);
            if (!collect(w, v, alanAdlari, v.text(u"AdiSoyadi"), prompter))
                return w;
        }
    }
    return w;
}

} // namespace lumo
