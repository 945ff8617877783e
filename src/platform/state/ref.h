#pragma once

#include "platform/state/provider_element.h"

#include <QCoroTask>

#include <functional>
#include <memory>

// What a provider's factory (or a controller's build) gets to reach the container: it reads and
// watches other providers, listens to them, registers tear-down hooks and invalidates.
//
// A Ref is a small value tied to one build of one provider. Once that build is torn down
// (invalidated, rebuilt because something it watched changed, or disposed) the Ref is no longer
// mounted: watch() then only reads, and listen()/onDispose() do nothing. Coroutine factories take
// it by value and check mounted() after every co_await before publishing anything.
//
// The template members are defined in provider_container.h; include that header.
class Ref {
public:
    Ref() = default;

    // The provider's value; this build is torn down and rebuilt when that provider changes or is
    // invalidated.
    template <typename P>
    typename P::Value watch(const P &provider) const;
    // The provider's value, without a dependency.
    template <typename P>
    typename P::Value read(const P &provider) const;
    // Watches an asynchronous provider and awaits its settled value (throws its failure). When
    // this build is torn down while it waits, it throws ProviderDisposedException instead, so a
    // stale build stops there.
    template <typename P>
    QCoro::Task<typename P::Data> watchFuture(P provider) const;
    // Awaits an asynchronous provider's settled value without a dependency (same stale rule).
    template <typename P>
    QCoro::Task<typename P::Data> future(P provider) const;
    // Calls `callback` on each change of `provider` until this build is torn down.
    // `callback` takes (const Value &next) or (const std::optional<Value> &previous, const Value &next).
    template <typename P, typename F>
    void listen(const P &provider, F &&callback, bool fireImmediately = false) const;
    // Runs `hook` when this build is torn down (before a rebuild, and at disposal).
    void onDispose(std::function<void()> hook) const;
    // Same as ProviderContainer::invalidate.
    template <typename P>
    void invalidate(const P &provider) const;
    // Tears this build down; it is rebuilt on the next read (or soon, when watched or listened).
    void invalidateSelf() const;

    // True while this build is the provider's current one.
    [[nodiscard]] bool mounted() const;
    // The container; must not be used once it is gone (mounted() is false then).
    [[nodiscard]] ProviderContainer &container() const { return *m_container; }

private:
    friend class ProviderContainer;
    Ref(ProviderContainer *container, std::weak_ptr<const bool> alive, std::weak_ptr<state_detail::ElementBase> element,
        quint64 generation)
        : m_container(container)
        , m_alive(std::move(alive))
        , m_element(std::move(element))
        , m_generation(generation)
    {}
    // The element while this build is current, else nullptr.
    [[nodiscard]] std::shared_ptr<state_detail::ElementBase> current() const;
    // The container while it lives; throws ProviderDisposedException otherwise.
    [[nodiscard]] ProviderContainer &liveContainer() const;

    ProviderContainer *m_container = nullptr;
    std::weak_ptr<const bool> m_alive;
    std::weak_ptr<state_detail::ElementBase> m_element;
    quint64 m_generation = 0;
};
