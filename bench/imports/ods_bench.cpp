// Reading a 20,000-row x 12-column OpenDocument spreadsheet.
//   OdsRead beside OdsRead_baseline: LibreOffice's own conversion of the same file to CSV
//   (soffice --headless --convert-to csv, Debian's libreoffice-calc-nogui), as a process.
// Ours reads every cell as its typed value. The .ods is written at start into a temporary folder
// as LibreOffice writes one (typed cells with their shown text, a date style, the empty rows to
// the end of the sheet repeated); LibreOffice then converts it once untimed, so that its profile
// is made before the timed runs. Without soffice the baseline is reported as an error and the
// program still ends with 0: LibreOffice is no dependency of the build.

#include "benchmain.h"
#include "imports/sheetreader.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <chrono>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// posix_spawnp takes the environment as an argument; soffice gets this process's own.
extern char **environ;

namespace {

// Data rows without the heading. The sheet's contents, the CSV check and the cell check all use
// this count and must agree.
int rowCount()
{
    return lumo::bench::scaled(20000, 500);
}
// The filler of 16372 columns in row() and contentXml() goes with this: 12 + 16372 = 16384. A
// change here needs both fillers and the cells of row() changed too.
constexpr int kColumns = 12;

const char *const kHeadings[kColumns] = {"S.No", "Öğrenci No", "Adı Soyadı", "Sınıfı",   "Tarih",    "Türü",
                                         "Gün",  "Veli Tel",   "Veli Adı",   "Açıklama", "Cinsiyet", "Puan"};

// The value is written with a point and the shown text with a comma: 0.5 gives office:value "0.5"
// and the text "0,5". 15 digits keep a phone number such as 5320000001 whole, without an exponent.
void number(std::string &out, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    std::string shown = buf;
    for (char &c : shown)
        if (c == '.')
            c = ',';
    out += "<table:table-cell office:value-type=\"float\" office:value=\"";
    out += buf;
    out += "\" calcext:value-type=\"float\"><text:p>" + shown + "</text:p></table:table-cell>";
}

// The string goes into the XML as it is, so callers must pass text without markup characters such
// as the ampersand.
void text(std::string &out, const std::string &s)
{
    out += "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\"><text:p>" + s +
        "</text:p></table:table-cell>";
}

// The attribute holds the ISO date and the paragraph the shown one: 2024-01-10 and 10.01.2024. The
// style ce1 is defined in contentXml().
void date(std::string &out, const QDate &d)
{
    out += "<table:table-cell table:style-name=\"ce1\" office:value-type=\"date\" office:date-value=\"" +
        d.toString(Qt::ISODate).toStdString() + "\" calcext:value-type=\"date\"><text:p>" +
        d.toString(QStringLiteral("dd.MM.yyyy")).toStdString() + "</text:p></table:table-cell>";
}

// The same cells as the workbook benchmark of the other kinds.
void row(std::string &out, int r)
{
    out += "<table:table-row table:style-name=\"ro1\">";
    number(out, r);
    number(out, 1000 + r);
    text(out, "ÖĞRENCİ " + std::to_string(r) + " ADI SOYADI");
    // Row 7 gives 9 + 3 = 12 and the letter B: "12/B".
    text(out, std::to_string(9 + r % 4) + "/" + char('A' + r % 6));
    // Counted from the spreadsheets' day zero, so row 1 has serial 45301, which is 10 January
    // 2024. The dates repeat after 200 rows.
    date(out, QDate(1899, 12, 30).addDays(45300 + r % 200));
    text(out, r % 3 ? "Ö" : "ÖY");
    number(out, r % 2 ? 1.0 : 0.5);
    number(out, 5320000000.0 + r);
    text(out, "VELİ " + std::to_string(r));
    text(out, "Açıklama metni " + std::to_string(r % 50));
    text(out, r % 2 ? "Kız" : "Erkek");
    number(out, (r % 100) + 0.25);
    out += "<table:table-cell table:number-columns-repeated=\"16372\"/></table:table-row>";
}

std::string contentXml()
{
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
        "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" office:version=\"1.3\">"
        "<office:automatic-styles><number:date-style style:name=\"N37\"><number:day number:style=\"long\"/>"
        "<number:text>.</number:text><number:month number:style=\"long\"/><number:text>.</number:text>"
        "<number:year number:style=\"long\"/></number:date-style>"
        "<style:style style:name=\"ce1\" style:family=\"table-cell\" style:parent-style-name=\"Default\" "
        "style:data-style-name=\"N37\"/><style:style style:name=\"ro1\" style:family=\"table-row\"/>"
        "</office:automatic-styles><office:body><office:spreadsheet><table:table table:name=\"Sayfa1\">"
        "<table:table-column table:number-columns-repeated=\"16384\"/><table:table-row table:style-name=\"ro1\">";
    for (const char *h : kHeadings)
        text(out, h);
    out += "<table:table-cell table:number-columns-repeated=\"16372\"/></table:table-row>";
    for (int r = 1; r <= rowCount(); ++r)
        row(out, r);
    // Fills the sheet to its 1,048,576 rows: 1 heading, 20,000 rows of data and 1,028,575 repeated
    // empty ones. A reader that expanded the repeats would have over a million rows to go through.
    out += "<table:table-row table:style-name=\"ro1\" table:number-rows-repeated=\"" + std::to_string(1048575 - rowCount()) +
        "\"><table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>"
        "</table:table></office:spreadsheet></office:body></office:document-content>";
    return out;
}

// Gives false as soon as a part cannot be opened or is not written in full.
bool writeOds(const QString &path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    const std::string content = contentXml();
    const std::pair<const char *, QByteArray> parts[] = {
        {"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
        {"META-INF/manifest.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
         "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\">"
         "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
         "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/></manifest:manifest>"},
        {"content.xml", QByteArray::fromStdString(content)},
    };
    for (const auto &[name, data] : parts) {
        // Made anew for each part: its destructor closes the entry, and the archive takes only one
        // open entry at a time.
        QuaZipFile file(&zip);
        const bool stored = std::string(name) == "mimetype"; // the first part, uncompressed
        // Method 8 is deflate, here at level 6; method 0 stores the bytes unchanged.
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromLatin1(name)), nullptr, 0, stored ? 0 : 8,
                       stored ? 0 : 6) ||
            file.write(data) != data.size())
            return false;
    }
    zip.close();
    // Asked after close(), which writes the archive's directory and can itself fail.
    return zip.getZipError() == 0;
}

// Runs a program found through PATH and waits for it to end. Gives its exit code, or -1 when it
// could not be started or was ended by a signal.
int run(const std::vector<std::string> &args)
{
    // The pointers lead into args, which outlives the call; posix_spawnp wants them non-const.
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    // The argument list ends with a null pointer.
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Files {
    QTemporaryDir dir;
    QString ods;
    QString soffice;
    bool written = false;
    bool converted = false;

    // The conversion, UTF-8 so that the Turkish letters survive, with a profile of its own.
    int convert() const
    {
        // LibreOffice names its output after the source, so liste.ods becomes the liste.csv that
        // csv() points to.
        return run({soffice.toStdString(),
                    "-env:UserInstallation=file://" + dir.filePath(QStringLiteral("profile")).toStdString(), "--headless",
                    "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1", "--outdir",
                    dir.filePath(QStringLiteral("csv")).toStdString(), ods.toStdString()});
    }
    QString csv() const { return dir.filePath(QStringLiteral("csv/liste.csv")); }

    Files()
    {
        ods = dir.filePath(QStringLiteral("liste.ods"));
        written = writeOds(ods);
        if (!written)
            std::fprintf(stderr, "cannot write the .ods\n");
        soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        // The heading counts as a line too, so 20,000 rows must give 20,001. Without soffice, or
        // without an .ods, nothing is run and converted stays false.
        if (written && !soffice.isEmpty())
            converted = convert() == 0 && csvLines() == rowCount() + 1;
    }
    // LibreOffice read every row of the file when its CSV holds them all.
    int csvLines() const
    {
        QFile f(csv());
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        // No cell holds a line break, so each newline ends one row. A missing CSV gives -1 above,
        // which never equals the expected count.
        return int(f.readAll().count('\n'));
    }
};

Files &files()
{
    return lumo::bench::shared<Files>();
}

// The steady clock does not jump when the system time is set.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void OdsRead(benchmark::State &state)
{
    if (!files().written) {
        lumo::bench::fail(state, "cannot write the .ods");
        return;
    }
    qint64 cells = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Opened again in each iteration, so that opening and reading the file are timed along
        // with the cells.
        const auto rows = lumo::Workbook::open(files().ods)->sheet(QStringLiteral("Sayfa1"));
        // Starts over each time: the check after the loop is on the last iteration alone.
        cells = 0;
        qint64 touched = 0;
        for (rows->first(); !rows->eof(); rows->next())
            for (int c = 1; c <= rows->columnCount(); ++c) {
                // The sum of the types uses each cell, so the compiler cannot drop the reads.
                touched += rows->cell(c).type;
                ++cells;
            }
        benchmark::DoNotOptimize(touched);
        state.SetIterationTime(secondsSince(start));
    }
    // 20,000 rows of 12 columns make 240,000 cells. The heading is not in that count, and neither
    // may the repeated empty rows and columns be.
    if (cells != qint64(rowCount()) * kColumns)
        lumo::bench::fail(state, "not every cell read");
    state.counters["cells"] = double(cells);
}

void OdsRead_baseline(benchmark::State &state)
{
    // Asked before converted, which is false without soffice as well and would turn a missing
    // program into a failure.
    if (files().soffice.isEmpty()) {
        // Reported, not failed: the program's own figure stands without LibreOffice.
        state.SkipWithError("soffice not found (Debian: libreoffice-calc-nogui)");
        return;
    }
    if (!files().converted) {
        lumo::bench::fail(state, "soffice could not convert the .ods, or lost rows");
        return;
    }
    for (auto _ : state) {
        // The old CSV goes before the clock starts; the existence check below then proves that
        // this run wrote one.
        QFile::remove(files().csv());
        const auto start = std::chrono::steady_clock::now();
        if (files().convert() != 0 || !QFile::exists(files().csv())) {
            lumo::bench::fail(state, "soffice could not convert the .ods");
            break;
        }
        state.SetIterationTime(secondsSince(start));
    }
}

// Manual time takes the wall-clock seconds set in the loops. The baseline works in another
// process, whose CPU time would not show up here.
BENCHMARK(OdsRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lumo::bench::scaled(5, 1));
BENCHMARK(OdsRead_baseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lumo::bench::scaled(3, 1));

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    lumo::bench::tearDownShared();
    benchmark::Shutdown();
    // Failures given to bench::fail make the exit code 1; a missing soffice does not, as it is
    // only reported as skipped.
    return lumo::bench::anyFailed() ? 1 : 0;
}
