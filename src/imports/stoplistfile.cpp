#include "stoplistfile.h"

#include "sheetreader.h"

#include "core/errors.h"
#include "core/textfile.h"
#include "messaging/stoplist.h"

namespace lumo {

namespace {
std::unique_ptr<SheetRows> firstSheet(const QString &path)
{
    const auto book = Workbook::open(path);
    const QStringList names = book->sheetNames();
    if (names.isEmpty())
        throw DataError(QStringLiteral("%1 dosyasında sayfa yok.").arg(path));
    return book->sheet(names.front());
}
} // namespace

bool isWorkbookPath(const QString &path)
{
    return path.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive) ||
        path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
}

QStringList stopListColumns(const QString &path)
{
    return firstSheet(path)->columnNames();
}

QStringList stopListNumbers(const QString &path, const QString &column)
{
    if (!isWorkbookPath(path))
        return numbersInText(textfile::read(path).text);
    const auto rows = firstSheet(path);
    const QStringList columns = rows->columnNames();
    if (columns.isEmpty())
        return {};
    const QString name = column.isEmpty() ? columns.front() : column;
    if (!rows->hasColumn(name))
        throw DataError(stoplistfile::MsgNoColumn.arg(name, columns.join(QStringLiteral(", "))));
    QStringList out;
    for (rows->first(); !rows->eof(); rows->next()) {
        const Cell c = rows->cell(name);
        // A number typed into a cell is read as a number: its digits, without a fraction.
        if (c.isEmpty())
            continue;
        const auto whole = c.type == Cell::Number ? c.toWholeNumber() : std::nullopt;
        QString text = whole ? QString::number(*whole) : c.toText();
        text = cleanNumber(text.trimmed());
        if (!text.isEmpty())
            out << text;
    }
    return out;
}

} // namespace lumo
