#pragma once

#include <benchmark/benchmark.h>

// The entry point of a benchmark program that needs a Qt application object of type App.
#define LUMO_BENCHMARK_MAIN(App)                                                                                       \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        App app(argc, argv);                                                                                           \
        benchmark::Initialize(&argc, argv);                                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
