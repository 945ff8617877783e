#pragma once

// The pattern every controller follows, in one small piece; docs/architecture.md walks through it.
//
// - The controller is a Notifier (or AsyncController) with an immutable view state; QML reads
//   properties notified by stateChanged().
// - Its provider is declared in its header and defined in its .cpp (here: in the test).
// - QML reaches it through its handle, never through a pointer of its own: the provider below
//   makes a new controller on every build and disposes it when nothing shows it.
// - Its coroutine takes an operation token before the first co_await and tests it after every
//   co_await, so a disposed, rebuilt or superseded controller drops the late result.
// - QML starts the coroutine through startDetached, which logs (masked) what it throws.

#include "core/errors/app_exception.h"
#include "platform/async/clock.h"
#include "platform/async/start_detached.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/controller_handle.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

// A service with a slow answer, standing for a use case.
class ExampleGreeter {
public:
    virtual ~ExampleGreeter() = default;
    // "Hello, <name>" after 200 ms; an empty name fails with ValidationException.
    virtual QCoro::Task<QString> greet(QString name)
    {
        co_await Clock::instance().delay(std::chrono::milliseconds(200));
        if (name.isEmpty())
            throw ValidationException();
        co_return QStringLiteral("Hello, ") + name;
    }
};

struct ExampleViewState {
    QString name;
    QString greeting;
    bool loading = false;
    QString errorMessage;
};

class ExampleController : public Notifier<ExampleViewState> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through ExampleControllerHandle")
    Q_PROPERTY(QString name READ name NOTIFY stateChanged)
    Q_PROPERTY(QString greeting READ greeting NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
public:
    [[nodiscard]] QString name() const { return state().name; }
    [[nodiscard]] QString greeting() const { return state().greeting; }
    [[nodiscard]] bool loading() const { return state().loading; }
    [[nodiscard]] QString errorMessage() const { return state().errorMessage; }

    // QML's entry: never lets an exception reach the event loop.
    Q_INVOKABLE void requestGreeting() { startDetached(greet(), u"ExampleController", u"greet"); }

    // Loads the greeting for the current name; a newer call supersedes an older one.
    QCoro::Task<> greet();

protected:
    ExampleViewState build(Ref ref) override;

private:
    std::shared_ptr<ExampleGreeter> m_greeter;
};

// Providers: declared here, defined once in the .cpp.
extern const StateProvider<QString> exampleNameProvider;
extern const Provider<std::shared_ptr<ExampleGreeter>> exampleGreeterProvider;
extern const StateNotifierProvider<ExampleController> exampleControllerProvider;

class ExampleControllerHandle : public ControllerHandle {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ExampleController *controller READ controller NOTIFY controllerChanged)
public:
    explicit ExampleControllerHandle(QObject *parent = nullptr)
        : ControllerHandle(exampleControllerProvider, parent)
    {}
    [[nodiscard]] ExampleController *controller() const { return controllerAs<ExampleController>(); }
};

// ---- what the controller's .cpp holds ----
// (inline here because the example lives in a header of the tests)

inline ExampleViewState ExampleController::build(Ref ref)
{
    m_greeter = ref.watch(exampleGreeterProvider);
    return ExampleViewState{ref.watch(exampleNameProvider), {}, false, {}};
}

inline QCoro::Task<> ExampleController::greet()
{
    const LifetimeToken token = newOperationToken();
    ExampleViewState loading = state();
    loading.loading = true;
    loading.errorMessage.clear();
    setState(loading);

    // Named before co_await (GCC 12); the service pointer is copied, `this` may go meanwhile.
    const std::shared_ptr<ExampleGreeter> greeter = m_greeter;
    QCoro::Task<QString> request = greeter->greet(state().name);
    QString greeting;
    std::exception_ptr failure;
    try {
        greeting = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!token)
        co_return; // disposed, rebuilt or superseded: drop the result
    ExampleViewState next = state();
    next.loading = false;
    next.greeting = failure ? QString() : greeting;
    next.errorMessage = failure ? userMessageFor(failure) : QString();
    setState(next);
}
