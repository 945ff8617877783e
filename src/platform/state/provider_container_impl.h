/*
 * Turns a provider into a live value: obtain() finds or creates the element stored under the
 * provider's key, and ensureBuilt() runs before current() reads it. Plain values, futures and
 * controllers have separate element classes; the asynchronous ones store a loading state first,
 * then a coroutine stores the outcome and reports it through elementChanged(). Code that awaits a
 * value loops in awaitSettled() until its element settles or is disposed. Ref forwards to the same
 * container on behalf of one build and adds dependencies and liveness checks. Overrides belong
 * before first use, because an element takes its factory once, at creation.
 */
#pragma once

// Template definitions of the state container; included by provider_container.h only.

#include "platform/state/provider_container.h"

namespace state_detail {

// Gives the elements access to controller internals. An element calls attach() once per
// controller, setRef() at the start of each build, and detach() before giving the controller up.
struct NotifierAccess {
    static void attach(NotifierObject &object, std::weak_ptr<ElementBase> element)
    {
        object.m_element = std::move(element);
    }
    // From here on element() returns null for this controller, so AsyncNotifier::future() throws
    // ProviderDisposedException rather than reaching an element that has let go of it.
    static void detach(NotifierObject &object)
    {
        object.m_element.reset();
        object.m_ref = Ref();
        object.m_guard.dispose();
    }
    static void setRef(NotifierObject &object, const Ref &ref)
    {
        // Operations of the previous build must not publish into this one.
        object.m_guard.invalidate();
        object.m_ref = ref;
    }
    static std::shared_ptr<ElementBase> element(const NotifierObject &object) { return object.m_element.lock(); }

    // Goes through a base reference so that access is checked against Notifier; a controller may
    // therefore keep its own build() non-public. The other template helpers do the same.
    template <typename N>
    static typename N::StateType build(N &notifier, const Ref &ref)
    {
        Notifier<typename N::StateType> &base = notifier;
        return base.build(ref);
    }
    template <typename N>
    static void storeState(N &notifier, typename N::StateType state)
    {
        Notifier<typename N::StateType> &base = notifier;
        base.m_state.emplace(std::move(state));
    }
    template <typename N>
    static QCoro::Task<typename N::StateType> buildAsync(N &notifier, const Ref &ref)
    {
        typename N::AsyncNotifierBase &base = notifier;
        return base.build(ref);
    }
    template <typename N>
    static void storeAsyncState(N &notifier, AsyncValue<typename N::StateType> state)
    {
        typename N::AsyncNotifierBase &base = notifier;
        base.m_state = std::move(state);
    }
};

// Deletes a controller that leaves its provider: at once during shutdown, else on the event loop,
// because the caller may be one of its own methods.
inline void releaseNotifier(NotifierObject *object, bool now)
{
    if (!object)
        return;
    if (now)
        delete object;
    else
        object->deleteLater();
}

// An element that delivers values of type V to read / watch / listen.
template <typename V>
class TypedElement : public ElementBase {
public:
    using ElementBase::ElementBase;
    [[nodiscard]] virtual V current() const = 0;
};

// Base of the elements whose value arrives through a task. Subclasses only say where the
// AsyncValue lives; loading, publishing and failing are shared here and go through asyncValue()
// and storeAsync().
template <typename D>
class AsyncElement : public TypedElement<AsyncValue<D>> {
public:
    using TypedElement<AsyncValue<D>>::TypedElement;

    // Returned by reference into the element's storage, so the result must not be held across a
    // storeAsync() or a suspension. current() hands out a copy instead.
    [[nodiscard]] virtual const AsyncValue<D> &asyncValue() const = 0;
    virtual void storeAsync(AsyncValue<D> value) = 0;

    [[nodiscard]] AsyncValue<D> current() const override { return asyncValue(); }
    [[nodiscard]] bool isSettled() const override { return !asyncValue().isLoading(); }

protected:
    // Starts a reload from the previous value when there is one, and from a bare loading state
    // otherwise. The new state is complete before storeAsync() overwrites the storage that the
    // reference points into.
    void beginLoading()
    {
        const AsyncValue<D> &previous = asyncValue();
        storeAsync(previous.hasValue() ? previous.toLoading() : AsyncValue<D>::loading());
    }
    void startLoad(QCoro::Task<D> task)
    {
        // Named first: GCC 12 destroys temporaries of a coroutine call's arguments twice.
        std::weak_ptr<AsyncElement> self = std::static_pointer_cast<AsyncElement>(this->shared_from_this());
        // Passes the generation of this build along, so a late result can be recognised: a task
        // started in generation 4 publishes nothing once the element has moved on to generation 5.
        // The weak pointer keeps a running load from holding the element alive.
        drive(self, this->generation, std::move(task));
    }
    // Records the failure as the element's value, so build() returns normally and readers find the
    // error in the AsyncValue instead of catching an exception.
    void failBuild(std::exception_ptr error) { storeAsync(asyncValue().toError(std::move(error))); }

private:
    // Publishes the task's outcome unless the build that started it has been torn down.
    static QCoro::Task<> drive(std::weak_ptr<AsyncElement> weak, quint64 gen, QCoro::Task<D> task)
    {
        std::optional<D> result;
        std::exception_ptr failure;
        // Only the wait itself is guarded. Publishing happens after the try block, so an exception
        // raised there is not mistaken for a failure of the task.
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            failure = std::current_exception();
        }
        // Locked only after the wait. The shared pointer then keeps the element alive through
        // elementChanged(), even if a listener causes its removal.
        auto element = weak.lock();
        if (!element || !element->container || !element->isCurrent(gen))
            co_return;
        // Exactly one of failure and result is set here. The state is stored before
        // elementChanged() so that whoever is notified reads the new value.
        element->storeAsync(failure ? element->asyncValue().toError(failure) : AsyncValue<D>::data(std::move(*result)));
        element->container->elementChanged(*element);
    }
};

// Holds a value computed by a synchronous factory. It has no setter; the value changes only
// through a rebuild.
template <typename T>
class ValueElement final : public TypedElement<T> {
public:
    using Factory = std::function<T(Ref)>;
    ValueElement(ProviderContainer *c, ProviderKey key, std::shared_ptr<const ProviderDef> def, Factory factory)
        : TypedElement<T>(c, std::move(key), std::move(def))
        , m_factory(std::move(factory))
    {}
    void build(const Ref &ref) override
    {
        // The old value is destroyed before the factory runs, so a throwing factory leaves the
        // element empty rather than holding an outdated value.
        m_value.reset();
        m_value.emplace(m_factory(ref));
    }
    void teardownValue() override { m_value.reset(); }
    void destroyValue() override { m_value.reset(); }
    [[nodiscard]] T current() const override
    {
        // Callers must have built the element successfully first; obtain() does so through
        // ensureBuilt().
        Q_ASSERT(m_value);
        return *m_value;
    }

private:
    Factory m_factory;
    std::optional<T> m_value;
};

// Like ValueElement, but the value can also be replaced from outside with set(). A rebuild
// discards such a value and runs the factory again.
template <typename T>
class StateElement final : public TypedElement<T> {
public:
    using Factory = std::function<T(Ref)>;
    StateElement(ProviderContainer *c, ProviderKey key, std::shared_ptr<const ProviderDef> def, Factory factory)
        : TypedElement<T>(c, std::move(key), std::move(def))
        , m_factory(std::move(factory))
    {}
    void build(const Ref &ref) override
    {
        m_value.reset();
        m_value.emplace(m_factory(ref));
    }
    void teardownValue() override { m_value.reset(); }
    void destroyValue() override { m_value.reset(); }
    [[nodiscard]] T current() const override
    {
        Q_ASSERT(m_value);
        return *m_value;
    }
    // False when the value did not change.
    bool set(T value)
    {
        // With 3 stored, set(3) returns false and ProviderContainer::set() notifies nobody, while
        // set(4) returns true. A type without equality comparison reports a change on every call,
        // as does an empty element.
        if constexpr (std::equality_comparable<T>) {
            if (m_value && *m_value == value)
                return false;
        }
        m_value.emplace(std::move(value));
        return true;
    }

private:
    Factory m_factory;
    std::optional<T> m_value;
};

// Runs a factory that returns a task. It leaves teardownValue() alone on purpose of the reload:
// the last value must still be there when beginLoading() looks for it.
template <typename T>
class FutureElement final : public AsyncElement<T> {
public:
    using Factory = std::function<QCoro::Task<T>(Ref)>;
    FutureElement(ProviderContainer *c, ProviderKey key, std::shared_ptr<const ProviderDef> def, Factory factory)
        : AsyncElement<T>(c, std::move(key), std::move(def))
        , m_factory(std::move(factory))
    {}
    void build(const Ref &ref) override
    {
        this->beginLoading();
        QCoro::Task<T> task;
        // Catches what a factory throws before it hands over a task. An exception inside a
        // coroutine factory travels in the task instead and surfaces at the co_await in drive().
        try {
            task = m_factory(ref);
        } catch (...) {
            this->failBuild(std::current_exception());
            return;
        }
        this->startLoad(std::move(task));
    }
    void destroyValue() override { m_value = AsyncValue<T>(); }
    [[nodiscard]] const AsyncValue<T> &asyncValue() const override { return m_value; }
    void storeAsync(AsyncValue<T> value) override { m_value = std::move(value); }

private:
    Factory m_factory;
    AsyncValue<T> m_value;
};

// Owns a controller with synchronous state. With Recreate set, teardownValue() releases the
// controller and the next build makes a new one; otherwise the same object is built again and
// keeps its own members.
template <typename N, bool Recreate>
class NotifierElement final : public TypedElement<typename N::StateType> {
public:
    using S = typename N::StateType;
    using Factory = std::function<std::unique_ptr<N>(Ref)>;
    NotifierElement(ProviderContainer *c, ProviderKey key, std::shared_ptr<const ProviderDef> def, Factory factory)
        : TypedElement<S>(c, std::move(key), std::move(def))
        , m_factory(std::move(factory))
    {}
    // Covers an element that is destroyed without destroyValue(). After an earlier release() the
    // pointer is null and this does nothing.
    ~NotifierElement() override { release(); }

    void build(const Ref &ref) override
    {
        if (!m_object) {
            m_object = m_factory(ref);
            Q_ASSERT(m_object);
            // Cannot move to the constructor: weak_from_this() yields an empty pointer until a
            // shared_ptr owns the element.
            NotifierAccess::attach(*m_object, this->weak_from_this());
        }
        // The new Ref has to be in place before the controller's build() runs, since that code may
        // already use it.
        NotifierAccess::setRef(*m_object, ref);
        NotifierAccess::storeState(*m_object, NotifierAccess::build(*m_object, ref));
    }
    void teardownValue() override
    {
        if constexpr (Recreate)
            release();
    }
    void destroyValue() override { release(); }
    [[nodiscard]] bool rebuildsEagerly() const override { return true; }
    void emitChanged() override
    {
        if (m_object)
            emit m_object->stateChanged();
    }
    [[nodiscard]] S current() const override
    {
        Q_ASSERT(m_object);
        return m_object->state();
    }
    [[nodiscard]] N *object() const { return m_object.get(); }

private:
    // Detaches first, because a controller handed to deleteLater() lives on for a while and must
    // no longer reach this element. A null container, meaning a disposed element, is treated like
    // shutdown and deletes at once.
    void release()
    {
        if (!m_object)
            return;
        NotifierAccess::detach(*m_object);
        releaseNotifier(m_object.release(), !this->container || this->container->isShuttingDown());
    }

    Factory m_factory;
    std::unique_ptr<N> m_object;
};

// Owns a controller whose state is an AsyncValue kept inside the controller itself. The controller
// survives rebuilds and goes only in release(), so a reload can start from its previous state.
template <typename N>
class AsyncNotifierElement final : public AsyncElement<typename N::StateType> {
public:
    using S = typename N::StateType;
    using Factory = std::function<std::unique_ptr<N>(Ref)>;
    AsyncNotifierElement(ProviderContainer *c, ProviderKey key, std::shared_ptr<const ProviderDef> def, Factory factory)
        : AsyncElement<S>(c, std::move(key), std::move(def))
        , m_factory(std::move(factory))
    {}
    ~AsyncNotifierElement() override { release(); }

    void build(const Ref &ref) override
    {
        // The controller must exist before beginLoading(), because storeAsync() drops the value
        // when there is none. An exception from this factory leaves build(), unlike one from the
        // controller's own build(), which becomes an error state.
        if (!m_object) {
            m_object = m_factory(ref);
            Q_ASSERT(m_object);
            NotifierAccess::attach(*m_object, this->weak_from_this());
        }
        NotifierAccess::setRef(*m_object, ref);
        this->beginLoading();
        QCoro::Task<S> task;
        try {
            task = NotifierAccess::buildAsync(*m_object, ref);
        } catch (...) {
            this->failBuild(std::current_exception());
            return;
        }
        this->startLoad(std::move(task));
    }
    void destroyValue() override { release(); }
    [[nodiscard]] bool rebuildsEagerly() const override { return true; }
    void emitChanged() override
    {
        if (m_object)
            emit m_object->stateChanged();
    }
    [[nodiscard]] const AsyncValue<S> &asyncValue() const override { return m_object ? m_object->state() : m_empty; }
    void storeAsync(AsyncValue<S> value) override
    {
        if (m_object)
            NotifierAccess::storeAsyncState(*m_object, std::move(value));
    }
    [[nodiscard]] N *object() const { return m_object.get(); }

private:
    void release()
    {
        if (!m_object)
            return;
        NotifierAccess::detach(*m_object);
        releaseNotifier(m_object.release(), !this->container || this->container->isShuttingDown());
    }

    Factory m_factory;
    std::unique_ptr<N> m_object;
    // Gives asyncValue() something to refer to before the first build and after release().
    AsyncValue<S> m_empty;
};

// Keeps an element alive (against auto-dispose) while a coroutine awaits it.
class Retain {
public:
    explicit Retain(ElementBase *element)
        : m_element(element)
    {
        if (m_element->container)
            m_element->container->retain(*m_element);
    }
    ~Retain()
    {
        // The container pointer is null once the element is disposed; there is then no count left
        // to give back.
        if (m_element->container)
            m_element->container->release(*m_element);
    }
    Retain(const Retain &) = delete;
    Retain &operator=(const Retain &) = delete;

private:
    // A plain pointer, so the creator must own the element for longer. In awaitSettled() the
    // coroutine's parameter does, as parameters outlive locals.
    ElementBase *m_element;
};

// Waits for a settled value and returns a copy of it, or throws the stored error. Every wake-up
// goes round the loop again, since the element may have been disposed, marked dirty or put back to
// loading before this coroutine got to run.
template <typename D>
QCoro::Task<D> awaitSettled(std::shared_ptr<AsyncElement<D>> element)
{
    Retain retain(element.get());
    for (;;) {
        if (element->phase == Phase::Disposed || !element->container || element->container->isShuttingDown())
            throw ProviderDisposedException();
        // Needed on each pass: an element that became dirty during the wait is brought up to date
        // before its value is judged.
        element->container->ensureBuilt(*element);
        const AsyncValue<D> &value = element->asyncValue();
        // Tests for loading rather than for the presence of a value, so an awaiting caller gets
        // the outcome of a reload and not the value from before it.
        if (!value.isLoading()) {
            value.rethrowIfError();
            co_return *value.value();
        }
        NextSettled next{element.get()};
        co_await next;
    }
}

template <typename V, typename F>
void callListener(F &callback, const std::optional<V> &previous, const V &next)
{
    // A callback that accepts both forms is called with two arguments.
    if constexpr (std::is_invocable_v<F &, const std::optional<V> &, const V &>)
        callback(previous, next);
    else
        callback(next);
}

} // namespace state_detail

// ---- AsyncNotifier ----

template <typename S, typename Base>
QCoro::Task<S> AsyncNotifier<S, Base>::future() const
{
    // The controller is touched only before the first suspension; afterwards the shared pointer
    // carries the wait, so the controller may be deleted meanwhile.
    auto element =
        std::static_pointer_cast<state_detail::AsyncElement<S>>(state_detail::NotifierAccess::element(*this));
    if (!element)
        throw ProviderDisposedException();
    co_return co_await state_detail::awaitSettled<S>(std::move(element));
}

// ---- Ref ----

template <typename P>
typename P::Value Ref::watch(const P &provider) const
{
    ProviderContainer &c = liveContainer();
    auto dependency = c.obtain(provider);
    // Without a current element the value is still returned, but no dependency is recorded.
    if (auto self = current())
        c.addDependency(*self, *dependency);
    return dependency->current();
}

template <typename P>
typename P::Value Ref::read(const P &provider) const
{
    return liveContainer().read(provider);
}

template <typename P>
QCoro::Task<typename P::Data> Ref::watchFuture(P provider) const
{
    const Ref ref = *this; // the caller's Ref may not outlive the wait
    ProviderContainer &c = ref.liveContainer();
    auto dependency = c.obtain(provider);
    // The dependency is recorded before the wait, so a change that arrives while this build is
    // still suspended is not missed.
    if (auto self = ref.current())
        c.addDependency(*self, *dependency);
    auto value = co_await state_detail::awaitSettled<typename P::Data>(std::move(dependency));
    // A build torn down meanwhile stops here instead of working on for nothing.
    if (!ref.mounted())
        throw ProviderDisposedException();
    co_return value;
}

// Waits like watchFuture() but records no dependency, so later changes of the provider do not
// rebuild the caller.
template <typename P>
QCoro::Task<typename P::Data> Ref::future(P provider) const
{
    const Ref ref = *this;
    auto element = ref.liveContainer().obtain(provider);
    auto value = co_await state_detail::awaitSettled<typename P::Data>(std::move(element));
    if (!ref.mounted())
        throw ProviderDisposedException();
    co_return value;
}

template <typename P, typename F>
void Ref::listen(const P &provider, F &&callback, bool fireImmediately) const
{
    auto self = current();
    if (!self)
        return;
    Subscription subscription = liveContainer().listen(provider, std::forward<F>(callback), fireImmediately);
    // Building the provider or firing the callback at once may have ended this build. The
    // subscription is then not stored, and its destructor closes it on return.
    if (self->isCurrent(m_generation))
        self->subscriptions.push_back(std::move(subscription));
}

template <typename P>
void Ref::invalidate(const P &provider) const
{
    liveContainer().invalidate(provider);
}

// ---- ProviderContainer ----

template <typename P>
typename P::Factory ProviderContainer::resolveFactory(const P &provider) const
{
    using Factory = typename P::Factory;
    const auto &core = provider.core();
    // The most specific override wins. For a family member with argument 7, the key with 7 is
    // tried first, then the family's key with an empty argument, and last the provider's own
    // factory. The any_cast relies on overrideWith() having stored exactly P::Factory under this
    // key.
    if (auto it = m_overrides.find(core.key()); it != m_overrides.end())
        return std::any_cast<Factory>(it->second);
    if (core.bindFamilyOverride) {
        if (auto it = m_overrides.find(state_detail::ProviderKey{core.def.get(), {}}); it != m_overrides.end())
            return core.bindFamilyOverride(it->second);
    }
    return core.factory;
}

// Returns the built element for a provider, creating it on first use. The cast from ElementBase is
// valid because a key contains the definition's address, which ties it to one provider or family
// and so to one element type.
template <typename P>
std::shared_ptr<typename P::ElementType> ProviderContainer::obtain(const P &provider)
{
    using E = typename P::ElementType;
    if (m_shuttingDown)
        throw ProviderDisposedException();
    const state_detail::ProviderKey key = provider.core().key();
    std::shared_ptr<E> element;
    if (auto it = m_elements.find(key); it != m_elements.end()) {
        element = std::static_pointer_cast<E>(it->second);
    } else {
        element = std::make_shared<E>(this, key, provider.core().def, resolveFactory(provider));
        // Registered before it is built, so a lookup of the same key during the build finds this
        // element instead of creating another. If the build throws, the element stays in the map
        // and is already scheduled.
        m_elements.emplace(key, element);
        // An auto-dispose provider read without a listener goes again on the next turn.
        schedule(*element);
    }
    ensureBuilt(*element);
    return element;
}

template <typename P>
typename P::Value ProviderContainer::read(const P &provider)
{
    return obtain(provider)->current();
}

template <typename P, typename F>
Subscription ProviderContainer::listen(const P &provider, F &&callback, bool fireImmediately)
{
    using V = typename P::Value;
    using Callback = std::decay_t<F>;
    static_assert(
        std::is_invocable_v<Callback &,
                            const V &> || std::is_invocable_v<Callback &, const std::optional<V> &, const V &>,
        "listen callback takes (const Value &) or (const std::optional<Value> &, const Value &)");

    std::shared_ptr<state_detail::TypedElement<V>> element = obtain(provider);
    auto record = std::make_shared<state_detail::ListenerRecord>();
    record->element = element;
    // Shared because std::function needs a copyable target; this way the callback itself may be
    // move-only, and all copies of notify use the same callback state.
    auto shared = std::make_shared<Callback>(std::forward<F>(callback));
    // Starts with the value at registration. If that is 1 and the value becomes 2 and then 3, the
    // listener receives (1, 2) and then (2, 3).
    auto previous = std::make_shared<std::optional<V>>(element->current());
    // Weak, because the element's listener list owns its records; a strong pointer back would keep
    // both alive forever.
    std::weak_ptr<state_detail::TypedElement<V>> weak = element;
    record->notify = [weak, shared, previous] {
        auto e = weak.lock();
        if (!e)
            return;
        V next = e->current();
        // Updated before the callback runs, so a change made from within the callback is reported
        // against the right predecessor.
        std::optional<V> before = std::exchange(*previous, next);
        state_detail::callListener<V>(*shared, before, next);
    };
    addListener(*element, record);
    // The listener is registered by now, so a change made by this first call is not lost. The call
    // passes an empty previous value.
    if (fireImmediately) {
        state_detail::invokeGuarded(
            "listener", [&] { state_detail::callListener<V>(*shared, std::optional<V>(), element->current()); });
    }
    return Subscription(record);
}

template <typename P>
QCoro::Task<typename P::Data> ProviderContainer::future(P provider)
{
    auto element = obtain(provider);
    co_return co_await state_detail::awaitSettled<typename P::Data>(std::move(element));
}

// The element keeps ownership. The pointer becomes stale when the element is disposed or, for a
// recreated controller, at its next rebuild.
template <typename P>
typename P::NotifierType *ProviderContainer::notifier(const P &provider)
{
    return obtain(provider)->object();
}

template <typename P>
void ProviderContainer::invalidate(const P &provider)
{
    // Uses find() and not obtain(), so invalidating a provider that has no element does not create
    // one.
    if (auto element = find(provider.core().key()))
        markDirty(*element);
}

template <typename P, typename Arg>
void ProviderContainer::invalidate(const Family<P, Arg> &family)
{
    // Collected first so that markDirty() may alter m_elements without upsetting the loop; the
    // shared pointers keep the members alive until all are marked.
    std::vector<std::shared_ptr<state_detail::ElementBase>> members;
    for (const auto &[key, element] : m_elements) {
        if (key.def == family.def())
            members.push_back(element);
    }
    for (const auto &member : members)
        markDirty(*member);
}

template <typename T>
void ProviderContainer::set(const StateProvider<T> &provider, T value)
{
    // Builds the provider first if necessary, so the new value is compared with the factory's
    // initial one: setting 0 on a fresh provider that starts at 0 notifies nobody.
    auto element = obtain(provider);
    if (element->set(std::move(value)))
        elementChanged(*element);
}

// Reads, applies fn and stores the result through set(), so returning an equal value for a
// comparable type causes no notification.
template <typename T, typename F>
void ProviderContainer::update(const StateProvider<T> &provider, F &&fn)
{
    set(provider, T(std::forward<F>(fn)(read(provider))));
}

template <typename P>
bool ProviderContainer::exists(const P &provider) const
{
    const auto element = find(provider.core().key());
    // An element whose last build failed or that is dirty still counts as existing.
    return element && element->phase != state_detail::Phase::Disposed;
}

template <typename P>
void ProviderContainer::overrideWith(const P &provider, typename P::Factory factory)
{
    // The override is stored even so, but the existing element keeps the factory it was created
    // with; only an element created later picks it up.
    if (exists(provider))
        state_detail::logFailure("override of a provider that is already built");
    m_overrides[provider.core().key()] = std::any(std::move(factory));
}

template <typename P, typename Arg>
void ProviderContainer::overrideWith(const Family<P, Arg> &family, typename Family<P, Arg>::FamilyFactory factory)
{
    // Filed under the empty argument, which toFamilyArg() never produces, so it cannot collide
    // with the override of a single member.
    m_overrides[state_detail::ProviderKey{family.def(), {}}] = std::any(std::move(factory));
}

namespace state_detail {
template <typename P>
constexpr bool returnsTask()
{
    // Having a Data type is not enough; the factory itself must return a task of it for a value to
    // need wrapping.
    if constexpr (requires { typename P::Data; })
        return std::is_same_v<typename P::FactoryResult, QCoro::Task<typename P::Data>>;
    else
        return false;
}

template <typename T>
QCoro::Task<T> readyTask(T value)
{
    co_return value;
}
} // namespace state_detail

template <typename P, typename V>
void ProviderContainer::overrideWithValue(const P &provider, V value)
{
    using Result = typename P::FactoryResult;
    if constexpr (state_detail::returnsTask<P>()) {
        using D = typename P::Data;
        // Makes a new task for each build, because a task is moved into the load that consumes it.
        // The lambda keeps the value and copies it each time, so a rebuild yields the same result.
        overrideWith(provider, [v = D(std::move(value))](Ref) { return state_detail::readyTask<D>(v); });
    } else {
        overrideWith(provider, [v = Result(std::move(value))](Ref) { return v; });
    }
}
