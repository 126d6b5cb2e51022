#pragma once

#include "textrules.h"

#include <QString>

namespace lumo {

class Prompter;
class TableView;

namespace personalised {
inline const QString MsgStudentCut = QStringLiteral("SMS içeriği 160 karakterden uzun olamaz. Uzun kısımlar atıldı");
inline const QString MsgStaffCut = QStringLiteral("SMS içeriği 153 karakterden uzun olamaz. Uzun kısımlar atıldı");
inline const QString MsgListsDiffer = QStringLiteral("Listeler aynı değil hata:3322");
} // namespace personalised

// The recipients of a personalised send, collected from the marked rows of a contact view.
struct PersonalisedRecipients {
    bool ok = false;      // false: a value held "#"; the send stops (the message was told)
    QString text;         // the coded text, cut to the limit when it was longer
    QString to;           // entries number + '"' + tag + '"' + ";"
    int count = 0;        // marked rows walked, valid numbers or not
    AlanDegerleri values; // slot values in recipient order
};

// Students: walks `teldefteri` from its first row; for each row with `sec` ticked, the number of
// column `aktiftelefon` (every ";" removed) becomes an entry tagged ogrencino + "_" + AdiSoyadi
// when it is valid, and the slot fields' values are collected. A text longer than 155 characters
// is cut, with the message. A slot naming no column throws DataError naming it.
PersonalisedRecipients collectStudents(TableView &teldefteri, const QString &aktiftelefon, const CodedMessage &coded,
                                       Prompter &prompter);

// Staff: walks `personel` from its current row on; the number is `Telefonlar` with every ";"
// removed, the tag AdiSoyadi + "_" + Bransi, the cut at 153 characters.
PersonalisedRecipients collectStaff(TableView &personel, const CodedMessage &coded, Prompter &prompter);

} // namespace lumo
