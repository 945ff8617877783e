/*
 * Loads the stored interface mode and publishes it, or no mode when reading fails. build() starts
 * load() directly, and a result that arrives before build() returns becomes the initial state
 * instead of a separate publication. setMode() writes first, then publishes and marks the choice
 * as newer than any read still pending.
 */
#include "presentation/controllers/app_ui_mode_controller.h"

#include "platform/log/debug_log.h"
#include "presentation/services/app_ui_mode_storage.h"

AppUiModeController::AppUiModeController(std::shared_ptr<const AppUiModeStorage> storage)
    : m_storage(std::move(storage))
{}

AppUiModeState AppUiModeController::build(Ref)
{
    // A store that answers at once must not publish before the first state exists.
    m_inBuild = true;
    m_loadedDuringBuild.reset();
    // The coroutine runs at once up to its first real wait, so publishLoaded() may be reached
    // inside this call; m_inBuild makes it park the result.
    auto loading = load(m_guard.token());
    m_inBuild = false;
    return m_loadedDuringBuild.value_or(AppUiModeState{});
}

QCoro::Task<> AppUiModeController::load(LifetimeToken token)
{
    std::optional<QString> code;
    bool readable = true;
    try {
        auto read = m_storage->getModeCode();
        code = co_await read;
    } catch (const std::exception &error) {
        readable = false;
        if (token)
            logDebug(u"AppUiMode", QStringLiteral("stored mode unreadable: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        readable = false;
    }
    // A choice stored meanwhile is newer than what was read.
    if (!token || m_modeChosen)
        co_return;
    // Even an unreadable store leads to a loaded state, just without a mode.
    publishLoaded(readable ? appUiModeFromCode(code) : std::nullopt);
}

void AppUiModeController::publishLoaded(std::optional<AppUiMode> mode)
{
    const AppUiModeState next{mode, true};
    if (m_inBuild) {
        m_loadedDuringBuild = next;
        return;
    }
    setState(next);
}

QCoro::Task<> AppUiModeController::setMode(AppUiMode mode)
{
    const LifetimeToken token = m_guard.token();
    const std::shared_ptr<const AppUiModeStorage> storage = m_storage;
    auto write = storage->setModeCode(appUiModeCode(mode));
    co_await write;
    if (!token)
        co_return;
    // Set only after a successful write, so a failed choice does not suppress the result of a
    // pending load.
    m_modeChosen = true;
    setState(AppUiModeState{mode, true});
}

#include "moc_app_ui_mode_controller.cpp"
