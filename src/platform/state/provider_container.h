#pragma once

// The state container: named lazy providers under one root scope.
//
// Providers are declared once, as constants; the provider object is the key, and its value is
// created on the first read, once per container:
//
//     inline const Provider<std::shared_ptr<XtreamHttpClient>> xtreamHttpClientProvider(
//         [](Ref) { return std::make_shared<XtreamHttpClient>(); });
//     inline const Provider<std::shared_ptr<XtreamRepository>> xtreamRepositoryProvider([](Ref ref) {
//         return std::make_shared<XtreamRepositoryImpl>(ref.watch(xtreamRemoteDataSourceProvider),
//                                                       ref.watch(authLocalDataSourceProvider));
//     });
//     inline const FutureProviderFamily<MovieItem, qint64> movieDetailProvider(
//         [](Ref ref, qint64 id) -> QCoro::Task<MovieItem> {       // a coroutine: no captures
//             const auto useCase = ref.watch(getMovieDetailUseCaseProvider);
//             co_return co_await useCase->call(id);
//         });
//     inline const AsyncNotifierProvider<MoviesController> moviesControllerProvider;
//     inline const NotifierProvider<StartupController> startupControllerProvider(ProviderLifetime::AutoDispose);
//     inline const StateNotifierProvider<LiveTvController> liveTvControllerProvider(
//         [](Ref ref) { return std::make_unique<LiveTvController>(ref); });
//     inline const StateProvider<int> navIndexProvider(0);
//
// Using them (the root container lives in main(); tests make one per test):
//
//     ProviderContainer container;
//     auto repo = container.read(xtreamRepositoryProvider);                 // created now, once
//     AsyncValue<MovieItem> d = container.read(movieDetailProvider(42));   // loading at first
//     MovieItem movie = co_await container.future(movieDetailProvider(42)); // shares that request
//     container.invalidate(movieDetailProvider);                            // every member
//     MoviesController *movies = container.notifier(moviesControllerProvider);  // QML: a ControllerHandle
//     Subscription s = container.listen(navIndexProvider,
//         [](const std::optional<int> &previous, const int &index) { ... }, /*fireImmediately=*/true);
//     container.set(navIndexProvider, 2);
//
// Rules:
// - watch() inside a build makes a dependency: when the watched provider publishes a change or is
//   invalidated, the dependent is torn down at once (its onDispose hooks run, its plain value is
//   dropped, its pending asynchronous result is marked stale and never published) and rebuilt on
//   its next read, or on the next event-loop turn when something listens to it, awaits it, or it
//   is a controller (controllers rebuild so that QML bound to them sees the new state).
//   "The next event-loop turn" is a queued call: tests run it with VirtualClock::runPending()
//   (or advance(), or QCoreApplication::processEvents()), or call flush().
// - Asynchronous providers (FutureProvider, AsyncNotifierProvider) are loading, then data or error;
//   a rebuild starts from loading that keeps the previous data. future() awaits the next settled
//   value: readers share the in-flight computation, and after an invalidate they get the fresh one.
// - An auto-dispose provider is disposed on the event-loop turn after its last listener,
//   dependent or awaiter is gone. Other providers live as long as the container. A QML binding to
//   a controller does not count: the screen's C++ side keeps a Subscription to it.
// - The container disposes everything in reverse creation order when it is destroyed; no listener,
//   change signal or published state happens after an element's disposal. Coroutines still
//   awaiting a provider then resume with ProviderDisposedException.
// - Exceptions thrown by listeners, hooks or rebuilds run from the event loop are caught and logged.
// - Everything runs on the UI thread.
// - Coroutine factories take Ref and arguments by value and capture nothing (a lambda's captures
//   do not live in the coroutine frame). GCC 12 destroys a braced temporary that is the operand
//   of co_await twice (`co_await Awaiter{sharedPtr}`): name such awaiters first.
//
// Tests replace any provider before its first read:
//     container.overrideWithValue(secureStorageProvider, std::make_shared<MemorySecureStorage>());
//     container.overrideWith(authControllerProvider, [](Ref) { return std::make_unique<FakeAuth>(); });
//     container.overrideWith(seriesDetailProvider, [](Ref, qint64 id) -> QCoro::Task<SeriesDetail> {...});

#include "platform/state/async_value.h"
#include "platform/state/notifier.h"
#include "platform/state/provider_element.h"
#include "platform/state/ref.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <any>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace state_detail {
template <typename T>
class ValueElement;
template <typename T>
class StateElement;
template <typename T>
class FutureElement;
template <typename N, bool Recreate>
class NotifierElement;
template <typename N>
class AsyncNotifierElement;

template <typename Factory>
struct ProviderCore {
    std::shared_ptr<const ProviderDef> def;
    FamilyArg arg;
    Factory factory;
    // For a family member: turns a whole-family override into this member's factory.
    std::function<Factory(const std::any &)> bindFamilyOverride;

    [[nodiscard]] ProviderKey key() const { return ProviderKey{def.get(), arg}; }
};

void logFailure(const char *what);
void invokeGuarded(const char *what, const std::function<void()> &fn);
} // namespace state_detail

enum class ProviderLifetime {
    KeepAlive,   // lives as long as the container
    AutoDispose, // disposed once nothing listens to, watches or awaits it
};

// Options of a provider (or family): `ProviderLifetime::AutoDispose`, or
// `ProviderOptions(ProviderLifetime::KeepAlive, "name for diagnostics")`.
struct ProviderOptions {
    ProviderOptions(ProviderLifetime lifetime = ProviderLifetime::KeepAlive, QString name = {})
        : autoDispose(lifetime == ProviderLifetime::AutoDispose)
        , name(std::move(name))
    {}
    bool autoDispose = false;
    QString name;
};

// Common part of every provider kind: its identity (shared by copies) and its factory.
template <typename Element, typename R>
class ProviderBase {
public:
    using Factory = std::function<R(Ref)>;
    using FactoryResult = R;
    using ElementType = Element;

    [[nodiscard]] const state_detail::ProviderCore<Factory> &core() const { return m_core; }
    [[nodiscard]] QString name() const { return m_core.def->name; }

protected:
    ProviderBase(Factory factory, ProviderOptions options)
        : m_core{std::make_shared<const state_detail::ProviderDef>(
                     state_detail::ProviderDef{std::move(options.name), options.autoDispose}),
                 {},
                 std::move(factory),
                 {}}
    {}
    explicit ProviderBase(state_detail::ProviderCore<Factory> core)
        : m_core(std::move(core))
    {}

private:
    state_detail::ProviderCore<Factory> m_core;
};

// A plain value made once by its factory (services, use cases, derived values). A rebuild drops
// the old value before the factory runs again.
template <typename T>
class Provider : public ProviderBase<state_detail::ValueElement<T>, T> {
    using Base = ProviderBase<state_detail::ValueElement<T>, T>;

public:
    using Value = T;
    using typename Base::Factory;
    explicit Provider(Factory factory, ProviderOptions options = {})
        : Base(std::move(factory), std::move(options))
    {}
    explicit Provider(state_detail::ProviderCore<Factory> core)
        : Base(std::move(core))
    {}
};

// A value computed by a coroutine; read() gives its AsyncValue, future() awaits it.
template <typename T>
class FutureProvider : public ProviderBase<state_detail::FutureElement<T>, QCoro::Task<T>> {
    using Base = ProviderBase<state_detail::FutureElement<T>, QCoro::Task<T>>;

public:
    using Value = AsyncValue<T>;
    using Data = T;
    using typename Base::Factory;
    explicit FutureProvider(Factory factory, ProviderOptions options = {})
        : Base(std::move(factory), std::move(options))
    {}
    explicit FutureProvider(state_detail::ProviderCore<Factory> core)
        : Base(std::move(core))
    {}
};

// A plain mutable value (the section index): ProviderContainer::set / update change it. Setting
// an equal value (when T has ==) publishes nothing.
template <typename T>
class StateProvider : public ProviderBase<state_detail::StateElement<T>, T> {
    using Base = ProviderBase<state_detail::StateElement<T>, T>;

public:
    using Value = T;
    using typename Base::Factory;
    explicit StateProvider(T initial, ProviderOptions options = {})
        : Base([initial](Ref) { return initial; }, std::move(options))
    {}
    template <typename F>
    requires std::invocable<F, Ref>
    explicit StateProvider(F factory, ProviderOptions options = {})
        : Base(Factory(std::move(factory)), std::move(options))
    {}
    explicit StateProvider(state_detail::ProviderCore<Factory> core)
        : Base(std::move(core))
    {}
};

// A controller (Notifier<S> subclass) that lives as long as its provider; invalidation or a
// change of what build() watched runs build() again on the same object. read() gives its state.
template <typename N>
class NotifierProvider : public ProviderBase<state_detail::NotifierElement<N, false>, std::unique_ptr<N>> {
    using Base = ProviderBase<state_detail::NotifierElement<N, false>, std::unique_ptr<N>>;

public:
    using NotifierType = N;
    using Value = typename N::StateType;
    using typename Base::Factory;
    static_assert(std::is_base_of_v<Notifier<typename N::StateType>, N>, "N must derive from Notifier<S>");
    explicit NotifierProvider(ProviderOptions options = {})
        : Base([](Ref) { return std::make_unique<N>(); }, std::move(options))
    {}
    explicit NotifierProvider(Factory factory, ProviderOptions options = {})
        : Base(std::move(factory), std::move(options))
    {}
    explicit NotifierProvider(state_detail::ProviderCore<Factory> core)
        : Base(std::move(core))
    {}
};

// A controller (Notifier<S> subclass) made anew by its factory on every build: invalidation
// disposes the old object (its onDispose hooks run, then it is deleted on the event loop).
template <typename N>
class StateNotifierProvider : public ProviderBase<state_detail::NotifierElement<N, true>, std::unique_ptr<N>> {
    using Base = ProviderBase<state_detail::NotifierElement<N, true>, std::unique_ptr<N>>;

public:
    using NotifierType = N;
    using Value = typename N::StateType;
    using typename Base::Factory;
    static_assert(std::is_base_of_v<Notifier<typename N::StateType>, N>, "N must derive from Notifier<S>");
    explicit StateNotifierProvider(ProviderOptions options = {})
        : Base([](Ref) { return std::make_unique<N>(); }, std::move(options))
    {}
    explicit StateNotifierProvider(Factory factory, ProviderOptions options = {})
        : Base(std::move(factory), std::move(options))
    {}
    explicit StateNotifierProvider(state_detail::ProviderCore<Factory> core)
        : Base(std::move(core))
    {}
};

// An asynchronous controller (AsyncNotifier<S> subclass) that lives as long as its provider.
// read() gives its AsyncValue<S>; future() awaits its next settled state.
template <typename N>
class AsyncNotifierProvider : public ProviderBase<state_detail::AsyncNotifierElement<N>, std::unique_ptr<N>> {
    using Base = ProviderBase<state_detail::AsyncNotifierElement<N>, std::unique_ptr<N>>;

public:
    using NotifierType = N;
    using Value = AsyncValue<typename N::StateType>;
    using Data = typename N::StateType;
    using typename Base::Factory;
    static_assert(std::is_base_of_v<typename N::AsyncNotifierBase, N>, "N must derive from AsyncNotifier<S>");
    explicit AsyncNotifierProvider(ProviderOptions options = {})
        : Base([](Ref) { return std::make_unique<N>(); }, std::move(options))
    {}
    explicit AsyncNotifierProvider(Factory factory, ProviderOptions options = {})
        : Base(std::move(factory), std::move(options))
    {}
    explicit AsyncNotifierProvider(state_detail::ProviderCore<Factory> core)
        : Base(std::move(core))
    {}
};

// One provider per argument (an integer id, an enum or a text): family(arg) is the member's
// provider; members with equal arguments are the same provider. ProviderContainer::invalidate
// of the family itself invalidates every member.
template <typename P, typename Arg>
class Family {
public:
    using Member = P;
    using FamilyFactory = std::function<typename P::FactoryResult(Ref, Arg)>;

    explicit Family(FamilyFactory factory, ProviderOptions options = {})
        : m_def(std::make_shared<const state_detail::ProviderDef>(
            state_detail::ProviderDef{std::move(options.name), options.autoDispose}))
        , m_factory(std::move(factory))
    {}

    [[nodiscard]] P operator()(const Arg &arg) const
    {
        using Factory = typename P::Factory;
        state_detail::ProviderCore<Factory> core;
        core.def = m_def;
        core.arg = state_detail::toFamilyArg(arg);
        core.factory = [f = m_factory, arg](Ref ref) { return f(std::move(ref), arg); };
        core.bindFamilyOverride = [arg](const std::any &familyOverride) -> Factory {
            auto f = std::any_cast<FamilyFactory>(familyOverride);
            return [f, arg](Ref ref) { return f(std::move(ref), arg); };
        };
        return P(std::move(core));
    }

    [[nodiscard]] const state_detail::ProviderDef *def() const { return m_def.get(); }

private:
    std::shared_ptr<const state_detail::ProviderDef> m_def;
    FamilyFactory m_factory;
};

template <typename T, typename Arg>
using ProviderFamily = Family<Provider<T>, Arg>;
template <typename T, typename Arg>
using FutureProviderFamily = Family<FutureProvider<T>, Arg>;

// The scope that owns every provider's value. The application has one root container for its
// whole life; each test makes its own. Not copyable; use on the UI thread.
class ProviderContainer {
public:
    ProviderContainer();
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer &) = delete;
    ProviderContainer &operator=(const ProviderContainer &) = delete;

    // The provider's current value, building it first when needed. Throws what a plain
    // provider's factory throws (asynchronous providers turn failures into an error value).
    template <typename P>
    typename P::Value read(const P &provider);

    // Calls `callback` after each change of the provider's value, and once at once when
    // `fireImmediately`. `callback` takes (const Value &next) or
    // (const std::optional<Value> &previous, const Value &next). The subscription keeps an
    // auto-dispose provider alive.
    template <typename P, typename F>
    [[nodiscard]] Subscription listen(const P &provider, F &&callback, bool fireImmediately = false);

    // Awaits the provider's next settled value: its data, or its failure rethrown. Concurrent
    // awaiters share one computation; a computation invalidated meanwhile is replaced by the
    // fresh one. Keeps an auto-dispose provider alive while it waits.
    template <typename P>
    QCoro::Task<typename P::Data> future(P provider);

    // The controller object of a notifier provider (built if needed). Owned by the container.
    // For NotifierProvider and AsyncNotifierProvider it stays the same object for the
    // container's life (unless auto-disposed); a StateNotifierProvider makes a new one per build.
    // Guard it with QPointer where it may outlive its provider.
    template <typename P>
    typename P::NotifierType *notifier(const P &provider);

    // Tears the provider down (and, transitively, what watches it); see the rules above.
    // Nothing happens for a provider that was never built.
    template <typename P>
    void invalidate(const P &provider);
    // Invalidates every member of the family.
    template <typename P, typename Arg>
    void invalidate(const Family<P, Arg> &family);

    template <typename T>
    void set(const StateProvider<T> &provider, T value);
    template <typename T, typename F>
    void update(const StateProvider<T> &provider, F &&fn);

    // True when the provider has an element in this container (built, or invalidated and not
    // yet rebuilt); false before its first read and after auto-disposal.
    template <typename P>
    [[nodiscard]] bool exists(const P &provider) const;

    // Test support: replaces the provider's factory (or a whole family's) in this container.
    // Call before the provider is first read.
    template <typename P>
    void overrideWith(const P &provider, typename P::Factory factory);
    template <typename P, typename Arg>
    void overrideWith(const Family<P, Arg> &family, typename Family<P, Arg>::FamilyFactory factory);
    // A fixed value (or, for a future provider, a fixed result).
    template <typename P, typename V>
    void overrideWithValue(const P &provider, V value);

    // Runs the pending rebuilds and auto-disposals now instead of on the next event-loop turn.
    void flush();

    // The application's root scope, set by main() (nullptr in tests unless a test sets one).
    [[nodiscard]] static ProviderContainer *root();
    static void setRoot(ProviderContainer *container);

    // Expires when the container starts shutting down: lets objects that may outlive it (QML
    // handles) test it before calling in.
    [[nodiscard]] std::weak_ptr<const bool> aliveToken() const { return m_alive; }

    // Internal: used by elements, controllers, Ref and Subscription.
    [[nodiscard]] bool isShuttingDown() const { return m_shuttingDown; }
    void elementChanged(state_detail::ElementBase &element);
    void ensureBuilt(state_detail::ElementBase &element);
    void markDirty(state_detail::ElementBase &element);
    void addDependency(state_detail::ElementBase &dependent, state_detail::ElementBase &dependency);
    void removeListener(state_detail::ElementBase &element, const state_detail::ListenerRecord *record);
    void retain(state_detail::ElementBase &element);
    void release(state_detail::ElementBase &element);
    template <typename P>
    std::shared_ptr<typename P::ElementType> obtain(const P &provider);

private:
    [[nodiscard]] std::shared_ptr<state_detail::ElementBase> find(const state_detail::ProviderKey &key) const;
    void teardown(state_detail::ElementBase &element);
    void disposeElement(state_detail::ElementBase &element);
    void schedule(state_detail::ElementBase &element);
    [[nodiscard]] bool isUnused(const state_detail::ElementBase &element) const;
    void addListener(state_detail::ElementBase &element, std::shared_ptr<state_detail::ListenerRecord> record);
    template <typename P>
    typename P::Factory resolveFactory(const P &provider) const;

    std::unique_ptr<QObject> m_postContext;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::map<state_detail::ProviderKey, std::shared_ptr<state_detail::ElementBase>> m_elements;
    std::map<state_detail::ProviderKey, std::any> m_overrides;
    std::vector<std::weak_ptr<state_detail::ElementBase>> m_pending;
    bool m_flushPosted = false;
    bool m_shuttingDown = false;
    quint64 m_buildSeq = 0;
};

#include "platform/state/provider_container_impl.h"
