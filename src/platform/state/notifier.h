#pragma once

// Controllers behind providers. Include provider_container.h, not this header.

#include "platform/async/lifetime_guard.h"
#include "platform/state/async_value.h"
#include "platform/state/ref.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace state_detail {
struct NotifierAccess;
template <typename D>
class AsyncElement;
template <typename D>
QCoro::Task<D> awaitSettled(std::shared_ptr<AsyncElement<D>> element);
} // namespace state_detail

// QObject side of every controller: the one change signal QML binds to. A controller declares its
// view state for QML itself, for example
//     Q_PROPERTY(MoviesViewState state READ viewState NOTIFY stateChanged)
// stateChanged() is emitted once per published state, never after the controller is disposed.
// Controllers are owned by their container (C++ ownership, also when handed to QML). QML never
// holds a controller directly (a StateNotifierProvider or an auto-dispose provider deletes the
// object it handed out): it reaches it through a ControllerHandle
// (presentation/controllers/controller_handle.h), which follows the provider's current object.
class NotifierObject : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    ~NotifierObject() override;

    // True while the controller belongs to a live provider; a disposed controller publishes
    // nothing and its ref() is no longer mounted.
    [[nodiscard]] bool isMounted() const;

signals:
    void stateChanged();

protected:
    explicit NotifierObject(QObject *parent = nullptr);

    // The Ref of the current build: read, listen and invalidate other providers from methods.
    [[nodiscard]] const Ref &ref() const { return m_ref; }
    // Tells the container that the state changed (dependents, listeners, signal, awaiters).
    void publishChange();

    // Liveness and staleness of the controller's own coroutines. Take a token before the first
    // co_await and test it after every one, before touching `this`:
    //     const LifetimeToken token = operationToken();   // or newOperationToken()
    //     auto loaded = co_await task;
    //     if (!token) co_return;  // disposed, rebuilt, or superseded by a newer operation
    // A token goes stale when the controller is disposed or deleted, when its provider rebuilds
    // it, and when newOperationToken() is called.
    [[nodiscard]] LifetimeToken operationToken() const { return m_guard.token(); }
    // Starts a new operation generation: tokens taken before it go stale (a newer search or
    // load supersedes the older one).
    [[nodiscard]] LifetimeToken newOperationToken() { return m_guard.renew(); }

private:
    friend struct state_detail::NotifierAccess;
    std::weak_ptr<state_detail::ElementBase> m_element;
    Ref m_ref;
    LifetimeGuard m_guard; // last: dies first
};

// A controller with a synchronous immutable state, behind NotifierProvider (one object for the
// provider's life; build() runs again on every rebuild) or StateNotifierProvider (a new object
// per build).
//
//     class LanguageController : public Notifier<AppLanguage> {
//         Q_OBJECT
//         Q_PROPERTY(QString code READ code NOTIFY stateChanged)
//     public:
//         void setLanguage(AppLanguage l) { setState(l); }
//     protected:
//         AppLanguage build(Ref ref) override { return AppLanguage::English; }
//     };
template <typename S>
class Notifier : public NotifierObject {
public:
    using StateType = S;

    // The current state. Valid from the end of the first build on.
    [[nodiscard]] const S &state() const { return *m_state; }

protected:
    using NotifierObject::NotifierObject;

    // The state of a fresh build. Watch other providers through `ref` here.
    virtual S build(Ref ref) = 0;

    // Publishes a new state; ignored once the controller is disposed.
    void setState(S next)
    {
        if (!isMounted())
            return;
        m_state.emplace(std::move(next));
        publishChange();
    }

private:
    friend struct state_detail::NotifierAccess;
    std::optional<S> m_state;
};

// QObject side of asynchronous controllers: loading / error flags for QML.
class AsyncNotifierObject : public NotifierObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool loading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY stateChanged)
public:
    [[nodiscard]] virtual bool isLoading() const = 0;
    [[nodiscard]] virtual bool hasError() const = 0;
    [[nodiscard]] virtual bool hasValue() const = 0;
    // The failure of an error state; nullptr otherwise.
    [[nodiscard]] virtual std::exception_ptr error() const = 0;

protected:
    using NotifierObject::NotifierObject;
};

// A controller whose state is an AsyncValue<S>, behind AsyncNotifierProvider. `Base` is
// AsyncNotifierObject or a class derived from it that adds QML properties (AsyncController adds
// the user message of the error). The object lives as
// long as the provider; on every (re)build its state becomes loading (keeping the previous data)
// and then the result of build(), or an error keeping the previous data. A result of a build
// that was torn down meanwhile is dropped.
//
//     class MoviesController : public AsyncNotifier<MoviesViewState> {
//         Q_OBJECT
//         Q_PROPERTY(MoviesViewState state READ viewState NOTIFY stateChanged)
//     public:
//         MoviesViewState viewState() const { return state().valueOr(MoviesViewState{}); }
//         QCoro::Task<> refresh();
//     protected:
//         QCoro::Task<MoviesViewState> build(Ref ref) override
//         {
//             const auto session = co_await ref.watchFuture(authControllerProvider);
//             if (!session) co_return MoviesViewState{};
//             co_return co_await load(ref);
//         }
//     };
template <typename S, typename Base = AsyncNotifierObject>
class AsyncNotifier : public Base {
    static_assert(std::is_base_of_v<AsyncNotifierObject, Base>, "Base must derive from AsyncNotifierObject");

public:
    using StateType = S;
    using AsyncNotifierBase = AsyncNotifier;

    [[nodiscard]] const AsyncValue<S> &state() const { return m_state; }
    [[nodiscard]] bool isLoading() const override { return m_state.isLoading(); }
    [[nodiscard]] bool hasError() const override { return m_state.hasError(); }
    [[nodiscard]] bool hasValue() const override { return m_state.hasValue(); }
    [[nodiscard]] std::exception_ptr error() const override { return m_state.error(); }

    // Awaits the next settled state: the data, or the failure rethrown.
    [[nodiscard]] QCoro::Task<S> future() const;

protected:
    using Base::Base;

    // Computes the value of a fresh build. Take `ref` by value and check ref.mounted() after
    // every co_await before touching shared state.
    virtual QCoro::Task<S> build(Ref ref) = 0;

    // Publishes a new state; ignored once the controller is disposed.
    void setState(AsyncValue<S> next)
    {
        if (!this->isMounted())
            return;
        m_state = std::move(next);
        this->publishChange();
    }
    void setData(S value) { setState(AsyncValue<S>::data(std::move(value))); }
    // Loading that keeps the current data.
    void setLoading() { setState(m_state.toLoading()); }
    // An error that keeps the current data.
    void setError(std::exception_ptr error) { setState(m_state.toError(std::move(error))); }

private:
    friend struct state_detail::NotifierAccess;
    AsyncValue<S> m_state;
};
