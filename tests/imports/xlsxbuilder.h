#pragma once

// Builds small .xlsx files from XML text, for cases a writer library cannot produce (sparse
// cells, inline and rich text, error cells, 1904 dates, hostile parts).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace lumo::test {

struct ZipPart {
    QString name;
    QByteArray data;
    // When set, the entry is stored as given (raw deflate data) and declares this size instead
    // of its real one.
    qint64 declaredSize = -1;
};

void writeZip(const QString &path, const std::vector<ZipPart> &parts);

struct XlsxContent {
    struct Sheet {
        QString name;
        QString cells; // the content of <sheetData>
    };
    std::vector<Sheet> sheets;
    QStringList sharedStrings; // the content of each <si>
    QString numFmts;           // <numFmt .../> elements
    std::vector<int> cellXfs;  // numFmtId of each cell format
    bool date1904 = false;
};

// The parts of a minimal workbook for the book; tests may change them before writing.
std::vector<ZipPart> xlsxParts(const XlsxContent &book);
void writeXlsx(const QString &path, const XlsxContent &book);

// Raw deflate data of the bytes (no zlib header), for ZipPart::declaredSize.
QByteArray rawDeflate(const QByteArray &bytes);

} // namespace lumo::test
