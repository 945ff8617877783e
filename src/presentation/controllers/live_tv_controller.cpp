/*
 * Loads the live channel catalogue, turns selections into playback, and brings the chosen channel
 * back after failures, app pauses and covered screens. A playback request opens a session number
 * and each switch also takes a switch token; coroutines compare these, and a lifetime token, after
 * their waits and give up once a newer request has taken over. A switch tries the channel's
 * variants in order with a new player handle for each; the first one to show a picture becomes the
 * active handle, watched by the value listener and the recovery loop, and if none does a reconnect
 * is scheduled. State goes out as whole LiveTvViewState copies, from which the list models are
 * refreshed. The former handle has to be released before a switch creates the next one.
 */
#include "presentation/controllers/live_tv_controller.h"

#include "core/utils/text_utils.h"
#include "features/provisioning/playlist_source_manager.h"
#include "platform/system/host_lookup.h"
#include "platform/async/off_thread.h"
#include "platform/async/start_detached.h"
#include "platform/async/with_timeout.h"
#include "platform/log/debug_log.h"
#include "presentation/controllers/live_playback_rules.h"
#include "presentation/controllers/live_tv_providers.h"
#include "presentation/playback/state_error.h"
#include "presentation/live_tv/repositories/live_tv_repository.h"
#include "presentation/services/playback_registry.h"

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

using namespace std::chrono_literals;

namespace {

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Log form of an optional: an absent value prints as null, so it can be told from an empty string.
QString optionalText(const std::optional<QString> &value) { return value ? *value : QStringLiteral("null"); }

// An exception_ptr can only be read by rethrowing it, so the text is chosen by the catch clause
// that receives it. This raw text is for the log; the texts shown to the user come from the
// describe functions of the playback rules.
QString errorText(const std::exception_ptr &error)
{
    if (!error)
        return QStringLiteral("null");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Disposing never fails and never needs the controller.
QCoro::Task<> safeDispose(VideoPlayerControllerPtr handle)
{
    if (!handle)
        co_return;
    try {
        auto disposing = handle->dispose();
        co_await std::move(disposing);
    } catch (...) {
        // dispose never fails
    }
}

// The handle is taken by value and moved into the detached coroutine, whose frame then keeps the
// player alive until its disposal has ended, whatever happens to the controller meanwhile.
void disposeDetached(VideoPlayerControllerPtr handle)
{
    if (handle)
        startDetached(safeDispose(std::move(handle)), u"LiveTvController", u"dispose");
}

// Resumes on the value change that brings usable geometry (or an error, or disposal), on the next
// turn of the event loop, or after `limit`.
QCoro::Task<> valueSettles(VideoPlayerControllerPtr handle, std::chrono::milliseconds limit)
{
    // State shared between the waiting coroutine and the callbacks that may end the wait: whether
    // an end was reported, and the coroutine to resume, which is null until it suspends.
    struct Wait {
        bool settled = false;
        std::coroutine_handle<> waiter;
    };
    // Holds a bare pointer, which stays valid because the coroutine frame keeps the shared Wait
    // until the await is over. If an end was reported before the await, await_ready returns true
    // and the coroutine does not suspend; the posted callback then finds no waiter and does
    // nothing.
    struct Awaiter {
        Wait *wait = nullptr;
        bool await_ready() const noexcept { return wait->settled; }
        void await_suspend(std::coroutine_handle<> h) { wait->waiter = h; }
        void await_resume() const noexcept {}
    };
    const auto wait = std::make_shared<Wait>();
    // Used by three sources: value changes, disposal and the timer. The first one wins and the
    // flag turns the others into no-ops. The weak pointer covers a coroutine that is already gone:
    // the lock fails and nothing is resumed.
    const std::function<void()> settle = [weak = std::weak_ptr<Wait>(wait)] {
        const auto w = weak.lock();
        if (!w || w->settled)
            return;
        w->settled = true;
        // Resumed from the event loop, never inside the handle's own signal.
        Clock::instance().post([weak] {
            // The waiter is taken out before it is resumed, so one suspension cannot be resumed
            // twice. The locked pointer also keeps the Wait alive while the coroutine runs on.
            if (const auto alive = weak.lock(); alive && alive->waiter)
                std::exchange(alive->waiter, nullptr).resume();
        });
    };
    // A bare pointer on purpose: the handle owns this connection, and a shared pointer captured in
    // it would make the handle keep itself alive.
    const VideoPlayerController *raw = handle.get();
    const QMetaObject::Connection changed =
        QObject::connect(handle.get(), &VideoPlayerController::valueChanged, handle.get(), [raw, settle] {
            if (VideoPlayerController::hasUsableVideoGeometry(raw->value()) || raw->value().hasError())
                settle();
        });
    // Disposal ends the wait too; otherwise the caller would sit out the whole limit on a dead
    // player.
    const QMetaObject::Connection disposed =
        QObject::connect(handle.get(), &VideoPlayerController::disposedChanged, handle.get(), settle);
    // Running out of time raises nothing here. The wait just ends, and the caller judges by the
    // handle's state what has happened.
    TimerHandle timer = Clock::instance().singleShot(limit, settle);
    Awaiter awaiter{wait.get()};
    co_await awaiter;
    // The leftovers are removed at once, as the handle may go on playing for hours and would
    // otherwise run the callback on each value change.
    timer.cancel();
    QObject::disconnect(changed);
    QObject::disconnect(disposed);
}

// The handle's geometry wait without its polling delay: usable geometry is taken as soon as the
// handle reports it. Gives up like the handle, after `limit`.
QCoro::Task<> waitForVideoGeometry(VideoPlayerControllerPtr handle, std::chrono::milliseconds limit)
{
    // Disposal is tested before and after the wait, since the handle can be disposed while the
    // coroutine is suspended. It comes before the error and geometry tests, so a disposed handle
    // is reported as such and not as a stream without a picture.
    if (handle->isDisposed())
        throw StateError(QStringLiteral("Controller disposed"));
    // A handle that already has a picture size or an error needs no wait; both are settled by the
    // tests below.
    if (!VideoPlayerController::hasUsableVideoGeometry(handle->value()) && !handle->value().hasError()) {
        auto settling = valueSettles(handle, limit);
        co_await std::move(settling);
    }
    if (handle->isDisposed())
        throw StateError(QStringLiteral("Controller disposed"));
    // The dereference relies on hasError meaning that errorDescription is set.
    if (handle->value().hasError())
        throw StateError(*handle->value().errorDescription);
    // Neither disposed nor failed: the limit ran out first, or the geometry was gone again by the
    // time the event loop resumed the wait.
    if (!VideoPlayerController::hasUsableVideoGeometry(handle->value()))
        throw StateError(QStringLiteral("No video frames detected"));
}

// Two lists are the same when id, URL, name and logo match row by row. Order counts, so the same
// channels in another order are a different list; a difference in some other field alone is not
// seen here.
bool sameChannelList(const QList<LiveChannel> &a, const QList<LiveChannel> &b)
{
    if (a.size() != b.size())
        return false;
    // Unmodified copies of a QList share one buffer, so equal data pointers, with the sizes
    // already known to be equal, settle the question without walking the rows.
    if (a.isEmpty() || a.constData() == b.constData())
        return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const LiveChannel &x = a.at(i);
        const LiveChannel &y = b.at(i);
        if (x.id() != y.id() || x.streamUrl() != y.streamUrl() || x.name() != y.name() || x.logo() != y.logo())
            return false;
    }
    return true;
}

} // namespace

QString livePlaybackTransitionReasonName(LivePlaybackTransitionReason reason)
{
    // There is no default label, so a compiler can warn when a new reason lacks a name. The idle
    // case leaves the switch and shares the final return with values outside the enum.
    switch (reason) {
    case LivePlaybackTransitionReason::startup: return QStringLiteral("startup");
    case LivePlaybackTransitionReason::manualSwitch: return QStringLiteral("manualSwitch");
    case LivePlaybackTransitionReason::reconnect: return QStringLiteral("reconnect");
    case LivePlaybackTransitionReason::failureRecovery: return QStringLiteral("failureRecovery");
    case LivePlaybackTransitionReason::idle: break;
    }
    return QStringLiteral("idle");
}

// The probe is made by a factory, so the providers are read only when the recovery loop asks for
// one. m_probeLookup keeps the lookup owned by the controller, because the probe is built from a
// dereferenced pointer to it.
LiveTvController::LiveTvController()
    : m_recovery(*this, this,
                 [this] {
                     m_probeLookup = ref().read(liveReachabilityLookupProvider);
                     return std::make_unique<ReachabilityProbe>(*m_probeLookup,
                                                                ref().read(liveReachabilityProbeHostProvider));
                 })
    , m_visibleChannelsModel(this)
    , m_categoriesModel(this)
{}

// Disposal can arrive from here and from the Ref's onDispose hook; the flag inside dispose makes
// the second call do nothing.
LiveTvController::~LiveTvController() { dispose(); }

LiveTvViewState LiveTvController::build(Ref ref)
{
    ref.onDispose([this] { dispose(); });
    // The hooks capture a bare this and are registered under this as their key, so dispose has to
    // unregister them before the object goes away.
    PlaybackRegistry::instance().registerLifecycleHooks(
        this, [this]() { return handleAppBackground(); }, [this]() { return handleAppForeground(); });
    // Publishing code does not touch the list models: each state change reaches them through this
    // connection.
    connect(this, &NotifierObject::stateChanged, this, &LiveTvController::syncModels);
    return LiveTvViewState{};
}

void LiveTvController::log(const QString &message) const { logDebug(u"LiveTvController", message); }

// Lays the given changes over the current state. An optional left unset in Changes means no
// change, so emptying such a field takes its separate clear flag.
void LiveTvController::publish(LiveTvViewState::Changes changes) { publishState(state().copyWith(std::move(changes))); }

void LiveTvController::publishState(LiveTvViewState next)
{
    // Publishing after disposal is silently dropped, which lets late callbacks and coroutines
    // publish without harm.
    if (m_isDisposed)
        return;
    // A replaced catalogue is freed on a worker: the old state is kept until every listener
    // has moved on to the new one, so that its copy is the last reference to the old lists.
    LiveTvViewState previous = state();
    setState(std::move(next));
    // The move to a worker is made only when the old state holds big lists that the new one does
    // not share; otherwise the copy simply ends with this function.
    if (previous.holdsBigListsApartFrom(state(), kReleaseOffThreadFrom))
        releaseOffThread(std::move(previous));
}

void LiveTvController::syncModels()
{
    // A patch gives the model the rows it had before and the one row that changed. Without one it
    // gets null and -1, and only the new rows count.
    const auto patch = state().visiblePatch();
    m_visibleChannelsModel.setChannels(state().visibleChannels(), patch ? patch->from : nullptr,
                                       patch ? patch->row : -1);
    m_categoriesModel.setItems(state().categories);
}

void LiveTvController::setPlayerErrorNotifier(const QString &text)
{
    // An unset optional differs from any text, even an empty one, so the first error is announced
    // in either case. A repeated text emits no signal.
    if (m_playerErrorNotifier == text)
        return;
    m_playerErrorNotifier = text;
    emit playerErrorChanged();
}

void LiveTvController::clearPlayerErrorNotifier()
{
    if (!m_playerErrorNotifier)
        return;
    m_playerErrorNotifier.reset();
    emit playerErrorChanged();
}

// Swaps the reference and announces it, nothing more: the former handle is neither stopped nor
// disposed here. A caller that replaces a live handle must hold its own reference and release it,
// as releaseCurrentVideoController does.
void LiveTvController::setActiveVideoController(VideoPlayerControllerPtr handle)
{
    if (m_activeVideoController == handle)
        return;
    m_activeVideoController = std::move(handle);
    emit activeVideoControllerChanged();
}

std::shared_ptr<LiveTvRepository> LiveTvController::repository() const { return ref().read(liveTvRepositoryProvider); }

// ---- catalogue ----------------------------------------------------------------------------

QCoro::Task<> LiveTvController::initializeIfNeeded()
{
    // isInitialized is published when a load begins, not when it succeeds. A failed first load
    // therefore counts as initialized, and this method does not try again; a new attempt has to be
    // asked for through loadCatalog.
    if (state().isInitialized || m_isLoadingCatalog) {
        log(QStringLiteral("initializeIfNeeded skipped initialized=%1 loading=%2")
                .arg(boolText(state().isInitialized), boolText(m_isLoadingCatalog)));
        co_return;
    }
    const LifetimeToken alive = operationToken();
    log(QStringLiteral("initializeIfNeeded start"));
    std::exception_ptr failure;
    try {
        auto load = loadCatalog(true);
        co_await std::move(load);
    } catch (...) {
        // The exception is only stored here. The lifetime has to be checked before any member is
        // used, even for logging, and co_await is not allowed inside a catch block.
        failure = std::current_exception();
    }
    if (!alive.isCurrent())
        co_return;
    if (failure)
        log(QStringLiteral("initializeIfNeeded failed error=") + errorText(failure));
    else
        log(QStringLiteral("initializeIfNeeded done"));
}

QCoro::Task<> LiveTvController::loadCatalog(bool autoPlay)
{
    if (m_isLoadingCatalog) {
        if (!state().isCatalogLoading && !m_isDisposed) {
            // The catalogue is in; only its start-up channel is still starting. A refresh then is
            // a new request, not a copy of the load in flight: it runs once that load ends.
            log(QStringLiteral("loadCatalog queued until the running load ends autoPlay=%1").arg(boolText(autoPlay)));
            // Requests made meanwhile fold into one reload, which plays if any of them asked for
            // it: false followed by true gives true, and true followed by false stays true.
            m_pendingReloadAutoPlay = m_pendingReloadAutoPlay.value_or(false) || autoPlay;
            co_return;
        }
        log(QStringLiteral("loadCatalog skipped because another load is in progress"));
        co_return;
    }
    if (m_isDisposed)
        co_return;
    const LifetimeToken alive = operationToken();
    log(QStringLiteral("loadCatalog start autoPlay=%1").arg(boolText(autoPlay)));
    // Raised before the first wait so that a second call cannot slip in. It stays up through the
    // start-up channel's switch as well, which is the phase the queue branch above recognises by
    // isCatalogLoading being false again.
    m_isLoadingCatalog = true;
    // An app that returns to the foreground during the load must not resume the channel of the
    // catalogue being replaced.
    m_resumeOnForeground = false;
    invalidatePlaySession(QStringLiteral("loadCatalog:start"));
    stopReconnectFlow(QStringLiteral("loadCatalog:start"), true);
    // Raised here and again when the new lists arrive. The first step drops enrichment results
    // begun for the old catalogue, the second those begun while the load was running.
    ++m_catalogGeneration;
    // The lists and the selection are emptied before the first wait, so nothing from the old
    // source can be picked while the new one is loading.
    publish({.isCatalogLoading = true,
             .isPlayerLoading = false,
             .isVideoVisible = false,
             .isInitialized = true,
             .categories = QList<LiveCategory>{},
             .channels = QList<LiveChannel>{},
             .selectedCategoryId = LiveTvIds::all,
             .clearCatalogErrorMessage = true,
             .clearCatalogInfoMessage = true,
             .clearSelectedChannelId = true,
             .clearSelectedVariantId = true,
             .clearSearchQuery = true,
             .clearPlayerErrorMessage = true});
    clearPlayerErrorNotifier();
    auto release = releaseCurrentVideoController();
    co_await std::move(release);
    if (!alive.isCurrent())
        co_return;
    if (m_isDisposed) {
        m_isLoadingCatalog = false;
        co_return;
    }

    std::exception_ptr failure;
    try {
        // These reads sit inside the try block so that a failure in them also ends as a catalogue
        // error and not as a load that stays pending.
        const std::optional<AuthSession> session = ref().read(liveTvSignedInSessionProvider);
        const auto sources = ref().read(playlistSourceManagerProvider);
        const auto repo = repository();
        auto resolving = sources->resolveSelection();
        PlaylistSelection selection = co_await std::move(resolving);
        if (!alive.isCurrent())
            co_return;
        if (m_isDisposed) {
            m_isLoadingCatalog = false;
            co_return;
        }
        // A copy of the token goes into the time-out callback, which cancels the request when the
        // limit passes. The limit covers the catalogue load alone; resolving the playlist
        // selection above is not timed.
        HttpCancelToken cancel;
        auto load = repo->loadCatalog(session, selection, cancel);
        auto limited = withTimeout(std::move(load), catalogTimeout, [cancel]() mutable { cancel.cancel(); });
        LiveCatalogLoadResult result = co_await std::move(limited);
        if (!alive.isCurrent())
            co_return;
        if (m_isDisposed) {
            m_isLoadingCatalog = false;
            co_return;
        }

        // A catalogue without categories still gets one entry, so the category list has a row for
        // the id that stands for all channels.
        QList<LiveCategory> categories = result.catalog.categories;
        if (categories.isEmpty())
            categories.append(LiveCategory{LiveTvIds::all, QStringLiteral("All Channels"), 0, true});
        const QList<LiveChannel> &channels = result.catalog.channels;
        const QString startupCategory = pickStartupCategoryId(categories);
        QString startupChannelId;
        // The category is chosen first and the channel is then fitted to it. If the last watched
        // channel belongs to category 3 but start-up opens category 7, the first channel of
        // category 7 is started instead. For an empty catalogue the id stays empty, which later
        // means no selection and no autoplay.
        if (!channels.isEmpty()) {
            const std::optional<LiveChannel> preferred = pickPreferredChannel(channels);
            const LiveChannel &base = preferred ? *preferred : channels.first();
            const LiveChannel startup = pickStartupChannelForCategory(base, startupCategory, channels);
            startupChannelId = startup.id();
        }
        // The id table of a big catalogue is made on a worker, before the UI thread needs it.
        auto indexing = computeOffThreadIf(channels.size() >= kReleaseOffThreadFrom, [channels] {
            // The capture copies the QList, which shares its data, so the worker keeps the
            // channels alive without duplicating them. Catalogues below the threshold are not sent
            // to a worker.
            auto index = std::make_shared<LiveChannelIndex>(channels);
            index->prepareIds();
            return std::shared_ptr<const LiveChannelIndex>(std::move(index));
        });
        std::shared_ptr<const LiveChannelIndex> index = co_await std::move(indexing);
        if (!alive.isCurrent())
            co_return;
        if (m_isDisposed) {
            m_isLoadingCatalog = false;
            co_return;
        }
        ++m_catalogGeneration;
        LiveTvViewState::Changes loaded{.isCatalogLoading = false,
                                        .isTopBarVisible = true,
                                        .categories = categories,
                                        .selectedCategoryId = startupCategory,
                                        .sourceType = result.catalog.sourceType,
                                        .sourceName = result.catalog.sourceName,
                                        .catalogInfoMessage = result.infoMessage,
                                        .clearSelectedVariantId = true,
                                        .channelIndex = std::move(index)};
        // The selection is set even when autoPlay is false, so a later resume knows which channel
        // to start.
        if (startupChannelId.isEmpty())
            loaded.clearSelectedChannelId = true;
        else
            loaded.selectedChannelId = startupChannelId;
        if (!result.infoMessage)
            loaded.clearCatalogInfoMessage = true;
        publish(std::move(loaded));
        prepareSearchTexts();
        showTopBar();

        if (autoPlay && !startupChannelId.isEmpty()) {
            // With the screen covered or not yet shown, only the selection is kept;
            // handleRouteVisible starts it later through resumeSelectedChannelIfNeeded.
            if (!m_playbackSurfaceActive) {
                log(QStringLiteral("loadCatalog autoplay deferred selectedChannelId=%1 surfaceActive=false")
                        .arg(startupChannelId));
                // This exit bypasses the common end of the method, so it has to lower the flag and
                // run the queued reload itself, in that order.
                m_isLoadingCatalog = false;
                runPendingReload();
                co_return;
            }
            log(QStringLiteral("loadCatalog autoplay selectedChannelId=%1").arg(startupChannelId));
            // The switch is awaited, not detached, so the load counts as running until the channel
            // plays or its variants have failed.
            auto play = switchToChannel(startupChannelId, LivePlaybackTransitionReason::startup, std::nullopt);
            co_await std::move(play);
            if (!alive.isCurrent())
                co_return;
        }
        log(QStringLiteral("loadCatalog done channels=%1 categories=%2")
                .arg(state().channels().size())
                .arg(state().categories.size()));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive.isCurrent())
        co_return;
    if (failure) {
        if (m_isDisposed) {
            m_isLoadingCatalog = false;
            co_return;
        }
        log(QStringLiteral("loadCatalog failed error=") + errorText(failure));
        // The lists were emptied at the start, so a failed load leaves the error message over an
        // empty catalogue and no selected channel.
        publish({.isCatalogLoading = false,
                 .catalogErrorMessage = describeLiveCatalogError(failure),
                 .isPlayerLoading = false,
                 .isVideoVisible = false,
                 .clearSelectedChannelId = true,
                 .clearSelectedVariantId = true});
    }
    m_isLoadingCatalog = false;
    // Has to follow the reset of the flag: a load asked for while it is still up is only queued
    // again or skipped.
    runPendingReload();
}

void LiveTvController::prepareSearchTexts()
{
    // Small catalogues are left out, as are indexes that already have their texts; only big ones
    // are worth a worker.
    const LiveChannelIndex &index = state().channelIndex();
    if (index.hasSearchTexts() || index.channels().size() < kReleaseOffThreadFrom)
        return;
    startDetached(adoptSearchTexts(index.channels(), index.searchOrigin()), u"LiveTvController",
                  u"prepareSearchTexts");
}

QCoro::Task<> LiveTvController::adoptSearchTexts(QList<LiveChannel> channels, std::shared_ptr<const char> origin)
{
    // The list arrives by value and moves on into the worker, so the texts are built from the
    // channels as they were when the work began, even if the state has since been replaced.
    const LifetimeToken alive = operationToken();
    auto building = computeOffThreadIf(true, [channels = std::move(channels)] {
        return LiveChannelIndex::buildSearchTexts(channels);
    });
    std::shared_ptr<const LiveChannelIndex::SearchTexts> texts = co_await std::move(building);
    if (!alive.isCurrent() || m_isDisposed)
        co_return;
    // By now the current index may be another one than the texts were built for, which is why the
    // origin marker of the source index goes along with them.
    state().channelIndex().adoptSearchTexts(std::move(texts), origin);
}

void LiveTvController::runPendingReload()
{
    // The request is taken out before it is run, so it runs once. The test is on presence, not
    // value: a stored false is still a request, for a reload without autoplay.
    const std::optional<bool> pending = std::exchange(m_pendingReloadAutoPlay, std::nullopt);
    if (pending && !m_isDisposed)
        reload(*pending);
}

// Chooses the category to open at start-up. Stored favourites win in any start-up mode as long as
// a last channel is known: with a last channel id of 42 they open regardless of the mode, with 0
// the mode decides. Otherwise a stored category is used only in favoritesWithLastWatched mode, and
// the fallback is the category of all channels.
QString LiveTvController::pickStartupCategoryId(const QList<LiveCategory> &categories) const
{
    const AppPreferencesState prefs = ref().read(appPreferencesProvider);
    const QString stored = trimText(prefs.lastLiveCategoryId.value_or(QString()));
    const qint64 lastChannel = prefs.lastLiveChannelId.value_or(0);
    if (stored == LiveTvIds::favorites && lastChannel > 0)
        return LiveTvIds::favorites;
    if (prefs.liveStartupMode != LiveStartupMode::favoritesWithLastWatched || stored.isEmpty())
        return LiveTvIds::all;
    if (stored == LiveTvIds::all || stored == LiveTvIds::favorites)
        return stored;
    // A stored category may be missing from the new catalogue, for example after a change of
    // playlist, so it has to be found there before it is used.
    for (const LiveCategory &category : categories) {
        if (category.id == stored)
            return stored;
    }
    return LiveTvIds::all;
}

std::optional<LiveChannel> LiveTvController::pickPreferredChannel(const QList<LiveChannel> &channels)
{
    if (channels.isEmpty())
        return std::nullopt;
    // The stored channel is tried for the first non-empty catalogue only. The flag is raised
    // before the search, so it is used up even when the channel is not found, and later loads
    // start from the first channel.
    if (!m_preferredChannelConsumed) {
        m_preferredChannelConsumed = true;
        const qint64 stored = ref().read(appPreferencesProvider).lastLiveChannelId.value_or(0);
        if (stored > 0) {
            for (const LiveChannel &channel : channels) {
                // The preference holds the numeric stream id, so a channel without one cannot be
                // matched.
                if (channel.streamId() && *channel.streamId() == stored)
                    return channel;
            }
        }
    }
    return channels.first();
}

LiveChannel LiveTvController::pickStartupChannelForCategory(const LiveChannel &channel, const QString &categoryId,
                                                            const QList<LiveChannel> &channels)
{
    // All channels and favourites are collections, not a category to be searched for here, so the
    // given channel stands for them as it is.
    if (categoryId == LiveTvIds::all || categoryId == LiveTvIds::favorites || channel.categoryId() == categoryId)
        return channel;
    for (const LiveChannel &candidate : channels) {
        if (candidate.categoryId() == categoryId)
            return candidate;
    }
    // No channel in that category: the original is kept, since starting something outside the
    // category beats starting nothing.
    return channel;
}

// Returns a pointer into the lists of the current state, which the next publish may replace, so
// callers copy the channel before they publish or wait. The catalogue comes first; the favourites
// are the fallback for channels that are not in it.
const LiveChannel *LiveTvController::findChannelById(const QString &id) const
{
    const qsizetype inChannels = state().channelIndex().positionOf(id);
    if (inChannels >= 0)
        return &state().channels().at(inChannels);
    const qsizetype inFavorites = state().favoriteIndex().positionOf(id);
    if (inFavorites >= 0)
        return &state().favoriteChannels().at(inFavorites);
    return nullptr;
}

// Decides which category is shown once the channel is switched to. Outside a search the selection
// stays; during one it moves to the channel's own category, provided that category can be shown,
// so that the list still fits the channel.
QString LiveTvController::selectedCategoryIdForChannelSwitch(const LiveChannel &channel) const
{
    const LiveTvViewState &s = state();
    if (s.isSearching()) {
        const QString category = trimText(channel.categoryId());
        if (!category.isEmpty() && category != LiveTvIds::all) {
            if (category == LiveTvIds::favorites) {
                // Naming the favourites category is not enough: the channel must really be among
                // the favourites, or the list shown would not contain it.
                if (s.favoriteIndex().positionOf(channel.id()) >= 0)
                    return category;
            } else {
                for (const LiveCategory &c : s.categories) {
                    if (c.id == category)
                        return category;
                }
            }
        }
    }
    return s.selectedCategoryId;
}

QList<LiveChannel> LiveTvController::channelsForCategory(const QString &id) const
{
    if (id == LiveTvIds::favorites)
        return state().favoriteChannels();
    if (id == LiveTvIds::all)
        return state().channels();
    return state().channelIndex().channelsInCategory(id);
}

void LiveTvController::replaceChannelInState(const LiveChannel &channel)
{
    LiveTvViewState next = state().withChannelReplaced(channel);
    // withChannelReplaced leaves both index objects as they are when it finds nothing to replace.
    // The same addresses thus mean an unchanged state, and no listeners are woken.
    if (&next.channelIndex() == &state().channelIndex() && &next.favoriteIndex() == &state().favoriteIndex())
        return;
    publishState(std::move(next));
}

LiveTvViewState LiveTvController::syncSelectedChannelInState(const LiveChannel &channel) const
{
    // Only returns the new state. performSwitch adds the player flags to it and publishes once, so
    // listeners do not see a new channel with old flags.
    return state().withChannelReplaced(channel, {.selectedChannelId = channel.id().toString()});
}

void LiveTvController::persistLastCategoryPreference(const QString &categoryId)
{
    const QString id = trimText(categoryId);
    if (id.isEmpty() || m_isDisposed)
        return;
    AppPreferencesController *prefs = ref().container().notifier(appPreferencesProvider);
    startDetached(prefs->setLastLiveCategoryId(id), u"LiveTvController", u"persistLastCategoryPreference");
}

void LiveTvController::persistLastChannelPreference(const LiveChannel &channel)
{
    // Zero and negative ids are not stored, because the reading side takes 0 for no last channel.
    if (!channel.streamId() || *channel.streamId() <= 0 || m_isDisposed)
        return;
    AppPreferencesController *prefs = ref().container().notifier(appPreferencesProvider);
    startDetached(prefs->setLastLiveChannelId(*channel.streamId()), u"LiveTvController",
                  u"persistLastChannelPreference");
}

// ---- selection, search, favourites ----------------------------------------------------------

QCoro::Task<> LiveTvController::switchToChannelById(QString channelId)
{
    // The id is owned by this coroutine and moved on, since a reference passed by the caller could
    // dangle after the first suspension.
    auto sw = switchToChannel(std::move(channelId), LivePlaybackTransitionReason::manualSwitch, std::nullopt);
    co_await std::move(sw);
}

QCoro::Task<> LiveTvController::zapChannel(int step)
{
    if (step == 0 || (state().channels().isEmpty() && state().favoriteChannels().isEmpty()))
        co_return;
    const LiveChannelRows visible = state().visibleChannels();
    if (visible.isEmpty())
        co_return;
    const int selected = state().selectedVisibleChannelIndex();
    // When the selected channel is not in the visible list, counting starts at row 0, so a step of
    // 1 lands on row 1.
    const int start = selected < 0 ? 0 : selected;
    const int count = int(visible.size());
    // C++ keeps the sign of the dividend in a remainder, hence the second addition. With 5 rows,
    // start 0 and step -1: -1 % 5 is -1, plus 5 is 4, the last row. From row 4 a step of 1 gives 5
    // % 5, which is row 0.
    const int target = ((start + step) % count + count) % count;
    auto sw = switchToChannelById(visible.at(target).id());
    co_await std::move(sw);
}

void LiveTvController::selectCategory(const QString &categoryId)
{
    if (categoryId.isEmpty() || m_isDisposed)
        return;
    // Choosing the current category again only leaves a search and restarts the top bar's time;
    // the channel keeps playing.
    if (categoryId == state().selectedCategoryId) {
        if (state().isSearching())
            publish({.focusRegion = LiveTvFocusRegion::channels, .clearSearchQuery = true});
        persistLastCategoryPreference(categoryId);
        showTopBar();
        return;
    }
    const QList<LiveChannel> inCategory = channelsForCategory(categoryId);
    const std::optional<QString> previous = state().selectedChannelId;
    std::optional<QString> next;
    // A channel that is also in the new category stays selected and plays on without interruption;
    // otherwise the first channel of the category takes over.
    if (previous && findLiveChannel(inCategory, *previous))
        next = previous;
    else if (!inCategory.isEmpty())
        next = inCategory.first().id();
    LiveTvViewState::Changes changes{
        .selectedCategoryId = categoryId, .focusRegion = LiveTvFocusRegion::channels, .clearSearchQuery = true};
    if (next)
        changes.selectedChannelId = next;
    else
        changes.clearSelectedChannelId = true;
    publish(std::move(changes));
    persistLastCategoryPreference(categoryId);
    showTopBar();
    // The previous id was copied before the publish, so this compares old with new. An empty
    // category has no next channel: the selection is cleared and no switch is started.
    if (next && next != previous)
        startDetached(switchToChannelById(*next), u"LiveTvController", u"selectCategory switch");
}

void LiveTvController::showCategoryKeepingChannel(const QString &categoryId)
{
    if (categoryId.isEmpty() || m_isDisposed || categoryId == state().selectedCategoryId)
        return;
    // Search text, focus and selected channel are left alone, so unlike selectCategory this cannot
    // start a switch.
    publish({.selectedCategoryId = categoryId});
    persistLastCategoryPreference(categoryId);
}

void LiveTvController::searchChannels(const QString &query)
{
    if (m_isDisposed)
        return;
    const QString trimmed = trimText(query);
    // Compared after trimming, so a blank added at either end does not publish a new state.
    // Emptying the query leaves the focus where it is.
    if (trimmed != state().searchQuery) {
        LiveTvViewState::Changes changes{.searchQuery = trimmed};
        if (!trimmed.isEmpty())
            changes.focusRegion = LiveTvFocusRegion::channels;
        publish(std::move(changes));
    }
    showTopBar();
}

void LiveTvController::clearChannelSearch()
{
    if (!state().isSearching())
        return;
    publish({.clearSearchQuery = true});
    showTopBar();
}

void LiveTvController::setFavoriteChannels(const QList<LiveChannel> &channels)
{
    if (m_isDisposed)
        return;
    // The local copy shares the caller's data and holds on to it, even if the argument refers to a
    // list of the state that is about to be replaced.
    const QList<LiveChannel> list = channels;
    if (sameChannelList(list, state().favoriteChannels()))
        return;
    LiveTvViewState::Changes changes{.favoriteChannels = list};
    // With the favourites open and nothing selected, the first favourite becomes the selection. It
    // is only marked here; playback is not started.
    if (state().selectedCategoryId == LiveTvIds::favorites && !state().selectedChannelId && !list.isEmpty())
        changes.selectedChannelId = list.first().id();
    publish(std::move(changes));
}

// ---- focus and top bar ------------------------------------------------------------------------

void LiveTvController::setFocusRegion(LiveTvFocusRegion region)
{
    if (region == state().focusRegion)
        return;
    publish({.focusRegion = region});
    registerUserInteraction();
}

void LiveTvController::registerUserInteraction()
{
    showTopBar();
    publish({.lastInteractionAt = Clock::instance().nowMs()});
}

void LiveTvController::showTopBar()
{
    if (m_isDisposed)
        return;
    // The state is published only when the bar was hidden, but the timer is restarted on each
    // call, so the bar goes away a full topBarDuration after the last one.
    if (!state().isTopBarVisible)
        publish({.isTopBarVisible = true});
    m_topBarTimer.cancel();
    m_topBarTimer = Clock::instance().singleShot(topBarDuration, this, [this] {
        if (!m_isDisposed)
            publish({.isTopBarVisible = false});
    });
}

void LiveTvController::toggleTopBarVisibility()
{
    if (m_isDisposed)
        return;
    // Hiding by hand also stops the timer, which would otherwise publish the hidden state a second
    // time. Visibility and interaction time go out in one publish, so listeners are woken once.
    if (state().isTopBarVisible) {
        m_topBarTimer.cancel();
        publish({.isTopBarVisible = false, .lastInteractionAt = Clock::instance().nowMs()});
        log(QStringLiteral("topBar hidden via tap"));
        return;
    }
    publish({.isTopBarVisible = true, .lastInteractionAt = Clock::instance().nowMs()});
    m_topBarTimer.cancel();
    m_topBarTimer = Clock::instance().singleShot(topBarDuration, this, [this] {
        if (!m_isDisposed)
            publish({.isTopBarVisible = false});
    });
    log(QStringLiteral("topBar shown via tap"));
}

// ---- playback requests -------------------------------------------------------------------------

QCoro::Task<> LiveTvController::retryPlayback()
{
    const LiveChannel *channel = state().selectedChannel();
    if (!channel || m_isDisposed)
        co_return;
    // Copied because the pointer leads into the state, which the switch replaces before it is
    // done.
    const QString id = channel->id();
    log(QStringLiteral("retryPlayback channel=") + id);
    m_resumeOnForeground = true;
    // The selected variant is passed on so that it is tried first again, and the failureRecovery
    // reason makes performSwitch seek to the live edge.
    auto sw = switchToChannel(id, LivePlaybackTransitionReason::failureRecovery, state().selectedVariantId);
    co_await std::move(sw);
}

void LiveTvController::reportSurfacePlaybackError(const QString &message)
{
    const QString text = trimText(message);
    if (text.isEmpty() || m_isDisposed)
        return;
    // Surface errors count only while a picture is shown. During a switch performSwitch judges the
    // variants itself, and after an interruption the recovery is already under way. The current
    // session goes along, so the report becomes stale if a new request comes first.
    if (m_activeVideoController && !state().isPlayerLoading && state().isVideoVisible) {
        log(QStringLiteral("reportSurfacePlaybackError message=") + text);
        startDetached(handlePlaybackInterruption(text, m_playSessionId, QStringLiteral("surface-error")),
                      u"LiveTvController", u"surface-error interruption");
        return;
    }
    log(QStringLiteral(
            "reportSurfacePlaybackError ignored message=%1 controllerPresent=%2 loading=%3 visible=%4 transition=%5")
            .arg(text, boolText(m_activeVideoController != nullptr), boolText(state().isPlayerLoading),
                 boolText(state().isVideoVisible), livePlaybackTransitionReasonName(m_playbackTransitionReason)));
}

QCoro::Task<> LiveTvController::handleRouteVisible()
{
    // The flag has to be set before the resume, which does nothing while the surface is inactive.
    setPlaybackSurfaceActive(true);
    showTopBar();
    auto resume = resumeSelectedChannelIfNeeded(QStringLiteral("routeVisible"));
    co_await std::move(resume);
}

QCoro::Task<> LiveTvController::handleRouteCovered()
{
    setPlaybackSurfaceActive(false);
    // Invalidating comes first so that a switch still waiting finds itself stale and cannot bring
    // a picture up behind the covering screen. The backoff is kept and the handle is only paused.
    // On return a handle that is not playing does not count as healthy, so a new attempt is made.
    invalidatePlaySession(QStringLiteral("routeCovered"));
    stopReconnectFlow(QStringLiteral("routeCovered"), false);
    stopStallWatchdog(QStringLiteral("routeCovered"));
    auto pause = pauseActiveVideo();
    co_await std::move(pause);
}

// ---- sessions -----------------------------------------------------------------------------------

int LiveTvController::beginPlaySession(const QString &trigger, LivePlaybackTransitionReason reason)
{
    // The session stands for one request, the token for one switch within it. From session 6 and
    // token 12 this gives 7 and 13, and performSwitch then takes 14. A reconnect attempt stays in
    // session 7 but takes token 15, so a leftover of the first attempt is stale even though its
    // session is still current.
    ++m_playSessionId;
    ++m_switchToken;
    disposeSupersededHandle();
    setPlaybackTransitionReason(reason, trigger);
    log(QStringLiteral("beginPlaySession id=%1 switchToken=%2 reason=%3 trigger=%4")
            .arg(m_playSessionId)
            .arg(m_switchToken)
            .arg(livePlaybackTransitionReasonName(reason), trigger));
    return m_playSessionId;
}

void LiveTvController::invalidatePlaySession(const QString &reason)
{
    // Advancing both numbers without starting anything makes running switches, listeners and
    // reconnect attempts stale. The next beginPlaySession simply counts on from here.
    ++m_playSessionId;
    ++m_switchToken;
    disposeSupersededHandle();
    m_playbackTransitionReason = LivePlaybackTransitionReason::idle;
    log(QStringLiteral("invalidatePlaySession nextId=%1 switchToken=%2 reason=%3 nextReason=idle")
            .arg(m_playSessionId)
            .arg(m_switchToken)
            .arg(reason));
}

void LiveTvController::setPlaybackTransitionReason(LivePlaybackTransitionReason reason, const QString &source)
{
    if (reason == m_playbackTransitionReason)
        return;
    log(QStringLiteral("playbackTransition %1 -> %2 source=%3")
            .arg(livePlaybackTransitionReasonName(m_playbackTransitionReason), livePlaybackTransitionReasonName(reason),
                 source));
    m_playbackTransitionReason = reason;
}

// A disposed controller counts as stale, so coroutines need only this one test for both cases.
bool LiveTvController::isStalePlaySession(int session) const { return m_isDisposed || m_playSessionId != session; }

bool LiveTvController::isStaleSwitch(int session, int token) const
{
    return isStalePlaySession(session) || m_switchToken != token;
}

void LiveTvController::prepareForDirectPlaybackRequest(const QString &reason)
{
    // A direct request starts afresh: the delays gathered by earlier failures are dropped, and so
    // is the error box.
    stopReconnectFlow(reason, true);
    stopStallWatchdog(reason);
    clearPlayerErrorNotifier();
    if (state().isReconnectPending)
        publish({.isReconnectPending = false});
}

// m_switchHandle is a second reference to the player that performSwitch is still bringing up. That
// switch learns only after its current wait that it is stale and then disposes its own reference,
// so dispose has to bear being called twice on one handle.
void LiveTvController::disposeSupersededHandle()
{
    // The handle of a switch that lost its race goes at once, not when its wait ends.
    disposeDetached(std::exchange(m_switchHandle, nullptr));
}

// ---- switching ----------------------------------------------------------------------------------

QCoro::Task<> LiveTvController::switchToChannel(QString channelId, LivePlaybackTransitionReason reason,
                                                std::optional<QString> preferredVariantId)
{
    if (channelId.isEmpty() || m_isDisposed)
        co_return;
    log(QStringLiteral(
            "switchToChannelById request id=%1 immediate=true showLoader=true preferredVariant=%2 transition=%3")
            .arg(channelId, optionalText(preferredVariantId), livePlaybackTransitionReasonName(reason)));
    const LiveChannel *found = findChannelById(channelId);
    if (!found) {
        log(QStringLiteral("switchToChannelById ignored because channel was not found"));
        co_return;
    }
    // Copied before the session begins and the state is published, because the pointer leads into
    // the current state's lists.
    const LiveChannel channel = *found;
    m_resumeOnForeground = true;
    const int session = beginPlaySession(QStringLiteral("switchToChannelById:") + channelId, reason);
    prepareForDirectPlaybackRequest(QStringLiteral("switchToChannelById:") + channelId);
    auto sw = performSwitch(channel, session, std::move(preferredVariantId), true, reason);
    co_await std::move(sw);
}

// Tries the variants one after another: open, play, wait for a picture, and only then publish the
// winner. A lost race ends quietly at the next check, a failed variant leads on to the next one,
// and when the list is used up a reconnect is scheduled. The session belongs to the caller; the
// switch token is taken here.
QCoro::Task<> LiveTvController::performSwitch(LiveChannel channel, int session,
                                              std::optional<QString> preferredVariantId, bool showLoader,
                                              LivePlaybackTransitionReason reason)
{
    if (isStalePlaySession(session))
        co_return;
    const LifetimeToken alive = operationToken();
    m_resumeOnForeground = true;
    setPlaybackTransitionReason(reason, QStringLiteral("_performSwitch:") + channel.id());
    log(QStringLiteral("_performSwitch start channel=%1 showLoader=%2 preferredVariant=%3 session=%4 transition=%5")
            .arg(channel.id(), boolText(showLoader), optionalText(preferredVariantId))
            .arg(session)
            .arg(livePlaybackTransitionReasonName(reason)));
    // Reconnect attempts run in the session of the original request, so it takes a token of its
    // own to tell one attempt from the next.
    const int token = ++m_switchToken;
    disposeSupersededHandle();
    stopStallWatchdog(QStringLiteral("performSwitch:start"));
    // Only the timer and the probe are stopped, not the whole reconnect flow: its backoff must
    // survive from one attempt to the next and is reset further down, on success.
    cancelReconnectTimer(QStringLiteral("performSwitch:start"));
    stopReachabilityProbe(QStringLiteral("performSwitch:start"));
    m_topBarTimer.cancel();
    // A background reconnect attempt leaves a standing error shown: the preview keeps its error
    // box, and the remote's focus on its Retry, until the attempt plays or fails again.
    if (reason != LivePlaybackTransitionReason::reconnect)
        clearPlayerErrorNotifier();
    // The choice is shown before anything is opened, so the lists follow the user at once while
    // the player is still starting.
    LiveTvViewState::Changes starting{.isPlayerLoading = showLoader,
                                      .isVideoVisible = false,
                                      .isTopBarVisible = true,
                                      .selectedCategoryId = selectedCategoryIdForChannelSwitch(channel),
                                      .selectedChannelId = channel.id().toString(),
                                      .selectedVariantId = preferredVariantId,
                                      .clearPlayerErrorMessage = true};
    if (!preferredVariantId)
        starting.clearSelectedVariantId = true;
    publish(std::move(starting));
    showTopBar();

    // The former player is stopped and disposed before a new one is created, so this switch does
    // not open its stream next to the one it replaces. The wait can be long enough for another
    // request to arrive, hence the check after it.
    auto release = releaseCurrentVideoController();
    co_await std::move(release);
    if (!alive.isCurrent() || isStaleSwitch(session, token))
        co_return;
    // May bring back the same channel with more variants, so the order below has to be built after
    // it.
    auto prepare = prepareChannelForPlayback(channel, session, token);
    channel = co_await std::move(prepare);
    if (!alive.isCurrent() || isStaleSwitch(session, token))
        co_return;

    const QList<LiveStreamVariant> order = buildLivePlaybackVariantOrder(channel, preferredVariantId);
    const QList<VideoViewType> viewTypes{VideoViewType::textureView};
    // With a single variant there is nothing better to turn to, so its audio is not held against
    // it below.
    const bool severalVariants = order.size() >= 2;
    // After an interruption playback should rejoin the broadcast where it is now; a first start or
    // a manual switch opens the stream without seeking.
    const bool forceLiveEdge =
        reason == LivePlaybackTransitionReason::reconnect || reason == LivePlaybackTransitionReason::failureRecovery;
    std::exception_ptr lastError;

    for (const LiveStreamVariant &variant : order) {
        for (const VideoViewType viewType : viewTypes) {
            if (!alive.isCurrent() || isStaleSwitch(session, token))
                co_return;
            VideoPlayerControllerPtr handle;
            // A failure and a lost race are kept apart: a failure moves on to the next variant,
            // while a superseded switch must end without an error or a reconnect.
            std::exception_ptr failure;
            bool superseded = false;
            try {
                // Headers and URL are worked out inside the try block, so a malformed URL costs
                // only this variant. The handle is still null then, which the disposal below
                // accepts.
                const VideoHttpHeaders headers = livePlayerHeaders(channel.headers(), variant.headers);
                const QUrl url = parseLiveStreamUri(variant.url);
                handle = VideoPlayerController::networkUrl(url, headers, viewType,
                                                           livePlayerFormatHint(inferLiveStreamFormatHint(variant.url)),
                                                           QStringLiteral("live:%1:%2").arg(channel.id(), variant.id));
                // Stored before the first wait, so that a newer request can dispose a player that
                // hangs in initialize without waiting for its time-out.
                m_switchHandle = handle;
                auto init = withTimeout(handle->initialize(), initializeTimeout);
                co_await std::move(init);
                if (!alive.isCurrent() || isStaleSwitch(session, token)) {
                    superseded = true;
                } else {
                    if (forceLiveEdge) {
                        auto seek = seekToLiveEdgeIfPossible(
                            handle, session, QStringLiteral("pre-play:%1:%2").arg(channel.id(), variant.id));
                        co_await std::move(seek);
                        if (!alive.isCurrent())
                            superseded = true;
                    }
                }
                if (!superseded) {
                    auto play = handle->play();
                    co_await std::move(play);
                }
                bool audioAcceptable = true;
                if (!superseded && alive.isCurrent()) {
                    try {
                        auto volume = handle->setVolume(1.0);
                        co_await std::move(volume);
                    } catch (...) {
                        // the volume never fails a variant
                    }
                    // The verdict is reached here but acted on only after the picture test, so a
                    // variant without a picture is reported for that reason first.
                    audioAcceptable = !liveVariantHasOnlyRiskyAudioCodec(variant);
                    try {
                        // The first-frame signal only gives the player time. Whether there is a
                        // picture is decided by the geometry wait that follows, which does fail
                        // the variant.
                        auto firstFrame = withTimeout(handle->waitUntilFirstFrameRendered(), firstFrameTimeout);
                        co_await std::move(firstFrame);
                    } catch (...) {
                        // neither its time-out nor its failure fails a variant
                    }
                }
                if (!superseded && alive.isCurrent()) {
                    auto geometry = waitForVideoGeometry(handle, geometryTimeout);
                    co_await std::move(geometry);
                }
                if (superseded || !alive.isCurrent() || isStaleSwitch(session, token)) {
                    superseded = true;
                } else {
                    // Thrown like any other failure, so the loop goes on to the next variant. Of
                    // two variants with only TrueHD in the first, the second is tried; a channel
                    // with that one variant plays it anyway.
                    if (!audioAcceptable && severalVariants)
                        throw LiveVariantException(QStringLiteral("No compatible audio track for variant ")
                                                   + variant.id);
                    if (forceLiveEdge) {
                        auto seek = seekToLiveEdgeIfPossible(
                            handle, session, QStringLiteral("post-reveal:%1:%2").arg(channel.id(), variant.id));
                        co_await std::move(seek);
                    }
                    // The picture is there but still hidden, since isVideoVisible was published as
                    // false. The short pause lets playback settle before it is revealed, and a
                    // request arriving during it still wins.
                    auto settle = Clock::instance().delay(revealSettle);
                    co_await std::move(settle);
                    if (!alive.isCurrent() || isStaleSwitch(session, token))
                        superseded = true;
                }
            } catch (...) {
                failure = std::current_exception();
            }
            if (superseded || !alive.isCurrent()) {
                // Detached because the controller may be gone: this path uses no members, and the
                // helper needs none.
                disposeDetached(handle);
                co_return;
            }
            // When a newer request disposes this handle, the pending waits can fail because of it.
            // Such a failure says nothing about the variant, so it is neither logged nor followed
            // by another try.
            if (failure && isStaleSwitch(session, token)) {
                disposeDetached(handle);
                co_return;
            }
            if (failure) {
                lastError = failure;
                log(QStringLiteral("_performSwitch variant failed channel=%1 variant=%2 view=%3 error=%4")
                        .arg(channel.id(), variant.id, videoViewTypeKey(viewType), errorText(failure)));
                // Cleared only while it still refers to this handle, so that one stored by another
                // switch is not lost.
                if (m_switchHandle == handle)
                    m_switchHandle.reset();
                // Awaited, unlike the detached disposals above, so the failed player is gone
                // before the next variant opens its stream.
                auto disposing = safeDispose(handle);
                co_await std::move(disposing);
                if (!alive.isCurrent())
                    co_return;
                continue;
            }

            // Success.
            m_switchHandle.reset();
            // The handle now changes from the switch's to the active one. The switch's reference
            // is dropped before this, or the next session would dispose the playing handle as
            // superseded.
            attachActiveVideoListener(handle, session);
            PlaybackRegistry::instance().registerVideoPlayerController(handle);
            // Set before the state is published, so listeners that see isVideoVisible already find
            // the handle behind it.
            setActiveVideoController(handle);
            // The channel as stored when it already plays from that URL: nothing to replace.
            const bool sameUrl = channel.streamUrl() == variant.url;
            // Channel, variant and player flags go out in one publish. The stored channel takes
            // over the URL of the variant that plays, so later reads of streamUrl give the working
            // one.
            LiveTvViewState next = syncSelectedChannelInState(sameUrl ? channel : channel.copyWith(variant.url))
                                       .copyWith({.isPlayerLoading = false,
                                                  .isReconnectPending = false,
                                                  .isVideoVisible = true,
                                                  .selectedVariantId = variant.id,
                                                  .clearPlayerErrorMessage = true});
            publishState(std::move(next));
            log(QStringLiteral("_performSwitch success channel=%1 variant=%2 view=%3")
                    .arg(channel.id(), variant.id, videoViewTypeKey(viewType)));
            // Only a channel that really plays resets the backoff within a series of reconnects; a
            // failed attempt leaves it standing.
            stopReconnectFlow(QStringLiteral("performSwitch:success"), true);
            setPlaybackTransitionReason(LivePlaybackTransitionReason::idle, QStringLiteral("performSwitch:success"));
            startStallWatchdog(handle, session);
            clearPlayerErrorNotifier();
            persistLastChannelPreference(channel);
            persistLastCategoryPreference(state().selectedCategoryId);
            // Looking for further variants waits until the picture is up, so it does not delay the
            // start. The token tells it later whether this switch is still the latest.
            startDetached(enrichSelectedChannelVariantsIfNeeded(channel.id(), token), u"LiveTvController",
                          u"variant enrichment");
            co_return;
        }
    }

    if (isStaleSwitch(session, token))
        co_return;
    // Describes the failure of the last variant tried; earlier ones are only in the log. With an
    // empty order lastError is still null here.
    const QString text = describeLivePlaybackError(lastError);
    log(QStringLiteral("_performSwitch failed channel=%1 error=%2").arg(channel.id(), text));
    setPlaybackTransitionReason(LivePlaybackTransitionReason::failureRecovery, QStringLiteral("performSwitch:failed"));
    publish({.isPlayerLoading = false,
             .isReconnectPending = true,
             .isVideoVisible = false,
             .clearPlayerErrorMessage = true});
    // Not immediate, because the variants have just failed: the recovery loop is left to choose
    // the time. The session stays the same, so a request by the user makes the planned attempt
    // stale.
    scheduleReconnect(session, QStringLiteral("performSwitch:") + text, false);
    // The preview shows why the channel does not play (with Retry) until the next attempt.
    setPlayerErrorNotifier(text);
    showTopBar();
}

// Asks the repository for a version of the channel with its variants. No value means failure,
// disposal or a catalogue replaced during the wait; callers treat these alike and carry on with
// the channel they have.
QCoro::Task<std::optional<LiveChannel>> LiveTvController::currentEnrichment(LiveChannel channel)
{
    const LifetimeToken alive = operationToken();
    const quint64 generation = m_catalogGeneration;
    const auto repo = repository();
    std::optional<LiveChannel> enriched;
    try {
        auto enriching = repo->enrichChannelVariants(channel);
        enriched = co_await std::move(enriching);
    } catch (...) {
        enriched.reset();
    }
    // A result for a catalogue that has been replaced meanwhile is dropped.
    if (!alive.isCurrent() || m_isDisposed || generation != m_catalogGeneration)
        enriched.reset();
    co_return enriched;
}

QCoro::Task<LiveChannel> LiveTvController::prepareChannelForPlayback(LiveChannel channel, int session, int token)
{
    // Channels without an HLS variant come back at once, with no request and so no delay before
    // playback.
    if (isStaleSwitch(session, token) || !liveChannelHasHlsVariant(channel))
        co_return channel;
    const LifetimeToken alive = operationToken();
    auto enriching = currentEnrichment(channel);
    const std::optional<LiveChannel> enriched = co_await std::move(enriching);
    if (!alive.isCurrent() || !enriched || isStaleSwitch(session, token))
        co_return channel;
    // Only a gain in variants is taken: going from 1 to 4 replaces the channel, 3 to 3 keeps it.
    // The better version is also stored in the state, so a later attempt starts from it.
    if (enriched->playbackVariants().size() > channel.playbackVariants().size()) {
        replaceChannelInState(*enriched);
        LiveChannel better = *enriched;
        co_return better;
    }
    co_return channel;
}

QCoro::Task<> LiveTvController::seekToLiveEdgeIfPossible(VideoPlayerControllerPtr handle, int session, QString reason)
{
    // Seeks to the end of the known duration. A stream that reports no duration has no position to
    // aim at and is left where it is.
    if (isStalePlaySession(session) || !handle->value().isInitialized || handle->value().duration <= 0us)
        co_return;
    const auto target = handle->value().duration;
    const LifetimeToken alive = operationToken();
    std::exception_ptr failure;
    try {
        auto seek = handle->seekTo(target);
        co_await std::move(seek);
    } catch (...) {
        // A refused seek is only logged: the stream plays from where it is, and the variant does
        // not fail for it.
        failure = std::current_exception();
    }
    if (!alive.isCurrent())
        co_return;
    if (failure)
        log(QStringLiteral("seekToLiveEdge skipped reason=%1 error=%2").arg(reason, errorText(failure)));
    else
        log(QStringLiteral("seekToLiveEdge reason=%1 targetMs=%2")
                .arg(reason)
                .arg(std::chrono::duration_cast<std::chrono::milliseconds>(target).count()));
}

QCoro::Task<> LiveTvController::enrichSelectedChannelVariantsIfNeeded(QString channelId, int token)
{
    const LiveChannel *found = findChannelById(channelId);
    // Only a playlist channel with a single variant and an .m3u8 URL can gain from this. A number
    // other than 0 means that a run is still busy, and a second one is not started next to it.
    if (!found || m_isDisposed || found->sourceType() != LiveSourceType::m3u || found->playbackVariants().size() > 1
        || !lowerText(found->streamUrl()).contains(QLatin1String(".m3u8")) || m_variantEnrichmentInFlight != 0)
        co_return;
    // Copied before the publish below, which may replace the lists the pointer leads into.
    const LiveChannel channel = *found;
    const LifetimeToken alive = operationToken();
    // Runs are numbered from 1, as 0 stands for none. A run clears the marker only if it still
    // holds its own number.
    const quint64 run = ++m_variantEnrichmentRuns;
    m_variantEnrichmentInFlight = run;
    publish({.isEnrichingSelectedChannelVariants = true});
    auto enriching = runVariantEnrichment(channel, token);
    co_await std::move(enriching);
    if (!alive.isCurrent())
        co_return;
    if (m_variantEnrichmentInFlight == run)
        m_variantEnrichmentInFlight = 0;
    // Lowered whether or not anything was found, since runVariantEnrichment reports a missing
    // result by just returning.
    if (!m_isDisposed)
        publish({.isEnrichingSelectedChannelVariants = false});
}

QCoro::Task<> LiveTvController::runVariantEnrichment(LiveChannel channel, int token)
{
    const LifetimeToken alive = operationToken();
    auto enriching = currentEnrichment(channel);
    const std::optional<LiveChannel> enriched = co_await std::move(enriching);
    if (!alive.isCurrent() || !enriched)
        co_return;
    // The result is stored even if the user has moved on, as it is still right for that channel.
    // The selection below is touched only when the same channel is selected and no later switch
    // has begun.
    replaceChannelInState(*enriched);
    if (state().selectedChannelId != channel.id() || m_switchToken != token)
        co_return;
    const QList<LiveStreamVariant> variants = enriched->playbackVariants();
    // A selected variant that the new list still contains stays selected, so the selection does
    // not move away from what is playing.
    if (state().selectedVariantId) {
        for (const LiveStreamVariant &v : variants) {
            if (v.id == *state().selectedVariantId)
                co_return;
        }
    }
    if (!enriched->streamVariantCount() == 0)
        publish({.selectedVariantId = variants.first().id});
}

QCoro::Task<> LiveTvController::releaseCurrentVideoController()
{
    stopStallWatchdog(QStringLiteral("releaseCurrentVideoController"));
    // The listener goes before the player is stopped, so that the value changes of the stop are
    // not taken for an interruption.
    detachActiveVideoListener();
    VideoPlayerControllerPtr handle = m_activeVideoController;
    // Cleared before the first wait: a second release arriving meanwhile finds no handle and
    // returns, and the rest of the controller no longer sees a player that is being taken down.
    // The local reference keeps it alive until then.
    setActiveVideoController(nullptr);
    if (!handle)
        co_return;
    PlaybackRegistry::instance().unregisterVideoPlayerController(handle.get());
    try {
        auto stopping = handle->stop();
        co_await std::move(stopping);
    } catch (...) {
        // stop never fails
    }
    auto disposing = safeDispose(handle);
    co_await std::move(disposing);
}

// ---- health listener and watchdog ---------------------------------------------------------------

void LiveTvController::attachActiveVideoListener(const VideoPlayerControllerPtr &handle, int session)
{
    detachActiveVideoListener();
    // Progress is measured from this moment. The reset comes before the connection, so the first
    // value change already meets the new handle's figures.
    m_recovery.health().reset(handle->value(), Clock::instance().nowMs());
    m_listenedVideoController = handle.get();
    // Used only to recognise the sender. A shared pointer inside the handle's own connection would
    // keep the handle alive.
    const VideoPlayerController *raw = handle.get();
    m_activeVideoListener = connect(handle.get(), &VideoPlayerController::valueChanged, this,
                                    [this, session, raw] { handleActiveValueChanged(session, raw); });
}

void LiveTvController::detachActiveVideoListener()
{
    disconnect(m_activeVideoListener);
    m_activeVideoListener = {};
    m_listenedVideoController = nullptr;
}

void LiveTvController::handleActiveValueChanged(int session, const VideoPlayerController *handle)
{
    // Values are taken only from the active handle within its own session, so a player on its way
    // out cannot start a recovery for the channel that replaced it.
    if (m_isDisposed || session != m_playSessionId || handle != m_activeVideoController.get())
        return;
    const VideoPlayerValue value = m_activeVideoController->value();
    m_recovery.health().update(value, Clock::instance().nowMs());
    if (value.errorDescription)
        startDetached(handlePlaybackInterruption(describeLivePlaybackError(value.errorDescription), session,
                                                 QStringLiteral("player-error")),
                      u"LiveTvController", u"player-error interruption");
}

void LiveTvController::startStallWatchdog(const VideoPlayerControllerPtr &handle, int session)
{
    m_recovery.startWatchdog(handle, session, true);
}

void LiveTvController::stopStallWatchdog(const QString &reason)
{
    // The health figures go together with the watchdog, so the next handle is not measured against
    // the progress of this one.
    m_recovery.stopWatchdog(reason);
    m_recovery.health().clear();
}

// ---- interruption and reconnect -----------------------------------------------------------------

QCoro::Task<> LiveTvController::handlePlaybackInterruption(QString details, int session, QString kind)
{
    // Not a coroutine itself: it hands back the recovery loop's task, which owns the moved
    // strings. The order of the arguments differs between the two calls.
    return m_recovery.handleInterruption(std::move(details), std::move(kind), session);
}

void LiveTvController::scheduleReconnect(int session, const QString &reason, bool immediate)
{
    m_recovery.scheduleReconnect(session, reason, immediate);
}

void LiveTvController::cancelReconnectTimer(const QString &reason) { m_recovery.cancelTimer(reason); }

void LiveTvController::stopReconnectFlow(const QString &reason, bool resetBackoff)
{
    m_recovery.stopFlow(reason, resetBackoff);
}

void LiveTvController::stopReachabilityProbe(const QString &reason) { m_recovery.stopProbe(reason); }

// What the recovery loop asks of the controller.

QString LiveTvController::recoveryTag() const { return QStringLiteral("LiveTvController"); }

void LiveTvController::recoveryLog(const QString &line) const { log(line); }

QString LiveTvController::recoverySubject() const
{
    return QStringLiteral("channel=") + state().selectedChannelId.value_or(QString());
}

QString LiveTvController::recoverySessionSuffix(int session) const
{
    return QStringLiteral(" session=") + QString::number(session);
}

QString LiveTvController::recoveryTarget() const { return state().selectedChannelId.value_or(QString()); }

bool LiveTvController::isCurrentRecoverySession(int session) const
{
    // The mirror of isStalePlaySession: work of the recovery loop counts only in the session it
    // was started for.
    return !m_isDisposed && session == m_playSessionId;
}

bool LiveTvController::wantsRecovery(int session) const
{
    return isCurrentRecoverySession(session) && state().selectedChannelId.has_value();
}

bool LiveTvController::isWatchedHandle(int session, const VideoPlayerController *handle) const
{
    // The null test matters, because without an active handle a null argument would otherwise
    // compare equal.
    return session == m_playSessionId && handle && handle == m_activeVideoController.get();
}

// Reconnect attempts run without the loader and so publish isPlayerLoading as false; they are not
// reported here as a running switch.
bool LiveTvController::isSwitchRunning() const { return state().isPlayerLoading; }

// A live channel has no natural end, so a player that reports completion is not accepted as
// finished.
bool LiveTvController::isRecoveryPlaybackEnded(const VideoPlayerValue & /*value*/) const { return false; }

bool LiveTvController::shouldProbeReachability(int session) const
{
    // Testing the network makes sense only while a reconnect is waiting; once the channel plays or
    // is given up there is nothing to hurry along.
    return wantsRecovery(session) && state().isReconnectPending;
}

void LiveTvController::onPlaybackInterrupted(const QString &reason)
{
    setPlaybackTransitionReason(LivePlaybackTransitionReason::failureRecovery,
                                QStringLiteral("handlePlaybackInterruption:") + reason);
    showTopBar();
    clearPlayerErrorNotifier();
    // Hides the picture and raises the pending flag in one publish. From then on
    // reportSurfacePlaybackError ignores further reports, because the video no longer counts as
    // visible.
    publish({.isPlayerLoading = false,
             .isReconnectPending = true,
             .isVideoVisible = false,
             .clearPlayerErrorMessage = true});
}

QCoro::Task<> LiveTvController::releaseForRecovery() { return releaseCurrentVideoController(); }

void LiveTvController::onReconnectScheduled(const QString &reason)
{
    setPlaybackTransitionReason(LivePlaybackTransitionReason::reconnect, QStringLiteral("scheduleReconnect:") + reason);
    publish({.isPlayerLoading = false,
             .isReconnectPending = true,
             .isVideoVisible = false,
             .clearPlayerErrorMessage = true});
}

void LiveTvController::onReconnectFlowStopped()
{
    // The flow is also stopped when no reconnect was pending, for example after a normal start;
    // the test spares listeners a publish without change.
    if (state().isReconnectPending)
        publish({.isReconnectPending = false});
}

QCoro::Task<> LiveTvController::runRecoveryAttempt(int session, QString trigger)
{
    // Without a selected channel no attempt can succeed, so the flow is stopped and its backoff
    // reset instead of being left to run on.
    const LiveChannel *selected = state().selectedChannel();
    if (!selected) {
        stopReconnectFlow(QStringLiteral("runReconnectAttempt:noChannel"), true);
        co_return;
    }
    const LiveChannel channel = *selected;
    setPlaybackTransitionReason(LivePlaybackTransitionReason::reconnect,
                                QStringLiteral("runReconnectAttempt:") + trigger);
    log(QStringLiteral("runReconnectAttempt trigger=%1 channel=%2 variant=%3 session=%4")
            .arg(trigger, channel.id(), optionalText(state().selectedVariantId))
            .arg(session));
    // Reuses the session instead of opening one, so the attempt ends as soon as the user asks for
    // something else. The loader stays off, and the variant selected last is tried first.
    auto sw =
        performSwitch(channel, session, state().selectedVariantId, false, LivePlaybackTransitionReason::reconnect);
    co_await std::move(sw);
}

// ---- lifecycle ----------------------------------------------------------------------------------

void LiveTvController::setPlaybackSurfaceActive(bool active)
{
    if (active == m_playbackSurfaceActive)
        return;
    m_playbackSurfaceActive = active;
    log(QStringLiteral("setPlaybackSurfaceActive active=") + boolText(active));
}

QCoro::Task<> LiveTvController::handleAppBackground()
{
    if (m_isDisposed)
        co_return;
    const LifetimeToken alive = operationToken();
    const LiveTvViewState &s = state();
    // Worked out before anything is stopped, because the steps below clear what it reads: the
    // pending flag and the active handle. It notes whether something was playing, loading or
    // waiting to reconnect.
    m_resumeOnForeground =
        s.selectedChannelId
        && (s.isVideoVisible || s.isPlayerLoading || s.isReconnectPending || m_activeVideoController != nullptr);
    invalidatePlaySession(QStringLiteral("appBackground"));
    stopReconnectFlow(QStringLiteral("appBackground"), false);
    auto pause = pauseActiveVideo();
    co_await std::move(pause);
    if (!alive.isCurrent())
        co_return;
    // Unlike a covered route, the background gives up the player altogether, so no stream or
    // decoder is held while the app is out of sight.
    auto release = releaseCurrentVideoController();
    co_await std::move(release);
    if (!alive.isCurrent() || m_isDisposed)
        co_return;
    publish({.isPlayerLoading = false, .isReconnectPending = false, .isVideoVisible = false});
}

QCoro::Task<> LiveTvController::handleAppForeground()
{
    if (m_isDisposed)
        co_return;
    showTopBar();
    // False when nothing was running at the time of the pause, or after pauseForExit, so a channel
    // that was left on purpose does not start again.
    if (!m_resumeOnForeground)
        co_return;
    log(QStringLiteral("handleAppForeground resumeSelectedChannel"));
    auto resume = resumeSelectedChannelIfNeeded(QStringLiteral("appForeground"));
    co_await std::move(resume);
}

QCoro::Task<> LiveTvController::pauseActiveVideo()
{
    const VideoPlayerControllerPtr handle = m_activeVideoController;
    // A handle that is still opening or already paused is left alone. The local reference keeps it
    // alive during the wait, even if the active one is replaced.
    if (!handle || !handle->value().isInitialized || !handle->value().isPlaying)
        co_return;
    try {
        auto pausing = handle->pause();
        co_await std::move(pausing);
    } catch (...) {
        // pausing never fails
    }
}

QCoro::Task<> LiveTvController::pauseForExit()
{
    if (m_isDisposed)
        co_return;
    log(QStringLiteral("pauseForExit"));
    // The surface stays as the screen last reported it: leaving the section and covering the
    // route mark it inactive themselves, and after an application pause the channel must resume
    // when the application returns to a visible, uncovered section.
    m_resumeOnForeground = false;
    // Makes a running switch stale before the player is released, so it cannot install a new
    // handle after the exit.
    invalidatePlaySession(QStringLiteral("pauseForExit"));
    stopReconnectFlow(QStringLiteral("pauseForExit"), true);
    m_topBarTimer.cancel();
    clearPlayerErrorNotifier();
    if (state().isPlayerLoading || state().isVideoVisible)
        publish({.isPlayerLoading = false, .isVideoVisible = false, .clearPlayerErrorMessage = true});
    auto release = releaseCurrentVideoController();
    co_await std::move(release);
}

QCoro::Task<> LiveTvController::resumeSelectedChannelIfNeeded(QString reason)
{
    // During a catalogue load the selection is about to be replaced, and the load starts its own
    // channel when it was asked to.
    if (m_isDisposed || state().isCatalogLoading)
        co_return;
    if (!m_playbackSurfaceActive) {
        log(QStringLiteral("resumeSelectedChannelIfNeeded skipped reason=%1 surfaceActive=false").arg(reason));
        co_return;
    }
    if (!state().selectedChannelId)
        co_return;
    const QString id = *state().selectedChannelId;
    const VideoPlayerControllerPtr &handle = m_activeVideoController;
    // Each condition counts: a paused handle, a standing error, a hidden picture or a pending
    // reconnect all call for a fresh start. A healthy channel is left untouched, so coming back to
    // the screen does not interrupt it.
    const bool healthy = handle && handle->value().isInitialized && handle->value().isPlaying
                         && !handle->value().hasError() && state().isVideoVisible && !state().isReconnectPending;
    if (healthy) {
        log(QStringLiteral("resumeSelectedChannelIfNeeded skipped reason=%1 channel=%2 healthy=true").arg(reason, id));
        co_return;
    }
    log(QStringLiteral("resumeSelectedChannelIfNeeded reason=%1 channel=%2 controllerPresent=%3 reconnect=%4")
            .arg(reason, id, boolText(handle != nullptr), boolText(state().isReconnectPending)));
    // The restart goes through the recovery loop as an immediate attempt, not straight to
    // performSwitch. The order matters: preparing stops any reconnect flow, so doing it after
    // scheduling would cancel the attempt just asked for.
    const int session =
        beginPlaySession(QStringLiteral("resume:") + reason, LivePlaybackTransitionReason::failureRecovery);
    prepareForDirectPlaybackRequest(QStringLiteral("resume:") + reason);
    scheduleReconnect(session, QStringLiteral("resume:") + reason, true);
}

void LiveTvController::dispose()
{
    if (m_isDisposed)
        return;
    log(QStringLiteral("dispose"));
    // Comes before the flag is raised and also disposes the handle of a switch under way. With the
    // flag up, publishing is dropped and sessions count as stale, so whatever shutting down the
    // recovery triggers cannot change the state.
    invalidatePlaySession(QStringLiteral("dispose"));
    m_isDisposed = true;
    m_topBarTimer.cancel();
    m_recovery.shutDown();
    PlaybackRegistry::instance().unregisterLifecycleHooks(this);
    detachActiveVideoListener();
    VideoPlayerControllerPtr handle = std::exchange(m_activeVideoController, nullptr);
    if (handle) {
        PlaybackRegistry::instance().unregisterVideoPlayerController(handle.get());
        // The handle is a parameter, not a capture: parameters live in the coroutine frame, while
        // captures belong to the temporary lambda and would be gone after the first suspension.
        // Nothing in the body refers to the controller, which may be destroyed before the player
        // has stopped.
        startDetached(
            [](VideoPlayerControllerPtr h) -> QCoro::Task<> {
                try {
                    auto stopping = h->stop();
                    co_await std::move(stopping);
                } catch (...) {
                    // stop never fails
                }
                auto disposing = safeDispose(h);
                co_await std::move(disposing);
            }(std::move(handle)),
            u"LiveTvController", u"release on dispose");
    }
    // Cleared without its signal, since the controller is already going away.
    m_playerErrorNotifier.reset();
}

#include "moc_live_tv_controller.cpp"
