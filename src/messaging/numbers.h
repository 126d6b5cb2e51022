#pragma once

#include <QString>

namespace lumo {

class Prompter;
class TableView;

namespace numbers {
// The one list separator of recipient lists.
inline const QString ListSeparator = QStringLiteral(";");
inline const QString MsgInvalidSuffix = QStringLiteral(" numarası geçersiz, gönderim listesinden çıkartıldı...");
} // namespace numbers

// True when `s` is a Turkish mobile number: after every ";" is removed and a tag (from
// ` "` or `"` on) is cut off, "5" + 10, "05" + 11, "905" + 12 or "+905" + 13 characters, all of
// them digits but the leading "+".
bool gecerlimi(const QString &s);

// The number part of an entry: the text before the first ` "`, else before the first `"`.
QString noyuVer(const QString &s);

// A typed or pasted block brought into list form, with the count the compose window's
// "Gönderilecek Adet" label shows.
struct NormalisedList {
    QString list;
    int count = 0; // entry count of `list`
    QString label; // the bare count
};
// Tab, CR, LF, "," and "-" become ";"; every run of ";" becomes one. Linear time.
NormalisedList yazimiGecerlihalegetir(const QString &s);

// A list with its invalid entries removed, and what the compose window binds.
struct ValidatedList {
    QString list;
    // Empty input: the caller keeps its flag, recipient count and label as they were.
    bool leftUnchanged = false;
    bool gecersizVar = false;
    int count = 0; // entries walked, valid or not: the next sent-log row's `mesajadedi`
    QString label; // count + "/" + secilenAdet + " numara"
};
// Walks the entries once; each rejected non-empty number is told through `prompter`.
ValidatedList gecerlinolar(const QString &s, int secilenAdet, Prompter &prompter);

// The number check of the student table: lifts the filter of `teldefteri`, walks every row and
// tells one message per row whose non-empty Telefon1 is invalid. Changes no row. Returns the
// number of such rows.
int checkStudentNumbers(TableView &teldefteri, Prompter &prompter);

} // namespace lumo
