// Reading a 20,000-row x 12-column workbook in both formats.
//   XlsxRead beside XlsxRead_baseline: Debian's xlsx2csv on the same file, as a process (goal: 5x faster).
//   XlsRead beside XlsRead_baseline: a bare FreeXL loop over the same cells (goal: within 1.5x).
// Both read every cell as its typed value. Counters: peak_MiB is the rise of the peak resident
// set during one read (measured once, in a fresh run of this program, apart from the timed runs), cell_MiB the
// size of the cells' values (8 bytes a number, date or boolean, 2 bytes a character of text),
// mem_ratio their quotient (goal: under 3).
// The workbooks are written at start into a temporary folder from one list of cells: by the
// fixtures' libxlsxwriter program for the .xlsx, by Perl's Spreadsheet::WriteExcel for the .xls.

#include "benchmain.h"
#include "imports/sheetreader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <freexl.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

int rowCount()
{
    return lumo::bench::scaled(20000, 500);
}
constexpr int kColumns = 12;

// The content of a cell, the same for both writers.
struct Value {
    enum Kind { Number, Text, Date } kind;
    double number;
    std::string text;
};

Value valueAt(int r, int c)
{
    switch (c) {
    case 0:
        return {Value::Number, double(r), {}};
    case 1:
        return {Value::Number, double(1000 + r), {}};
    case 2:
        return {Value::Text, 0, "ÖĞRENCİ " + std::to_string(r) + " ADI SOYADI"};
    case 3:
        return {Value::Text, 0, std::to_string(9 + r % 4) + "/" + char('A' + r % 6)};
    case 4:
        return {Value::Date, double(45300 + r % 200), {}};
    case 5:
        return {Value::Text, 0, r % 3 ? "Ö" : "ÖY"};
    case 6:
        return {Value::Number, r % 2 ? 1.0 : 0.5, {}};
    case 7:
        return {Value::Number, 5320000000.0 + r, {}};
    case 8:
        return {Value::Text, 0, "VELİ " + std::to_string(r)};
    case 9:
        return {Value::Text, 0, "Açıklama metni " + std::to_string(r % 50)};
    case 10:
        return {Value::Text, 0, r % 2 ? "Kız" : "Erkek"};
    default:
        return {Value::Number, (r % 100) + 0.25, {}};
    }
}

const char *const kHeadings[kColumns] = {"S.No", "Öğrenci No", "Adı Soyadı", "Sınıfı",   "Tarih",    "Türü",
                                         "Gün",  "Veli Tel",   "Veli Adı",   "Açıklama", "Cinsiyet", "Puan"};

struct Files {
    QTemporaryDir dir;
    QString xlsx;
    QString xls;
    double cellBytes = 0;
};

int run(const std::vector<std::string> &args, long *maxRssKb = nullptr, const std::string &input = {})
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!input.empty())
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    pid_t pid;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (maxRssKb)
        *maxRssKb = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes the cell list in xlsxwrite.c's format and returns its path.
QString writeCommands(const QString &dir)
{
    const QString commands = dir + QStringLiteral("/cells.txt");
    std::ofstream out(commands.toStdString());
    out << "sheet\tSayfa1\n";
    for (int c = 0; c < kColumns; ++c)
        out << "s\t0\t" << c << '\t' << kHeadings[c] << '\n';
    for (int r = 1; r <= rowCount(); ++r)
        for (int c = 0; c < kColumns; ++c) {
            const Value v = valueAt(r, c);
            if (v.kind == Value::Text)
                out << "s\t" << r << '\t' << c << '\t' << v.text << '\n';
            else
                out << "n\t" << r << '\t' << c << '\t' << std::to_string(v.number)
                    << (v.kind == Value::Date ? "\tdd.mm.yyyy\n" : "\n");
        }
    return commands;
}

bool writeXlsx(const QString &path, const QString &commands)
{
    return run({LUMO_XLSXWRITE, path.toStdString()}, nullptr, commands.toStdString()) == 0;
}

bool writeXls(const QString &path, const QString &commands, const QString &dir)
{
    const QString script = dir + QStringLiteral("/writexls.pl");
    {
        std::ofstream out(script.toStdString());
        out << "use strict; use Spreadsheet::WriteExcel;\n"
               "my ($in, $file) = @ARGV; open(my $f, '<:encoding(UTF-8)', $in) or die;\n"
               "my $b = Spreadsheet::WriteExcel->new($file) or die; my $s;\n"
               "my $d = $b->add_format(num_format => 'dd.mm.yyyy');\n"
               "while (<$f>) { chomp; my ($k, $r, $c, $v, $fmt) = split /\\t/;\n"
               "  if ($k eq 'sheet') { $s = $b->add_worksheet($r) } elsif ($k eq 's') { $s->write_string($r, $c, $v) }\n"
               "  else { $s->write_number($r, $c, $v, $fmt ? $d : undef) } }\n"
               "$b->close();\n";
    }
    return run({"perl", script.toStdString(), commands.toStdString(), path.toStdString()}) == 0;
}

Files &files()
{
    static Files f = [] {
        Files files;
        files.xlsx = files.dir.filePath(QStringLiteral("liste.xlsx"));
        files.xls = files.dir.filePath(QStringLiteral("liste.xls"));
        const QString commands = writeCommands(files.dir.path());
        if (!writeXlsx(files.xlsx, commands) || !writeXls(files.xls, commands, files.dir.path()))
            std::fprintf(stderr, "cannot write the workbooks\n");
        const auto rows = lumo::Workbook::open(files.xlsx)->sheet(QStringLiteral("Sayfa1"));
        for (rows->first(); !rows->eof(); rows->next())
            for (int c = 1; c <= rows->columnCount(); ++c) {
                const lumo::Cell cell = rows->cell(c);
                if (cell.type == lumo::Cell::Text)
                    files.cellBytes += 2.0 * cell.value.toString().size();
                else if (!cell.isEmpty())
                    files.cellBytes += 8;
            }
        return files;
    }();
    return f;
}

long statusKb(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return 0;
}

// The rise of the peak resident set during one read, measured in a fresh process (this program
// run with "--peak KIND FILE") so that no heap state of the timed runs counts; that process reads
// twice and measures the second read, so the libraries' code pages do not count as data.
long peakRiseKb(const char *kind, const QString &file)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return -1;
    self[n] = 0;
    const std::string out = files().dir.filePath(QStringLiteral("peak.txt")).toStdString();
    const std::string shell = std::string("'") + self + "' --peak " + kind + " '" + file.toStdString() + "' > '" + out + "'";
    if (run({"sh", "-c", shell}) != 0)
        return -1;
    std::ifstream in(out);
    long rise = -1;
    in >> rise;
    return rise;
}

void memoryCounters(benchmark::State &state, long riseKb)
{
    const double cellBytes = files().cellBytes;
    state.counters["peak_MiB"] = riseKb / 1024.0;
    state.counters["cell_MiB"] = cellBytes / (1024.0 * 1024.0);
    state.counters["mem_ratio"] = riseKb * 1024.0 / cellBytes;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void readOurs(const QString &path)
{
    const auto rows = lumo::Workbook::open(path)->sheet(QStringLiteral("Sayfa1"));
    qint64 touched = 0;
    for (rows->first(); !rows->eof(); rows->next())
        for (int c = 1; c <= rows->columnCount(); ++c)
            touched += rows->cell(c).type;
    benchmark::DoNotOptimize(touched);
}

void readFreeXl(const QByteArray &path)
{
    const void *handle = nullptr;
    if (freexl_open(path.constData(), &handle) != FREEXL_OK)
        return;
    freexl_select_active_worksheet(handle, 0);
    unsigned int rows = 0;
    unsigned short columns = 0;
    freexl_worksheet_dimensions(handle, &rows, &columns);
    qint64 touched = 0;
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, r, c, &v) == FREEXL_OK)
                touched += v.type;
        }
    benchmark::DoNotOptimize(touched);
    freexl_close(handle);
}

void timeRuns(benchmark::State &state, const std::function<void()> &work)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        state.SetIterationTime(secondsSince(start));
    }
}

void XlsxRead(benchmark::State &state)
{
    const QString path = files().xlsx;
    timeRuns(state, [&] { readOurs(path); });
    memoryCounters(state, peakRiseKb("ours", path));
}

void XlsxRead_baseline(benchmark::State &state)
{
    const std::string out = files().dir.filePath(QStringLiteral("liste.csv")).toStdString();
    long rssKb = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (run({"xlsx2csv", files().xlsx.toStdString(), out}, &rssKb) != 0) {
            lumo::bench::fail(state, "xlsx2csv failed");
            break;
        }
        state.SetIterationTime(secondsSince(start));
    }
    state.counters["process_peak_MiB"] = rssKb / 1024.0; // the whole Python process
}

void XlsRead(benchmark::State &state)
{
    const QString path = files().xls;
    timeRuns(state, [&] { readOurs(path); });
    memoryCounters(state, peakRiseKb("ours", path));
}

void XlsRead_baseline(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(files().xls);
    timeRuns(state, [&] { readFreeXl(path); });
    memoryCounters(state, peakRiseKb("freexl", files().xls));
}

BENCHMARK(XlsxRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lumo::bench::scaled(5, 1));
BENCHMARK(XlsxRead_baseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lumo::bench::scaled(5, 1));
BENCHMARK(XlsRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lumo::bench::scaled(5, 1));
BENCHMARK(XlsRead_baseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lumo::bench::scaled(5, 1));

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::string(argv[1]) == "--peak") {
        const auto read = [&] {
            if (std::string(argv[2]) == "freexl")
                readFreeXl(QByteArray(argv[3]));
            else
                readOurs(QString::fromLocal8Bit(argv[3]));
        };
        // A first read brings the libraries' code in; only the data of the second one counts.
        read();
        malloc_trim(0);
        if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) { // resets VmHWM to VmRSS
            std::fputs("5", f);
            std::fclose(f);
        }
        const long before = statusKb("VmRSS");
        read();
        std::printf("%ld\n", statusKb("VmHWM") - before);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return lumo::bench::anyFailed() ? 1 : 0;
}
