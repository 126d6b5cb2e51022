// The checks before a sending (the opt-out list read and matched, repeated numbers, the cost of
// every real text) on a 5,000-recipient sending to gateway-sim through SendRun, plain and in list
// form, beside the same sending without the checks. The opt-out list holds 2,000 numbers, none of
// them in the sending, so both sides post the same requests.

#include "benchmain.h"
#include "benchprompter.h"
#include "benchsim.h"

#include "core/database.h"
#include "core/settings.h"
#include "core/store.h"
#include "messaging/gateway.h"
#include "messaging/sendrun.h"
#include "messaging/stoplist.h"
#include "support/programfixture.h"

#include <QCoreApplication>

using namespace lumo;

namespace {

struct Setup {
    Setup()
    {
        fx.openContacts();
        fx.settings->setSetting(setting::CostQuestionFrom, QStringLiteral("0")); // always asked
        QStringList stop;
        // These run from 05440000000 to 05440001999, while every recipient begins with 053, so
        // none can match.
        for (int i = 0; i < 2000; ++i)
            stop << QStringLiteral("0544%1").arg(i, 7, 10, QLatin1Char('0'));
        StopList(fx.store->contacts()).addAll(stop, QStringLiteral("dilekçe"), QDateTime::currentDateTime());
        const int n = bench::scaled(5000, 200);
        for (int i = 0; i < n; ++i) {
            // With i = 7 this gives 05300000007 "1007_Öğrenci Adı 1007". Each i gives a different
            // number, so there are no repeated numbers to find either.
            const QString entry = QStringLiteral("053%1 \"%2_Öğrenci Adı %2\"").arg(i, 8, 10, QLatin1Char('0')).arg(1000 + i);
            // to and entries hold the same recipients in the same order: one as a single text with
            // a semicolon after each entry, the other with a message for each.
            to += entry + u';';
            entries.append({entry, QStringLiteral("Sayın veli, öğrenciniz %1 bugün okula gelmemiştir.").arg(1000 + i)});
        }
    }
    test::ProgramFixture fx;
    bench::SilentPrompter prompter{true}; // "Evet" to the cost question
    QString to;
    QList<ListEntry> entries;
};

Setup &setup()
{
    return bench::shared<Setup>();
}

// The given send is the only timed step; client, gateway, run and checks are made once before the
// loop. checked is the only thing that differs between a figure and its baseline. If the simulator
// is not up, the benchmark is marked as failed before anything is sent.
template <typename Send>
void sending(benchmark::State &state, bool checked, const Send &send)
{
    Setup &s = setup();
    if (!bench::sim().up) {
        bench::fail(state, "gateway-sim did not start");
        return;
    }
    HttpClient http(std::chrono::seconds(120));
    Gateway g(http, bench::sim().sim.baseUrl(), bench::sim().sim.statusUrl());
    SendRun run(g, s.fx.store->mesajlar(), s.fx.clock, s.prompter);
    run.setTellUser(false);
    SendChecks checks(*s.fx.store, *s.fx.settings, s.prompter, [] { return QStringLiteral("1000000000"); });
    // checks is built in both cases but attached only here. It is passed by address, so it has to
    // live until the last send.
    if (checked)
        run.setChecks(&checks);
    SendResult r;
    for (auto _ : state)
        r = send(run);
    // r is the result of the last iteration. The label says whether it was accepted, as a refused
    // sending could otherwise pass for a fast one.
    state.SetLabel(std::to_string(r.parts.size()) + " requests, " + (r.allAccepted() ? "accepted" : "NOT accepted"));
    state.SetItemsProcessed(state.iterations() * s.entries.size());
}

// User and password are taken from the simulator's own options, so the two cannot drift apart. The
// call to setup() also means the fixture is ready before the timing starts.
gateway::PlainSend plainRequest()
{
    gateway::PlainSend r;
    r.kadi = bench::sim().sim.options().user;
    r.sf = bench::sim().sim.options().password;
    r.gonderen = QStringLiteral("OKUL");
    r.msjj = QStringLiteral("Yarın okulumuzda veli toplantısı yapılacaktır.");
    r.to = setup().to;
    return r;
}

// The request itself gets no text or numbers here; they are in entries, with a separate message
// for each recipient.
ListSending listRequest()
{
    ListSending l;
    l.request.kadi = bench::sim().sim.options().user;
    l.request.sf = bench::sim().sim.options().password;
    l.request.ack = QStringLiteral("devam bildirim2");
    l.request.tur = QStringLiteral("nn");
    l.entries = setup().entries;
    l.logMessage = QStringLiteral("şablon");
    return l;
}

void PlainSending5000(benchmark::State &state)
{
    const gateway::PlainSend r = plainRequest();
    sending(state, true, [&](SendRun &run) { return run.plain(r, r.msjj); });
}

void PlainSending5000_baseline(benchmark::State &state)
{
    const gateway::PlainSend r = plainRequest();
    sending(state, false, [&](SendRun &run) { return run.plain(r, r.msjj); });
}

void ListSending5000(benchmark::State &state)
{
    const ListSending l = listRequest();
    sending(state, true, [&](SendRun &run) { return run.list(l); });
}

void ListSending5000_baseline(benchmark::State &state)
{
    const ListSending l = listRequest();
    sending(state, false, [&](SendRun &run) { return run.list(l); });
}

} // namespace

// Measured in wall-clock time, because CPU time would leave out the waiting for the simulator's
// answers.
BENCHMARK(PlainSending5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainSending5000_baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ListSending5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ListSending5000_baseline)->Unit(benchmark::kMillisecond)->UseRealTime();

LUMO_BENCHMARK_MAIN(QCoreApplication)
