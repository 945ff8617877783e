/*
 * Loads a live TV catalog and expands a channel's HLS streams into selectable variants. With an
 * account, the player API is asked first; when it fails and a playlist link is set, the link is
 * loaded within what remains of the same time budget. Without an account, the link is the sole
 * source. Each timed attempt runs under its own cancel token, linked to the caller's. Coroutines
 * hold shared pointers to the services and the inspection cache, so a call in progress doesn't
 * depend on the repository staying alive.
 */
#include "presentation/live_tv/repositories/live_tv_repository.h"

#include "core/errors/app_exception.h"
#include "core/utils/text_utils.h"
#include "platform/async/clock.h"
#include "platform/async/with_timeout.h"
#include "presentation/live_tv/services/live_tv_errors.h"
#include "presentation/live_tv/services/m3u_playlist_service.h"
#include "presentation/live_tv/services/xtream_live_service.h"
#include "presentation/utils/xtream_credentials_parser.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <exception>
#include <functional>

// Keeps inspection results per URL and header set. The time stamp is taken once the inspection has
// finished, so a slow request doesn't shorten the life of its entry.
struct LiveTvRepository::InspectionCache {
    struct Entry {
        QList<LiveStreamVariant> variants;
        qint64 storedAtMs = 0;
    };
    static constexpr int maxEntries = 64;
    QHash<QString, Entry> entries;
};

namespace {

const QString &fallbackNotice()
{
    static const QString s = QStringLiteral("Xtream API failed, using M3U playlist instead.");
    return s;
}

QString sourceNameOf(PlaylistSource source)
{
    switch (source) {
    case PlaylistSource::server: return QStringLiteral("Server Playlist");
    case PlaylistSource::manual: return QStringLiteral("Manual Playlist");
    case PlaylistSource::none: break;
    }
    return QStringLiteral("M3U Playlist");
}

XtreamLiveSourceConfig xtreamConfig(const AuthCredentials &credentials)
{
    return XtreamLiveSourceConfig{
        QStringLiteral("Xtream Codes"), credentials.baseUrl, credentials.username, credentials.password, {}};
}

// A cancel token of one attempt: cancelled with the caller's token, or on its own when the
// attempt runs out of time.
struct LinkedCancel {
    explicit LinkedCancel(HttpCancelToken outer)
        : parent(std::move(outer))
    {
        // The callback captures a token copy instead of `this`, so it never refers to a destroyed
        // LinkedCancel. Copies must share their cancelled state for the signal to reach the
        // request.
        HttpCancelToken child = token;
        subscription = parent.subscribe([child]() mutable { child.cancel(); });
    }
    // Without this, the caller's token would go on holding a callback for every finished attempt.
    ~LinkedCancel() { parent.unsubscribe(subscription); }
    // A copy would unsubscribe the same subscription a second time.
    LinkedCancel(const LinkedCancel &) = delete;
    LinkedCancel &operator=(const LinkedCancel &) = delete;

    [[nodiscard]] std::function<void()> canceller() const
    {
        HttpCancelToken child = token;
        return [child]() mutable { child.cancel(); };
    }

    HttpCancelToken parent;
    HttpCancelToken token;
    int subscription = 0;
};

// Rethrows the stored exception to sort it by type. On true, loadCatalog rules out asking the same
// server again through the playlist link; other errors leave that route open.
bool isTransportFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OperationTimeoutError &) {
        return true;
    } catch (const TimeoutException &) {
        return true;
    } catch (const NetworkException &) {
        return true;
    } catch (...) {
        return false;
    }
}

// User name and password play no part: two accounts on one base URL count as the same server, as
// do spellings that differ just in letter case.
bool isSameServer(const AuthCredentials &a, const AuthCredentials &b)
{
    return a.normalized().baseUrl.compare(b.normalized().baseUrl, Qt::CaseInsensitive) == 0;
}

// `failedServer`: the player API that just failed; a playlist link on that server is read as a
// playlist at once instead of asking that player API again. `xtreamShare`: the most the link's
// player API may take before the playlist itself is fetched.
QCoro::Task<std::optional<LiveCatalogLoadResult>>
loadFromPlaylist(std::shared_ptr<XtreamLiveService> xtream, std::shared_ptr<M3uPlaylistService> m3u,
                 std::optional<QString> notice, PlaylistSelection selection, HttpCancelToken cancel,
                 std::optional<AuthCredentials> failedServer, std::chrono::milliseconds xtreamShare)
{
    // A blank link yields nullopt, which is how callers tell "nothing configured" from a failed
    // load; a failed playlist load throws instead.
    const QString url = trimText(selection.m3uUrl.value_or(QString()));
    if (url.isEmpty())
        co_return std::nullopt;

    // An Xtream-compatible playlist link is tried as an Xtream source first; any failure there
    // falls through to reading it as a playlist.
    const XtreamCredentialsParseResult parsed = parseXtreamCredentialsFromM3uUrl(url);
    if (parsed.credentials && !(failedServer && isSameServer(*failedServer, *parsed.credentials))) {
        std::optional<LiveCatalog> catalog;
        try {
            const LinkedCancel attempt(cancel);
            auto load = xtream->loadCatalog(xtreamConfig(*parsed.credentials), attempt.token);
            auto onTimeout = attempt.canceller();
            auto limited = withTimeout(std::move(load), xtreamShare, onTimeout);
            catalog = co_await std::move(limited);
        } catch (...) {
            // Cancellation by the caller ends up here too. The playlist load below receives the
            // caller's token, so it sees the same cancellation.
            catalog.reset();
        }
        if (catalog)
            co_return LiveCatalogLoadResult{std::move(*catalog), notice};
    }
    // No time limit is set here. In the fallback case loadCatalog wraps this whole coroutine in
    // one; without an account it relies on the service and the caller's token.
    auto load = m3u->loadCatalog(M3uLiveSourceConfig{sourceNameOf(selection.source), url, {}}, cancel);
    LiveCatalog catalog = co_await std::move(load);
    co_return LiveCatalogLoadResult{std::move(catalog), notice};
}

// Headers are part of the key because a server may answer the same URL differently for them. URL
// "u" with header A set to b gives "u", a line break, then "A:b".
QString inspectionKey(const QString &url, const LiveHeaders &headers)
{
    QString key = url;
    for (const auto &header : headers) {
        key += QLatin1Char('\n');
        key += header.first;
        key += QLatin1Char(':');
        key += header.second;
    }
    return key;
}

// The iterator into the cache is used just before the suspension, since another call may change
// the hash while this one waits. Two calls that miss on the same key both send a request, and the
// later insert replaces the earlier. An empty result is cached as well; an exception leaves the
// cache as it was.
QCoro::Task<QList<LiveStreamVariant>> inspect(std::shared_ptr<M3uPlaylistService> m3u,
                                              std::shared_ptr<LiveTvRepository::InspectionCache> cache, QString url,
                                              LiveHeaders headers)
{
    const QString key = inspectionKey(url, headers);
    const qint64 now = Clock::instance().nowMs();
    const auto it = cache->entries.constFind(key);
    if (it != cache->entries.constEnd() && now - it->storedAtMs < LiveTvRepository::inspectionReuse.count())
        co_return it->variants;
    auto inspection = m3u->inspectHlsMasterVariants(url, headers);
    QList<LiveStreamVariant> variants = co_await std::move(inspection);
    const qint64 storedAt = Clock::instance().nowMs();
    // Drop what is stale; never let the cache grow without bound.
    cache->entries.removeIf([storedAt](const auto &entry) {
        return storedAt - entry.value().storedAtMs >= LiveTvRepository::inspectionReuse.count();
    });
    // If 64 fresh entries remain after the stale ones are gone, all are dropped and the new one is
    // stored alone, so the size never passes maxEntries.
    if (cache->entries.size() >= LiveTvRepository::InspectionCache::maxEntries)
        cache->entries.clear();
    cache->entries.insert(key, LiveTvRepository::InspectionCache::Entry{variants, storedAt});
    co_return variants;
}

QList<LiveStreamVariant> decorateMasterVariants(const LiveStreamVariant &parent,
                                                const QList<LiveStreamVariant> &renditions)
{
    QList<LiveStreamVariant> out;
    out.reserve(renditions.size());
    const QVariant *strategy = parent.metadata.find(u"strategy");
    for (qsizetype i = 0; i < renditions.size(); ++i) {
        const LiveStreamVariant &r = renditions[i];
        LiveStreamVariant child;
        // The index keeps sibling ids distinct: parent "a" with two renditions gives "a_hls_0" and
        // "a_hls_1".
        child.id = parent.id + QStringLiteral("_hls_") + QString::number(i);
        child.url = r.url;
        child.label = r.label;
        child.qualityLabel = r.qualityLabel ? r.qualityLabel : parent.qualityLabel;
        child.codecLabel = r.codecLabel ? r.codecLabel : parent.codecLabel;
        child.formatHint = r.formatHint;
        child.headers = parent.headers.overlaidWith(r.headers);
        // Just the first rendition inherits the default mark, so one parent never yields two
        // defaults.
        child.isDefault = parent.isDefault && i == 0;
        child.isFallback = parent.isFallback;
        child.metadata = parent.metadata.overlaidWith(r.metadata);
        // These inserts must follow the overlay, so that rendition metadata can't replace the link
        // to the parent or the parent's strategy.
        child.metadata.insert(QStringLiteral("parentVariantId"), parent.id);
        child.metadata.insert(QStringLiteral("parentVariantLabel"), parent.label);
        if (strategy)
            child.metadata.insert(QStringLiteral("strategy"), *strategy);
        out.append(std::move(child));
    }
    return out;
}

} // namespace

LiveTvRepository::LiveTvRepository(std::shared_ptr<XtreamLiveService> xtream, std::shared_ptr<M3uPlaylistService> m3u)
    : m_xtream(std::move(xtream))
    , m_m3u(std::move(m3u))
    , m_inspections(std::make_shared<InspectionCache>())
{}

LiveTvRepository::~LiveTvRepository() = default;

QCoro::Task<LiveCatalogLoadResult> LiveTvRepository::loadCatalog(std::optional<AuthSession> account,
                                                                 PlaylistSelection selection, HttpCancelToken cancel)
{
    // Held by the coroutine so that it outlives a repository dropped while it waits.
    const auto xtream = m_xtream;
    const auto m3u = m_m3u;
    const bool hasPlaylist = !trimText(selection.m3uUrl.value_or(QString())).isEmpty();

    if (!account) {
        auto load =
            loadFromPlaylist(xtream, m3u, std::nullopt, selection, cancel, std::nullopt, xtreamShareBeforeFallback);
        std::optional<LiveCatalogLoadResult> result = co_await std::move(load);
        if (result)
            co_return std::move(*result);
        // Reached just when the link is blank; a link that fails to load has already thrown its
        // own error.
        throw LiveTvStateException(
            QStringLiteral("No Live TV source available. Please login or configure an M3U playlist."));
    }

    Clock &clock = Clock::instance();
    const qint64 started = clock.nowMs();
    std::exception_ptr xtreamFailure;
    try {
        const LinkedCancel attempt(cancel);
        auto load = xtream->loadCatalog(xtreamConfig(account->credentials), attempt.token);
        auto onTimeout = attempt.canceller();
        // With a playlist to fall back on, the account gets a limited share so that time remains
        // for it; otherwise it may use the whole budget.
        auto limited = withTimeout(std::move(load), hasPlaylist ? xtreamShareBeforeFallback : loadBudget, onTimeout);
        LiveCatalog catalog = co_await std::move(limited);
        co_return LiveCatalogLoadResult{std::move(catalog), std::nullopt};
    } catch (...) {
        // The error is kept for later because C++ forbids co_await inside a catch handler, and the
        // fallback has to be awaited.
        xtreamFailure = std::current_exception();
    }
    // A caller who cancelled wants no second source, so the fallback isn't started.
    if (!hasPlaylist || cancel.isCancelled())
        std::rethrow_exception(xtreamFailure);
    // Clamped to 1 ms so the limit is never zero or negative. With a budget of 20000 ms and 12000
    // ms spent, 8000 ms are left, and the link's player API may use up to 4000 of them.
    const std::chrono::milliseconds left =
        std::max(loadBudget - std::chrono::milliseconds(clock.nowMs() - started), std::chrono::milliseconds(1));
    // A new token is needed, as the first attempt's may already have been cancelled by its
    // time-out.
    const LinkedCancel attempt(cancel);
    // What is left is shared: a player API inside the playlist link gets half, the playlist the rest.
    // A server that timed out or could not be reached is not asked again through the link.
    std::optional<AuthCredentials> unreachable;
    if (isTransportFailure(xtreamFailure))
        unreachable = account->credentials;
    auto fallback = loadFromPlaylist(xtream, m3u, fallbackNotice(), selection, attempt.token, unreachable,
                                     std::max(left / 2, std::chrono::milliseconds(1)));
    auto onTimeout = attempt.canceller();
    auto limited = withTimeout(std::move(fallback), left, onTimeout);
    std::optional<LiveCatalogLoadResult> result = co_await std::move(limited);
    // A fallback that throws reports its own error; the account's error is rethrown just when
    // there was no link to load.
    if (!result)
        std::rethrow_exception(xtreamFailure);
    co_return std::move(*result);
}

// Variants are handled in order, and each expanded one is replaced by its renditions followed by
// itself. There is no catch here, so an exception from an inspection ends the whole call.
QCoro::Task<LiveChannel> LiveTvRepository::enrichChannelVariants(LiveChannel channel)
{
    const auto m3u = m_m3u;
    const auto cache = m_inspections;
    const QList<LiveStreamVariant> variants = channel.playbackVariants();
    QList<LiveStreamVariant> result;
    QSet<QString> inspected;
    bool expanded = false;
    for (const LiveStreamVariant &variant : variants) {
        // The lower-case form serves for matching and for spotting repeats; the request uses the
        // URL as given. A repeated URL is kept but not inspected again, even if its headers
        // differ.
        const QString key = trimText(variant.url).toLower();
        const bool candidate = (variant.formatHint == LiveStreamFormatHint::hls || key.contains(QLatin1String(".m3u8")))
                               && !inspected.contains(key);
        if (candidate) {
            inspected.insert(key);
            // One after the other; each limited by the service's own time-out.
            auto inspection = inspect(m3u, cache, variant.url, channel.headers().overlaidWith(variant.headers));
            const QList<LiveStreamVariant> renditions = co_await std::move(inspection);
            // Fewer than two renditions offer no choice, so the variant stays as it is. Three
            // renditions add four entries: the three children, then the original as the adaptive
            // choice.
            if (renditions.size() >= 2) {
                result += decorateMasterVariants(variant, renditions);
                result.append(variant);
                expanded = true;
                continue;
            }
        }
        result.append(variant);
    }
    // With nothing expanded, the channel goes back unchanged and the merge is skipped.
    if (!expanded)
        co_return channel;
    co_return channel.copyWith(std::nullopt, mergeLiveStreamVariants(result));
}
