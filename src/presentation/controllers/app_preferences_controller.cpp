/*
 * Holds the live start-up preferences in memory and keeps them in step with a store. build()
 * returns defaults marked as not loaded and posts load(), which reads three values in turn and
 * publishes them together. The setters write to the store first and publish only after the write
 * succeeds. Each coroutine takes a lifetime token before its first wait and checks it before
 * touching the controller again.
 */
#include "presentation/controllers/app_preferences_controller.h"

#include "core/utils/text_utils.h"
#include "platform/async/clock.h"
#include "platform/async/start_detached.h"
#include "platform/log/debug_log.h"
#include "presentation/controllers/providers.h"
#include "presentation/services/app_preferences_storage.h"

#include <exception>

QString liveStartupModeCode(LiveStartupMode mode)
{
    switch (mode) {
    case LiveStartupMode::favoritesWithLastWatched: return QStringLiteral("favorites_last_watched");
    case LiveStartupMode::normal: break;
    }
    return QStringLiteral("normal");
}

LiveStartupMode liveStartupModeFromCode(const std::optional<QString> &code)
{
    // An absent or unknown code falls back to normal mode, so an unfamiliar stored value is not an
    // error.
    if (code && *code == liveStartupModeCode(LiveStartupMode::favoritesWithLastWatched))
        return LiveStartupMode::favoritesWithLastWatched;
    return LiveStartupMode::normal;
}

// An empty argument means "keep the current value", so it cannot express removal; clearing the
// category needs its own flag. It is applied last and therefore overrides a category given in the
// same call.
AppPreferencesState AppPreferencesState::copyWith(std::optional<LiveStartupMode> mode, std::optional<qint64> channelId,
                                                  std::optional<QString> categoryId, bool clearCategory) const
{
    AppPreferencesState out = *this;
    if (mode)
        out.liveStartupMode = *mode;
    if (channelId)
        out.lastLiveChannelId = channelId;
    if (categoryId)
        out.lastLiveCategoryId = categoryId;
    if (clearCategory)
        out.lastLiveCategoryId.reset();
    out.isLoaded = true;
    return out;
}

AppPreferencesController::AppPreferencesController(std::shared_ptr<AppPreferencesStorage> storage)
    : m_storage(std::move(storage))
{}

AppPreferencesController::~AppPreferencesController() = default;

AppPreferencesState AppPreferencesController::build(Ref)
{
    // Started once the initial state is in place; a posted start keeps build() free of awaits.
    const LifetimeToken token = operationToken();
    // The controller may be gone by the time the posted call runs, so the captured token is
    // checked before `this` is used.
    Clock::instance().post([this, token] {
        if (!token.isCurrent())
            return;
        // The coroutine runs on after its task handle is dropped; load() catches standard
        // exceptions from the store itself because nobody awaits it.
        auto task = load();
        Q_UNUSED(task);
    });
    return AppPreferencesState{};
}

QCoro::Task<> AppPreferencesController::load()
{
    const LifetimeToken token = operationToken();
    // A local copy keeps the store alive across the waits even if the controller is destroyed.
    const auto storage = m_storage;
    std::optional<QString> modeCode;
    std::optional<qint64> channelId;
    std::optional<QString> categoryId;
    try {
        auto readMode = storage->getLiveStartupModeCode();
        modeCode = co_await std::move(readMode);
        auto readChannel = storage->getLastLiveChannelId();
        channelId = co_await std::move(readChannel);
        auto readCategory = storage->getLastLiveCategoryId();
        categoryId = co_await std::move(readCategory);
    } catch (const std::exception &error) {
        // The defaults, loaded: the start-up synchronisation must not wait for a store that fails.
        logDebug(u"AppPreferencesController", QStringLiteral("load failed error=") + QString::fromUtf8(error.what()));
        // Values read before the failure are discarded too: if the category read throws, the mode
        // and channel already fetched do not end up in a half-loaded state.
        modeCode.reset();
        channelId.reset();
        categoryId.reset();
    }
    if (!token.isCurrent())
        co_return;
    // An empty channel or category leaves the current one in place, while the mode is always
    // replaced. copyWith() also sets isLoaded, so this publishes the end of loading after a
    // failure as well.
    setState(state().copyWith(liveStartupModeFromCode(modeCode), channelId, categoryId));
}

QCoro::Task<> AppPreferencesController::setLastLiveCategoryId(QString id)
{
    const LifetimeToken token = operationToken();
    const auto storage = m_storage;
    const QString trimmed = trimText(id);
    auto write = storage->setLastLiveCategoryId(trimmed);
    // An exception from the store leaves here, before any state changes, and reaches the caller.
    co_await std::move(write);
    if (!token.isCurrent())
        co_return;
    // " 12 " is stored and published as "12"; a text of blanks trims to nothing and takes the
    // clearing branch, since passing an empty text would publish an empty id instead of none.
    if (trimmed.isEmpty())
        setState(state().copyWith(std::nullopt, std::nullopt, std::nullopt, true));
    else
        setState(state().copyWith(std::nullopt, std::nullopt, trimmed));
}

QCoro::Task<> AppPreferencesController::setLastLiveChannelId(qint64 id)
{
    const LifetimeToken token = operationToken();
    const auto storage = m_storage;
    auto write = storage->setLastLiveChannelId(id);
    co_await std::move(write);
    if (!token.isCurrent())
        co_return;
    // The state is read after the wait, so changes published during the write are kept and only
    // the channel is replaced.
    setState(state().copyWith(std::nullopt, id));
}

const StateNotifierProvider<AppPreferencesController> appPreferencesProvider(
    [](Ref ref) { return std::make_unique<AppPreferencesController>(ref.watch(appPreferencesStorageProvider)); },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("appPreferencesProvider")));

#include "moc_app_preferences_controller.cpp"
