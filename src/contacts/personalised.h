#pragma once

#include "messaging/textrules.h"

#include <QString>

namespace lumo {

class Prompter;
class TableView;

// The recipients of a personalised sending, walked from the marked rows of the student or the
// staff view: the list `to`, the values of every slot, and the text (cut when too long).
struct PersonalisedWalk {
    QString to;
    AlanDegerleri values;
    int recipients = 0;   // marked rows walked, valid number or not
    QString text;         // the coded text, cut to the limit when it was longer
    bool stopped = false; // a value could not travel (its message was shown) or a field is unknown
};

namespace personalised {
inline const QString MsgStudentCut = QStringLiteral("SMS içeriği 160 karakterden uzun olamaz. Uzun kısımlar atıldı");
inline const QString MsgStaffCut = QStringLiteral("SMS içeriği 153 karakterden uzun olamaz. Uzun kısımlar atıldı");
inline const QString MsgListsDiffer = QStringLiteral("Listeler aynı değil hata:3322");
inline const QString MsgNumbersChanged = QStringLiteral(
    "Gönderilecek numaralar değiştirilmiş, Bu gönderim şeklinde değişiklikleriniz göz ardı edilecektir.\rLütfen sms "
    "formunu kapatarak, ana formda tekrar SMS gönder diyerek, Gönderilecek numaralarda değişiklik yapmadan göndermeyi "
    "deneyiniz.");
} // namespace personalised

// Students: every marked row of `teldefteri` from the first; the number from the column
// `aktiftelefon` (";" removed), entries number + "\"" + ogrencino + "_" + AdiSoyadi + "\"" + ";".
// A field that the table lacks throws DataError, naming the field. With `rows`, only those
// positions are walked, in their order (one birthday's students).
PersonalisedWalk walkStudents(TableView &teldefteri, const QString &aktiftelefon, const QString &codedText,
                              const Slots &alanAdlari, Prompter &prompter, const QList<int> *rows = nullptr);

// Staff: every marked row of `personel` from the first; each number of `Telefonlar` (split at
// ";", as the staff list is built) with the staff tag "\"Per:" + AdiSoyadi + "\"", so that the
// list handed to the compose window, its numbers box and this walk agree.
PersonalisedWalk walkStaff(TableView &personel, const QString &codedText, const Slots &alanAdlari, Prompter &prompter);

} // namespace lumo
