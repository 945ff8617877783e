/*
 * Passes on the session that authControllerProvider's future resolves to; the future is obtained
 * through the Ref before the coroutine suspends, and whoever watches librarySessionProvider
 * follows that result.
 */
#include "presentation/controllers/library_session.h"

#include "presentation/controllers/auth_providers.h"

#include <QCoroTask>

namespace {
QCoro::Task<std::optional<AuthSession>> signedInSession(Ref ref)
{
    QCoro::Task<std::optional<AuthSession>> deciding = ref.watchFuture(authControllerProvider);
    std::optional<AuthSession> session = co_await std::move(deciding);
    co_return session;
}
} // namespace

const FutureProvider<std::optional<AuthSession>>
    librarySessionProvider(signedInSession,
                           ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("librarySessionProvider")));
