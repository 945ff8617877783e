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

void runMask(benchmark::State &state, QStringView unit, QStringView prefix = {})
{
    const QString text = prefix.toString() + repeated(unit, state.range(0));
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

// One long link whose path holds many '@' (each one a candidate end of a user name): the search
// for the user information was quadratic here.
void BM_LinkWithManyAtSigns(benchmark::State &state) { runMask(state, u"a@b/", u"http://h/"); }
// Log lines of the kinds the players write, with the newer secret names and paths.
void BM_MixedLogLines(benchmark::State &state)
{
    runMask(state, u"[Player] open http://h:8080/hls/bob/pw/7/i.m3u8?u=bob&p=pw&wmsAuthSign=x password=my secret pass\n"
                   u"failed http%3A%2F%2Fh%2Fmovie%2Fbob%2Fpw%2F1.mp4 sig=abc\n");
}

} // namespace

BENCHMARK(BM_LinkWithManyAtSigns)->RangeMultiplier(2)->Range(384 << 10, 3 << 20)->Complexity(benchmark::oN);
BENCHMARK(BM_MixedLogLines)->RangeMultiplier(2)->Range(384 << 10, 3 << 20)->Complexity(benchmark::oN);
BENCHMARK(BM_ValuesOnOneLine)->RangeMultiplier(4)->Range(16 << 10, 1 << 20)->Complexity(benchmark::oN);
BENCHMARK(BM_QueryParameters)->RangeMultiplier(4)->Range(16 << 10, 1 << 20)->Complexity(benchmark::oN);
BENCHMARK(BM_ValuesBeforeLinks)->RangeMultiplier(4)->Range(16 << 10, 1 << 20)->Complexity(benchmark::oN);
BENCHMARK(BM_ReplyBody)->RangeMultiplier(4)->Range(16 << 10, 1 << 20)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
