// libFuzzer target over both workbook readers. The first byte chooses what the rest is:
// 0x01 the XML of a worksheet and 0x02 that of a shared string table, each wrapped into an
// otherwise valid .xlsx; anything else is the whole file (.xls, .xlsx or junk).

#include "core/errors.h"
#include "imports/sheetreader.h"
#include "walkbook.h"

#include <QDir>
#include <QFile>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <cstdlib>
#include <unistd.h>

namespace {

// Each input is written to g_path as a workbook and read back through walkWorkbook. The path is
// set once by LLVMFuzzerInitialize, and the file is overwritten by each run and removed at exit.
// For the packaged forms one part comes from the fuzzer and the rest from the constants below,
// which refer to each other by part name, relationship id and index, so a change in one has to be
// matched in the others.
QString g_path;

const char kRels[] = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"x/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
// The reader gets from the sheet to its XML by r:id: rId1 is looked up in kBookRels, whose target
// worksheets/sheet1.xml is relative to xl/.
const char kWorkbook[] =
    "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Sayfa1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const char kBookRels[] = "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                         "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                         "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>";
// A cell's s attribute is an index into cellXfs, not a format number: s="1" picks the second xf,
// built-in date format 14, and s="2" the custom date and time format 164.
const char kStyles[] = "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"dd.mm.yyyy hh:mm\"/></numFmts>"
                       "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>";
// Cells with t="s" hold indexes into kStrings, so 0, 1 and 2 read as Ad, Tarih and Ece. B2 has
// date style 1, which turns 45362 into 11 March 2024.
const char kSheet[] =
    "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
    "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" s=\"1\"><v>45362</v></c></row></sheetData></worksheet>";
// A fuzzed table may have fewer than these three entries, which makes the indexes in kSheet point
// past its end.
const char kStrings[] = "<sst><si><t>Ad</t></si><si><t>Tarih</t></si><si><t>Ece</t></si></sst>";

void writePackage(const QByteArray &sheet, const QByteArray &strings)
{
    QuaZip zip(g_path);
    if (!zip.open(QuaZip::mdCreate))
        return;
    const std::pair<const char *, QByteArray> parts[] = {
        {"_rels/.rels", kRels},     {"xl/workbook.xml", kWorkbook},      {"xl/_rels/workbook.xml.rels", kBookRels},
        {"xl/styles.xml", kStyles}, {"xl/worksheets/sheet1.xml", sheet}, {"xl/sharedStrings.xml", strings},
    };
    // Each part is closed when file goes out of scope, before the next one opens, and the archive
    // is completed when zip is destroyed on return.
    for (const auto &[name, data] : parts) {
        QuaZipFile file(&zip);
        // Method 8 is deflate and level 1 its fastest setting, which keeps the cost per run low.
        if (file.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromLatin1(name)), nullptr, 0, 8, 1))
            file.write(data);
    }
}

void writeRaw(const uint8_t *data, size_t size)
{
    QFile f(g_path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char *>(data), qint64(size));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // One file per process, so parallel fuzzing processes do not disturb each other.
    g_path = QDir::tempPath() + QStringLiteral("/lumo_sheet_fuzz_%1.bin").arg(getpid());
    std::atexit([] { QFile::remove(g_path); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The size test comes first, so data[0] is not read on empty input and size - 1 cannot wrap
    // around.
    if (size > 0 && data[0] == 1)
        writePackage(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)), kStrings);
    else if (size > 0 && data[0] == 2)
        writePackage(kSheet, QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    else
        writeRaw(data, size);

    // Smaller caps keep each run short under the sanitizer; the code paths are the same.
    lumo::SheetLimits limits;
    limits.maxCells = 100'000;
    limits.maxPartBytes = 8 * 1024 * 1024;
    limits.maxTotalBytes = 16 * 1024 * 1024;
    limits.maxTextChars = 1024 * 1024;
    // walkWorkbook swallows DataError and FileError, the expected answers to bad input; any other
    // exception ends the run as a finding.
    walkWorkbook(g_path, limits);
    return 0;
}
