#pragma once

#include "domain/entities/auth_session.h"
#include "platform/state/provider_container.h"

#include <QCoroTask>
#include <optional>

// The signed-in account that the movie and series libraries follow: none when nobody is signed
// in. Everything that watches it is rebuilt when the account changes.
inline const FutureProvider<std::optional<AuthSession>> librarySessionProvider(
    [](Ref) -> QCoro::Task<std::optional<AuthSession>> { co_return std::nullopt; },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("librarySessionProvider")));
