#include "presentation/controllers/library_session.h"

#include <QCoroTask>

const FutureProvider<std::optional<AuthSession>> librarySessionProvider(
    [](Ref) -> QCoro::Task<std::optional<AuthSession>> { co_return std::nullopt; },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("librarySessionProvider")));
