#pragma once

// The signed-in account and what derives from it.
//
//     const AuthGateState gate = container.read(authGateStateProvider);
//     AuthController *auth = container.notifier(authControllerProvider);
//     auto session = auth->currentSession();                 // none while loading or signed out
//     ref.watchFuture(authControllerProvider)                // in a build: awaits the decision
//
// Watching authControllerProvider rebuilds a dependent on every published value (loading
// included); its data is an std::optional<AuthSession>, none when nobody is signed in.

#include "domain/usecases/get_saved_accounts.h"
#include "presentation/controllers/auth_controller.h"
#include "presentation/controllers/providers.h"
#include "presentation/controllers/provisioning_providers.h"

#include <QList>

// Built the first time something reads or watches it; lives as long as the root scope.
inline const AsyncNotifierProvider<AuthController>
    authControllerProvider(ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("authControllerProvider")));

// The saved accounts, newest first; recomputed whenever the controller's value changes and
// after every login, switch, removal and logout. A store failure fails it.
inline const FutureProvider<QList<AuthCredentials>> savedAccountsProvider(
    [](Ref ref) -> QCoro::Task<QList<AuthCredentials>> {
        (void)ref.watch(authControllerProvider);
        const auto useCase = ref.watch(getSavedAccountsUseCaseProvider);
        auto accounts = useCase->call();
        co_return co_await std::move(accounts);
    },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("savedAccountsProvider")));

inline const Provider<AuthGateState>
    authGateStateProvider([](Ref ref) { return AuthGateState::fromValue(ref.watch(authControllerProvider)); },
                          ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("authGateStateProvider")));
