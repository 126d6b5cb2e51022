#pragma once

// Readers of text copied out of e-Okul's PDF reports and pasted into the program: one day's
// absences (three report layouts), class lists, the parents report and the absence totals.
// Every function here is pure: text in, rows out; storing them is pasteimport.h's work.

#include "absencelist.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace lumo::pasted {

// ---------------------------------------------------------------------------------------------
// The paste box

// What the paste box keeps of a pasted text: byte-order and zero-width marks dropped, tabs and
// no-break spaces turned into plain spaces, glyphs the PDF viewer could not map to letters
// ("(cid:NN)", private-use characters) removed, and every "Yatılı " (any letter case) removed.
// `glyphLines` gets the lines (from 0) that lost such glyphs.
QString fromClipboard(const QString &text, QList<int> *glyphLines = nullptr);
// The note shown when glyphs were removed.
QString glyphNote(const QList<int> &glyphLines);
// Every "Yatılı " removed, without regard to letter case.
QString removeBoarding(const QString &text);
// Runs of seven, six, five, four, three and two spaces each replaced by one space, one pass per
// length in that order.
QString normaliseSpaces(const QString &text);
// The box's lines, numbered from 0: CR LF, LF and CR all end a line; a final line break adds no
// empty line.
QStringList splitLines(const QString &text);

// Letter helpers of the readers.
QString upperAscii(const QString &text);
QString lowerAscii(const QString &text); // ASCII letters, and every other letter by its own lower case
// Only ASCII letters and digits, space, ".", "/" and Ç ç Ğ ğ İ ı Ö ö Ş ş Ü ü are kept.
QString cleanLine(const QString &line);
// ASCII letters lower-cased, ı İ → i, ş Ş → s, ö Ö → o, ü Ü → u, ç Ç → c, ğ Ğ → g.
QString foldLetters(const QString &text);

// A whole number that fits the tables' integer columns, written without blanks.
std::optional<qint64> wholeNumber(const QString &token);

// A line that could not be read, and why (the message the user is shown).
struct LineProblem {
    int line = -1; // from 0
    QString text;
    QString message;
};

// The conversion errors that stop an import: the token, then the line (numbered from 1).
QString notWholeNumberText(const QString &token, int line, const QString &lineText);
QString notNumberText(const QString &token, int line, const QString &lineText);

// ---------------------------------------------------------------------------------------------
// One day's absences (the detailed absence report)

enum class Layout {
    A, // name, number, date, type, amount
    B, // number, date, amount, type, first name, surname (high schools)
    C, // optional "... Dönem", number, name, date, type, amount, classes marked (2018)
};

// The markers of layout C ("Tanımlar").
struct Markers {
    QString dash = QStringLiteral("- ");
    QString classMark = QStringLiteral("ubes");
    QString blockEnd = QStringLiteral("T.C.");
};

// The chosen day as the report writes it: dd/mm/yyyy.
QString reportDay(const QDate &day);

struct AbsenceLine {
    int line = -1;
    AbsenceRow row;
    QString failMessage; // layout C: told when the row cannot be stored
};

struct AbsenceRead {
    QList<AbsenceLine> rows;
    std::optional<LineProblem> stop; // layouts A and B: a number that is not a whole number
    QList<LineProblem> unread;       // layout C: lines of the day that could not be read
    int headings = 0;
};

// Walks the lines (already space-normalised) as the import buttons do: a heading line turns
// reading on, the block end two lines ahead turns it off, the last line is never read. Only the
// entries of `day` become rows, each ticked.
AbsenceRead readAbsences(const QStringList &lines, Layout layout, const QDate &day, const Markers &markers = {});

// The layouts that read a pasted text (as pasted; spaces are normalised here) consistently: at
// least one entry of `day`, and every entry of the day holds a name, a type without digits and
// an amount that is a number. Lines a layout cannot read at all are left out of the judgement.
// A guess may take a layout only when it is the one listed.
QList<Layout> fittingLayouts(const QString &text, const QDate &day, const Markers &markers = {});

// ---------------------------------------------------------------------------------------------
// Students for the phone book

// One phone-book record made from a line.
struct StudentLine {
    int line = -1;
    QString ogrencino; // as read; stored only when it is a whole number
    QString adiSoyadi;
    QString sinifi;
    QString cinsiyeti;
    QString aciklama;   // the parent's name
    QStringList phones; // at most three
    // Parents report: the sequence number stands where the method's form writes it and agrees
    // with the record's place in its class (methods 1 and 3: the first token ends with the number
    // the method counted).
    bool sequenceFits = true;
};

// Class lists of the whole school: "... SINIF / A ŞUBESI" lines set the class, lines numbered
// 1 to 80 become students. `counted` counts the numbered lines.
struct ClassListRead {
    QList<StudentLine> students;
    QList<LineProblem> unread; // numbered lines with neither a school number nor a name
    int counted = 0;
};
ClassListRead readClassLists(const QStringList &lines);

// The parents report: line picker and methods.
struct LinePick {
    int tc = 1;   // "T.C. yazan satır no?"
    int sube = 4; // "Şubesi yazan satır no?"
    int veli = 8; // "Veli Adı Soyadı yazan satır no?"
};
struct PickCheck {
    bool tc = false, sube = false, veli = false;
    bool allGreen() const { return tc && sube && veli; }
};
// Whether the chosen line, lower-cased, holds "t.c.", "ubes" and " soyad".
bool pickMatches(const QString &line, int box); // box 0, 1, 2
PickCheck checkPick(const QStringList &lines, const LinePick &pick);

// The marks taken from the picked lines.
struct ParentMarks {
    QString subebilgisi;  // six characters from one before "UBES" ("Şubesi")
    QString velibilgisi;  // the heading line's first 15 characters
    QString bitisbilgisi; // the T.C. line's first 10 characters
};
// Empty unless all three picked lines match.
std::optional<ParentMarks> marksFromPick(const QStringList &lines, const LinePick &pick);

enum class ParentMethod { M1, M2, M3, M4, M2004 };

// The readers; an empty line gives no record.
std::optional<StudentLine> readR1(const QString &line, int sequence, const QString &sinifi);
std::optional<StudentLine> readR2(const QString &line, int sequence, const QString &sinifi);
std::optional<StudentLine> readR4(const QString &line, int sequence, const QString &sinifi);
std::optional<StudentLine> readR6(const QString &line, int sequence, const QString &sinifi);

struct ParentWalk {
    int processed = 0;
    int failures = 0;
    bool stopped = false; // the user stopped it at the twelfth failure
};
// Stores one record; false when it cannot be stored (a failure).
using StudentSink = std::function<bool(const StudentLine &)>;
// Asked while twelve records have failed; true stops the walk.
using StopQuestion = std::function<bool()>;
// The parents report walk. The lines are normalised by the caller except for method 2004.
ParentWalk walkParents(const QStringList &lines, ParentMethod method, const ParentMarks &marks, const StudentSink &store,
                       const StopQuestion &askStop);

// The methods that read a parents report (as pasted) consistently: at least one record, and
// every record with a whole school number and its sequence number fitting. A guess may take a
// method only when it is the one listed.
QList<ParentMethod> fittingMethods(const QString &text, const ParentMarks &marks);

// The manual class list: every cleaned line that begins with a digit, read with R6.
struct ManualListRead {
    QList<StudentLine> students;
    int counted = 0;
};
ManualListRead readManualList(const QStringList &lines, const QString &sinifi);

// ---------------------------------------------------------------------------------------------
// Absence totals

enum class TotalsKind {
    Full,       // "Toplam Devamsızlıkları Güncelle >> >": numbers 1, 2 and 6
    TwoNumbers, // "2014 >>": unexcused, then the rest of the line as excused
};

struct TotalsLine {
    int line = -1;
    QString ogrencino; // as read; converted when the student is looked up
    QString name;
    double unexcused = 0;
    double excused = 0;
    double overall = 0;
    QChar separator = u',';
    bool unreadable = false; // "2014 >>": a number that cannot be read; the student stays unchanged
};

struct TotalsRead {
    QList<TotalsLine> lines;
    std::optional<LineProblem> stop; // first button: a number that cannot be read
    int blanked = 0;                 // lines left out by the line filter
};
// The lines filtered (no space, a first token not all digits, a date of `year`), then read.
TotalsRead readTotals(const QStringList &lines, TotalsKind kind, int year);
// A total written back as text with the line's decimal separator.
QString totalText(double value, QChar separator);

} // namespace lumo::pasted
