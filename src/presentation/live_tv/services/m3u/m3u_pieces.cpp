#include "presentation/live_tv/services/m3u_playlist_parser.h"

#include "platform/async/off_thread.h"
#include "platform/async/thread_handover.h"
#include "platform/async/work_team.h"
#include "platform/text/ascii_bytes.h"
#include "platform/text/stored_utf8.h"
#include "presentation/live_tv/services/m3u/m3u_catalogue.h"
#include "presentation/live_tv/services/m3u/m3u_entries.h"
#include "presentation/live_tv/services/m3u/m3u_parallel.h"
#include "presentation/live_tv/services/m3u/m3u_text.h"
#include "presentation/live_tv/services/m3u/m3u_text_decoding.h"

#include <QCoroFuture>
#include <QFuture>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace m3u_detail {

namespace {

// A text is read as UTF-8 bytes in pieces on the thread pool; each piece starts right after a
// stream URL line (where no entry waits and no header option is pending), so only the URL count
// and the group in force pass from one piece to the next: both are settled once every piece is
// read, before the channels are built.
constexpr qsizetype kPieceUnits = 256 * 1024;
// Texts smaller than this are parsed at once where they are given.
constexpr qsizetype kInlineUnits = 16 * 1024;

std::mutex &parallelPolicyMutex()
{
    static std::mutex mutex;
    return mutex;
}

ParallelPolicy &currentParallelPolicy()
{
    static ParallelPolicy policy;
    return policy;
}

qsizetype lineEndFrom(const char *d, qsizetype i, qsizetype end)
{
    while (i < end) {
        const char c = d[i];
        if (c == '\n' || c == '\r')
            break;
        ++i;
    }
    return i;
}

qsizetype afterLineEnd(const char *d, qsizetype lineEnd, qsizetype end)
{
    if (lineEnd >= end)
        return end;
    if (d[lineEnd] == '\r' && lineEnd + 1 < end && d[lineEnd + 1] == '\n')
        return lineEnd + 2;
    return lineEnd + 1;
}

// A line whose first byte is this is a stream URL line.
inline bool startsUrlLine(uchar first) { return first > ' ' && first < 0x80 && first != '#'; }

// The start of the line after the first URL line that begins after `pos`; `end` when none.
qsizetype pieceBoundary(const char *d, qsizetype pos, qsizetype end)
{
    if (pos <= 0)
        return 0;
    if (pos >= end)
        return end;
    qsizetype i = afterLineEnd(d, lineEndFrom(d, pos, end), end);
    while (i < end) {
        const qsizetype le = lineEndFrom(d, i, end);
        if (le > i && startsUrlLine(uchar(d[i])))
            return afterLineEnd(d, le, end);
        i = afterLineEnd(d, le, end);
    }
    return end;
}

// Whether the first line with content is an M3U header.
bool textHasHeader(Bytes text)
{
    const qsizetype size = qsizetype(text.size());
    for (qsizetype i = 0; i < size;) {
        const qsizetype le = lineEndFrom(text.data(), i, size);
        const Bytes raw = text.substr(size_t(i), size_t(le - i));
        // Not UTF-8: the text is read again as what it is.
        if (!isAsciiBytes(raw) && !isValidUtf8Bytes(raw))
            return false;
        const Bytes line = trimBytes(raw);
        if (!line.empty())
            return loweredPrefixLength(line, QLatin1StringView("#extm3u")) > 0
                   || loweredPrefixLength(line, QLatin1StringView("#extinf")) > 0;
        i = afterLineEnd(text.data(), le, size);
    }
    return false;
}

// The catalogue of UTF-8 bytes; none when `checkUtf8` is set and they are not valid UTF-8.
std::optional<LiveCatalog> parseUtf8(Bytes text, bool checkUtf8, const std::optional<QUrl> &base,
                                     const QString &location, const QString &sourceName, qsizetype pieceUnits)
{
    const qsizetype size = qsizetype(text.size());
    const ParallelPolicy policy = parallelPolicy();
    QThreadPool &pool = WorkTeam::helperPool();
    // The threads the parse can have at once: the helpers and this thread, on as many cores.
    const int threads = std::min(pool.maxThreadCount() + 1, QThread::idealThreadCount());
    const int helpers = threads >= policy.minThreads ? pool.maxThreadCount() : 0;
    if (pieceUnits <= 0) {
        // A few pieces for each thread that reads them, so that faster cores can take more; one
        // piece for a thread alone.
        const qsizetype pieces = (helpers + 1) * 4;
        pieceUnits = helpers > 0 ? std::max(kPieceUnits, (size + pieces - 1) / pieces) : size + 1;
    }
    std::vector<qsizetype> bounds{0};
    while (bounds.back() < size) {
        const qsizetype next = pieceBoundary(text.data(), bounds.back() + pieceUnits, size);
        bounds.push_back(std::max(next, bounds.back() + 1));
    }
    if (size == 0)
        bounds.push_back(0);
    const int pieces = int(bounds.size()) - 1;

    bool remote = false;
    if (base) {
        const QString scheme = base->scheme().toLower();
        remote = scheme == u"http" || scheme == u"https";
    }
    PieceStart start;
    start.hasHeader = textHasHeader(text);
    ParserList parsers;
    parsers.reserve(size_t(pieces));
    for (int k = 0; k < pieces; ++k) {
        start.atTextStart = k == 0;
        parsers.push_back(std::make_unique<PieceParser>(base, remote, location, start));
    }
    // The team's helpers are kept from one step of the parse to the next, asleep in between.
    WorkTeam team(pool, helpers);
    std::vector<char> valid(size_t(pieces), 1);
    team.forEach(pieces, [&](int k) {
        valid[size_t(k)] =
            parsers[size_t(k)]->read(text.data(), size_t(bounds[size_t(k)]), size_t(bounds[size_t(k) + 1]), checkUtf8)
                ? 1
                : 0;
    });
    if (std::find(valid.begin(), valid.end(), 0) != valid.end()) {
        team.forEach(pieces, [&](int k) { parsers[size_t(k)].reset(); });
        return std::nullopt;
    }
    std::vector<qint64> urlLinesBefore(size_t(pieces), 0);
    std::vector<std::optional<Bytes>> groupAtStart(static_cast<size_t>(pieces));
    for (int k = 1; k < pieces; ++k) {
        const PieceParser &previous = *parsers[size_t(k) - 1];
        urlLinesBefore[size_t(k)] = urlLinesBefore[size_t(k) - 1] + previous.urlLines();
        groupAtStart[size_t(k)] = previous.hadGroupLine() ? previous.lastGroup() : groupAtStart[size_t(k) - 1];
    }
    team.forEach(pieces,
                 [&](int k) { parsers[size_t(k)]->settle(urlLinesBefore[size_t(k)], groupAtStart[size_t(k)]); });
    LiveCatalog catalog = assembleCatalog(team, helpers > 0, policy, parsers, location, sourceName);
    // What is left of the pieces is freed on a worker, after the catalogue is handed over.
    releaseOffThread(std::move(parsers));
    return catalog;
}

LiveCatalog parseConverted(const QByteArray &utf8, const std::optional<QUrl> &base, const QString &location,
                           const QString &sourceName, qsizetype pieceUnits)
{
    std::optional<LiveCatalog> catalog =
        parseUtf8(Bytes(utf8.constData(), size_t(utf8.size())), false, base, location, sourceName, pieceUnits);
    return std::move(*catalog);
}

struct ParseOutcome {
    LiveCatalog catalog;
    std::exception_ptr error;
};

// The catalogue travels in an outcome of its own, not in the future's result: a future's
// result store keeps its copy until the last watcher of it is deleted, a turn of the event loop
// later, and if that copy is the last one the whole catalogue is freed on the awaiting thread.
template <typename Fn>
QCoro::Task<LiveCatalog> parseOnWorker(Fn parse)
{
    auto outcome = std::make_shared<ParseOutcome>();
    QFuture<void> running = runHandedOver(
        [parse = std::move(parse), outcome] {
            try {
                outcome->catalog = parse();
            } catch (...) {
                outcome->error = std::current_exception();
            }
        },
        outcome.get());
    co_await running;
    takeOver(outcome.get());
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    LiveCatalog catalog = std::move(outcome->catalog);
    co_return catalog;
}

} // namespace

ParallelPolicy parallelPolicy()
{
    const std::lock_guard lock(parallelPolicyMutex());
    return currentParallelPolicy();
}

ParallelPolicy setParallelPolicyForTesting(const ParallelPolicy &policy)
{
    const std::lock_guard lock(parallelPolicyMutex());
    return std::exchange(currentParallelPolicy(), policy);
}

} // namespace m3u_detail

LiveCatalog parseM3uCatalogNow(const QString &text, const std::optional<QUrl> &base, const QString &location,
                               const QString &sourceName, qsizetype pieceUnits)
{
    return m3u_detail::parseConverted(text.toUtf8(), base, location, sourceName, pieceUnits);
}

LiveCatalog parseM3uBytesNow(const QByteArray &bytes, QStringView contentType, const std::optional<QUrl> &base,
                             const QString &location, const QString &sourceName, qsizetype pieceUnits)
{
    const PlaylistEncoding encoding = playlistEncodingOf(bytes, contentType);
    const QByteArrayView body = QByteArrayView(bytes).sliced(encoding.skip);
    const m3u_detail::Bytes utf8(body.data(), size_t(body.size()));
    switch (encoding.kind) {
    case PlaylistEncoding::utf16le:
    case PlaylistEncoding::utf16be:
        return m3u_detail::parseConverted(decodePlaylistBytes(bytes, contentType).toUtf8(), base, location, sourceName,
                                          pieceUnits);
    case PlaylistEncoding::latin1:
        return m3u_detail::parseConverted(QString::fromLatin1(body).toUtf8(), base, location, sourceName, pieceUnits);
    case PlaylistEncoding::cp1252:
        return m3u_detail::parseConverted(m3u_detail::decodeCp1252(body).toUtf8(), base, location, sourceName,
                                          pieceUnits);
    case PlaylistEncoding::utf8:
    case PlaylistEncoding::utf8OrCp1252: break;
    }
    if (std::optional<LiveCatalog> catalog = m3u_detail::parseUtf8(utf8, true, base, location, sourceName, pieceUnits))
        return std::move(*catalog);
    // Not UTF-8 throughout: declared UTF-8 reads malformed bytes as U+FFFD, undeclared bytes are
    // Windows-1252.
    if (encoding.kind == PlaylistEncoding::utf8) {
        // A byte-order mark inside the text stays a character.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString text = decoder.decode(body);
        return m3u_detail::parseConverted(text.toUtf8(), base, location, sourceName, pieceUnits);
    }
    return m3u_detail::parseConverted(m3u_detail::decodeCp1252(body).toUtf8(), base, location, sourceName, pieceUnits);
}

QCoro::Task<LiveCatalog> parseM3uCatalog(QString text, std::optional<QUrl> base, QString location, QString sourceName)
{
    if (text.size() < m3u_detail::kInlineUnits)
        co_return parseM3uCatalogNow(text, base, location, sourceName);
    auto parse = [text = std::move(text), base = std::move(base), location = std::move(location),
                  sourceName = std::move(sourceName)] { return parseM3uCatalogNow(text, base, location, sourceName); };
    auto parsing = m3u_detail::parseOnWorker(std::move(parse));
    co_return co_await std::move(parsing);
}

QCoro::Task<LiveCatalog> parseM3uCatalogBytes(QByteArray bytes, QString contentType, std::optional<QUrl> base,
                                              QString location, QString sourceName)
{
    if (bytes.size() < m3u_detail::kInlineUnits)
        co_return parseM3uBytesNow(bytes, contentType, base, location, sourceName);
    auto parse = [bytes = std::move(bytes), contentType = std::move(contentType), base = std::move(base),
                  location = std::move(location), sourceName = std::move(sourceName)] {
        return parseM3uBytesNow(bytes, contentType, base, location, sourceName);
    };
    auto parsing = m3u_detail::parseOnWorker(std::move(parse));
    co_return co_await std::move(parsing);
}
