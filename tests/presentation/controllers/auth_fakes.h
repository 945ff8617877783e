/*
 * Plays the account side of the repository in memory, so that a controller can be driven through
 * success and failure without a network. Account calls log themselves, wait on the installed clock
 * and then answer, so the clock has to move before a result arrives. authenticate() and
 * restoreSession() take their outcome from signIn() and share the saved list, the active key and
 * the current account with logout() and removeAccount(). FakeConfigService waits in the same way,
 * but keeps only a call count beside its prepared answer.
 */
#pragma once

// Test doubles behind the authentication controller: a repository with sign-in outcomes by user
// name and a provisioning service with a fixed answer. Time passes on the installed clock.

#include "core/errors/app_exception.h"
#include "domain/repositories/xtream_repository.h"
#include "features/provisioning/device_xtream_config_service.h"
#include "platform/async/clock.h"
#include "platform/store/secure_storage.h"

#include <QCoroTask>
#include <QMap>
#include <QStringList>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace AuthFakes {
using namespace std::chrono_literals;

// The repository behind the use cases: sign-in outcomes by user name ("ok", "invalid",
// "expired", "network", "timeout", "boom"), a saved list kept newest first and an active marker.
class FakeRepository final : public XtreamRepository {
public:
    // A user name without an entry signs in successfully, so a test lists only the accounts that
    // should fail.
    QMap<QString, QString> outcomes;
    QList<AuthCredentials> saved;
    // Holds an accountKey(), not a user name. A test can fill this and `saved` by hand to stand
    // for what an earlier run left behind.
    std::optional<QString> activeKey;
    std::optional<AuthCredentials> current;
    QStringList calls;
    // Makes logout(), getSavedAccounts() and removeAccount() throw after their delay. Signing in
    // and restoring do not look at it.
    bool failStore = false;
    std::chrono::milliseconds delay = 100ms;

    QCoro::Task<AuthSession> authenticate(AuthCredentials credentials, HttpCancelToken) override
    {
        // Logged before the wait, so a call still in flight, or one that fails later, is already
        // in the list.
        calls << QStringLiteral("authenticate:%1@%2").arg(credentials.username, credentials.baseUrl);
        co_await Clock::instance().delay(delay);
        // Throws for the failing outcomes, so the lines below run only on success and a refused
        // sign-in leaves the saved list, marker and current account as they were.
        const AuthSession session = signIn(credentials);
        current = credentials;
        // Removing before prepending moves a known account to the front instead of listing it
        // twice: with [a, b] saved, signing in as b gives [b, a].
        saved.removeIf([&](const AuthCredentials &a) { return a.isSameAccount(credentials); });
        saved.prepend(credentials);
        activeKey = credentials.accountKey();
        co_return session;
    }
    QCoro::Task<std::optional<AuthSession>> restoreSession() override
    {
        calls << QStringLiteral("restore");
        co_await Clock::instance().delay(delay);
        std::optional<AuthCredentials> chosen;
        for (const auto &a : saved)
            if (activeKey && a.accountKey() == *activeKey)
                chosen = a;
        // Without a marker, or with one that matches no saved account, the newest account is
        // tried.
        if (!chosen && !saved.isEmpty())
            chosen = saved.first();
        if (!chosen)
            co_return std::nullopt;
        std::optional<AuthSession> session;
        // Only refused or expired accounts end as "no session", which also clears the marker while
        // the saved list stays. Network, timeout and unexpected errors pass through to the caller
        // and skip that clearing.
        try {
            session = signIn(*chosen);
        } catch (const InvalidCredentialsException &) {
        } catch (const ExpiredAccountException &) {}
        if (session) {
            current = chosen;
            activeKey = chosen->accountKey();
        } else {
            current.reset();
            activeKey.reset();
        }
        co_return session;
    }
    QCoro::Task<> logout() override
    {
        calls << QStringLiteral("logout");
        co_await Clock::instance().delay(delay);
        // Thrown before anything is cleared, so a failed logout leaves the account signed in.
        if (failStore)
            throw SecureStorageException(QStringLiteral("store down"));
        current.reset();
        activeKey.reset();
    }
    QCoro::Task<QList<AuthCredentials>> getSavedAccounts() override
    {
        calls << QStringLiteral("saved");
        co_await Clock::instance().delay(delay);
        if (failStore)
            throw SecureStorageException(QStringLiteral("store down"));
        // A copy: GCC 12 moves from a member named in co_return.
        const QList<AuthCredentials> copy = saved;
        co_return copy;
    }
    QCoro::Task<> removeAccount(AuthCredentials credentials) override
    {
        calls << QStringLiteral("remove:%1").arg(credentials.username);
        co_await Clock::instance().delay(delay);
        if (failStore)
            throw SecureStorageException(QStringLiteral("store down"));
        const bool wasActive = activeKey && *activeKey == credentials.accountKey();
        saved.removeIf([&](const AuthCredentials &a) { return a.isSameAccount(credentials); });
        // The list is already shortened here, so first() is the successor: removing the active a
        // from [a, b] marks b. The current account is only cleared below, never replaced by that
        // successor.
        if (wasActive)
            activeKey = saved.isEmpty() ? std::nullopt : std::optional<QString>(saved.first().accountKey());
        if (current && current->isSameAccount(credentials))
            current.reset();
    }
    // These catalogue methods hold no co_await or co_return, so they are plain functions and throw
    // at the call itself, not when the task is awaited.
    QCoro::Task<QList<MediaCategory>> getMovieCategories() override { throw UnauthorizedException(); }
    QCoro::Task<QList<MovieItem>> getMovies(std::optional<qint64>, std::optional<QString>) override
    {
        throw UnauthorizedException();
    }
    QCoro::Task<MovieItem> getMovieDetail(qint64) override { throw UnauthorizedException(); }
    QCoro::Task<QList<MediaCategory>> getSeriesCategories() override { throw UnauthorizedException(); }
    QCoro::Task<QList<SeriesItem>> getSeries(std::optional<qint64>) override { throw UnauthorizedException(); }
    QCoro::Task<SeriesDetail> getSeriesDetail(qint64) override { throw UnauthorizedException(); }
    QCoro::Task<> clearCache() override { co_return; }

private:
    AuthSession signIn(const AuthCredentials &credentials) const
    {
        const QString outcome = outcomes.value(credentials.username, QStringLiteral("ok"));
        if (outcome == u"invalid")
            throw InvalidCredentialsException();
        if (outcome == u"expired")
            throw ExpiredAccountException();
        if (outcome == u"network")
            throw NetworkException();
        if (outcome == u"timeout")
            throw TimeoutException();
        if (outcome == u"boom")
            throw std::runtime_error("unexpected");
        AuthSession session;
        session.credentials = credentials;
        session.status = QStringLiteral("Active");
        session.maxConnections = 3;
        return session;
    }
};

// Answers the start-up decision without a server: a result, an AppException or another error.
class FakeConfigService final : public DeviceXtreamConfigService {
public:
    // When empty, the answer is a default-constructed result.
    std::optional<DeviceXtreamConfigResult> answer;
    QString throwKind; // "app", "other" or empty
    int calls = 0;

    QCoro::Task<DeviceXtreamConfigResult> fetchForCurrentDevice() override
    {
        ++calls;
        co_await Clock::instance().delay(50ms);
        // Tested after the wait and before `answer`, so a chosen error wins over a prepared
        // result.
        if (throwKind == u"app")
            throw NetworkException();
        if (throwKind == u"other")
            throw SecureStorageException(QStringLiteral("identity store down"));
        co_return answer.value_or(DeviceXtreamConfigResult{});
    }
};

} // namespace AuthFakes
