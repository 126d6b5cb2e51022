// A whole morning of a 3,000-student school, beside the same work done raw in the same run:
// the day's detailed e-Okul report of 400 absences opened and confirmed in the detailed absence
// window, the notices' absence types ticked, the 400 notices sent to gateway-sim and one tick of
// the delivery-state timer, all through the real windows (buttons clicked, events processed as
// the window shows). The baseline stores the same rows, writes the same sent-log rows and the
// same notified-absences file with raw SQLite and posts the same requests with curl.
#include "benchmain.h"
#include "benchschool.h"
#include "benchsim.h"
#include "uiharness.h"

#include "absence/absencelist.h"
#include "absence/absencetypes.h"
#include "core/database.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/tableview.h"
#include "messaging/gateway.h"
#include "messaging/sentlog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <array>
#include <fstream>
#include <sqlite3.h>

using namespace lumo;
using namespace lumo::test;

namespace {

int students()
{
    return bench::scaled(3000, 300);
}
int absences()
{
    return bench::scaled(400, 40);
}

// Ending in 7: gateway-sim reports numbers ending in 00 as closed and in 99 as failed.
QString phoneOf(int no)
{
    return QStringLiteral("0532%1").arg(no * 10 + 7, 7, 10, QLatin1Char('0'));
}
QString classOf(int no)
{
    return QStringLiteral("%1%2").arg(9 + no % 4).arg(QChar(u'A' + no / 4 % 8));
}

void seed(Database &db)
{
    const QStringList first = {"Ayşe", "Mehmet", "Zeynep", "Mustafa", "Elif", "Ahmet", "Büşra", "Çağrı", "Şeyma", "Ömer"};
    const QStringList last = {"Yılmaz", "Kaya", "Demir", "Şahin", "Çelik", "Öztürk", "Aydın", "Özdemir", "Arslan", "Doğan"};
    Database::Transaction tx(db);
    for (int no = 1; no <= students(); ++no)
        db.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Sinifi, Telefon1) VALUES (?,?,?,?)"),
                {no, first[no % 10] + u' ' + last[no / 10 % 10], classOf(no), phoneOf(no)});
    tx.commit();
}

// The student of the report's row `r` (1-based): spread over the school, each once.
int studentOfRow(int r)
{
    return 1 + (r * 7) % students();
}

struct Morning {
    UiHarness ui{options()};
    QString report = ui.fx.path(QStringLiteral("Ayrintili_Devamsizlik.xlsx"));
    QDate day = ui.fx.clock.today();
    bool ok = false;

    static UiHarness::Options options()
    {
        UiHarness::Options o{true, {}, seed, true};
        o.sim.credit = 1'000'000'000LL;
        o.sim.journal = true; // the baseline posts what the program posted
        return o;
    }

    Morning()
    {
        // The program's default: the cost of every sending is asked.
        ui.ctx->settings->setSetting(setting::CostQuestionFrom, QStringLiteral("0"));
        ok = writeReport();
    }

    // e-Okul's detailed report of the day, written as a workbook.
    bool writeReport()
    {
        const QString commands = ui.fx.path(QStringLiteral("cells.txt"));
        {
            std::ofstream out(commands.toStdString());
            out << "sheet\tSheet1\n";
            const char *headings[] = {"Sıra", "Öğrenci No", "ADI SOYADI", "SINIFI", "TARİHİ", "TÜRÜ", "GÜN SAYISI"};
            for (int c = 0; c < 7; ++c)
                out << "s\t0\t" << c << '\t' << headings[c] << '\n';
            const int serial = int(QDate(1899, 12, 30).daysTo(day));
            for (int r = 1; r <= absences(); ++r) {
                const int no = studentOfRow(r);
                const QString cls = classOf(no);
                out << "n\t" << r << "\t0\t" << r << "\n";
                out << "n\t" << r << "\t1\t" << no << "\n";
                out << "s\t" << r << "\t2\tÖğrenci " << no << "\n";
                out << "s\t" << r << "\t3\t" << cls.chopped(1).toStdString() << '/' << cls.right(1).toStdString() << "\n";
                out << "n\t" << r << "\t4\t" << serial << "\tdd.mm.yyyy\n";
                out << "s\t" << r << "\t5\t" << (r % 3 ? "D" : "ÖY") << "\n";
                out << "n\t" << r << "\t6\t" << (r % 3 ? "1" : "0.5") << "\n";
            }
        }
        const QString shell = QStringLiteral("'%1' '%2' < '%3'").arg(QStringLiteral(LUMO_XLSXWRITE), report, commands);
        return QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), shell}) == 0 && QFile::exists(report);
    }

    template <typename T>
    T *in(QWidget *w, const char *name)
    {
        return w->findChild<T *>(QString::fromLatin1(name));
    }

    QString notifiedFile() const { return ui.ctx->folder().dataFile(QStringLiteral("bildirilenler.lst")); }

    // Before each morning: no notice sent today yet, no sent-log row.
    void newDay()
    {
        QFile::remove(notifiedFile());
        ui.store().contacts().exec(QStringLiteral("DELETE FROM mesajlar"));
        ui.lastLog();
        ui.prompter().clear();
        ui.prompter().queueAsk(true); // "... Gönderilsin mi?": the cost of the sending
    }

    // The morning as the user goes through it; returns what went wrong, empty when nothing did.
    QString run()
    {
        TfDevamIlk *w = ui.devamIlk.get();
        w->show();
        QApplication::processEvents();
        in<QLineEdit>(w, "Edit1")->setText(report);
        in<QPushButton>(w, "SpeedButton3")->click(); // "1/4 Devam >> >"
        QApplication::processEvents();
        in<QPushButton>(w, "SpeedButton2")->click(); // "2/4 Tarihi Onaylıyorum >> >>"
        QApplication::processEvents();
        in<QPushButton>(w, "SpeedButton8")->click(); // "3/4 Öğrenciler Seçildi, DEVAM >> >"
        QApplication::processEvents();
        auto *types = in<QListWidget>(w, "CheckListBox1");
        const AbsenceTypes known;
        for (const char *code : {"D", "ÖY"})
            types->item(known.find(QString::fromUtf8(code)))->setCheckState(Qt::Checked);
        QApplication::processEvents();
        in<QPushButton>(w, "SpeedButton4")->click(); // "4/4 Bildirimleri GÖNDER "
        QApplication::processEvents();
        // One tick of the main window's delivery-state timer.
        QTimer *timer = ui.form1->TimerYenile();
        if (!timer->isActive())
            return QStringLiteral("the delivery-state timer did not start");
        QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
        QApplication::processEvents();
        w->hide();
        return {};
    }

    // What the morning left: the notices delivered, the timer stopped.
    QString check()
    {
        TableView &log = ui.lastLog();
        if (log.isEmpty())
            return QStringLiteral("no sent-log row");
        if (log.text(u"durumu") != durum::Closed)
            return QStringLiteral("log row: ") + log.text(u"durumu");
        qint64 delivered = 0;
        for (const QVariant &v : ui.store().contacts().firstColumn(QStringLiteral("SELECT iletilen FROM mesajlar")))
            delivered += v.toLongLong();
        if (delivered != absences())
            return QStringLiteral("%1 delivered: ").arg(delivered) + ui.prompter().texts().join(u" / ").left(600);
        if (ui.form1->TimerYenile()->isActive())
            return QStringLiteral("timer still running");
        int asked = 0;
        for (const TestPrompter::Record &r : ui.prompter().records())
            asked += r.kind == TestPrompter::Kind::Ask;
        if (asked != 1)
            return QStringLiteral("%1 questions: ").arg(asked) + ui.prompter().texts().join(u" / ").left(600);
        return {};
    }
};

Morning &morning()
{
    return bench::shared<Morning>();
}

qsizetype g_journalFrom = 0, g_journalTo = 0;

void WholeMorning(benchmark::State &state)
{
    Morning &m = morning();
    if (!m.ok) {
        bench::fail(state, "report not written");
        return;
    }
    QString problem;
    for (auto _ : state) {
        state.PauseTiming();
        m.newDay();
        g_journalFrom = m.ui.sim->journal().size();
        state.ResumeTiming();
        problem = m.run();
        state.PauseTiming();
        if (problem.isEmpty())
            problem = m.check();
        state.ResumeTiming();
        if (!problem.isEmpty())
            break;
    }
    if (!problem.isEmpty()) {
        bench::fail(state, qPrintable(problem));
        return;
    }
    g_journalTo = m.ui.sim->journal().size();
    QStringList paths;
    for (const GatewaySim::Request &r : m.ui.sim->journal().mid(g_journalFrom))
        paths << r.method + u' ' + r.path;
    state.SetLabel(paths.join(u", ").toStdString());
    state.counters["requests"] = double(g_journalTo - g_journalFrom);
    state.counters["notices"] = double(absences());
}

// A raw SQLite file of its own, with the program's engine settings.
struct RawFile {
    explicit RawFile(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    ~RawFile() { sqlite3_close(db); }
    void exec(const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        return st;
    }
    sqlite3 *db = nullptr;
};

void bindText(sqlite3_stmt *st, int i, const std::string &s)
{
    sqlite3_bind_text(st, i, s.c_str(), int(s.size()), SQLITE_STATIC);
}

void WholeMorning_baseline(benchmark::State &state)
{
    Morning &m = morning();
    if (!bench::CurlPosts().available() || g_journalTo <= g_journalFrom) {
        bench::fail(state, "curl or the program's requests missing");
        return;
    }
    // The requests of the program's last morning, the password put back where the journal hides
    // it: the sendings' posts, then the delivery-state round's questions.
    bench::CurlPosts sends;
    QStringList questions;
    const auto journal = m.ui.sim->journal();
    const QString password = m.ui.sim->options().password;
    for (qsizetype i = g_journalFrom; i < g_journalTo; ++i) {
        const GatewaySim::Request &r = journal[i];
        if (r.method == u"GET") {
            const auto q = [&](const char *name) { return r.query.value(QString::fromLatin1(name)).toString(); };
            questions << gateway::deliveryStateUrl(m.ui.sim->url(r.path), q("kullanici"), password, q("onaykodu"),
                                                   q("durum"));
            continue;
        }
        Pieces fields;
        for (const Piece &f : r.fields)
            fields.append({f.first, f.first == u"sf" ? password : f.second});
        sends.add(fields, m.ui.sim->url(r.path));
    }

    // The rows the program stored and wrote, read back to be written again.
    const QList<AbsenceRow> rows = allAbsenceRows(m.ui.store().devamBuffer());
    std::vector<std::array<std::string, 5>> texts;
    for (const AbsenceRow &r : rows)
        texts.push_back({r.adisoyadi.toStdString(), r.sinifi.toStdString(), r.tarihi.toStdString(), r.turu.toStdString(),
                         r.miktari.toStdString()});
    struct LogRow {
        std::string tarihsaat, mesaj, durumu, pus_id, kime;
        qint64 mesajadedi, iletilen;
    };
    std::vector<LogRow> logRows;
    {
        bench::RawDb program(m.ui.ctx->folder().contactDatabase());
        const auto text = [](sqlite3_stmt *st, int c) {
            const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
            return std::string(p ? p : "");
        };
        program.run("SELECT tarihsaat, mesaj, durumu, pus_id, kime, mesajadedi, iletilen FROM mesajlar ORDER BY id", {},
                    [&](sqlite3_stmt *st) {
                        logRows.push_back({text(st, 0), text(st, 1), text(st, 2), text(st, 3), text(st, 4),
                                           sqlite3_column_int64(st, 5), sqlite3_column_int64(st, 6)});
                    });
    }
    QByteArray notified;
    {
        QFile f(m.notifiedFile());
        if (f.open(QIODevice::ReadOnly))
            notified = f.readAll();
    }
    const std::string day = m.day.toString(QStringLiteral("dd.MM.yyyy")).toStdString();

    // The absence list and the school's database as files of their own.
    const QString contacts = m.ui.fx.path(QStringLiteral("raw_vt.db"));
    QFile::remove(contacts);
    QFile::copy(m.ui.ctx->folder().contactDatabase(), contacts);
    RawFile absence(m.ui.fx.path(QStringLiteral("raw_devam.db")));
    absence.exec("DROP TABLE IF EXISTS d; CREATE TABLE d (sec smallint NOT NULL DEFAULT 0, ogrencino integer, adisoyadi "
                 "text, sinifi text, tarihi text, turu text, miktari text); CREATE UNIQUE INDEX d_key ON d (ogrencino, "
                 "tarihi)");
    RawFile school(contacts);
    sqlite3_stmt *clear = absence.prepare("DELETE FROM d WHERE tarihi = ?");
    sqlite3_stmt *insert = absence.prepare("INSERT INTO d VALUES (1,?,?,?,?,?,?)");
    sqlite3_stmt *ticked = absence.prepare("SELECT ogrencino, turu, miktari FROM d WHERE sec = 1 AND tarihi = ?");
    sqlite3_stmt *directory = school.prepare("SELECT ogrencino, AdiSoyadi, Sinifi, Telefon1 FROM teldefteri");
    sqlite3_stmt *logInsert = school.prepare(
        "INSERT INTO mesajlar (tarihsaat, mesaj, mesajadedi, durumu, kime) VALUES (?,?,?,?,?)");
    sqlite3_stmt *logSent = school.prepare("UPDATE mesajlar SET durumu = ?, pus_id = ? WHERE id = ?");
    sqlite3_stmt *logState = school.prepare("UPDATE mesajlar SET durumu = ?, iletilen = ? WHERE id = ?");
    const QString curlPath = QStandardPaths::findExecutable(QStringLiteral("curl"));
    const QString notifiedCopy = m.ui.fx.path(QStringLiteral("raw_bildirilenler.lst"));

    QString lastSend, lastState;
    qint64 curlNs = 0; // of the whole: the curl processes
    for (auto _ : state) {
        // The day's rows into the list.
        sqlite3_exec(absence.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        bindText(clear, 1, day);
        sqlite3_step(clear);
        sqlite3_reset(clear);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            sqlite3_bind_int64(insert, 1, rows[i].ogrencino);
            for (int c = 0; c < 5; ++c)
                bindText(insert, 2 + c, texts[size_t(i)][size_t(c)]);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(absence.db, "COMMIT", nullptr, nullptr, nullptr);
        // The ticked rows and the students' numbers, for the notices.
        bindText(ticked, 1, day);
        while (sqlite3_step(ticked) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_text(ticked, 1));
        sqlite3_reset(ticked);
        while (sqlite3_step(directory) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_text(directory, 3));
        sqlite3_reset(directory);
        // Each request's log row, the request, its answer in the row; the told absences kept.
        std::vector<sqlite3_int64> ids;
        const std::string waiting = durum::Waiting.toStdString(); // bound without a copy: outlives the steps
        for (const LogRow &r : logRows) {
            bindText(logInsert, 1, r.tarihsaat);
            bindText(logInsert, 2, r.mesaj);
            sqlite3_bind_int64(logInsert, 3, r.mesajadedi);
            bindText(logInsert, 4, waiting);
            bindText(logInsert, 5, r.kime);
            sqlite3_step(logInsert);
            sqlite3_reset(logInsert);
            ids.push_back(sqlite3_last_insert_rowid(school.db));
        }
        QElapsedTimer posting;
        posting.start();
        lastSend = sends.postAll();
        curlNs += posting.nsecsElapsed();
        for (size_t i = 0; i < logRows.size(); ++i) {
            bindText(logSent, 1, waiting);
            bindText(logSent, 2, logRows[i].pus_id);
            sqlite3_bind_int64(logSent, 3, ids[i]);
            sqlite3_step(logSent);
            sqlite3_reset(logSent);
        }
        {
            QFile f(notifiedCopy);
            if (f.open(QIODevice::WriteOnly))
                f.write(notified);
        }
        posting.restart();
        for (const QString &url : questions) {
            QProcess p;
            p.start(curlPath, {QStringLiteral("-s"), url});
            p.waitForFinished(120000);
            lastState = QString::fromUtf8(p.readAllStandardOutput());
        }
        curlNs += posting.nsecsElapsed();
        // The delivery states of the round.
        for (size_t i = 0; i < logRows.size(); ++i) {
            bindText(logState, 1, logRows[i].durumu);
            sqlite3_bind_int64(logState, 2, logRows[i].iletilen);
            sqlite3_bind_int64(logState, 3, ids[i]);
            sqlite3_step(logState);
            sqlite3_reset(logState);
        }
    }
    for (sqlite3_stmt *st : {clear, insert, ticked, directory, logInsert, logSent, logState})
        sqlite3_finalize(st);
    state.counters["requests"] = double(sends.count() + questions.size());
    state.SetLabel(std::to_string(sends.count()) + " posts, last answer " + lastSend.left(12).toStdString() + "; " +
                   std::to_string(questions.size()) + " state questions, last answer " + lastState.left(12).toStdString());
    state.counters["notices"] = double(rows.size());
    state.counters["curl_ms"] = double(curlNs) / 1e6 / double(state.iterations());
}

} // namespace

BENCHMARK(WholeMorning)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::scaled(5, 1));
BENCHMARK(WholeMorning_baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::scaled(5, 1));

LUMO_BENCHMARK_MAIN(QApplication)
