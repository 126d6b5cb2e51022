// Start-up figures of the real program, each beside its limit in the same run:
// - Startup: from starting `lumosms` on a 50,000-student program folder to the main menu waiting
//   for input, beside a bare Qt Widgets program that opens one window;
// - FirstShowing: the main menu's "Öğrenci Listesi gör/düzenle" clicked, until the student tab of
//   50,000 has painted and the event loop is idle again, beside the same first page read by raw
//   SQLite into a bare QTableView; its counters hold the resident memory of the program with the
//   student tab shown (VmRSS, VmHWM) beside the database file's size and the bare program's.
// Each start is a process of its own, told to say when it is ready by LUMO_READY_SIGNAL
// (src/ui/main/readysignal.h); the program's folder and the process's home are made once before.
#include "benchmain.h"
#include "benchschool.h"
#include "benchsim.h"

#include "core/database.h"
#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <vector>

using namespace lumo;

namespace {

int students()
{
    return bench::scaled(50000, 2000);
}

// What one run said: seconds from the start to each expected line, and the memory then.
struct Run {
    std::vector<double> at;
    double rssMiB = 0, hwmMiB = 0;
    QString error;
};

double statusMiB(qint64 pid, const char *field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Starts `program`, reads its standard output until every line of `lines` came in order, takes
// its memory and ends it.
Run runUntil(const QString &program, const QStringList &args, const QProcessEnvironment &env, const QStringList &lines)
{
    Run r;
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    QByteArray out, err;
    while (r.at.size() < size_t(lines.size())) {
        if (!p.waitForReadyRead(60000)) {
            r.error = QStringLiteral("no \"%1\" from %2: %3")
                          .arg(lines[int(r.at.size())], QFileInfo(program).fileName(),
                               QString::fromLocal8Bit(err + p.readAllStandardError()));
            break;
        }
        out += p.readAllStandardOutput();
        err = (err + p.readAllStandardError()).right(400); // read, so that the pipe never fills
        for (qsizetype end = out.indexOf('\n'); end >= 0; end = out.indexOf('\n')) {
            const QString line = QString::fromUtf8(out.left(end));
            out.remove(0, end + 1);
            if (r.at.size() < size_t(lines.size()) && line == lines[int(r.at.size())])
                r.at.push_back(double(clock.nsecsElapsed()) / 1e9);
        }
    }
    r.rssMiB = statusMiB(p.processId(), "VmRSS:");
    r.hwmMiB = statusMiB(p.processId(), "VmHWM:");
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(10000);
    }
    return r;
}

void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

// A copy of the 50,000-student school set up as a school uses it (the gateway account, and
// gateway-sim's addresses given for the run), a home of its own for the processes (the desktop
// shortcut and Qt's settings go there), and the day's first start made before any figure: its
// backup and shortcut are not part of them.
struct School {
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("okul"));
    QString program = QStringLiteral(LUMO_PROGRAM);
    QString bare = QStringLiteral(LUMO_BARE_WINDOW);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString error;

    School()
    {
        if (!bench::sim().up) {
            error = QStringLiteral("gateway-sim did not start");
            return;
        }
        copyFolder(bench::schoolFolder(students()), folder);
        const ProgramFolder pf(folder);
        {
            Database db(QStringLiteral("bench_account"));
            ConnectionSettings s;
            s.driver = QStringLiteral("QSQLITE");
            s.database = pf.contactDatabase();
            db.open(s);
            db.exec(QStringLiteral("UPDATE kullanicilar SET Gonderen='ATATÜRK AL', nilosms_kullaniciAdi=?, "
                                   "nilosms_sifresi=?, KAdi='mudur'"),
                    {bench::sim().sim.options().user, bench::sim().sim.options().password});
            db.close();
        }
        const QString home = dir.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        env.insert(QStringLiteral("HOME"), home);
        for (const char *xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.remove(QString::fromLatin1(xdg));
        const Run first = start(QStringLiteral("menu"));
        error = first.error;
    }

    Run start(const QString &mode) const
    {
        QProcessEnvironment e = env;
        e.insert(QStringLiteral("LUMO_READY_SIGNAL"), mode);
        return runUntil(program,
                        {QStringLiteral("--home"), folder, QStringLiteral("--gateway"), bench::sim().sim.baseUrl(),
                         QStringLiteral("--status-url"), bench::sim().sim.statusUrl()},
                        e,
                        mode == u"students" ? QStringList{QStringLiteral("ready"), QStringLiteral("shown")}
                                            : QStringList{QStringLiteral("ready")});
    }
    Run startBare(const QString &mode) const
    {
        QProcessEnvironment e = env;
        e.insert(QStringLiteral("LUMO_READY_SIGNAL"), mode);
        return runUntil(bare, {ProgramFolder(folder).contactDatabase()}, e,
                        mode == u"students" ? QStringList{QStringLiteral("ready"), QStringLiteral("shown")}
                                            : QStringList{QStringLiteral("ready")});
    }
    double databaseMiB() const
    {
        const QString db = ProgramFolder(folder).contactDatabase();
        return double(QFileInfo(db).size() + QFileInfo(db + QStringLiteral("-wal")).size()) / (1024.0 * 1024.0);
    }
};

School &school()
{
    return bench::shared<School>();
}

template <typename Start>
void timed(benchmark::State &state, Start start, bool firstShowing)
{
    if (!school().error.isEmpty()) {
        bench::fail(state, qPrintable(school().error));
        return;
    }
    Run r;
    for (auto _ : state) {
        r = start();
        if (!r.error.isEmpty()) {
            bench::fail(state, qPrintable(r.error));
            return;
        }
        state.SetIterationTime(firstShowing ? r.at[1] - r.at[0] : r.at[0]);
    }
    state.counters["VmRSS_MiB"] = r.rssMiB;
    if (firstShowing) {
        state.counters["VmHWM_MiB"] = r.hwmMiB;
        state.counters["db_MiB"] = school().databaseMiB();
    }
}

void Startup(benchmark::State &state)
{
    timed(
        state, [] { return school().start(QStringLiteral("menu")); }, false);
}
void Startup_baseline(benchmark::State &state)
{
    timed(
        state, [] { return school().startBare(QStringLiteral("menu")); }, false);
}
void FirstShowing(benchmark::State &state)
{
    timed(
        state, [] { return school().start(QStringLiteral("students")); }, true);
}
void FirstShowing_baseline(benchmark::State &state)
{
    timed(
        state, [] { return school().startBare(QStringLiteral("students")); }, true);
}

void Starts(benchmark::internal::Benchmark *b)
{
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::scaled(3, 1));
}

} // namespace

BENCHMARK(Startup)->Apply(Starts);
BENCHMARK(Startup_baseline)->Apply(Starts);
BENCHMARK(FirstShowing)->Apply(Starts);
BENCHMARK(FirstShowing_baseline)->Apply(Starts);

LUMO_BENCHMARK_MAIN(QCoreApplication)
