#pragma once

// The provisioning services of the root scope. Each is made on its first read and kept. They are
// wired here, not in features/provisioning/, which never includes presentation/.

#include "config/app_config.h"
#include "config/app_settings.h"
#include "core/api/api_client.h"
#include "features/provisioning/app_prefs.h"
#include "features/provisioning/device_identity_service.h"
#include "features/provisioning/device_xtream_config_service.h"
#include "features/provisioning/unanswered_hosts.h"
#include "presentation/controllers/preferences_store_provider.h"
#include "presentation/controllers/providers.h"

#include <memory>

inline const Provider<std::shared_ptr<AppPrefs>> appPrefsProvider(
    [](Ref ref) {
        return std::make_shared<AppPrefs>(ref.watch(preferencesStoreProvider), ref.watch(secureStorageProvider));
    },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("appPrefsProvider")));

inline const Provider<std::shared_ptr<DeviceIdentityService>> deviceIdentityServiceProvider(
    [](Ref ref) { return std::make_shared<DeviceIdentityService>(ref.watch(secureStorageProvider)); },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("deviceIdentityServiceProvider")));

// The provisioning servers that stayed silent during this run, shared by the boot screen's
// playlist request and the managed-credentials walk.
inline const Provider<std::shared_ptr<UnansweredHosts>>
    unansweredHostsProvider([](Ref) { return std::make_shared<UnansweredHosts>(); },
                            ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("unansweredHostsProvider")));

// The client's base URL is the configured API base URL at the moment of creation (the entry
// point loads the ".env" asset before the root view runs).
inline const Provider<std::shared_ptr<DeviceXtreamConfigService>> deviceXtreamConfigServiceProvider(
    [](Ref ref) {
        DeviceXtreamConfigOptions options;
        options.defaultBaseUrl = AppSettings::provisioningBaseUrl();
        options.unansweredHosts = ref.watch(unansweredHostsProvider);
        return std::make_shared<DeviceXtreamConfigService>(ref.watch(deviceIdentityServiceProvider),
                                                           std::make_shared<ApiClient>(AppConfig::apiBaseUrlOrEmpty()),
                                                           ref.watch(appPrefsProvider), options);
    },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("deviceXtreamConfigServiceProvider")));
