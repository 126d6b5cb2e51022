// Pasted report figures: a class list of 3,000 students read and stored into the phone book, and
// a day's absence report of 1,000 lines read and stored into the absence list, each beside raw
// SQLite inserts of the same rows (one prepared statement in one transaction, on a second
// connection to the same file).

#include "benchmain.h"
#include "benchprompter.h"

#include "absence/absencelist.h"
#include "absence/pasteimport.h"
#include "core/database.h"
#include "core/store.h"
#include "support/programfixture.h"

#include <QCoreApplication>

#include <sqlite3.h>
#include <string>
#include <vector>

using namespace lumo;
using namespace lumo::pasted;

namespace {
// absenceText prints this date as 15/12/2026 in its lines, and the import and readAbsences are
// given it too, so the two must change together.
const QDate Day(2026, 12, 15);

// Picked by no % 6, so names repeat while the school number 1000 + no stays unique.
const char *const Names[] = {"ALİ YILMAZ", "AYŞE KAYA", "ZEYNEP ŞAHİN", "MEHMET ÖZ", "ELİF ÇELİK", "ÖMER IŞIK"};

// 40 classes of 75 students, as a whole school's class lists are copied out of the PDF.
QString classListText(int students)
{
    QString text = QStringLiteral("T.C.\r\nATATÜRK ANADOLU LİSESİ\r\nSINIF LİSTESİ\r\n");
    for (int no = 1; no <= students; ++no) {
        // Place in the class, 1 to 75: no 75 gives 75, and no 76 starts again at 1 and so opens a
        // new heading.
        const int seq = (no - 1) % 75 + 1;
        // The grade moves on with every class and the letter with every fourth: no 1 gives 9 / A,
        // no 76 gives 10 / A, no 226 gives 12 / A and no 301 gives 9 / B. Headings stay distinct
        // up to 6,000 students, after which the letters start again at A.
        if (seq == 1)
            text += QStringLiteral("%1. Sınıf / %2 Şubesi\r\nS.No Okul No Adı Soyadı Cinsiyeti\r\n")
                        .arg(9 + (no / 75) % 4)
                        .arg(QChar(u'A' + (no / 300) % 20));
        text += QStringLiteral("%1 %2 %3 %4\r\n")
                    .arg(seq)
                    .arg(1000 + no)
                    .arg(QString::fromUtf8(Names[no % 6]))
                    .arg(no % 2 ? QStringLiteral("Erkek") : QStringLiteral("Kız"));
    }
    return text + QStringLiteral("Sayfa 1\r\n");
}

// One day's report in the 2018 layout, 25 entries a page.
QString absenceText(int entries)
{
    QString text;
    for (int no = 1; no <= entries; ++no) {
        // A page heading comes before entries 1, 26, 51 and so on. Its grade follows from that
        // entry: 1 gives 10, 26 gives 11, 51 gives 12 and 76 gives 9.
        if ((no - 1) % 25 == 0)
            text += QStringLiteral("T.C.\r\nÇANKAYA KAYMAKAMLIĞI\r\n%1. Sınıf - A Şubesi\r\n"
                                   "ÖĞRENCİ NUMARASI ADI SOYADI TARİHİ TÜRÜ MİKTARI\r\n")
                        .arg(9 + no % 4);
        // Odd entries carry a whole amount, even ones a half written with a decimal comma, so the
        // reader meets both forms.
        text += QStringLiteral("2026-2027 Öğretim Yılı 1. Dönem %1 %2 15/12/2026 %3\r\n")
                    .arg(1000 + no)
                    .arg(QString::fromUtf8(Names[no % 6]))
                    .arg(no % 2 ? QStringLiteral("D 1") : QStringLiteral("ÖY 0,5"));
        if (no % 25 == 0)
            text += QStringLiteral("Sayfa\r\n15.12.2026\r\n");
    }
    return text + QStringLiteral("Sayfa\r\n15.12.2026\r\n");
}

// Holds the program's own store and absence list beside plain SQLite handles on the same two
// database files. The destructor closes the raw handles in its body, before any member goes. list
// is declared after fx and prompter, which it is set up with, so it is destroyed before them.
struct School {
    School()
    {
        fx.openContacts();
        list = std::make_unique<AbsenceList>(*fx.store, *fx.settings);
        list->connect(prompter);
        sqlite3_open(fx.folder().contactDatabase().toUtf8().constData(), &rawContacts);
        sqlite3_open(fx.folder().absenceDatabase().toUtf8().constData(), &rawAbsence);
        // Both sides write to the same files, so a raw write that meets a lock waits up to 5,000
        // ms instead of returning SQLITE_BUSY at once.
        sqlite3_busy_timeout(rawContacts, 5000);
        sqlite3_busy_timeout(rawAbsence, 5000);
    }
    ~School()
    {
        sqlite3_close(rawContacts);
        sqlite3_close(rawAbsence);
    }
    // Without this, the next iteration would bring the same school numbers to a table that already
    // holds them.
    void emptyPhoneBook() { fx.exec(QStringLiteral("DELETE FROM teldefteri")); }

    test::ProgramFixture fx;
    bench::SilentPrompter prompter;
    std::unique_ptr<AbsenceList> list;
    sqlite3 *rawContacts = nullptr;
    sqlite3 *rawAbsence = nullptr;
};

School &school()
{
    return lumo::bench::shared<School>();
}

// The rows as the readers give them, bound as UTF-8 texts.
struct RawRow {
    // Bound to parameter 1; a to e follow as parameters 2 to 6, so they must be filled in the
    // column order of the SQL given to insertRaw.
    qint64 number;
    std::string a, b, c, d, e;
};

// One transaction means one commit for the whole list instead of one for each row. IMMEDIATE takes
// the write lock at BEGIN, so any wait for the other connection comes before the first row.
void insertRaw(sqlite3 *db, const char *sql, const std::vector<RawRow> &rows)
{
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    for (const RawRow &r : rows) {
        sqlite3_bind_int64(st, 1, r.number);
        int i = 2;
        // SQLITE_STATIC keeps SQLite from copying the bytes, which holds because rows outlives the
        // statement. An empty string is bound as empty text, not as NULL.
        for (const std::string *t : {&r.a, &r.b, &r.c, &r.d, &r.e})
            sqlite3_bind_text(st, i++, t->c_str(), int(t->size()), SQLITE_STATIC);
        sqlite3_step(st);
        // A stepped statement must be reset before it can be bound again. Reset keeps the old
        // bindings, but the next row overwrites all six.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void ClassLists(benchmark::State &state)
{
    School &s = school();
    const QString text = classListText(int(state.range(0)));
    int stored = 0;
    for (auto _ : state) {
        // The deletion is kept out of the figure, here and in the baseline alike.
        state.PauseTiming();
        s.emptyPhoneBook();
        state.ResumeTiming();
        stored = importClassLists(text, *s.fx.store, s.prompter).stored;
    }
    state.SetLabel(std::to_string(stored) + " students");
    state.SetItemsProcessed(state.iterations() * stored);
}

void ClassLists_baseline(benchmark::State &state)
{
    School &s = school();
    std::vector<RawRow> rows;
    // Read once before the timing, so the loop below measures inserts alone. The temporary result
    // lives through this loop because students is a data member of it.
    for (const StudentLine &l : readClassLists(splitLines(classListText(int(state.range(0))))).students)
        rows.push_back(
            {l.ogrencino.toLongLong(), l.adiSoyadi.toStdString(), l.sinifi.toStdString(), l.cinsiyeti.toStdString(), {}, {}});
    for (auto _ : state) {
        state.PauseTiming();
        s.emptyPhoneBook();
        state.ResumeTiming();
        insertRaw(s.rawContacts,
                  "INSERT OR IGNORE INTO teldefteri (ogrencino,AdiSoyadi,Sinifi,Cinsiyeti,Aciklama,Telefon1) "
                  "VALUES (?,?,?,?,?,?)",
                  rows);
    }
    state.SetItemsProcessed(state.iterations() * qint64(rows.size()));
}

void AbsenceReport(benchmark::State &state)
{
    School &s = school();
    const QString text = absenceText(int(state.range(0)));
    int stored = 0;
    for (auto _ : state)
        stored = importPastedAbsences(text, Layout::C, Day, Markers(), *s.list, s.prompter).stored;
    state.SetLabel(std::to_string(stored) + " rows");
    state.SetItemsProcessed(state.iterations() * stored);
}

void AbsenceReport_baseline(benchmark::State &state)
{
    School &s = school();
    std::vector<RawRow> rows;
    const QString text = absenceText(int(state.range(0)));
    for (auto _ : state) {
        // The pasted text read inside the timing, as the import reads it.
        rows.clear();
        for (const AbsenceLine &l : readAbsences(splitLines(normaliseSpaces(text)), Layout::C, Day).rows)
            rows.push_back({l.row.ogrencino, l.row.adisoyadi.toStdString(), l.row.sinifi.toStdString(),
                            l.row.tarihi.toStdString(), l.row.turu.toStdString(), l.row.miktari.toStdString()});
        // Timed with the rest, and committed by itself, since insertRaw opens its transaction only
        // afterwards.
        sqlite3_exec(s.rawAbsence, "DELETE FROM devamBuffer", nullptr, nullptr, nullptr);
        insertRaw(s.rawAbsence,
                  "INSERT OR IGNORE INTO devamBuffer (ogrencino,adisoyadi,sinifi,tarihi,turu,miktari,sec) "
                  "VALUES (?,?,?,?,?,?,1)",
                  rows);
    }
    state.SetItemsProcessed(state.iterations() * qint64(rows.size()));
}

// Reading alone: the share of the figures above that is not the database.
void ReadClassLists(benchmark::State &state)
{
    const QString text = classListText(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(readClassLists(splitLines(normaliseSpaces(text))).students.size());
}

// Times the same reading call as AbsenceReport_baseline, without the conversion to std::string and
// the inserts. DoNotOptimize uses the row count, so the compiler cannot drop the work.
void ReadAbsenceReport(benchmark::State &state)
{
    const QString text = absenceText(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(readAbsences(splitLines(normaliseSpaces(text)), Layout::C, Day).rows.size());
}
} // namespace

BENCHMARK(ClassLists)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(ClassLists_baseline)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(AbsenceReport)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(AbsenceReport_baseline)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadClassLists)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadAbsenceReport)->Arg(1000)->Unit(benchmark::kMillisecond);

LUMO_BENCHMARK_MAIN(QCoreApplication)
