#include <benchmark/benchmark.h>

#include <QString>

// Baseline for the ratios the other benchmarks report: a small string build.
static void BM_StringBuild(benchmark::State &state)
{
    for (auto _ : state) {
        QString s = QStringLiteral("http://host:8080/live/");
        s += QString::number(state.iterations());
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_StringBuild);

BENCHMARK_MAIN();
