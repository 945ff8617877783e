/*
 * Keeps the selected mode and stores it through a replaceable save function, one save at a time. A
 * choice selects the mode, clears the last error, raises the saving flag and awaits the save. With
 * no function injected, one is built on the root container at that moment. Exceptions end up as
 * the error message, and signals fire only when a value really changes.
 */
#include "presentation/screens/app_root/app_mode/app_ui_mode_selection.h"

#include "core/errors/app_exception.h"
#include "platform/log/debug_log.h"
#include "presentation/controllers/app_ui_mode_providers.h"

AppUiModeSelection::AppUiModeSelection(QObject *parent)
    : AppUiModeSelection(SaveMode(), parent)
{}

AppUiModeSelection::AppUiModeSelection(SaveMode saveMode, QObject *parent)
    : QObject(parent)
    , m_saveMode(std::move(saveMode))
{}

AppUiModeSelection::SaveMode AppUiModeSelection::saveThrough(ProviderContainer &container)
{
    // The container is captured by reference, so it must outlive each call of the returned
    // function.
    return
        [&container](AppUiMode mode) -> QCoro::Task<> { return container.notifier(appUiModeProvider)->setMode(mode); };
}

QString AppUiModeSelection::hintKey() const
{
    return m_selected == AppUiMode::Tv ? QStringLiteral("app_ui_mode_tv_default_hint")
                                       : QStringLiteral("app_ui_mode_mobile_default_hint");
}

QString AppUiModeSelection::hintFallback() const
{
    return m_selected == AppUiMode::Tv
               ? QStringLiteral("TV is preselected. Press OK to continue with the TV interface.")
               : QStringLiteral("Press OK to continue with the mobile interface.");
}

void AppUiModeSelection::select(AppUiModes::AppUiMode mode)
{
    if (m_selected == mode)
        return;
    m_selected = mode;
    emit selectedModeChanged();
}

void AppUiModeSelection::choose(AppUiModes::AppUiMode mode)
{
    // A QCoro task starts at once and keeps running after its handle is dropped, so the save is
    // not cancelled here.
    auto save = chooseAndWait(mode);
    Q_UNUSED(save);
}

QCoro::Task<> AppUiModeSelection::chooseAndWait(AppUiMode mode)
{
    if (m_saving)
        co_return;
    select(mode);
    setErrorMessage({});
    setSaving(true);
    const LifetimeToken token = m_guard.token();
    // The copy lives in the coroutine frame, which keeps the function's captures valid while the
    // save is suspended, even if this object is destroyed.
    SaveMode saveMode = m_saveMode;
    if (!saveMode) {
        ProviderContainer *root = ProviderContainer::root();
        if (root)
            saveMode = saveThrough(*root);
    }
    QString failure;
    try {
        // A missing root container takes the same path as a failed save.
        if (!saveMode)
            throw std::runtime_error("no root scope");
        auto save = saveMode(mode);
        co_await save;
    } catch (const std::exception &error) {
        failure = userMessageFor(error);
        logDebug(u"AppUiMode", QStringLiteral("storing the mode failed: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        failure = userMessageFor(std::current_exception());
    }
    // This object may have gone during the await, so no member is touched before this test.
    if (!token)
        co_return;
    setSaving(false);
    if (!failure.isEmpty())
        setErrorMessage(failure);
}

void AppUiModeSelection::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

void AppUiModeSelection::setErrorMessage(const QString &message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

#include "moc_app_ui_mode_selection.cpp"
