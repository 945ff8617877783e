#include <benchmark/benchmark.h>

#include "platform/log/credential_mask.h"

#include <QString>

#include <chrono>

// The masking helper on long texts of a few shapes (error texts holding reply bodies, long
// query strings). "ns_per_char" stays flat as the text grows when masking is linear; the fitted
// complexity is printed per shape.

namespace {

QString repeated(QStringView unit, qsizetype chars)
{
    QString out;
    out.reserve(chars + unit.size());
    while (out.size() < chars)
        out += unit;
    return out;
}

void runMask(benchmark::State &state, QStringView unit)
{
    const QString text = repeated(unit, state.range(0));
    std::chrono::steady_clock::duration total{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QString masked = maskCredentials(text);
        total += std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(masked);
    }
    state.SetComplexityN(state.range(0));
    state.counters["ns_per_char"] = double(std::chrono::duration_cast<std::chrono::nanoseconds>(total).count())
                                    / double(state.iterations()) / double(text.size());
}

void BM_ValuesOnOneLine(benchmark::State &state) { runMask(state, u"user=x "); }
void BM_QueryParameters(benchmark::State &state) { runMask(state, u"username=u&password=p&type=m3u&"); }
void BM_ValuesBeforeLinks(benchmark::State &state) { runMask(state, u"password=a b see http://h/x?a=1&b=2 "); }
void BM_ReplyBody(benchmark::State &state)
{
    runMask(state, u"{\"username\":\"bob\",\"password\":\"pw\",\"url\":\"http://bob:pw@h:8080/live/bob/pw/1.ts\"}\n");
}

} // namespace

BENCHMARK(BM_ValuesOnOneLine)->RangeMultiplier(4)->Range(16 << 10, 1 << 20)->Complexity(benchmark::oN);
BENCHMARK(BM_QueryParameters)->RangeMultiplier(4)->Range(16 << 10, 1 << 20)->Complexity(benchmark::oN);
BENCHMARK(BM_ValuesBeforeLinks)->RangeMultiplier(4)->Range(16 << 10, 1 << 20)->Complexity(benchmark::oN);
BENCHMARK(BM_ReplyBody)->RangeMultiplier(4)->Range(16 << 10, 1 << 20)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
