/*
 * Wires the UI mode controller into the provider container. The storage provider feeds the
 * controller provider, and the handle gives QML whichever controller that provider currently
 * holds.
 */
#pragma once

#include "presentation/controllers/app_ui_mode_controller.h"
#include "presentation/controllers/controller_handle.h"
#include "presentation/services/app_ui_mode_storage.h"

#include <memory>

inline const Provider<std::shared_ptr<const AppUiModeStorage>>
    appUiModeStorageProvider([](Ref) { return std::make_shared<const AppUiModeStorage>(); },
                             ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("appUiModeStorageProvider")));

/* Watches the storage instead of reading it once, so a rebuilt storage also rebuilds the
   controller. The rebuild makes a new object, and the handle moves on to it. */
inline const StateNotifierProvider<AppUiModeController> appUiModeProvider(
    [](Ref ref) { return std::make_unique<AppUiModeController>(ref.watch(appUiModeStorageProvider)); },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("appUiModeProvider")));

class AppUiModeControllerHandle : public ControllerHandle {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppUiModeController *controller READ controller NOTIFY controllerChanged)
public:
    [[nodiscard]] AppUiModeController *controller() const { return controllerAs<AppUiModeController>(); }
    explicit AppUiModeControllerHandle(QObject *parent = nullptr)
        : ControllerHandle(appUiModeProvider, parent)
    {}
};
