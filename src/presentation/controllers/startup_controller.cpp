/*
 * Runs the startup sync: it clears the cache, invalidates the providers, loads preferences, movies
 * and series in a fixed order, checks the outcome and publishes progress until Ready or Error.
 * start() numbers each run from m_runCounter, and the steps compare that number after their waits,
 * so a run ended by disposal stops quietly. Failures return to start(), and handleFailure() either
 * arms a timer for another run or publishes the error. The controller reaches the rest of the
 * program through the functions in its dependencies, which the lower part binds to providers.
 */
#include "presentation/controllers/startup_controller.h"

#include "core/errors/app_exception.h"
#include "core/utils/text_utils.h"
#include "platform/async/with_timeout.h"
#include "platform/http/http_types.h"
#include "platform/async/start_detached.h"
#include "platform/log/debug_log.h"
#include "presentation/controllers/app_preferences_controller.h"
#include "presentation/controllers/language_providers.h"
#include "presentation/controllers/library_providers.h"
#include "presentation/controllers/live_tv_controller.h"
#include "domain/usecases/clear_cache.h"
#include "presentation/controllers/providers.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Shown by the initial state, at the start of a run and again during the final check.
const char *const kPrepareKey = "startup_prepare_sync";
const char *const kPrepareText = "Preparing startup sync...";

struct LoadStep {
    const char *labelKey; // null: the label is the fixed text
    const char *label;
};

// The order is a contract with runSteps(), which picks the load by index: 0 preferences, 1 movies,
// 2 all movies, 3 series, 4 all series. A row added or moved here needs the same change there,
// since any index above 3 ends in awaitAllSeries.
const LoadStep kLoadSteps[] = {
    {nullptr, "Loading startup preferences..."},     {"startup_refresh_movies", "Refreshing Movies..."},
    {"loading_all_movies", "Loading all movies..."}, {"startup_refresh_series", "Refreshing Series..."},
    {"loading_all_series", "Loading all series..."},
};
constexpr int kLoadStepCount = int(std::size(kLoadSteps));

// Looks the key up and hands over the English text as the fallback.
QString text(const TranslationMap &translations, const char *key, const char *fallback)
{
    return lookupTranslation(translations, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

// A failed consistency check: a plain error, not an AppException.
class StartupValidationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fails only on a real contradiction: with categories 3 and 7, a selected 9 is refused. An empty
// category list or no selection passes, so an account without movies or series can still start.
bool hasCategory(const StartupLibrarySnapshot &snapshot)
{
    return snapshot.categoryIds.isEmpty() || !snapshot.selectedCategoryId
           || snapshot.categoryIds.contains(*snapshot.selectedCategoryId);
}

// The coarse classes on which both the message and the retry decision rest.
enum class FailureKind { app, platformTimeout, socketNetwork, other };

// Rethrows the stored exception to sort it by type. AppException is caught first, and a null
// pointer counts as other. Timeouts of an operation and of an HTTP request end in the same class.
FailureKind kindOf(const std::exception_ptr &error)
{
    if (!error)
        return FailureKind::other;
    try {
        std::rethrow_exception(error);
    } catch (const AppException &) {
        return FailureKind::app;
    } catch (const OperationTimeoutError &) {
        return FailureKind::platformTimeout;
    } catch (const HttpException &e) {
        // Asked before the kind, so a timed-out request is reported as a timeout whatever its kind
        // says.
        if (e.isTimeout())
            return FailureKind::platformTimeout;
        if (e.kind() == HttpFailureKind::connectionError)
            return FailureKind::socketNetwork;
        return FailureKind::other;
    } catch (...) {
        return FailureKind::other;
    }
}

} // namespace

StartupController::StartupController(StartupDependencies dependencies)
    : m_deps(std::move(dependencies))
{}

// The timer's callback uses this object, so the timer must not outlive it.
StartupController::~StartupController() { m_autoRetryTimer.cancel(); }

// Resets what a previous build left behind, as the same object may be built again after dispose().
// m_runCounter is not reset, so a run from before cannot match a later number.
StartupState StartupController::build(Ref ref)
{
    ref.onDispose([this] { dispose(); });
    m_disposed = false;
    m_running = false;
    m_autoRetryAttempt = 0;
    const TranslationMap translations = m_deps.translations ? m_deps.translations() : TranslationMap();
    return StartupState::initial(text(translations, kPrepareKey, kPrepareText));
}

void StartupController::dispose()
{
    // Ends the current run: it stops at its next step without publishing anything.
    cancelAutoRetry();
    // Makes the number held by the current run out of date, which isCurrent() and publishRunning()
    // both notice.
    ++m_runCounter;
    m_running = false;
    m_disposed = true;
}

// The wait grows with each failure in a row and then stays level: attempt 0 gives 3 seconds,
// attempt 2 gives 8, and attempt 4 or anything above gives 20.
std::chrono::milliseconds StartupController::autoRetryDelay(int attempt)
{
    static constexpr std::chrono::milliseconds delays[] = {std::chrono::seconds(3), std::chrono::seconds(5),
                                                           std::chrono::seconds(8), std::chrono::seconds(12),
                                                           std::chrono::seconds(20)};
    return delays[std::clamp(attempt, 0, 4)];
}

// Turns a failure into text for the user. App exceptions bring their own message; a failed
// validation falls under other, so its technical wording is not shown.
QString StartupController::describeStartupError(const std::exception_ptr &error)
{
    switch (kindOf(error)) {
    case FailureKind::app: return userMessageFor(error);
    case FailureKind::platformTimeout:
        return QStringLiteral("Loading took too long. Checking connection and retrying.");
    case FailureKind::socketNetwork: return QStringLiteral("Network error. Check your internet connection.");
    case FailureKind::other: break;
    }
    return QString::fromUtf8(genericErrorMessage);
}

// Decides first by type, then by the words of the description. A message such as "Connection
// refused" is therefore retried even if its type says nothing about the network.
bool StartupController::shouldAutoRetry(const std::exception_ptr &error, const QString &description)
{
    const FailureKind kind = kindOf(error);
    if (kind == FailureKind::platformTimeout || kind == FailureKind::socketNetwork)
        return true;
    // Only timeouts and network failures are settled by type here; other app exceptions fall
    // through to the word search.
    if (kind == FailureKind::app) {
        try {
            std::rethrow_exception(error);
        } catch (const TimeoutException &) {
            return true;
        } catch (const NetworkException &) {
            return true;
        } catch (...) {}
    }
    // The words below are in lower case and have to stay so, as they are compared with lowered
    // text.
    const QString lower = lowerText(description);
    for (const char *word :
         {"network", "internet", "connection", "timed out", "timeout", "server is taking too long"}) {
        if (lower.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

// The token is tested first: when it is dead, the rest of the expression is not evaluated and no
// member of a destroyed controller is read.
bool StartupController::isCurrent(quint64 run, const LifetimeToken &alive) const
{
    return alive.isAlive() && !m_disposed && run == m_runCounter;
}

// Progress is capped at 0.99 here, which leaves 1.0 to the Ready state.
void StartupController::publishRunning(quint64 run, double progress, QString message)
{
    if (run != m_runCounter || m_disposed)
        return;
    setState(StartupState{StartupStatus::Running, std::clamp(progress, 0.0, 0.99), std::move(message), std::nullopt});
}

void StartupController::cancelAutoRetry()
{
    m_autoRetryTimer.cancel();
    m_autoRetryTimer = TimerHandle();
}

// The user's retry: it forgets earlier failures, so the next automatic wait is 3 seconds again. If
// a run is in progress, start() returns at once and that run goes on.
QCoro::Task<> StartupController::retry()
{
    m_autoRetryAttempt = 0;
    cancelAutoRetry();
    auto run = start();
    co_await run;
}

// Also used by the retry timer. Unlike retrySync() it keeps the attempt count, which lets the
// waits grow.
void StartupController::startSync() { startDetached(start(), u"StartupController", u"start"); }

void StartupController::retrySync() { startDetached(retry(), u"StartupController", u"retry"); }

QCoro::Task<> StartupController::start()
{
    // A start by hand takes the place of a scheduled retry, so the timer cannot begin a second run
    // later.
    cancelAutoRetry();
    if (m_running || m_disposed)
        co_return;
    // Number, flag and token are set before the first wait, so a second call made meanwhile is
    // turned away by m_running.
    const quint64 run = ++m_runCounter;
    m_running = true;
    const LifetimeToken alive = m_guard.token();
    const TranslationMap translations = m_deps.translations ? m_deps.translations() : TranslationMap();

    // Carried out of the handler so that the check below covers success and failure alike.
    std::exception_ptr failure;
    try {
        auto steps = runSteps(run, alive, translations);
        co_await steps;
    } catch (...) {
        failure = std::current_exception();
    }
    // An outdated run leaves m_running alone, because the flag may by now belong to a newer run or
    // the controller may be gone.
    if (!isCurrent(run, alive))
        co_return;
    if (failure) {
        try {
            handleFailure(run, failure);
        } catch (...) {
            // Cleared on this path too, or each later start() would be refused.
            m_running = false;
            throw;
        }
    }
    m_running = false;
}

// The body of one run. Any exception from a step ends it and is dealt with in start(); an outdated
// run returns without one.
QCoro::Task<> StartupController::runSteps(quint64 run, LifetimeToken alive, TranslationMap translations)
{
    publishRunning(run, 0.02, text(translations, kPrepareKey, kPrepareText));
    publishRunning(run, 0.12, text(translations, "startup_clearing_cache", "Clearing old cache..."));
    {
        auto clear = m_deps.clearCache();
        co_await clear;
    }
    if (!isCurrent(run, alive))
        co_return;
    // Follows the clearing, so that the reloads it causes do not begin with the old cache in
    // place.
    m_deps.invalidateProviders();

    for (int i = 0; i < kLoadStepCount; ++i) {
        const LoadStep &step = kLoadSteps[i];
        const QString label =
            step.labelKey ? text(translations, step.labelKey, step.label) : QString::fromUtf8(step.label);
        // The five steps share the range from 0.12 to 0.88. Step 2 starts at 0.12 + 0.76 * 2 / 5 =
        // 0.424 and ends at 0.576. The product is a double, so the division does not truncate.
        publishRunning(run, 0.12 + 0.76 * i / kLoadStepCount, label);
        if (i == 0) {
            // The preferences have no load to await, so they are polled against a time limit of
            // their own.
            auto wait = waitForPreferencesLoaded(run, alive);
            co_await wait;
        } else {
            const std::function<QCoro::Task<>()> &load = i == 1   ? m_deps.awaitMovies
                                                         : i == 2 ? m_deps.awaitAllMovies
                                                         : i == 3 ? m_deps.awaitSeries
                                                                  : m_deps.awaitAllSeries;
            // The load behind a step that times out is not cancelled.
            auto bounded = withTimeout(load(), stepTimeout);
            co_await bounded;
        }
        // The controller may have been disposed of during the wait, so this comes before anything
        // more is published.
        if (!isCurrent(run, alive))
            co_return;
        publishRunning(run, 0.12 + 0.76 * (i + 1) / kLoadStepCount, label);
    }

    publishRunning(run, 0.92, text(translations, kPrepareKey, kPrepareText));
    // Throws on inconsistent data, so Ready is not reached with a library missing.
    validateLoadedData();
    {
        // Holds the last progress for a moment before Ready; disposal during this pause is caught
        // by the check after it.
        auto settle = Clock::instance().delay(readyDelay);
        co_await settle;
    }
    if (!isCurrent(run, alive))
        co_return;
    setState(StartupState{StartupStatus::Ready, 1.0, QStringLiteral("Ready to enjoy watch"), std::nullopt});
    // A success ends the series of failures, so a later one starts again with the shortest wait.
    m_autoRetryAttempt = 0;
}

// Returns once the preferences are loaded, or early when the run is outdated; the caller repeats
// the check and so tells the two apart.
QCoro::Task<> StartupController::waitForPreferencesLoaded(quint64 run, LifetimeToken alive)
{
    if (m_deps.preferencesLoaded())
        co_return;
    // count() is added to milliseconds, so preferencesTimeout has to be given in that unit.
    const qint64 deadline = Clock::instance().nowMs() + preferencesTimeout.count();
    while (true) {
        // Tested before the pause, so the final look at the preferences may come up to one poll
        // interval after the deadline.
        if (Clock::instance().nowMs() > deadline)
            throw OperationTimeoutError(preferencesTimeout); // "Timed out while loading app preferences"
        auto poll = Clock::instance().delay(preferencesPollInterval);
        co_await poll;
        if (!isCurrent(run, alive))
            co_return;
        if (m_deps.preferencesLoaded())
            co_return;
    }
}

// Checks the loaded data as a whole. A snapshot is empty when its controller holds no view state,
// and that is tested first because the category checks dereference both.
void StartupController::validateLoadedData() const
{
    const std::optional<StartupLibrarySnapshot> movies = m_deps.moviesSnapshot();
    const std::optional<StartupLibrarySnapshot> series = m_deps.seriesSnapshot();
    if (!movies || !series)
        throw StartupValidationError("Startup validation failed: missing required datasets.");
    if (!m_deps.preferencesLoaded())
        throw StartupValidationError("Startup validation failed: preferences not loaded.");
    if (!hasCategory(*movies))
        throw StartupValidationError("Startup validation failed: invalid movie category.");
    if (!hasCategory(*series))
        throw StartupValidationError("Startup validation failed: invalid series category.");
}

// Called by start() while m_running is still set. Either the state stays Running with a countdown
// text and a timer is armed, or it becomes Error and waits for the user.
void StartupController::handleFailure(quint64 run, const std::exception_ptr &error)
{
    const TranslationMap translations = m_deps.translations ? m_deps.translations() : TranslationMap();
    const QString description = describeStartupError(error);
    if (shouldAutoRetry(error, description)) {
        const std::chrono::milliseconds delay = autoRetryDelay(m_autoRetryAttempt);
        // Raised after the delay is chosen, so the first failure uses entry 0.
        ++m_autoRetryAttempt;
        // Keeps the bar where the run failed, within limits: a failure at 0.424 stays there, one
        // at 0.02 is shown as 0.04.
        const double progress = std::clamp(state().progress, 0.04, 0.94);
        const QString detail = description + QStringLiteral("\nRetrying automatically in ")
                               + QString::number(std::chrono::duration_cast<std::chrono::seconds>(delay).count())
                               + QStringLiteral("s...");
        if (run == m_runCounter)
            setState(StartupState{StartupStatus::Running, progress,
                                  text(translations, "updating_xtream_data", "Updating Xtream data..."), detail});
        cancelAutoRetry();
        // Fires at the earliest after 3 seconds, when start() has cleared m_running and will
        // accept the new run. The handle is emptied first because the timer it names has already
        // fired.
        m_autoRetryTimer = Clock::instance().singleShot(delay, this, [this] {
            m_autoRetryTimer = TimerHandle();
            startSync();
        });
        return;
    }
    setState(StartupState{StartupStatus::Error, state().progress,
                          text(translations, "startup_sync_failed", "Startup sync failed."), description});
    // Nothing is scheduled after this, so the next start counts its failures from zero.
    m_autoRetryAttempt = 0;
}

namespace {
// Like its three siblings below, waits for a provider's result and drops the value; a failure
// still passes through to the startup step.
QCoro::Task<> moviesSettled(Ref ref)
{
    QCoro::Task<MoviesViewState> settling = ref.future(moviesControllerProvider);
    (void)co_await std::move(settling);
}
QCoro::Task<> allMoviesSettled(Ref ref)
{
    QCoro::Task<QList<MovieItem>> settling = ref.future(allMoviesProvider);
    (void)co_await std::move(settling);
}
QCoro::Task<> seriesSettled(Ref ref)
{
    QCoro::Task<SeriesViewState> settling = ref.future(seriesControllerProvider);
    (void)co_await std::move(settling);
}
QCoro::Task<> allSeriesSettled(Ref ref)
{
    QCoro::Task<QList<SeriesItem>> settling = ref.future(allSeriesProvider);
    (void)co_await std::move(settling);
}

// Works for both view states, as each has categories and a selectedCategoryId. It copies the ids
// alone, so the snapshot does not depend on the state afterwards.
template <typename State>
std::optional<StartupLibrarySnapshot> snapshotOf(const State *state)
{
    if (!state)
        return std::nullopt;
    StartupLibrarySnapshot snapshot;
    snapshot.categoryIds.reserve(state->categories.size());
    for (const MediaCategory &category : state->categories)
        snapshot.categoryIds.append(category.id);
    snapshot.selectedCategoryId = state->selectedCategoryId;
    return snapshot;
}
} // namespace

// Bundles the access to both libraries as functions that take the caller's Ref, so startup code
// can use them without naming the library providers itself.
const Provider<StartupLibraryAccess> startupLibraryAccessProvider(
    [](Ref) {
        StartupLibraryAccess access;
        access.invalidate = [](const Ref &ref) {
            // The controllers and the complete lists are separate providers, so each has to be
            // invalidated; otherwise the later steps would settle at once on old data.
            ref.invalidate(moviesControllerProvider);
            ref.invalidate(seriesControllerProvider);
            ref.invalidate(allMoviesProvider);
            ref.invalidate(allSeriesProvider);
            ref.invalidate(seriesDetailProvider);
        };
        access.awaitMovies = moviesSettled;
        access.awaitAllMovies = allMoviesSettled;
        access.awaitSeries = seriesSettled;
        access.awaitAllSeries = allSeriesSettled;
        access.moviesSnapshot = [](const Ref &ref) {
            // Kept as a local because snapshotOf() works through a pointer obtained from it.
            const auto value = ref.read(moviesControllerProvider);
            return snapshotOf(value.value());
        };
        access.seriesSnapshot = [](const Ref &ref) {
            const auto value = ref.read(seriesControllerProvider);
            return snapshotOf(value.value());
        };
        return access;
    },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("startupLibraryAccessProvider")));

// Binds the controller's dependencies to the providers. Each function holds its own copies of ref
// and libraries, and it reads at the time of the call, so it sees current values. Reading instead
// of watching matters: the run itself invalidates several of these providers, and a watch would
// tie the controller's own lifetime to them.
StartupDependencies startupDependenciesFrom(Ref ref)
{
    const StartupLibraryAccess libraries = ref.read(startupLibraryAccessProvider);
    StartupDependencies deps;
    deps.translations = [ref] { return ref.read(translationsProvider); };
    deps.clearCache = [ref]() -> QCoro::Task<> {
        const auto useCase = ref.read(clearCacheUseCaseProvider);
        return useCase->call();
    };
    deps.invalidateProviders = [ref, libraries] {
        libraries.invalidate(ref);
        // Makes the preferences load afresh, which is what the first load step then waits for.
        ref.invalidate(appPreferencesProvider);
        ref.invalidate(liveTvControllerProvider);
    };
    deps.preferencesLoaded = [ref] { return ref.read(appPreferencesProvider).isLoaded; };
    deps.awaitMovies = [ref, libraries] { return libraries.awaitMovies(ref); };
    deps.awaitAllMovies = [ref, libraries] { return libraries.awaitAllMovies(ref); };
    deps.awaitSeries = [ref, libraries] { return libraries.awaitSeries(ref); };
    deps.awaitAllSeries = [ref, libraries] { return libraries.awaitAllSeries(ref); };
    deps.moviesSnapshot = [ref, libraries] { return libraries.moviesSnapshot(ref); };
    deps.seriesSnapshot = [ref, libraries] { return libraries.seriesSnapshot(ref); };
    return deps;
}

// Not kept alive, unlike startupLibraryAccessProvider: its disposal runs the hook registered in
// build(), which ends the run and cancels a scheduled retry.
const NotifierProvider<StartupController> startupControllerProvider(
    [](Ref ref) { return std::make_unique<StartupController>(startupDependenciesFrom(ref)); },
    ProviderOptions(ProviderLifetime::AutoDispose, QStringLiteral("startupControllerProvider")));

#include "moc_startup_controller.cpp"
