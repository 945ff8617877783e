#include <benchmark/benchmark.h>

#include "catalogue_inputs.h"
#include "ratio_reporter.h"

#include "core/network/xtream_http_client.h"
#include "data/models/movie_model.h"
#include "data/models/series_model.h"
#include "data/utils/stream_url_utils.h"
#include "domain/entities/auth_credentials.h"
#include "platform/json/json_document.h"

#include <QByteArray>
#include <QThreadPool>
#include <QList>
#include <QString>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <future>
#include <malloc.h>
#include <random>
#include <string>

// A "get_vod_streams" reply of 100,000 movies, decoded into MovieItems the way the catalogue
// does it (parse, one MovieModel per object item, toEntity with the account's credentials),
// against a bare simdjson parse of the same bytes. The ratio of the two is printed at the end.

namespace {

constexpr int kMovies = 100000;
constexpr int kCurrentYear = 2026;

const char *const kWords[] = {"Silent", "Harbor", "Midnight", "River", "Broken", "Empire", "Last", "Summer",
                              "Shadow", "Code",   "Golden",   "Road",  "Iron",   "Garden", "Lost", "Signal",
                              "Winter", "Storm",  "Hidden",   "City",  "Wild",   "Heart",  "Dark", "Horizon"};
const char *const kGenres[] = {"Action", "Drama",     "Comedy",      "Thriller", "Horror", "Romance", "Crime",
                               "Sci-Fi", "Animation", "Documentary", "Family",   "War",    "Western", "Mystery"};
const char *const kNames[] = {"Anna Berg",    "Karim Haddad", "Lucía Ortega", "Tom Price",     "Mei Lin",
                              "Jonas Keller", "Sofia Rossi",  "David Cohen",  "Amélie Durand", "Omar Nasser"};

std::string pick(std::mt19937 &rng, const char *const *list, size_t n) { return list[rng() % n]; }

std::string words(std::mt19937 &rng, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ' ';
        out += pick(rng, kWords, std::size(kWords));
    }
    return out;
}

// Realistic items with the variety real panels send: ids as text or number, ratings as text,
// numbers, fractions, percentages or "N/A", years in the title or in release fields, genre lists,
// category names that repeat the genre, non-ASCII names and escaped text.
QByteArray generateReply()
{
    std::mt19937 rng(20261215);
    std::string out;
    out.reserve(60u * 1024 * 1024);
    out += '[';
    for (int i = 0; i < kMovies; ++i) {
        if (i)
            out += ',';
        const int id = 100000 + i;
        const int year = 1950 + int(rng() % 76);
        const std::string genre1 = pick(rng, kGenres, std::size(kGenres));
        const std::string genre2 = pick(rng, kGenres, std::size(kGenres));
        std::string title = words(rng, 2 + int(rng() % 3));
        if (rng() % 3 == 0)
            title += " (" + std::to_string(year) + ")";
        if (rng() % 10 == 0)
            title = "\\u00c9t\\u00e9 " + title;

        out += "{\"num\":" + std::to_string(i + 1);
        out += ",\"name\":\"" + title + "\"";
        out += ",\"stream_type\":\"movie\"";
        out += rng() % 2 ? ",\"stream_id\":" + std::to_string(id) : ",\"stream_id\":\"" + std::to_string(id) + "\"";
        out += ",\"stream_icon\":\"https:\\/\\/image.tmdb.org\\/t\\/p\\/w600_and_h900_bestv2\\/" + std::to_string(rng())
               + std::to_string(id) + ".jpg\"";
        switch (rng() % 6) {
        case 0:
            out += ",\"rating\":\"" + std::to_string(1 + rng() % 9) + "." + std::to_string(rng() % 10) + "\"";
            break;
        case 1: out += ",\"rating\":" + std::to_string(1 + rng() % 9) + "." + std::to_string(rng() % 100); break;
        case 2: out += ",\"rating\":\"" + std::to_string(rng() % 10) + "/10\""; break;
        case 3: out += ",\"rating\":\"" + std::to_string(40 + rng() % 60) + "%\""; break;
        case 4: out += ",\"rating\":\"N/A\""; break;
        default: out += ",\"rating\":0,\"rating_5based\":" + std::to_string(rng() % 5) + ".5"; break;
        }
        out += ",\"added\":\"" + std::to_string(1600000000 + rng() % 100000000) + "\"";
        out += ",\"is_adult\":\"0\"";
        const int categoryId = 1 + int(rng() % 120);
        out += ",\"category_id\":\"" + std::to_string(categoryId) + "\"";
        out += ",\"category_ids\":[" + std::to_string(categoryId) + "]";
        if (rng() % 2)
            out += ",\"category_name\":\"" + (rng() % 3 ? genre1 : "VOD " + std::to_string(categoryId)) + "\"";
        out += ",\"container_extension\":\"" + std::string(rng() % 3 ? "mkv" : "mp4") + "\"";
        out += ",\"custom_sid\":null,\"direct_source\":\"\"";
        out += ",\"plot\":\"" + words(rng, 5 + int(rng() % 6)) + ". " + words(rng, 3) + ".\"";
        out += ",\"cast\":\"" + pick(rng, kNames, std::size(kNames)) + ", " + pick(rng, kNames, std::size(kNames))
               + ", " + pick(rng, kNames, std::size(kNames)) + "\"";
        out += ",\"director\":\"" + pick(rng, kNames, std::size(kNames)) + "\"";
        if (rng() % 5 == 0)
            out += ",\"genre\":[{\"id\":" + std::to_string(rng() % 40) + ",\"name\":\"" + genre1 + "\"},{\"name\":\""
                   + genre2 + "\"}]";
        else
            out += ",\"genre\":\"" + genre1 + ", " + genre2 + "\"";
        if (rng() % 2)
            out += ",\"releaseDate\":\"" + std::to_string(year) + "-0" + std::to_string(1 + rng() % 9) + "-1"
                   + std::to_string(rng() % 9) + "\"";
        else
            out += ",\"year\":\"" + std::to_string(year) + "\"";
        out += ",\"duration\":\"0" + std::to_string(1 + rng() % 2) + ":" + std::to_string(10 + rng() % 50) + ":00\"";
        out += ",\"youtube_trailer\":\"" + std::to_string(rng()) + "\"";
        out += ",\"episode_run_time\":\"" + std::to_string(80 + rng() % 80) + "\"";
        out += "}";
    }
    out += ']';
    return QByteArray(out.data(), qsizetype(out.size()));
}

const QByteArray &reply()
{
    static const QByteArray bytes = generateReply();
    return bytes;
}

const AuthCredentials kCredentials{QStringLiteral("http://provider.example:8080"), QStringLiteral("viewer"),
                                   QStringLiteral("s3cret pass")};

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
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_BareSimdjsonParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DecodeToMovieItems(benchmark::State &state)
{
    const QByteArray &bytes = reply();
    qsizetype count = 0;
    for (auto _ : state) {
        const JsonDocument document = JsonDocument::parse(bytes);
        QList<MovieModel> models;
        simdjson::dom::array items;
        if (document.root().get_array().get(items) == simdjson::SUCCESS) {
            models.reserve(qsizetype(items.size()));
            for (const JsonValue item : items) {
                if (item.is_object())
                    models.append(MovieModel::fromJson(item, kCurrentYear));
            }
        }
        const QList<MovieItem> movies = MovieModel::toEntities(std::move(models), kCredentials);
        count = movies.size();
        benchmark::DoNotOptimize(movies.data());
    }
    if (count != kMovies)
        state.SkipWithError("wrong number of movies");
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * kMovies);
}
BENCHMARK(BM_DecodeToMovieItems)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The three stages of the decode on their own: parse into a document, models from the document,
// entities from the models (one by one, each building its full URL from the account; and as the
// catalogue does it).
void BM_StageParse(benchmark::State &state)
{
    const QByteArray &bytes = reply();
    for (auto _ : state) {
        const JsonDocument document = JsonDocument::parse(bytes);
        benchmark::DoNotOptimize(document.root());
    }
}
BENCHMARK(BM_StageParse)->Unit(benchmark::kMillisecond);

void BM_StageModels(benchmark::State &state)
{
    const JsonDocument document = JsonDocument::parse(reply());
    for (auto _ : state) {
        QList<MovieModel> models;
        simdjson::dom::array items;
        if (document.root().get_array().get(items) != simdjson::SUCCESS)
            state.SkipWithError("not a list");
        models.reserve(qsizetype(items.size()));
        for (const JsonValue item : items)
            models.append(MovieModel::fromJson(item, kCurrentYear));
        benchmark::DoNotOptimize(models.data());
    }
}
BENCHMARK(BM_StageModels)->Unit(benchmark::kMillisecond);

void BM_StageEntities(benchmark::State &state)
{
    const JsonDocument document = JsonDocument::parse(reply());
    QList<MovieModel> models;
    simdjson::dom::array items;
    if (document.root().get_array().get(items) != simdjson::SUCCESS)
        state.SkipWithError("not a list");
    for (const JsonValue item : items)
        models.append(MovieModel::fromJson(item, kCurrentYear));
    for (auto _ : state) {
        QList<MovieItem> movies;
        movies.reserve(models.size());
        for (const MovieModel &model : models)
            movies.append(model.toEntity(kCredentials));
        benchmark::DoNotOptimize(movies.data());
    }
}
BENCHMARK(BM_StageEntities)->Unit(benchmark::kMillisecond);

// The entities as the catalogue makes them: one URL prefix for the list, texts moved out of
// the models.
void BM_StageEntitiesFromPrefix(benchmark::State &state)
{
    const JsonDocument document = JsonDocument::parse(reply());
    simdjson::dom::array items;
    if (document.root().get_array().get(items) != simdjson::SUCCESS)
        state.SkipWithError("not a list");
    for (auto _ : state) {
        state.PauseTiming();
        QList<MovieModel> models;
        models.reserve(qsizetype(items.size()));
        for (const JsonValue item : items)
            models.append(MovieModel::fromJson(item, kCurrentYear));
        state.ResumeTiming();
        const QList<MovieItem> movies = MovieModel::toEntities(std::move(models), kCredentials);
        benchmark::DoNotOptimize(movies.data());
    }
}
BENCHMARK(BM_StageEntitiesFromPrefix)->Unit(benchmark::kMillisecond);

// The decode as the catalogue runs it on its worker (a thread of the global pool, with that
// thread's own heap arena): the reply's bytes (a copy the decode owns) parsed slice by slice,
// the entities made straight from each slice with shared texts; the slices shared out to the
// pool's threads (`threads` 0), or all on the worker (1). The list is freed here, in the time.
void decodeAsCatalogue(benchmark::State &state, int threads)
{
    const QByteArray &bytes = reply();
    const StreamUrlPrefix prefix = StreamUrlPrefix::movie(kCredentials);
    qsizetype count = 0;
    for (auto _ : state) {
        QByteArray body = bytes;
        // Waited for with a promise: a QFuture's wait may run a task not yet started itself.
        std::promise<std::optional<QList<MovieItem>>> decoded;
        QThreadPool::globalInstance()->start([&body, &prefix, &decoded, threads] {
            decoded.set_value(
                MovieModel::itemsFromListReply(body, kCurrentYear, prefix, MovieModel::kReplySliceBytes, threads));
        });
        const std::optional<QList<MovieItem>> movies = decoded.get_future().get();
        if (!movies)
            state.SkipWithError("not a list");
        count = movies ? movies->size() : 0;
        benchmark::DoNotOptimize(movies->data());
    }
    if (count != kMovies)
        state.SkipWithError("wrong number of movies");
    state.SetItemsProcessed(int64_t(state.iterations()) * kMovies);
}
void BM_DecodeAsCatalogue(benchmark::State &state) { decodeAsCatalogue(state, 0); }
// CPU: of the whole process (the worker and its helpers).
BENCHMARK(BM_DecodeAsCatalogue)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();

void BM_DecodeAsCatalogueOneThread(benchmark::State &state) { decodeAsCatalogue(state, 1); }
BENCHMARK(BM_DecodeAsCatalogueOneThread)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The same with the whole reply parsed at once (as shorter replies are).
void BM_DecodeWholeReply(benchmark::State &state)
{
    const QByteArray &bytes = reply();
    const StreamUrlPrefix prefix = StreamUrlPrefix::movie(kCredentials);
    for (auto _ : state) {
        HttpResponse response;
        response.statusCode = 200;
        response.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
        response.body = bytes;
        const XtreamResponseBody body = XtreamHttpClient::decodeResponse(std::move(response));
        simdjson::dom::array items;
        if (!body.value() || body.value()->get_array().get(items) != simdjson::SUCCESS)
            state.SkipWithError("not a list");
        const QList<MovieItem> movies = MovieModel::itemsFromJson(items, kCurrentYear, prefix);
        benchmark::DoNotOptimize(movies.data());
    }
}
BENCHMARK(BM_DecodeWholeReply)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Freeing a finished 100,000-movie list: what a thread pays when it drops the last reference
// (the libraries hand that to a worker).
void BM_FreeMovieList(benchmark::State &state)
{
    const StreamUrlPrefix prefix = StreamUrlPrefix::movie(kCredentials);
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<QList<MovieItem>> movies = MovieModel::itemsFromListReply(reply(), kCurrentYear, prefix);
        state.ResumeTiming();
        movies.reset();
    }
}
BENCHMARK(BM_FreeMovieList)->Unit(benchmark::kMillisecond)->Iterations(5);

// The entities straight from a parsed document (the models and entity stages in one).
void BM_StageItemsFromDocument(benchmark::State &state)
{
    const JsonDocument document = JsonDocument::parse(reply());
    const StreamUrlPrefix prefix = StreamUrlPrefix::movie(kCredentials);
    simdjson::dom::array items;
    if (document.root().get_array().get(items) != simdjson::SUCCESS)
        state.SkipWithError("not a list");
    for (auto _ : state) {
        const QList<MovieItem> movies = MovieModel::itemsFromJson(items, kCurrentYear, prefix);
        benchmark::DoNotOptimize(movies.data());
    }
}
BENCHMARK(BM_StageItemsFromDocument)->Unit(benchmark::kMillisecond);

// Heap bytes in use: main() keeps every block in the heap, so this counts all of them.
double heapInUse() { return double(mallinfo2().uordblks); }

// Memory per movie kept by the finished list, and the most allocated while decoding (reply
// copy, parser buffers and the list), both above what was in use before; by the catalogue's
// decode and by the models-then-entities path.
void BM_MemoryPerMovie(benchmark::State &state)
{
    const QByteArray &bytes = reply();
    const StreamUrlPrefix prefix = StreamUrlPrefix::movie(kCredentials);
    const bool catalogue = state.range(0) == 1;
    double kept = 0;
    double peak = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        QList<MovieItem> movies;
        {
            QByteArray owned = bytes;
            owned.detach();
            if (catalogue) {
                std::optional<QList<MovieItem>> decoded = MovieModel::itemsFromListReply(owned, kCurrentYear, prefix);
                if (!decoded)
                    state.SkipWithError("not a list");
                else
                    movies = std::move(*decoded);
                peak = heapInUse() - before;
            } else {
                const JsonDocument document = JsonDocument::parse(owned);
                QList<MovieModel> models;
                simdjson::dom::array items;
                if (document.root().get_array().get(items) != simdjson::SUCCESS)
                    state.SkipWithError("not a list");
                models.reserve(qsizetype(items.size()));
                for (const JsonValue item : items)
                    models.append(MovieModel::fromJson(item, kCurrentYear));
                peak = heapInUse() - before;
                movies = MovieModel::toEntities(std::move(models), kCredentials);
                peak = std::max(peak, heapInUse() - before);
            }
        }
        kept = (heapInUse() - before) / double(movies.size());
        benchmark::DoNotOptimize(movies.data());
    }
    state.counters["kept_B_per_movie"] = kept;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_per_reply_byte"] = peak / double(bytes.size());
}
BENCHMARK(BM_MemoryPerMovie)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// Memory per series kept by the list of a "get_series" reply of 20,000 series, as the
// application decodes it (the whole reply parsed, one model per object item with an id, then
// the list's entities), above what was in use before.
void BM_MemoryPerSeries(benchmark::State &state)
{
    static const QByteArray bytes = BenchInputs::generateSeriesReply(20000);
    double kept = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        QList<SeriesItem> series;
        {
            HttpResponse response;
            response.statusCode = 200;
            response.body = bytes;
            response.body.detach();
            const XtreamResponseBody body = XtreamHttpClient::decodeResponse(std::move(response));
            simdjson::dom::array items;
            if (!body.value() || body.value()->get_array().get(items) != simdjson::SUCCESS)
                state.SkipWithError("not a list");
            QList<SeriesModel> models;
            models.reserve(qsizetype(items.size()));
            for (const JsonValue item : items) {
                if (!item.is_object())
                    continue;
                SeriesModel model = SeriesModel::fromJson(item);
                if (model.id > 0)
                    models.append(std::move(model));
            }
            series = SeriesModel::toEntities(models);
        }
        kept = (heapInUse() - before) / double(series.size());
        benchmark::DoNotOptimize(series.data());
    }
    state.counters["kept_B_per_series"] = kept;
}
BENCHMARK(BM_MemoryPerSeries)->Unit(benchmark::kMillisecond)->Iterations(2);

// Keeps each benchmark's time per iteration to print the ratio after the run.
} // namespace

int main(int argc, char **argv)
{
    // The allocator as the application runs it (no tuning): both sides pay the first-touch page
    // faults the application pays.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("reply: %.1f MB, %d movies\n", double(reply().size()) / 1e6, kMovies);
    RatioReporter reporter({
        {"BM_DecodeToMovieItems", "BM_BareSimdjsonParse", "models then entities / bare parse"},
        {"BM_DecodeAsCatalogue", "BM_BareSimdjsonParse", "catalogue decode / bare parse (goal: at most 3x)"},
        {"BM_DecodeAsCatalogueOneThread", "BM_BareSimdjsonParse", "catalogue decode on one thread / bare parse"},
        {"BM_DecodeWholeReply", "BM_BareSimdjsonParse", "decode of the reply parsed whole / bare parse"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
