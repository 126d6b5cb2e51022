// libFuzzer target over the OpenDocument reader. The first byte chooses what the rest is:
// 0x01 the content.xml and 0x02 the META-INF/manifest.xml of an otherwise valid .ods package;
// anything else is the whole file (an .ods zip, a flat .fods or junk).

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

// Every input becomes a file at g_path, which walkWorkbook then opens and reads like any import.
// LLVMFuzzerInitialize must set the path before the first input, and each run overwrites the file
// of the one before. Packaged inputs keep the zip and the other parts valid, so mutations reach
// the XML parsers instead of failing at the container; raw inputs exercise the container and the
// format detection.
QString g_path;

// Goes in as the first part of the package, the place OpenDocument gives it.
const char kMimetype[] = "application/vnd.oasis.opendocument.spreadsheet";
const char kManifest[] =
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
    "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/></manifest:manifest>";
// A heading row and one data row with an untyped text cell and a date cell, so a fuzzed manifest
// is still followed by real cell reading.
const char kContent[] =
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
    "<table:table table:name=\"Sayfa1\"><table:table-row><table:table-cell office:value-type=\"string\"><text:p>Ad</text:p>"
    "</table:table-cell><table:table-cell office:value-type=\"string\"><text:p>Tarih</text:p></table:table-cell>"
    "</table:table-row><table:table-row><table:table-cell><text:p>Ece</text:p></table:table-cell>"
    "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-03-11\"/></table:table-row>"
    "</table:table></office:spreadsheet></office:body></office:document-content>";

void writePackage(const QByteArray &content, const QByteArray &manifest)
{
    QuaZip zip(g_path);
    if (!zip.open(QuaZip::mdCreate))
        return;
    const std::pair<const char *, QByteArray> parts[] = {
        {"mimetype", kMimetype},
        {"META-INF/manifest.xml", manifest},
        {"content.xml", content},
    };
    // A zip takes one open part at a time: file is destroyed at the end of each turn, which closes
    // its part before the next opens. zip is destroyed last and writes the central directory
    // before the reader sees the file.
    for (const auto &[name, data] : parts) {
        QuaZipFile file(&zip);
        if (file.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromLatin1(name)), nullptr, 0, 8, 1))
            file.write(data);
    }
}

void writeRaw(const uint8_t *data, size_t size)
{
    QFile f(g_path);
    // Truncation matters because a shorter input would otherwise keep the tail of a longer one.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char *>(data), qint64(size));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The process id keeps parallel fuzzing processes from overwriting each other's file.
    g_path = QDir::tempPath() + QStringLiteral("/lumo_ods_fuzz_%1.bin").arg(getpid());
    // Registered after g_path was constructed, so it runs before g_path is destroyed and can still
    // use it.
    std::atexit([] { QFile::remove(g_path); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The selector byte is dropped for the packaged forms only; writeRaw gets the whole input. The
    // size checks keep an empty input from giving a length of -1.
    const QByteArray rest(reinterpret_cast<const char *>(data + (size > 0 ? 1 : 0)), qsizetype(size > 0 ? size - 1 : 0));
    if (size > 0 && data[0] == 1)
        writePackage(rest, kManifest);
    else if (size > 0 && data[0] == 2)
        writePackage(kContent, rest);
    else
        writeRaw(data, size);

    // Smaller caps keep each run short under the sanitizer; the code paths are the same.
    lumo::SheetLimits limits;
    limits.maxCells = 100'000;
    limits.maxPartBytes = 8 * 1024 * 1024;
    limits.maxTotalBytes = 16 * 1024 * 1024;
    limits.maxTextChars = 1024 * 1024;
    walkWorkbook(g_path, limits);
    return 0;
}
