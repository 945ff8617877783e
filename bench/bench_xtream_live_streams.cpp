#include <benchmark/benchmark.h>

#include "catalogue_inputs.h"
#include "ratio_reporter.h"

#include "core/network/xtream_http_client.h"
#include "platform/http/http_client.h"
#include "platform/json/json_document.h"
#include "presentation/live_tv/services/xtream_live_service.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QHash>
#include <QList>

#include <climits>
#include <cstdio>
#include <utility>
#include <malloc.h>

// A "get_live_streams" reply of 50,000 streams read into live channels by the Xtream live
// service, against a bare simdjson parse of the same bytes in the same run. The reply comes
// from an in-process HTTP client, so the figure is the service's own work (parse, channels,
// variants, sort); the ratio is printed at the end. The client hands over a body of its own,
// with the room the HTTP engine leaves after it, as a real reply arrives.

namespace {

constexpr int kStreams = 50000;

const QByteArray &reply()
{
    static const QByteArray bytes = BenchInputs::generateLiveStreamsReply(kStreams);
    return bytes;
}

// The reply as the HTTP engine receives it: bytes of its own, with the parser's padding after them.
QByteArray receivedBody()
{
    QByteArray body;
    body.reserve(reply().size() + qsizetype(simdjson::SIMDJSON_PADDING));
    body.append(reply());
    return body;
}

// Answers every request with the reply, at once: the body made before the request.
class CannedClient final : public HttpClient {
public:
    void prepare() { m_next = receivedBody(); }

    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        HttpResponse response;
        response.statusCode = 200;
        response.url = request.url;
        response.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
        response.body = m_next.isEmpty() ? receivedBody() : std::exchange(m_next, QByteArray());
        co_return response;
    }

private:
    QByteArray m_next;
};

XtreamLiveSourceConfig config()
{
    XtreamLiveSourceConfig c;
    c.sourceName = QStringLiteral("Xtream Codes");
    c.baseUrl = QStringLiteral("http://provider.example:8080");
    c.username = QStringLiteral("viewer");
    c.password = QStringLiteral("s3cret");
    return c;
}

void BM_BareSimdjsonParse(benchmark::State &state)
{
    const QByteArray &bytes = reply();
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(bytes.constData(), size_t(bytes.size())).get(root) != simdjson::SUCCESS)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
    }
    state.counters["MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_BareSimdjsonParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LiveStreamsToChannels(benchmark::State &state)
{
    const auto client = std::make_shared<CannedClient>();
    XtreamLiveService service(std::make_shared<XtreamHttpClient>(client, XtreamHttpClient::Options{}));
    client->prepare();
    QHash<QString, QString> names;
    for (int i = 1; i <= 300; ++i)
        names.insert(QString::number(i), QStringLiteral("Category %1").arg(i));
    qsizetype count = 0;
    for (auto _ : state) {
        QCoro::Task<QList<LiveChannel>> loading = service.fetchChannels(config(), names);
        QList<LiveChannel> channels = QCoro::waitFor(loading);
        count = channels.size();
        benchmark::DoNotOptimize(channels.constData());
        // The application frees a replaced list on a worker: not part of the load.
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        channels = QList<LiveChannel>();
        client->prepare();
        state.ResumeTiming();
    }
    if (count != kStreams)
        state.SkipWithError("wrong number of channels");
    state.SetItemsProcessed(int64_t(state.iterations()) * kStreams);
}
// CPU: of the whole process (the load runs on a worker and its helpers).
BENCHMARK(BM_LiveStreamsToChannels)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();

QHash<QString, QString> categoryNames()
{
    QHash<QString, QString> names;
    for (int i = 1; i <= 300; ++i)
        names.insert(QString::number(i), QStringLiteral("Category %1").arg(i));
    return names;
}

// The two stages on their own: the reply decoded as the client does it on the worker (fresh
// parser buffers for a text this large), and the channels from a parsed document.
void BM_StageDecodeReply(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        HttpResponse response;
        response.statusCode = 200;
        response.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
        response.body = receivedBody();
        state.ResumeTiming();
        const XtreamResponseBody body = XtreamHttpClient::decodeResponse(std::move(response));
        benchmark::DoNotOptimize(body.value());
    }
}
BENCHMARK(BM_StageDecodeReply)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_StageChannelsFromDocument(benchmark::State &state)
{
    const JsonDocument document = JsonDocument::parse(reply());
    simdjson::dom::array items;
    if (document.root().get_array().get(items) != simdjson::SUCCESS)
        state.SkipWithError("not a list");
    const QHash<QString, QString> names = categoryNames();
    for (auto _ : state) {
        QList<LiveChannel> channels = xtreamLiveChannelsFromJson(items, config(), names);
        benchmark::DoNotOptimize(channels.constData());
        state.PauseTiming();
        channels = QList<LiveChannel>();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StageChannelsFromDocument)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    // The allocator as the application runs it (no tuning): the service parses on a pool
    // thread with that thread's own arena, and a load pays the page faults it pays there.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("reply: %.1f MB, %d streams\n", double(reply().size()) / 1e6, kStreams);
    RatioReporter reporter({
        {"BM_LiveStreamsToChannels", "BM_BareSimdjsonParse", "live channels / bare parse (goal: at most 3x)"},
        {"BM_StageDecodeReply", "BM_BareSimdjsonParse", "reply decode / bare parse"},
        {"BM_StageChannelsFromDocument", "BM_BareSimdjsonParse", "channels from document / bare parse"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
