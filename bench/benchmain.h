#pragma once

#include "core/startup.h"

#include <QByteArray>
#include <QtGlobal>
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace lumo::bench {

// Fixtures shared by the benchmarks of one program: made on first use, destroyed by the
// program's main after the runs and before the Qt application object, so that their windows,
// connections and simulator processes go while Qt is still there.
inline std::vector<std::function<void()>> &teardowns()
{
    static std::vector<std::function<void()>> t;
    return t;
}

template <typename T>
T &shared()
{
    static std::unique_ptr<T> fixture;
    if (!fixture) {
        fixture = std::make_unique<T>();
        teardowns().push_back([] { fixture.reset(); });
    }
    return *fixture;
}

// Fixtures made once per key (a size, a kind), torn down with the others.
template <typename T, typename Key>
T &sharedFor(const Key &key)
{
    auto &all = shared<std::map<Key, std::unique_ptr<T>>>();
    auto &fixture = all[key];
    if (!fixture)
        fixture = std::make_unique<T>(key);
    return *fixture;
}

inline void tearDownShared()
{
    auto &t = teardowns();
    for (auto it = t.rbegin(); it != t.rend(); ++it)
        (*it)();
    t.clear();
}

// LUMO_BENCH_QUICK set (the programs' _ends_cleanly tests): every figure runs on small fixtures,
// so that a whole program runs in seconds; its figures then say nothing about speed.
inline bool quick()
{
    static const bool q = !qEnvironmentVariableIsEmpty("LUMO_BENCH_QUICK");
    return q;
}
inline int scaled(int full, int small)
{
    return quick() ? small : full;
}

inline bool &anyFailed()
{
    static bool failed = false;
    return failed;
}

// A benchmark that cannot run: reported with `why`, and the program exits with 1.
inline void fail(benchmark::State &state, const char *why)
{
    anyFailed() = true;
    state.SkipWithError(why);
}

} // namespace lumo::bench

// The entry point of a benchmark program that needs a Qt application object of type App.
#define LUMO_BENCHMARK_MAIN(App)                                                                                             \
    int main(int argc, char **argv)                                                                                          \
    {                                                                                                                        \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                                  \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                                         \
        lumo::startup::settleLocalTimeZone(); /* as the program's main does */                                               \
        App app(argc, argv);                                                                                                 \
        benchmark::Initialize(&argc, argv);                                                                                  \
        benchmark::RunSpecifiedBenchmarks();                                                                                 \
        benchmark::Shutdown();                                                                                               \
        lumo::bench::tearDownShared();                                                                                       \
        return lumo::bench::anyFailed() ? 1 : 0;                                                                             \
    }
