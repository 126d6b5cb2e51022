// Messaging figures, each beside its baseline measured in the same run.
#include "messaging/answers.h"
#include "messaging/batches.h"
#include "messaging/gateway.h"
#include "messaging/numbers.h"
#include "messaging/textrules.h"

#include "core/seams.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include "benchmain.h"
#include "benchprompter.h"
#include "benchsim.h"

using namespace lumo;

namespace {

// 100,000 entries as a student list hands them over: tagged numbers, every 100th one invalid.
QString studentList(int n)
{
    // Each pass appends one entry, a number and its quoted tag closed by a semicolon, so the list
    // also ends in a semicolon.
    QString s;
    s.reserve(n * 32);
    for (int i = 0; i < n; ++i) {
        // Remainder 99 picks one entry in each hundred: i = 199 gives 04120000199, i = 200 gives
        // 5300000200. Zero padding keeps the numbers of equal length and distinct.
        if (i % 100 == 99)
            s += QStringLiteral("0412%1").arg(i % 10000000, 7, 10, QLatin1Char('0'));
        else
            s += QStringLiteral("53%1").arg(i, 8, 10, QLatin1Char('0'));
        // One arg() call fills both %1 places, so i = 7 gives the tag "7_Öğrenci Adı 7".
        s += QStringLiteral(" \"%1_Öğrenci Adı %1\";").arg(i);
    }
    return s;
}

void Gecerlinolar100k(benchmark::State &state)
{
    // Built before the loop, so the timing covers the validation alone and each iteration reads
    // the same input.
    const QString list = studentList(100000);
    bench::SilentPrompter p;
    for (auto _ : state) {
        const ValidatedList r = gecerlinolar(list, 0, p);
        benchmark::DoNotOptimize(r.list.size());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

// A plain split, validate and join of the same list.
void Gecerlinolar100k_baseline(benchmark::State &state)
{
    const QString list = studentList(100000);
    for (auto _ : state) {
        // The list's closing semicolon would otherwise yield an empty last part.
        const QStringList parts = list.split(u';', Qt::SkipEmptyParts);
        QStringList kept;
        kept.reserve(parts.size());
        for (const QString &e : parts)
            if (gecerlimi(e))
                kept << e;
        // join() puts separators only between entries; the added one closes the last entry, as in
        // the input.
        const QString out = kept.join(u';') + u';';
        benchmark::DoNotOptimize(out.size());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

// The personalised request of 5,000 recipients.
// One request per part: a field never goes over what the gateway takes.
QList<gateway::PersonalisedSend> personalised(const Clock &clock)
{
    // The template is coded once and its text goes into every request; only the recipients and
    // their slots differ from batch to batch.
    const CodedMessage coded = hitapKodla(
        QStringLiteral("Sayın velimiz, <# AdiSoyadi #> (<# Sinifi #>) <# BUGÜN #> günü okula gelmemiştir."), clock);
    AlanDegerleri values;
    QString to;
    for (int i = 0; i < 5000; ++i) {
        const QString name = QStringLiteral("Öğrenci %1").arg(i);
        // For i = 5 this appends 5300000005"1005_Öğrenci 5"; and the class below becomes 10-F.
        to += QStringLiteral("53%1\"%2_%3\";").arg(i, 8, 10, QLatin1Char('0')).arg(1000 + i).arg(name);
        // Index 0 carries the name and 1 the class, the order in which the template uses these
        // fields.
        values.append(0, name, name);
        values.append(1, QStringLiteral("%1-%2").arg(9 + i % 4).arg(QChar(u'A' + i % 6)), name);
    }
    QList<gateway::PersonalisedSend> requests;
    for (const RecipientBatch &b : splitRecipients(to, &values, gateway::MaxValueLength))
        requests.append({QStringLiteral("okul"),
                         QStringLiteral("gizli"),
                         QStringLiteral("mudur"),
                         coded.text,
                         b.to,
                         {},
                         b.slots,
                         coded.nameList()});
    return requests;
}

// Shared by the program's run and the curl run, so both pay for reading an answer the same way.
// DoNotOptimize keeps the unused results from being dropped.
void parse(const QString &a)
{
    benchmark::DoNotOptimize(answer::isAccepted(a));
    benchmark::DoNotOptimize(answer::gatewayId(a).size());
    benchmark::DoNotOptimize(answer::creditBetween(answer::closingLine(a)));
}

void PersonalisedPost5000(benchmark::State &state)
{
    if (!bench::sim().up) {
        bench::fail(state, "gateway-sim did not start");
        return;
    }
    SystemClock clock;
    HttpClient http(std::chrono::seconds(60));
    Gateway g(http, bench::sim().sim.baseUrl(), bench::sim().sim.statusUrl());
    QString last;
    for (auto _ : state) {
        // The requests are built anew inside the timed loop, so splitting the recipients and
        // filling the slots count along with sending and parsing.
        for (const gateway::PersonalisedSend &r : personalised(clock)) {
            last = g.sendPersonalised(r);
            parse(last);
        }
    }
    // Shows the start of the last answer, so the report tells how the gateway replied.
    state.SetLabel(last.left(4).toStdString());
}

void PersonalisedPost5000_baseline(benchmark::State &state)
{
    bench::CurlPosts curl;
    if (!bench::sim().up || !curl.available()) {
        bench::fail(state, "gateway-sim or curl missing");
        return;
    }
    SystemClock clock;
    // Requests are built and encoded before the loop, which leaves posting and one parse per
    // iteration in the timing.
    for (const gateway::PersonalisedSend &r : personalised(clock))
        curl.add(gateway::personalisedSendRequest(r),
                 gateway::join(bench::sim().sim.baseUrl(), gateway::PersonalisedSendPath));
    QString last;
    for (auto _ : state) {
        last = curl.postAll();
        parse(last);
    }
    state.SetLabel(last.left(4).toStdString() + " " + std::to_string(curl.bytes()) + " bytes");
}

} // namespace

// With no fixed iteration count, the library chooses how often each loop runs.
BENCHMARK(Gecerlinolar100k)->Unit(benchmark::kMillisecond);
BENCHMARK(Gecerlinolar100k_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(PersonalisedPost5000)->Unit(benchmark::kMillisecond);
BENCHMARK(PersonalisedPost5000_baseline)->Unit(benchmark::kMillisecond);

// No widgets are used here, so the core application object is enough for Qt's event handling.
LUMO_BENCHMARK_MAIN(QCoreApplication)
