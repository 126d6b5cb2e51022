// Spreadsheet messages, each figure beside its baseline measured in the same run.
#include "benchmain.h"
#include "benchprompter.h"
#include "benchschool.h"
#include "benchsim.h"
#include "tablesheet.h"

#include "core/database.h"
#include "core/paths.h"
#include "core/seams.h"
#include "core/store.h"
#include "imports/serbestexcel.h"
#include "messaging/batches.h"
#include "messaging/gateway.h"
#include "messaging/sendrun.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace lumo;

namespace {

// Sizes both the phone book and the sheet, and is the item count of all four benchmarks, even if
// fewer messages come out.
constexpr int Rows = 5000;

// The school of 5,000 students and a sheet of their marks in the reverse order of the table,
// so that no match is found by walking along.
struct Setup {
    // Members are initialised in the order written, and sheetPath needs dir. They are destroyed in
    // reverse, so sheet goes before dir removes the folder it was opened from.
    QTemporaryDir dir;
    QString school = bench::schoolFolder(Rows);
    QString sheetPath = dir.filePath(QStringLiteral("notlar.xlsx"));
    // The options are filled in a lambda called on the spot, because sim takes them on
    // construction. It is started only at the end of the constructor, and up keeps the result for
    // the sending benchmarks to test.
    test::GatewaySim sim{[] {
        test::GatewaySim::Options o;
        o.credit = 1'000'000'000'000LL;
        o.journal = false;
        return o;
    }()};
    bool up = false;
    Store store;
    OpenedSheet sheet;
    SerbestOptions options;

    Setup()
    {
        QList<QStringList> rows{{QStringLiteral("no"), QStringLiteral("yazili1")}};
        // Runs from number 104999 with mark 98 down to 100000 with mark 40; i % 61 keeps the marks
        // between 40 and 100.
        for (int i = Rows - 1; i >= 0; --i)
            rows << QStringList{QString::number(100000 + i), QString::number(40 + i % 61)};
        test::writeTableSheet(sheetPath, rows);
        sheet = openSerbestSheet(sheetPath, QString());
        ConnectionSettings s;
        s.driver = QStringLiteral("QSQLITE");
        s.database = ProgramFolder(school).contactDatabase();
        store.contacts().open(s);
        // The phone book field ogrencino is matched with the sheet column no, and the recipient's
        // number is then taken from Telefon1.
        options.programField = QStringLiteral("ogrencino");
        options.matchColumn = QStringLiteral("no");
        options.numberItem = QStringLiteral("Program.Telefon1");
        // Has to come after the sheet is opened, since its columns are part of the item list.
        options.items = programItems() + excelItems(*sheet.rows);
        options.templateText = templateText(QStringLiteral("Sayın Veli; öğrenciniz <# program.adisoyadi #>, \nmatematik "
                                                           "\ndersi \nsınavından <# excel.yazili1 #> almıştır, "
                                                           "bilgilerinize"));
        up = sim.start();
    }

    // Reads the phone book anew on each call, so a benchmark that times build times that read as
    // well. book is local and only lent by pointer, so the returned run must not depend on it.
    SerbestRun build(Prompter &p)
    {
        const StudentBook book = StudentBook::read(store.contacts(), studentFieldsFor(options));
        return buildSerbestRun(*sheet.rows, &book, options, p);
    }

    ListSending sending(const SerbestRun &run)
    {
        ListSending s;
        s.form = ListSending::Form::Spreadsheet;
        // Filled by position, so the values must follow the member order of the request. Texts and
        // numbers go into entries instead.
        s.request = {
            QStringLiteral("okul"), QStringLiteral("gizli"), QStringLiteral("OKUL"), serbest::Ack, {}, {}, serbest::Tur, {}};
        s.logMessage = options.templateText;
        // numbers and messages run in parallel: index i in both is the same recipient.
        for (int i = 0; i < run.count(); ++i)
            s.entries.append({run.numbers[i], run.messages[i]});
        return s;
    }
};

Setup &setup()
{
    return lumo::bench::shared<Setup>();
}

// Pressing "Bildirimleri GÖNDER ": the phone book read, the sheet matched and built, the parts
// posted with their log rows and answers.
void SerbestSend5000(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.up) {
        bench::fail(state, "gateway-sim did not start");
        return;
    }
    bench::SilentPrompter p{true};
    SystemClock clock;
    HttpClient http(std::chrono::seconds(60));
    Gateway g(http, s.sim.baseUrl(), s.sim.statusUrl());
    SendRun sender(g, s.store.mesajlar(), clock, p);
    sender.setTellUser(false);
    int sent = 0;
    for (auto _ : state) {
        const SerbestRun run = s.build(p);
        const SendResult r = sender.list(s.sending(run));
        sent = r.recipients(PartState::Accepted);
    }
    state.SetLabel(std::to_string(sent) + " accepted");
    state.SetItemsProcessed(state.iterations() * Rows);
}

// curl posting the same request bodies, part by part.
void SerbestSend5000_baseline(benchmark::State &state)
{
    Setup &s = setup();
    bench::CurlPosts curl;
    if (!s.up || !curl.available()) {
        bench::fail(state, "gateway-sim or curl missing");
        return;
    }
    bench::SilentPrompter p{true};
    // Built once before the timing, so the loop measures the posting alone, without matching or
    // log rows.
    const ListSending sending = s.sending(s.build(p));
    for (const QList<ListEntry> &part : splitListEntries(sending.entries, gateway::MaxValueLength)) {
        gateway::ListSend r = sending.request;
        for (const ListEntry &e : part) {
            // Each piece starts with its separator: messages A and B give |A|B and their numbers
            // give #n1#n2, so text and number pair up by position.
            r.msjj += u'|' + e.message;
            r.to += u'#' + e.number;
        }
        curl.add(gateway::listSendRequest(r), gateway::join(s.sim.baseUrl(), gateway::PersonalisedSendPath));
    }
    QString last;
    for (auto _ : state)
        last = curl.postAll();
    // Shows the first four characters of the last answer, then how much was posted.
    state.SetLabel(last.left(4).toStdString() + " " + std::to_string(curl.count()) + " parts " +
                   std::to_string(curl.bytes()) + " bytes");
    state.SetItemsProcessed(state.iterations() * Rows);
}

// The matching and building alone (no network), beside a hand-written loop over raw SQLite: the
// students into a hash by school number, then one message per sheet row.
void SerbestBuild5000(benchmark::State &state)
{
    Setup &s = setup();
    bench::SilentPrompter p{true};
    int n = 0;
    for (auto _ : state)
        n = s.build(p).count();
    state.SetLabel(std::to_string(n) + " messages");
    state.SetItemsProcessed(state.iterations() * Rows);
}

void SerbestBuild5000_baseline(benchmark::State &state)
{
    Setup &s = setup();
    bench::RawDb raw(ProgramFolder(s.school).contactDatabase());
    SheetRows &rows = *s.sheet.rows;
    int n = 0;
    for (auto _ : state) {
        // Filled again in each iteration, because build also reads the phone book anew each time.
        QHash<qint64, std::pair<QString, QString>> students;
        raw.run("SELECT ogrencino, AdiSoyadi, Telefon1 FROM teldefteri", {}, [&](sqlite3_stmt *st) {
            const qint64 no = sqlite3_column_int64(st, 0);
            // The first row wins if a school number occurs twice. A NULL phone becomes a null
            // QString, which counts as empty and is skipped below.
            if (!students.contains(no))
                students.insert(no,
                                {QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))),
                                 QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2)))});
        });
        QStringList messages, numbers;
        // The same rows object is walked in every iteration, so it has to go back to the first row
        // each time.
        for (rows.first(); !rows.eof(); rows.next()) {
            // Column 1 is no and column 2 is yazili1, in the order Setup wrote them. A student
            // missing from the hash, or without a phone, gets no message.
            const auto it = students.constFind(rows.text(1).toLongLong());
            if (it == students.constEnd() || it->second.isEmpty())
                continue;
            // The sentence of options.templateText with both fields filled in, written here
            // without the template's line breaks.
            messages << QStringLiteral("Sayın Veli; öğrenciniz ") + it->first +
                    QStringLiteral(", matematik dersi sınavından ") + rows.text(2) +
                    QStringLiteral(" almıştır, bilgilerinize");
            numbers << it->second;
        }
        n = int(messages.size());
    }
    state.SetLabel(std::to_string(n) + " messages");
    state.SetItemsProcessed(state.iterations() * Rows);
}

} // namespace

BENCHMARK(SerbestSend5000)->Unit(benchmark::kMillisecond);
BENCHMARK(SerbestSend5000_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(SerbestBuild5000)->Unit(benchmark::kMillisecond);
BENCHMARK(SerbestBuild5000_baseline)->Unit(benchmark::kMillisecond);

LUMO_BENCHMARK_MAIN(QCoreApplication)
