#pragma once

#include "platform/async/clock.h"
#include "platform/async/lifetime_guard.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/controller_handle.h"
#include "presentation/localization/translation_tables.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

// Where a start-up synchronisation stands.
namespace StartupStatuses {
Q_NAMESPACE
QML_NAMED_ELEMENT(StartupStatus)
enum class StartupStatus { Idle, Running, Ready, Error };
Q_ENUM_NS(StartupStatus)
} // namespace StartupStatuses
using StartupStatus = StartupStatuses::StartupStatus;

struct StartupState {
    StartupStatus status = StartupStatus::Idle;
    double progress = 0; // 0..1
    QString message;     // the headline
    std::optional<QString> errorDetail;

    [[nodiscard]] static StartupState initial(QString message)
    {
        return {StartupStatus::Idle, 0, std::move(message), {}};
    }
};

// What a library controller loaded, as far as the consistency check needs it.
struct StartupLibrarySnapshot {
    QList<qint64> categoryIds;
    std::optional<qint64> selectedCategoryId;
};

// What the synchronisation needs of the rest of the system. startupDependenciesFrom() wires it to
// the real providers; tests hand in their own.
struct StartupDependencies {
    std::function<TranslationMap()> translations;
    // Empties the repository's catalogue caches.
    std::function<QCoro::Task<>()> clearCache;
    // Discards every provider that holds catalogue or preference data, in order.
    std::function<void()> invalidateProviders;
    std::function<bool()> preferencesLoaded;
    // Each awaits the next value of its provider; a failure fails the step.
    std::function<QCoro::Task<>()> awaitMovies;
    std::function<QCoro::Task<>()> awaitAllMovies;
    std::function<QCoro::Task<>()> awaitSeries;
    std::function<QCoro::Task<>()> awaitAllSeries;
    // The current library values; none while the provider has no value.
    std::function<std::optional<StartupLibrarySnapshot>()> moviesSnapshot;
    std::function<std::optional<StartupLibrarySnapshot>()> seriesSnapshot;
};

// Prepares the catalogue each time a launcher opens: empties the caches, discards the providers
// that hold catalogue or preference data, loads the preferences, the movie library, all movies,
// the series library and all series one after the other, checks what loaded and reports its
// progress. Network and time-out failures are retried by themselves after 3, 5, 8, 12 and then
// every 20 seconds; other failures wait for retry(). Disposal ends a run: nothing publishes
// afterwards. UI thread only.
class StartupController : public Notifier<StartupState> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through StartupControllerHandle")
    Q_PROPERTY(StartupStatuses::StartupStatus status READ status NOTIFY stateChanged)
    Q_PROPERTY(double progress READ progress NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(QString errorDetail READ errorDetail NOTIFY stateChanged)
    Q_PROPERTY(bool hasErrorDetail READ hasErrorDetail NOTIFY stateChanged)

public:
    static constexpr std::chrono::milliseconds stepTimeout{45000};
    static constexpr std::chrono::milliseconds preferencesTimeout{6000};
    static constexpr std::chrono::milliseconds preferencesPollInterval{70};
    static constexpr std::chrono::milliseconds readyDelay{700};

    explicit StartupController(StartupDependencies dependencies);
    ~StartupController() override;

    [[nodiscard]] StartupStatus status() const { return state().status; }
    [[nodiscard]] double progress() const { return state().progress; }
    [[nodiscard]] QString message() const { return state().message; }
    [[nodiscard]] QString errorDetail() const { return state().errorDetail.value_or(QString()); }
    [[nodiscard]] bool hasErrorDetail() const { return state().errorDetail.has_value(); }

    // One synchronisation; ignored while one runs (a pending automatic retry is cancelled in
    // every case). Fails only when publishing the failure itself fails.
    [[nodiscard]] QCoro::Task<> start();
    // Starts the retry delays from 3 s again and runs at once.
    [[nodiscard]] QCoro::Task<> retry();
    Q_INVOKABLE void startSync();
    Q_INVOKABLE void retrySync();

    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] bool hasPendingAutoRetry() const { return m_autoRetryTimer.isActive(); }
    [[nodiscard]] int autoRetryAttempt() const { return m_autoRetryAttempt; }

    // The delay before automatic retry number `attempt` (0-based): 3, 5, 8, 12, then 20 s.
    [[nodiscard]] static std::chrono::milliseconds autoRetryDelay(int attempt);
    // The failure as the launcher shows it.
    [[nodiscard]] static QString describeStartupError(const std::exception_ptr &error);
    [[nodiscard]] static bool shouldAutoRetry(const std::exception_ptr &error, const QString &description);

protected:
    StartupState build(Ref ref) override;

private:
    QCoro::Task<> runSteps(quint64 run, LifetimeToken alive, TranslationMap translations);
    QCoro::Task<> waitForPreferencesLoaded(quint64 run, LifetimeToken alive);
    void validateLoadedData() const;
    void handleFailure(quint64 run, const std::exception_ptr &error);
    [[nodiscard]] bool isCurrent(quint64 run, const LifetimeToken &alive) const;
    void publishRunning(quint64 run, double progress, QString message);
    void cancelAutoRetry();
    void dispose();

    StartupDependencies m_deps;
    quint64 m_runCounter = 0;
    bool m_running = false;
    int m_autoRetryAttempt = 0;
    TimerHandle m_autoRetryTimer;
    bool m_disposed = false;
    LifetimeGuard m_guard;
};

// The movie and series libraries as the synchronisation reaches them; tests override it.
struct StartupLibraryAccess {
    std::function<void(const Ref &)> invalidate; // movies, series, all movies, all series, series details
    std::function<QCoro::Task<>(Ref)> awaitMovies;
    std::function<QCoro::Task<>(Ref)> awaitAllMovies;
    std::function<QCoro::Task<>(Ref)> awaitSeries;
    std::function<QCoro::Task<>(Ref)> awaitAllSeries;
    std::function<std::optional<StartupLibrarySnapshot>(const Ref &)> moviesSnapshot;
    std::function<std::optional<StartupLibrarySnapshot>(const Ref &)> seriesSnapshot;
};
extern const Provider<StartupLibraryAccess> startupLibraryAccessProvider;

// The real dependencies, through `ref`'s container.
[[nodiscard]] StartupDependencies startupDependenciesFrom(Ref ref);

// Auto-disposing: the controller lives while a launcher shows it.
extern const NotifierProvider<StartupController> startupControllerProvider;

class StartupControllerHandle : public ControllerHandle {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(StartupController *controller READ controller NOTIFY controllerChanged)
public:
    [[nodiscard]] StartupController *controller() const { return controllerAs<StartupController>(); }
    explicit StartupControllerHandle(QObject *parent = nullptr)
        : ControllerHandle(startupControllerProvider, parent)
    {}
};
