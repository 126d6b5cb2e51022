#pragma once

// Numbers for the opt-out list from a file: a text file (one number per line) or one column of a
// workbook's first sheet, read by the workbook reader.

#include <QString>
#include <QStringList>

namespace lumo {

namespace stoplistfile {
inline const QString MsgNoColumn = QStringLiteral("%1 sütunu dosyanın ilk sayfasında yok. Sütunlar: %2");
} // namespace stoplistfile

// True for the workbook formats the reader opens (".xls", ".xlsx").
bool isWorkbookPath(const QString &path);
// The column names of the workbook's first sheet.
QStringList stopListColumns(const QString &path);
// The texts to add: a text file's lines (first field), or the cells of `column` (empty: the first
// column) of the workbook's first sheet. Throws FileError or DataError.
QStringList stopListNumbers(const QString &path, const QString &column = {});

} // namespace lumo
