#include "xlsxbuilder.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <zlib.h>

#include <stdexcept>

namespace lumo::test {

QByteArray rawDeflate(const QByteArray &bytes)
{
    // qCompress gives a 4-byte length, a 2-byte zlib header, the deflate data and a 4-byte check.
    const QByteArray z = qCompress(bytes, 9);
    // Drops 6 bytes in front and 4 at the end, so a 30-byte result leaves 20 bytes of deflate
    // data.
    return z.mid(6, z.size() - 10);
}

void writeZip(const QString &path, const std::vector<ZipPart> &parts)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        throw std::runtime_error("cannot create zip");
    for (const ZipPart &part : parts) {
        QuaZipNewInfo info(part.name);
        QuaZipFile file(&zip);
        bool ok;
        // Zero counts as a declared size; a negative value selects normal compression.
        if (part.declaredSize >= 0) {
            info.uncompressedSize = ulong(part.declaredSize);
            // The final true is raw mode: QuaZip copies the bytes without compressing them and
            // records the size from info and the CRC passed here, 0. The data must therefore be
            // deflated already.
            ok = file.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, 9, true);
        } else {
            ok = file.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, 1);
        }
        // A failed open skips the write, and a short write is an error too.
        if (!ok || file.write(part.data) != part.data.size())
            throw std::runtime_error("cannot write zip entry");
        // A zip has one entry open for writing at a time, so this one ends before the next pass
        // opens another.
        file.close();
    }
    zip.close();
    // Closing writes the central directory, so the error is read after it.
    if (zip.getZipError() != 0)
        throw std::runtime_error("cannot close zip");
}

std::vector<ZipPart> xlsxParts(const XlsxContent &book)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray rns = "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const QByteArray relNs = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
    const QByteArray relType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

    std::vector<ZipPart> parts;
    parts.push_back({QStringLiteral("[Content_Types].xml"),
                     head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"});
    parts.push_back({QStringLiteral("_rels/.rels"),
                     head + "<Relationships " + relNs + "><Relationship Id=\"rId1\" Type=\"" + relType +
                         "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});

    QByteArray workbook = head + "<workbook " + ns + " " + rns + ">";
    if (book.date1904)
        workbook += "<workbookPr date1904=\"1\"/>";
    workbook += "<sheets>";
    QByteArray rels = head + "<Relationships " + relNs + ">";
    for (size_t i = 0; i < book.sheets.size(); ++i) {
        const QByteArray n = QByteArray::number(qulonglong(i + 1));
        workbook += "<sheet name=\"" + book.sheets[i].name.toHtmlEscaped().toUtf8() + "\" sheetId=\"" + n + "\" r:id=\"rId" +
            n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + relType + "worksheet\" Target=\"worksheets/sheet" + n +
            ".xml\"/>";
        parts.push_back({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                         head + "<worksheet " + ns + " " + rns + "><sheetData>" + book.sheets[i].cells.toUtf8() +
                             "</sheetData></worksheet>"});
    }
    workbook += "</sheets></workbook>";
    rels += "<Relationship Id=\"rIdS\" Type=\"" + relType + "styles\" Target=\"styles.xml\"/>";
    if (!book.sharedStrings.isEmpty()) {
        rels += "<Relationship Id=\"rIdT\" Type=\"" + relType + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
        QByteArray sst = head + "<sst " + ns + " count=\"" + QByteArray::number(book.sharedStrings.size()) +
            "\" uniqueCount=\"" + QByteArray::number(book.sharedStrings.size()) + "\">";
        for (const QString &si : book.sharedStrings)
            sst += "<si>" + si.toUtf8() + "</si>";
        parts.push_back({QStringLiteral("xl/sharedStrings.xml"), sst + "</sst>"});
    }
    rels += "</Relationships>";
    QByteArray styles = head + "<styleSheet " + ns + ">";
    if (!book.numFmts.isEmpty())
        styles += "<numFmts>" + book.numFmts.toUtf8() + "</numFmts>";
    styles += "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs>";
    styles += "<xf numFmtId=\"0\"/>";
    for (int id : book.cellXfs)
        styles += "<xf numFmtId=\"" + QByteArray::number(id) + "\" applyNumberFormat=\"1\"/>";
    styles += "</cellXfs></styleSheet>";
    parts.push_back({QStringLiteral("xl/workbook.xml"), workbook});
    parts.push_back({QStringLiteral("xl/_rels/workbook.xml.rels"), rels});
    parts.push_back({QStringLiteral("xl/styles.xml"), styles});
    return parts;
}

void writeXlsx(const QString &path, const XlsxContent &book)
{
    writeZip(path, xlsxParts(book));
}

} // namespace lumo::test
