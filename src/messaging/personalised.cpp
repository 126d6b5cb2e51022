/*
 * Turns the marked rows of a contact view into the recipient list, message text and slot values of
 * a personalised send. Both public functions fill a Walk with their column names and length limit
 * and hand it to collect, which moves the view's cursor forward until its end or the first refused
 * value. A row's entry and its slot values are appended in the same pass, so both follow row
 * order.
 */
#include "personalised.h"

#include "numbers.h"

#include "core/seams.h"
#include "core/tableview.h"

namespace lumo {

namespace {
struct Walk {
    QString numberColumn;
    QStringList tagColumns; // joined by "_"
    QString nameColumn;     // named in the "#" message
    int cut;
    QString cutMessage;
};

PersonalisedRecipients collect(TableView &view, const Walk &w, const CodedMessage &coded, Prompter &prompter)
{
    PersonalisedRecipients r;
    r.text = coded.text;
    bool cutShown = false;
    for (; !view.eof(); view.next()) {
        if (!view.boolean(u"sec"))
            continue;
        ++r.count;
        QString number = view.text(w.numberColumn);
        number.remove(u';');
        if (!gecerlimi(number))
            continue;
        QStringList tag;
        for (const QString &c : w.tagColumns)
            tag << view.text(c);
        r.to += number + u'"' + tag.join(u'_') + u'"' + u';';
        // Tested inside the loop, so the text is cut and the message shown only once a row with a
        // valid number turns up.
        if (r.text.size() > w.cut) {
            r.text.truncate(w.cut);
            if (!cutShown)
                prompter.info(w.cutMessage + u'"' + u'\r' + r.text + u'"');
            cutShown = true;
        }
        for (int slot = 0; slot < textrules::SlotCount && !coded.alanAdlari[size_t(slot)].isEmpty(); ++slot) {
            const QString value = view.text(coded.alanAdlari[size_t(slot)]);
            // A refusal leaves ok false although r.to already holds this row's entry, so callers
            // must test ok first.
            if (const auto refusal = r.values.append(slot, value, view.text(w.nameColumn))) {
                prompter.info(*refusal);
                return r;
            }
        }
    }
    r.ok = true;
    return r;
}
} // namespace

PersonalisedRecipients collectStudents(TableView &teldefteri, const QString &aktiftelefon, const CodedMessage &coded,
                                       Prompter &prompter)
{
    teldefteri.first();
    return collect(teldefteri,
                   {aktiftelefon, {QStringLiteral("ogrencino"), QStringLiteral("AdiSoyadi")}, QStringLiteral("adisoyadi"),
                    textrules::StudentCut, personalised::MsgStudentCut},
                   coded, prompter);
}

PersonalisedRecipients collectStaff(TableView &personel, const CodedMessage &coded, Prompter &prompter)
{
    // There is no first() here, so the caller's cursor position decides where the walk starts.
    return collect(personel,
                   {QStringLiteral("Telefonlar"), {QStringLiteral("AdiSoyadi"), QStringLiteral("Bransi")},
                    QStringLiteral("AdiSoyadi"), textrules::StaffCut, personalised::MsgStaffCut},
                   coded, prompter);
}

} // namespace lumo
