// What the workbook fuzzers do with a file that opens: every cell of the first sheets read in
// every way the imports read it, and the day restriction the absence windows use.
#pragma once

#include "core/errors.h"
#include "imports/sheetreader.h"

#include <QDate>
#include <QString>

inline void walkWorkbook(const QString &path, const lumo::SheetLimits &limits)
{
    try {
        const auto book = lumo::Workbook::open(path, limits);
        int sheets = 0;
        for (const QString &name : book->sheetNames()) {
            if (++sheets > 4)
                break;
            const auto rows = book->sheet(name);
            const int columns = rows->columnCount();
            for (rows->first(); !rows->eof(); rows->next()) {
                for (int c = 1; c <= columns; ++c) {
                    const lumo::Cell cell = rows->cell(c);
                    (void)cell.toText();
                    (void)cell.toWholeNumber();
                    (void)cell.toNumber();
                    (void)cell.toDay();
                }
            }
            if (columns > 0) {
                rows->restrictToDay(rows->columnNames().first(), QDate(2024, 3, 11));
                rows->clearRestriction();
            }
        }
    } catch (const lumo::DataError &) {
    } catch (const lumo::FileError &) {}
}
