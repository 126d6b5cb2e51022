#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace lumo {

class TableView;
struct TableDef;

// The student view's filter builder, quick searches and title-click sorting. Each only builds a
// filter (or sort) text in the grammar of the table views; every value a user typed is written
// into it as one quoted value, so it can never change the condition around it.
namespace filterbuilder {

// Row 1's operator list; rows 2 to 5 list the last three as "İçeren", "Başlayan", "Biten".
const QStringList &firstRowCaptions();
const QStringList &laterRowCaptions();

enum class Join { None, Ve, Veya };

struct Row {
    QString field;   // the field box's text
    QString caption; // the chosen operator caption
    QString value;   // one value, or several separated by "#"
    Join join = Join::None;
};

// The quote of a row: empty for a column of whole or floating numbers, "'" for every other kind
// (and for a name the table lacks).
QString quoteFor(const TableDef &table, const QString &field);

// The filter text of the rows shown (row 1 and the rows after it up to the first hidden one).
// Throws DataError with MsgApplyError when a field box holds something other than a column name.
QString buildFilterText(const std::vector<Row> &rows, const TableDef &table);

// "Seçimi UYGULA" after the text was shown: applies it to the view; a text the view refuses
// throws DataError with MsgApplyError.
void apply(TableView &view, const QString &filterText);

inline const QString MsgApplyError = QStringLiteral(
    "Seçiminizde bir hata var, lütfen ontrol ediniz. Sayısal değerlere metinsel ifadeler kaullanmayınız. Benzer, "
    "başalayan ve içeren seçenekleri sadece metinsel değerlerde kullanılabilir.");
inline const QString HintDistinct = QStringLiteral("Seçebilmeniz için alanın farklı değerlerini gösterir");
inline const QString HintRemove = QStringLiteral("Bu satırdaki filtreyi kaldırır");
inline const QString FieldPrompt = QStringLiteral("Seçiniz...");
// The check-list header of a row's distinct values.
QString distinctHeader(const QString &field);

} // namespace filterbuilder

// The five quick searches of the side bar ("..: Ara-Bul") and of the main menu.
namespace quicksearch {

enum class Kind { Number, Name, Branch, Grade, Phone };
constexpr int KindCount = 5;

struct Result {
    QString boxText; // the box after the search ("," turned into ";" for the list searches)
    QString filter;  // the student filter text
};
Result build(Kind kind, const QString &boxText);

// Builds, sets and switches on the student filter; the view refuses a text it cannot use by
// throwing DataError (nothing else changes).
Result run(TableView &students, Kind kind, const QString &boxText);

// The texts in the boxes at start, and the hints put back when a box is left.
QString initialHint(Kind kind);
QString leaveHint(Kind kind);
QString label(Kind kind);

} // namespace quicksearch

// Sorting by a click on a column title.
namespace titlesort {

struct Toggle {
    QString sortText;
    bool wasInSort = false;  // the column was already in the sort text
    bool descending = false; // the column now sorts descending
};
// `SiralamayiTersCevir`: the clicked column alone (ascending) when the sort text lacks it;
// otherwise its part of the sort text turned around ("DESC" removed or " DESC" added).
Toggle siralamayiTersCevir(const QString &sortText, const QString &column);

// The click: sets the view's sort; a click on `sec` does nothing (returns an empty toggle with
// the view's sort text unchanged).
Toggle titleClick(TableView &view, const QString &column);

} // namespace titlesort

} // namespace lumo
