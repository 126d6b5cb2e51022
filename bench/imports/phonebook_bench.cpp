// Imports into the phone book, each beside the raw SQLite statements that store the same values
// in the same run (a second connection to the same file, prepared statements, one transaction).
//   AbsenceTotals: a 5,000-row absence-totals workbook into a 5,000-student phone book, first
//     term with the zero-fill, beside 5,000 UPDATEs by ogrencino (goal: within 2x).
//   Registration: a 20,000-row registration form into an empty phone book, beside 20,000 INSERTs
//     (goal: under 2 s; the ratio is the figure to watch).
// The sheets are opened before timing; their cells are read inside it on both sides (the
// baselines read them as the imports do), then the import's own work (lookups by ogrencino,
// conversions, writes, the views re-read) beside the raw statements.

#include "benchmain.h"
#include "benchprompter.h"

#include "core/database.h"
#include "core/installation.h"
#include "core/seams.h"
#include "core/settings.h"
#include "core/store.h"
#include "core/tableview.h"
#include "imports/eslfile.h"
#include "imports/phonebookimport.h"
#include "imports/sheetreader.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <sqlite3.h>

using namespace lumo;

namespace {

// The phone book's students have the numbers 1 to 5000 and the registrations 100001 to 120000.
// clearRegistrations() tells them apart by number, so the two ranges must not meet.
constexpr int kStudents = 5000;
constexpr int kRegistrations = 20000;

class QuietShell : public StandardShell {};

// The first name changes with each i and the last name every eight: 13 gives "GÜLŞEN ÖZTÜRK 13".
// The number at the end keeps the names unique.
std::string name(int i)
{
    static const char *first[] = {"AYŞE", "MEHMET", "İLKNUR", "ÇAĞLAR", "ŞÜKRÜ", "GÜLŞEN", "ÖMER", "ZEYNEP"};
    static const char *last[] = {"YILMAZ", "ÖZTÜRK", "KAYA", "DEMİR", "ÇELİK", "ŞAHİN", "IŞIK", "ARSLAN"};
    return std::string(first[i % 8]) + " " + last[(i / 8) % 8] + " " + std::to_string(i);
}

// Writes a workbook through the fixtures' libxlsxwriter program.
std::unique_ptr<SheetRows> writeSheet(const QString &dir, const char *file, const std::vector<std::string> &headings,
                                      int rows, const std::function<std::string(int r, int c)> &cell)
{
    // Each sheet overwrites the same command file; the program that reads it has ended before the
    // next sheet is begun.
    const std::string commands = (dir + QStringLiteral("/cells.txt")).toStdString();
    {
        // The inner block closes the stream, so the file is complete on disk before the program
        // reads it.
        std::ofstream out(commands);
        out << "sheet\tSayfa1\n";
        for (size_t c = 0; c < headings.size(); ++c)
            out << "s\t0\t" << c << '\t' << headings[c] << '\n';
        for (int r = 1; r <= rows; ++r)
            for (size_t c = 0; c < headings.size(); ++c) {
                // cell() gives a type letter, a space and the value, or an empty string for no
                // cell. A tab inside the value starts a further field: row 1 of the birth dates,
                // "n 39001", a tab and "dd.mm.yyyy", becomes the fields n, 1, 7, 39001,
                // dd.mm.yyyy.
                const std::string v = cell(r, int(c));
                if (!v.empty())
                    out << v.substr(0, 1) << '\t' << r << '\t' << c << '\t' << v.substr(2) << '\n';
            }
    }
    const std::string path = (dir + u'/' + QString::fromLatin1(file)).toStdString();
    // Built as a QString: GCC 12 warns falsely on this chain of std::string additions.
    const std::string shell = QStringLiteral("'%1' '%2' < '%3'")
                                  .arg(QString::fromUtf8(LUMO_XLSXWRITE), QString::fromStdString(path),
                                       QString::fromStdString(commands))
                                  .toStdString();
    if (std::system(shell.c_str()) != 0)
        std::fprintf(stderr, "cannot write %s\n", file);
    return Workbook::open(QString::fromStdString(path))->sheet(QStringLiteral("Sayfa1"));
}

// One phone book and two opened sheets for all four benchmarks. Imports go through store and
// baselines through raw, two connections to one file, so neither side may leave a transaction open
// when the other starts.
struct Setup {
    QTemporaryDir dir;
    ProgramFolder folder;
    bench::SilentPrompter prompter;
    QuietShell shell;
    SystemClock clock;
    std::unique_ptr<DegerDeposu> settings;
    Store store;
    std::unique_ptr<SheetRows> totals;
    std::unique_ptr<SheetRows> registration;
    sqlite3 *raw = nullptr;

    Setup()
    {
        folder = ProgramFolder(dir.filePath(QStringLiteral("program")));
        // The data files come along because BM_Registration reads its column mapping from this
        // folder.
        prepareProgramFolder(folder, QStringLiteral(LUMO_BENCH_SOURCE_DIR "/data"));
        settings = std::make_unique<DegerDeposu>(folder, shell, prompter,
                                                 std::make_unique<QSettings>(dir.filePath(QStringLiteral("registry.ini")),
                                                                             QSettings::IniFormat));
        ConnectionSettings s;
        s.driver = QStringLiteral("QSQLITE");
        s.database = folder.contactDatabase();
        store.contacts().open(s);
        {
            // Without commit() the transaction would be rolled back at the end of the block and
            // the phone book left empty.
            Database::Transaction tx(store.contacts());
            for (int i = 1; i <= kStudents; ++i)
                store.contacts().exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Sinifi, Telefon1) "
                                                     "VALUES (?,?,?,?)"),
                                      {i, QString::fromStdString(name(i)),
                                       QStringLiteral("%1/%2").arg(9 + i % 4).arg(QChar(u'A' + i % 6)),
                                       QStringLiteral("0532%1").arg(1000000 + i)});
            tx.commit();
        }
        // Opened after the commit, so the view starts with all the students in it.
        store.teldefteri().open();
        // The report lists students class by class: not in number order.
        totals = writeSheet(dir.path(), "toplam.xlsx", {"S.No", "numarasI", "Adı Soyadı", "Özürlü", "Özürsüz"}, kStudents,
                            [](int r, int c) -> std::string {
                                // 7919 shares no factor with 5000, so the 5,000 rows name each
                                // student exactly once, in scattered order: row 1 has number 2920,
                                // row 2 has 839. BM_AbsenceTotals counts on this when it expects
                                // every row to be saved.
                                const int no = 1 + (r * 7919) % kStudents;
                                switch (c) {
                                case 0:
                                    return "n " + std::to_string(r);
                                case 1:
                                    return "n " + std::to_string(no);
                                case 2:
                                    return "s " + name(no);
                                case 3:
                                    // Half days from 0 to 3: row 9 has 2 * 0.5 = 1.
                                    return "n " + std::to_string(r % 7 * 0.5);
                                default:
                                    return "n " + std::to_string(r % 11);
                                }
                            });
        registration = writeSheet(dir.path(), "kayit.xlsx",
                                  {"Sıra No", "OgrenciNo", "Adı Soyadı", "Sınıfı", "Veli Cep Telefonu", "Telefon 2",
                                   "Telefon 3", "Doğum Tarihi", "Cinsiyeti", "Açıklama"},
                                  kRegistrations, [](int r, int c) -> std::string {
                                      switch (c) {
                                      case 0:
                                          return "n " + std::to_string(r);
                                      case 1:
                                          return "n " + std::to_string(100000 + r);
                                      case 2:
                                          return "s " + name(r);
                                      case 3:
                                          return "s " + std::to_string(9 + r % 4) + "/" + char('A' + r % 6);
                                      case 4:
                                          return "s 0532" + std::to_string(2000000 + r);
                                      case 5:
                                          // Only every third row has a second phone; the others
                                          // get no cell at all, as with the third phone, which is
                                          // empty throughout.
                                          return r % 3 ? "" : "s 0312" + std::to_string(4000000 + r);
                                      case 6:
                                          return "";
                                      case 7:
                                          // A day serial with a date format: row 1 is 39001, 11
                                          // October 2006. The days repeat after 1,500 rows.
                                          return "n " + std::to_string(39000 + r % 1500) + "\tdd.mm.yyyy";
                                      case 8:
                                          return r % 2 ? "s K" : "s E";
                                      default:
                                          return r % 5 ? "" : "s servis";
                                      }
                                  });
        // The baselines' own connection to the same file; it waits up to five seconds for a lock
        // held by the store.
        sqlite3_open_v2(folder.contactDatabase().toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(raw, 5000);
    }
    // The destructor's body runs before the members are destroyed, so raw is closed while the
    // folder with its database still exists.
    ~Setup() { sqlite3_close(raw); }
};

Setup &setup()
{
    return lumo::bench::shared<Setup>();
}

// Uses the connection the baselines prepare their statements on, which is why a BEGIN sent here
// encloses their steps.
void rawExec(const char *sql)
{
    sqlite3_exec(setup().raw, sql, nullptr, nullptr, nullptr);
}

// Each iteration writes the same totals over the same students, so nothing has to be put back
// between iterations.
void BM_AbsenceTotals(benchmark::State &state)
{
    Setup &s = setup();
    PhoneBookImport import(s.store, *s.settings, s.prompter, s.clock);
    for (auto _ : state) {
        // The last argument asks for the zero-fill.
        const ImportResult r = import.absenceTotals(*s.totals, AbsenceVariant::FirstTerm, true);
        benchmark::DoNotOptimize(r.saved);
        if (r.saved != kStudents)
            state.SkipWithError("not every row saved");
    }
    state.SetItemsProcessed(state.iterations() * kStudents);
}

// The same values by ogrencino: name, the two counts and their sum.
void BM_AbsenceTotals_baseline(benchmark::State &state)
{
    Setup &s = setup();
    // Owns the name's bytes: the statement is bound to them without a copy, so the rows must stay
    // unchanged until it has been stepped.
    struct Row {
        qint64 no;
        QByteArray name;
        double a, b;
    };
    std::vector<Row> rows;
    sqlite3_stmt *st = nullptr;
    // Prepared once, outside the timing, and reused for every row.
    sqlite3_prepare_v2(s.raw,
                       "UPDATE teldefteri SET ogrencino=?, AdiSoyadi=?, ozurluDevamsizlik=?, ozursuzDevamsizlik=?, "
                       "toplamDevamsizlik=? WHERE ogrencino=?",
                       -1, &st, nullptr);
    for (auto _ : state) {
        // The sheet's cells read inside the timing, as the import reads them.
        rows.clear();
        // Columns count from 1, so 2 is the student number and 4 and 5 are the two absence counts.
        for (s.totals->first(); !s.totals->eof(); s.totals->next())
            rows.push_back({s.totals->integer(2), s.totals->text(3).toUtf8(), s.totals->number(4), s.totals->number(5)});
        // Takes the write lock at the start instead of at the first UPDATE.
        rawExec("BEGIN IMMEDIATE");
        for (const Row &r : rows) {
            sqlite3_bind_int64(st, 1, r.no);
            sqlite3_bind_text(st, 2, r.name.constData(), int(r.name.size()), SQLITE_STATIC);
            sqlite3_bind_double(st, 3, r.a);
            sqlite3_bind_double(st, 4, r.b);
            // The total is computed here: row 9, with 1 and 9, stores 10.
            sqlite3_bind_double(st, 5, r.a + r.b);
            sqlite3_bind_int64(st, 6, r.no);
            sqlite3_step(st);
            // A stepped statement must be reset before new values can be bound to it.
            sqlite3_reset(st);
        }
        rawExec("COMMIT");
    }
    sqlite3_finalize(st);
    // rows still holds the last iteration's sheet, so its size is the number of rows per
    // iteration.
    state.SetItemsProcessed(state.iterations() * qint64(rows.size()));
}

// Removes the registrations alone and leaves students 1 to 5000 for the absence benchmarks.
void clearRegistrations()
{
    rawExec("DELETE FROM teldefteri WHERE ogrencino > 100000");
}

void BM_Registration(benchmark::State &state)
{
    Setup &s = setup();
    const QStringList mapping = esl::read(s.folder.dataFile(esl::Registration)).lines;
    PhoneBookImport import(s.store, *s.settings, s.prompter, s.clock);
    for (auto _ : state) {
        state.PauseTiming();
        // The rows are deleted through the raw connection, behind the store's back, so the view
        // has to be refreshed before the import uses it. Both steps are untimed.
        clearRegistrations();
        s.store.teldefteri().refresh();
        state.ResumeTiming();
        const ImportResult r = import.registration(*s.registration, mapping);
        // Were registrations of an earlier iteration still there, their numbers would not be new
        // and the count would fall short.
        if (r.added != kRegistrations)
            state.SkipWithError("not every row added");
    }
    // The last iteration's rows go too, so that the next benchmark finds the phone book as Setup
    // made it.
    clearRegistrations();
    state.SetItemsProcessed(state.iterations() * kRegistrations);
}

void BM_Registration_baseline(benchmark::State &state)
{
    Setup &s = setup();
    struct Row {
        qint64 no;
        QByteArray name, cls, t1, t2, born, gender, note;
    };
    std::vector<Row> rows;
    SheetRows &sh = *s.registration;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(s.raw,
                       "INSERT INTO teldefteri (ogrencino, AdiSoyadi, Sinifi, Telefon1, Telefon2, dogumgunu, Cinsiyeti, "
                       "Aciklama) VALUES (?,?,?,?,?,?,?,?)",
                       -1, &st, nullptr);
    // Empty text is stored as NULL, which is how rows without a second phone or a note end up. The
    // lambda copies st, so it has to come after the prepare. Each parameter is bound again for
    // each row, so no value of the row before stays behind.
    auto text = [st](int i, const QByteArray &v) {
        if (v.isEmpty())
            sqlite3_bind_null(st, i);
        else
            sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_STATIC);
    };
    for (auto _ : state) {
        state.PauseTiming();
        // No view is refreshed here, as the raw statements use none.
        clearRegistrations();
        state.ResumeTiming();
        // The sheet's cells read inside the timing, as the import reads them.
        rows.clear();
        // Column 7, the third phone, is left out because the sheet never fills it. toDay() is
        // dereferenced without a check, which holds only because every row of this sheet has a
        // birth date.
        for (sh.first(); !sh.eof(); sh.next())
            rows.push_back({sh.integer(2), sh.text(3).toUtf8(), sh.text(4).toUtf8(), sh.text(5).toUtf8(), sh.text(6).toUtf8(),
                            Database::dateTimeText(sh.cell(8).toDay()->startOfDay()).toUtf8(), sh.text(9).toUtf8(),
                            sh.text(10).toUtf8()});
        // One transaction for all the rows, so SQLite writes to disk at the COMMIT and not after
        // each INSERT.
        rawExec("BEGIN IMMEDIATE");
        for (const Row &r : rows) {
            sqlite3_bind_int64(st, 1, r.no);
            text(2, r.name);
            text(3, r.cls);
            text(4, r.t1);
            text(5, r.t2);
            text(6, r.born);
            text(7, r.gender);
            text(8, r.note);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        rawExec("COMMIT");
    }
    // Finalized before the clean-up, when no row needs the statement any more.
    sqlite3_finalize(st);
    clearRegistrations();
    state.SetItemsProcessed(state.iterations() * qint64(rows.size()));
}

BENCHMARK(BM_AbsenceTotals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbsenceTotals_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Registration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Registration_baseline)->Unit(benchmark::kMillisecond);

} // namespace

LUMO_BENCHMARK_MAIN(QCoreApplication)
