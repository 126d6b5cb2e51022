// The main window's everyday actions on a 50,000-student school over a school's network: the
// program's own code (store, shared views, marking and recipient lists) on PostgreSQL through a
// proxy that adds 1 ms to every round trip, beside a plain libpq client sending the same
// statements through the same proxy; and the same actions on SQLite beside raw SQLite. The
// round trips of each action are counted by the proxy ("round_trips" per action).
#include "actionstatements.h"
#include "benchprompter.h"
#include "delayproxy.h"

#include "contacts/filterbuilder.h"
#include "contacts/selection.h"
#include "core/database.h"
#include "core/installation.h"
#include "core/paths.h"
#include "core/schema.h"
#include "core/seams.h"
#include "core/serverdb.h"
#include "core/store.h"
#include "core/tableview.h"
#include "messaging/sentlogview.h"
#include "support/pgcluster.h"

#include "benchmain.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <sqlite3.h>

using namespace lumo;
using namespace lumo::bench;

namespace {

enum Engine { OnSqlite = 0, OnPostgres = 1 };

int students()
{
    return scaled(50000, 2000);
}
int logRows()
{
    return scaled(5000, 200);
}
// Rows a grid shows at once (the student grid and the sent log on a 1366x768 screen).
constexpr int kShownRows = 25;

// One school of `students()` students and `logRows()` sent-log rows, made through the
// program's own connection, the same on both engines: every student in one of 48 classes, one
// in fifty without a mobile, each log row with forty tagged recipients.
void fillSchool(Database &db)
{
    const QStringList first = {"Ayşe", "Mehmet", "Zeynep", "Mustafa", "Elif", "Ahmet", "Büşra", "Çağrı", "Şeyma", "Ömer"};
    const QStringList last = {"Yılmaz", "Kaya", "Demir", "Şahin", "Çelik", "Öztürk", "Aydın", "Özdemir", "Arslan", "Doğan"};
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    Database::Transaction tx(db);
    {
        Database::Repeated ins(db,
                               QStringLiteral("INSERT INTO teldefteri (\"ogrencino\",\"AdiSoyadi\",\"Sinifi\","
                                              "\"Telefon1\",\"toplamDevamsizlik\",\"dogumgunu\") "
                                              "VALUES (?,?,?,?,?,?)"));
        for (int i = 0; i < students(); ++i) {
            ins.bind(1, qint64(100000 + i));
            ins.bind(2, first[i % 10] + u' ' + last[(i / 10) % 10] + u' ' + QString::number(i));
            ins.bind(3, QString::number(9 + (i / 25) % 4) + QChar(u'A' + (i / 100) % 12));
            ins.bind(4, i % 50 == 0 ? QString() : QStringLiteral("0599%1").arg(1000000 + i));
            ins.bind(5, qint64(i % 13));
            ins.bind(6, QStringLiteral("2010-%1-%2 00:00:00").arg(two(1 + i % 12), two(1 + i % 28)));
            ins.run();
        }
    }
    {
        Database::Repeated ins(db,
                               QStringLiteral("INSERT INTO mesajlar (\"tarihsaat\",\"mesaj\",\"mesajadedi\","
                                              "\"durumu\",\"pus_id\",\"iletilen\",\"bekleyen\",\"hatali\","
                                              "\"kapali\",\"kime\") VALUES (?,?,40,?,?,?,0,?,?,?)"));
        for (int r = 0; r < logRows(); ++r) {
            QString kime;
            for (int k = 0; k < 40; ++k)
                kime += QStringLiteral("0599%1\"%2_Öğrenci %3\";").arg(1000000 + (r * 40 + k) % 50000).arg(100000 + k).arg(k);
            ins.bind(1, QStringLiteral("2026-%1-%2 10:%3:00").arg(two(1 + r % 12), two(1 + r % 28), two(r % 60)));
            ins.bind(2, QStringLiteral("Sayın veli, yarın okulumuzda veli toplantısı yapılacaktır. %1").arg(r));
            ins.bind(3, QStringLiteral("Başarılı"));
            ins.bind(4, QString::number(7000000 + r));
            ins.bind(5, qint64(35));
            ins.bind(6, qint64(3));
            ins.bind(7, qint64(2));
            ins.bind(8, kime);
            ins.run();
        }
    }
    tx.commit();
}

// One engine's school: the program's store and marking on one connection, and the baseline's
// own connection beside it (through the proxy on PostgreSQL).
struct School {
    Engine engine;
    QTemporaryDir dir;
    std::unique_ptr<DelayProxy> proxy;
    Store store;
    SilentPrompter prompter;
    SystemClock clock;
    std::unique_ptr<Secim> secim;
    QStringList classes;
    sqlite3 *raw = nullptr;
    PGconn *pg = nullptr;

    explicit School(int e) : engine(Engine(e))
    {
        store.setWorkstation(QString::fromLatin1(kWorkstation));
        ConnectionSettings s;
        if (engine == OnSqlite) {
            const ProgramFolder folder(dir.path());
            prepareProgramFolder(folder);
            s.driver = QStringLiteral("QSQLITE");
            s.database = folder.contactDatabase();
            store.contacts().open(s);
            fillSchool(store.contacts());
            sqlite3_open_v2(s.database.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_busy_timeout(raw, 5000);
        } else {
            test::PgCluster &cluster = test::PgCluster::instance();
            s = cluster.createDatabase();
            {
                Database direct(QStringLiteral("bench_network_fill"));
                direct.open(s);
                serverdb::initSchema(direct);
                fillSchool(direct);
                direct.exec(QStringLiteral("ANALYZE"));
                // The statements each action sends, in the server's log (to keep the baselines' table true).
                if (!qEnvironmentVariableIsEmpty("LUMO_BENCH_STATEMENT_LOG")) {
                    direct.exec(QStringLiteral("ALTER SYSTEM SET log_statement = 'all'"));
                    direct.exec(QStringLiteral("ALTER SYSTEM SET log_min_duration_statement = 0"));
                    direct.exec(QStringLiteral("SELECT pg_reload_conf()"));
                }
            }
            proxy = std::make_unique<DelayProxy>(cluster.port(), std::chrono::microseconds(500));
            s.port = proxy->port();
            store.contacts().open(s);
            const QByteArray conninfo = QStringLiteral("host=127.0.0.1 port=%1 user=%2 dbname=%3")
                                            .arg(proxy->port())
                                            .arg(s.user, s.database)
                                            .toUtf8();
            pg = PQconnectdb(conninfo.constData());
            if (PQstatus(pg) != CONNECTION_OK)
                throw std::runtime_error(std::string("libpq: ") + PQerrorMessage(pg));
        }
        secim = std::make_unique<Secim>(store, prompter, clock);
        store.teldefteri().open();
        classes = secim->checkListItems(CheckListKind::StudentClass);
    }
    ~School()
    {
        if (raw)
            sqlite3_close(raw);
        if (pg)
            PQfinish(pg);
        secim.reset();
        for (TableView *v : store.openViews())
            v->close();
        store.contacts().close();
        if (!qEnvironmentVariableIsEmpty("LUMO_BENCH_STATEMENT_LOG") && engine == OnPostgres) {
            const QString log = test::PgCluster::instance().folder() + QStringLiteral("/server.log");
            QFile::remove(qEnvironmentVariable("LUMO_BENCH_STATEMENT_LOG"));
            QFile::copy(log, qEnvironmentVariable("LUMO_BENCH_STATEMENT_LOG"));
        }
    }
    long turns() const { return proxy ? proxy->turns() : 0; }
};

// One school at a time: both engines' stores use the program's own connection names. None when
// it cannot be made (no PostgreSQL at hand): the figure reports why.
School *school(benchmark::State &state)
{
    static std::unique_ptr<School> current;
    static bool registered = false;
    if (!registered) {
        // The cluster stops after the school that uses it (teardowns run last first).
        teardowns().push_back([] { test::PgCluster::shutdown(); });
        teardowns().push_back([] { current.reset(); });
        registered = true;
    }
    const int wanted = int(state.range(0));
    if (!current || current->engine != wanted) {
        current.reset();
        try {
            current = std::make_unique<School>(wanted);
        } catch (const std::exception &e) {
            fail(state, e.what());
            return nullptr;
        }
    }
    return current.get();
}

// What a grid reads to paint the rows it shows, from `from` on.
void paintRows(const TableView &v, int from)
{
    const int columns = int(v.columnNames().size());
    for (int r = std::max(0, from); r < std::min(v.rowCount(), from + kShownRows); ++r)
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(v.valueAt(r, c));
}

// Runs one action per iteration (after `before`, outside the timing) and reports its round trips
// through the proxy.
template <typename F, typename G>
void measure(benchmark::State &state, School &s, F action, G before)
{
    long turns = 0;
    try {
        // Once before the timing, as the window has done it before: statements prepared, pages read.
        before();
        action();
        for (auto _ : state) {
            state.PauseTiming();
            before();
            state.ResumeTiming();
            const long at = s.turns();
            action();
            turns += s.turns() - at;
        }
    } catch (const std::exception &e) {
        fail(state, e.what());
        return;
    }
    if (s.engine == OnPostgres)
        state.counters["round_trips"] = double(turns) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}
template <typename F>
void measure(benchmark::State &state, School &s, F action)
{
    measure(state, s, action, [] {});
}

// The baseline's statements: text parameters, every cell of the answer read.
class Baseline {
public:
    explicit Baseline(School &s) : m_s(s) { run(studentKeys()); }
    void run(const Statement &st)
    {
        std::vector<std::string> values = st.values;
        const char *postgres = st.postgres;
        const char *sqlite = st.sqlite;
        switch (st.params) {
        case Statement::Params::None:
        case Statement::Params::Values:
            break;
        case Statement::Params::Page:
        case Statement::Params::LastPages: {
            const int row = st.params == Statement::Params::Page ? st.at : int(m_keys.size()) - st.at;
            const size_t begin = size_t(std::max(0, row) / kPageRows * kPageRows);
            const size_t end = std::min(m_keys.size(), begin + kPageRows);
            // A short page repeats its first key to fill the statement's places.
            for (size_t i = 0; begin < end && i < size_t(kPageRows); ++i)
                values.push_back(m_keys[begin + i < end ? begin + i : begin]);
            break;
        }
        case Statement::Params::Toggle:
            m_mark = !m_mark;
            if (!m_mark) {
                postgres = st.postgresOff;
                sqlite = st.sqliteOff;
            }
            values.push_back(m_keys.at(size_t(st.at)));
            break;
        }
        std::vector<std::string> keys;
        if (m_s.pg)
            runPostgres(postgres, values, st.keys ? &keys : nullptr);
        else
            runSqlite(sqlite, values, st.keys ? &keys : nullptr);
        if (st.keys)
            m_keys = std::move(keys);
    }

private:
    void runPostgres(const char *sql, const std::vector<std::string> &values, std::vector<std::string> *keys)
    {
        std::vector<const char *> p;
        for (const std::string &v : values)
            p.push_back(v.c_str());
        PGresult *r = PQexecParams(m_s.pg, sql, int(p.size()), nullptr, p.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            const std::string why = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error("libpq: " + why);
        }
        const int rows = PQntuples(r), cols = PQnfields(r);
        for (int i = 0; i < rows; ++i) {
            if (keys)
                keys->emplace_back(PQgetvalue(r, i, 0));
            for (int c = 0; c < cols; ++c)
                benchmark::DoNotOptimize(PQgetvalue(r, i, c));
        }
        PQclear(r);
    }
    void runSqlite(const char *sql, const std::vector<std::string> &values, std::vector<std::string> *keys)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_s.raw, sql, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(m_s.raw));
        int i = 1;
        for (const std::string &v : values)
            sqlite3_bind_text(st, i++, v.c_str(), int(v.size()), SQLITE_STATIC);
        const int cols = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (keys)
                keys->emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            for (int c = 0; c < cols; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        }
        sqlite3_finalize(st);
    }

    School &m_s;
    std::vector<std::string> m_keys;
    bool m_mark = false;
};

// The first students up to 5,000 with a mobile marked, and those without one among them.
void markRecipients(School &s)
{
    const int wanted = scaled(5000, 200);
    statements::clearMarks(s.store.contacts(), schema::teldefteri);
    statements::markWhere(s.store.contacts(), schema::teldefteri,
                          {QStringLiteral("\"ogrencino\" < ?"), {100000 + wanted + (wanted - 1) / 49 + 1}});
}

// The same statements the program sends for `action`, one run per iteration.
void runBaseline(benchmark::State &state, School &s, Action action)
{
    try {
        if (action == Action::RecipientList)
            markRecipients(s);
        Baseline b(s);
        measure(state, s, [&] {
            for (const Statement &st : statementsOf(action))
                b.run(st);
        });
        state.counters["statements"] = double(statementsOf(action).size());
    } catch (const std::exception &e) {
        fail(state, e.what());
    }
}

// The student page as the main window opens it: the view read, its first page painted, the
// marks counted for the label.
void OpenStudents(benchmark::State &state, School &s)
{
    TableView &v = s.store.teldefteri();
    v.setFiltered(false);
    measure(state, s, [&] {
        v.close();
        v.open();
        paintRows(v, 0);
        s.secim->label1iYenile();
    });
}

// A click on the mark box of the fourth row: the mark written, the label counted, the row
// painted again.
void MarkClick(benchmark::State &state, School &s)
{
    TableView &v = s.store.teldefteri();
    v.setFiltered(false);
    measure(state, s, [&] {
        s.secim->toggleMark(ContactTab::Students, 3);
        paintRows(v, 0);
    });
}

// Two classes ticked in the class list, then "Tümünü Seç": the view filtered to them, every
// row of it marked, the label counted, the first page painted.
void SelectTwoClasses(benchmark::State &state, School &s)
{
    TableView &v = s.store.teldefteri();
    QList<bool> ticks;
    for (int i = 0; i < s.classes.size(); ++i)
        ticks << (s.classes[i] == u"10B" || s.classes[i] == u"11C");
    measure(
        state, s,
        [&] {
            s.secim->checkListChanged(CheckListKind::StudentClass, s.classes, ticks);
            s.secim->tumunuSec(v);
            s.secim->label1iYenile();
            paintRows(v, 0);
        },
        [&] { v.setFiltered(false); });
    v.setFiltered(false);
}

// The name quick search ("Ayşe"): the filter set, the label counted, the first page painted.
void FilterByName(benchmark::State &state, School &s)
{
    TableView &v = s.store.teldefteri();
    const quicksearch::Result r = quicksearch::build(quicksearch::Kind::Name, QStringLiteral("Ayşe"));
    measure(
        state, s,
        [&] {
            v.applyFilter(r.filter);
            s.secim->label1iYenile();
            paintRows(v, 0);
        },
        [&] { v.setFiltered(false); });
    v.setFiltered(false);
}

// "SMS Gönder(F12)" on 5,000 marked students with a mobile (and the 100 without one among
// them, reported): the list built, the view put back as it was.
void RecipientList5000(benchmark::State &state, School &s)
{
    TableView &v = s.store.teldefteri();
    v.setFiltered(false);
    try {
        markRecipients(s);
        v.refresh();
    } catch (const std::exception &e) {
        fail(state, e.what());
        return;
    }
    int entries = 0;
    measure(state, s, [&] {
        s.secim->dizeyiHazirla(QStringLiteral("telefon1"), [&](const QString &list) { entries = telAdedi(list); });
        paintRows(v, 0);
    });
    state.counters["recipients"] = entries;
}

// The sent-messages window opened: the log read, its last row current and the last rows painted
// with the counts column.
void OpenSentLog(benchmark::State &state, School &s)
{
    TableView &log = s.store.mesajlar();
    measure(state, s, [&] {
        log.close();
        log.open();
        log.last();
        paintRows(log, log.rowCount() - kShownRows);
        for (int r = std::max(0, log.rowCount() - kShownRows); r < log.rowCount(); ++r)
            benchmark::DoNotOptimize(sentlog::loggedRecipientCount(log.valueAt(r, log.columnIndex(u"kime")).toString()));
    });
}

#define LUMO_PAIR(name, action)                                                                                              \
    void name##_baseline(benchmark::State &state, School &s)                                                                 \
    {                                                                                                                        \
        runBaseline(state, s, action);                                                                                       \
    }
LUMO_PAIR(OpenStudents, Action::OpenStudents)
LUMO_PAIR(MarkClick, Action::MarkClick)
LUMO_PAIR(SelectTwoClasses, Action::SelectTwoClasses)
LUMO_PAIR(FilterByName, Action::FilterByName)
LUMO_PAIR(RecipientList5000, Action::RecipientList)
LUMO_PAIR(OpenSentLog, Action::OpenSentLog)
#undef LUMO_PAIR

// Every pair on SQLite first, then on PostgreSQL: one school is open at a time.
const bool registered = [] {
    using Figure = void (*)(benchmark::State &, School &);
    const std::pair<const char *, Figure> figures[] = {
        {"OpenStudents", OpenStudents},
        {"OpenStudents_baseline", OpenStudents_baseline},
        {"MarkClick", MarkClick},
        {"MarkClick_baseline", MarkClick_baseline},
        {"SelectTwoClasses", SelectTwoClasses},
        {"SelectTwoClasses_baseline", SelectTwoClasses_baseline},
        {"FilterByName", FilterByName},
        {"FilterByName_baseline", FilterByName_baseline},
        {"RecipientList5000", RecipientList5000},
        {"RecipientList5000_baseline", RecipientList5000_baseline},
        {"OpenSentLog", OpenSentLog},
        {"OpenSentLog_baseline", OpenSentLog_baseline},
    };
    for (const int engine : {OnSqlite, OnPostgres})
        for (const auto &[name, figure] : figures)
            benchmark::RegisterBenchmark(name,
                                         [figure](benchmark::State &state) {
                                             if (School *s = school(state))
                                                 figure(state, *s);
                                         })
                ->ArgName("postgres")
                ->Arg(engine)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    return true;
}();

} // namespace

LUMO_BENCHMARK_MAIN(QCoreApplication)
