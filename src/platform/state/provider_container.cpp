/*
 * Moves provider elements through building, teardown, change notification and disposal. A read
 * leads to ensureBuilt(); a published state leads to elementChanged(), which marks dependents
 * dirty before it tells listeners, QML and awaiters. Work that can wait goes through schedule()
 * into one queued flush(), which rebuilds or auto-disposes. Builds and teardowns both advance an
 * element's generation, which is how an old Ref or a build overtaken by an invalidation is
 * recognised. Hooks and listeners can call back in at nearly any step, so lists are detached or
 * copied before they are walked.
 */
#include "platform/state/provider_container.h"

#include "platform/log/credential_mask.h"

#include <QDebug>
#include <QMetaObject>

#include <algorithm>
#include <exception>

namespace {

// Not owned; the destructor of the container it points to resets it.
ProviderContainer *s_root = nullptr;

// Also drops entries whose element is already gone, so dead dependents do not pile up.
void eraseWeak(std::vector<std::weak_ptr<state_detail::ElementBase>> &list, const state_detail::ElementBase *element)
{
    std::erase_if(list, [element](const std::weak_ptr<state_detail::ElementBase> &w) {
        const auto locked = w.lock();
        return !locked || locked.get() == element;
    });
}

bool hasLiveDependents(const state_detail::ElementBase &element)
{
    return std::any_of(element.dependents.begin(), element.dependents.end(),
                       [](const std::weak_ptr<state_detail::ElementBase> &w) { return !w.expired(); });
}

} // namespace

namespace state_detail {

void logFailure(const char *what) { qWarning().noquote() << "[State]" << what; }

// Swallows the exception so that one failing hook or listener does not stop the ones after it. The
// exception text is masked before it reaches the log.
void invokeGuarded(const char *what, const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        qWarning().noquote() << "[State]" << what << "failed:" << maskCredentials(QString::fromUtf8(e.what()));
    } catch (...) {
        qWarning().noquote() << "[State]" << what << "failed";
    }
}

} // namespace state_detail

// ---- Subscription ----

void Subscription::close()
{
    auto record = m_record.lock();
    m_record.reset();
    if (!record || !record->active)
        return;
    // Cleared before removal: a notification pass in elementChanged() walks a copy of the list and
    // skips this record by its flag.
    record->active = false;
    if (auto element = record->element.lock(); element && element->container)
        element->container->removeListener(*element, record.get());
}

bool Subscription::isActive() const
{
    const auto record = m_record.lock();
    return record && record->active;
}

// ---- Ref ----

std::shared_ptr<state_detail::ElementBase> Ref::current() const
{
    // Tested before the element, so a Ref counts as unmounted as soon as shutdown starts, even
    // inside dispose hooks.
    if (m_alive.expired())
        return nullptr;
    auto element = m_element.lock();
    if (!element || !element->container || !element->isCurrent(m_generation))
        return nullptr;
    return element;
}

// Checks the container but not the generation: a Ref from an older build still passes while the
// container lives. The alive token must be tested before the raw pointer is used.
ProviderContainer &Ref::liveContainer() const
{
    if (!m_container || m_alive.expired())
        throw ProviderDisposedException();
    return *m_container;
}

void Ref::onDispose(std::function<void()> hook) const
{
    if (auto self = current()) {
        self->disposeHooks.push_back(std::move(hook));
        return;
    }
    // This build is already torn down: release what the caller just set up.
    if (hook)
        state_detail::invokeGuarded("dispose hook", hook);
}

void Ref::invalidateSelf() const
{
    // A stale Ref does nothing here, so a late call from an old build cannot invalidate the newer
    // one.
    if (auto self = current())
        self->container->markDirty(*self);
}

bool Ref::mounted() const { return current() != nullptr; }

// ---- ProviderContainer ----

ProviderContainer::ProviderContainer()
    : m_postContext(std::make_unique<QObject>())
{}

ProviderContainer::~ProviderContainer()
{
    // Set before any disposal: from here schedule() and elementChanged() return early and
    // ensureBuilt() refuses to build, so hooks cannot start new work.
    m_shuttingDown = true;
    m_alive.reset();
    if (s_root == this)
        s_root = nullptr;

    // Newest build first: what watches something was built after it.
    std::vector<std::shared_ptr<state_detail::ElementBase>> all;
    // A separate list is needed because disposeElement() erases from m_elements.
    all.reserve(m_elements.size());
    for (const auto &[key, element] : m_elements)
        all.push_back(element);
    // If B watches A, A finishes first and gets 1, then B gets 2; B is disposed first, while A
    // still has its value.
    std::stable_sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a->buildSeq > b->buildSeq; });
    for (const auto &element : all)
        disposeElement(*element);
    m_elements.clear();
}

ProviderContainer *ProviderContainer::root() { return s_root; }

void ProviderContainer::setRoot(ProviderContainer *container) { s_root = container; }

std::shared_ptr<state_detail::ElementBase> ProviderContainer::find(const state_detail::ProviderKey &key) const
{
    const auto it = m_elements.find(key);
    return it == m_elements.end() ? nullptr : it->second;
}

void ProviderContainer::ensureBuilt(state_detail::ElementBase &element)
{
    using state_detail::Phase;
    if (element.phase == Phase::Built)
        return;
    if (element.phase == Phase::Disposed || element.container != this || m_shuttingDown)
        throw ProviderDisposedException();
    if (element.building)
        throw std::logic_error("provider depends on itself: " + element.def->name.toStdString());

    const auto keep = element.shared_from_this();
    // Read before the phase is overwritten. A first build announces nothing unless a state was
    // published during it.
    const bool rebuild = element.phase == Phase::Dirty;
    // Marked Built before the factory runs, because markDirty() ignores other phases and an
    // invalidation during the build has to take effect.
    element.phase = Phase::Built;
    element.building = true;
    element.changedDuringBuild = false;
    // For example, this build gets 5; an invalidation while it runs makes teardown() advance it to
    // 6, so the check against 5 fails and the element is scheduled instead of announced.
    const quint64 gen = ++element.generation;
    try {
        element.build(Ref(this, m_alive, keep, gen));
    } catch (...) {
        element.building = false;
        // Drops the hooks, subscriptions and dependencies the failed build had registered, unless
        // an invalidation already did. The element stays Dirty, so the next read tries again.
        if (element.isCurrent(gen)) {
            element.phase = Phase::Dirty;
            teardown(element);
        }
        throw;
    }
    element.building = false;
    // Numbered when finished: what a build watched is finished before it, so it is disposed after it.
    element.buildSeq = ++m_buildSeq;
    if (!element.isCurrent(gen)) {
        // Invalidated by something its own build set off.
        schedule(element);
        return;
    }
    if (rebuild || element.changedDuringBuild) {
        element.changedDuringBuild = false;
        elementChanged(element);
    }
}

void ProviderContainer::teardown(state_detail::ElementBase &element)
{
    // Advanced first, so the hooks below already see their Ref as unmounted.
    ++element.generation;

    auto hooks = std::exchange(element.disposeHooks, {});
    // Last registered runs first, so a hook can still use what was set up before it.
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
        state_detail::invokeGuarded("dispose hook", *it);

    auto subscriptions = std::exchange(element.subscriptions, {});
    subscriptions.clear();

    auto dependencies = std::exchange(element.dependencies, {});
    for (const auto &dependency : dependencies) {
        eraseWeak(dependency->dependents, &element);
        // The dependency may have lost its last user. The check waits for flush(), so a rebuild
        // that watches it again in time keeps it alive.
        schedule(*dependency);
    }

    state_detail::invokeGuarded("teardown", [&] { element.teardownValue(); });
}

void ProviderContainer::markDirty(state_detail::ElementBase &element)
{
    // Also ends the recursion: when D watches B and C, which both watch A, the second path finds D
    // already Dirty.
    if (element.phase != state_detail::Phase::Built)
        return;
    const auto keep = element.shared_from_this();
    element.phase = state_detail::Phase::Dirty;
    teardown(element);
    // Detached because each dependent's teardown erases itself from this list. Dependents register
    // again when they rebuild.
    auto dependents = std::exchange(element.dependents, {});
    for (const auto &weak : dependents) {
        if (auto dependent = weak.lock())
            markDirty(*dependent);
    }
    schedule(element);
}

void ProviderContainer::elementChanged(state_detail::ElementBase &element)
{
    if (m_shuttingDown || element.phase == state_detail::Phase::Disposed || element.container != this)
        return;
    // Changes made during a build are merged into one announcement, sent by ensureBuilt() when it
    // ends.
    if (element.building) {
        element.changedDuringBuild = true;
        return;
    }
    const auto keep = element.shared_from_this();

    auto dependents = std::exchange(element.dependents, {});
    for (const auto &weak : dependents) {
        if (auto dependent = weak.lock())
            markDirty(*dependent);
    }

    // A copy, since listeners may subscribe or close while it is walked. Ones added now wait for
    // the next change.
    const auto listeners = element.listeners;
    for (const auto &listener : listeners) {
        if (listener->active && element.container == this)
            state_detail::invokeGuarded("listener", listener->notify);
    }

    // A listener may have disposed the element.
    if (element.container != this || element.phase == state_detail::Phase::Disposed)
        return;
    state_detail::invokeGuarded("change signal", [&] { element.emitChanged(); });

    if (element.isSettled() && !element.waiters.empty()) {
        // Detached first, so a resumed coroutine that awaits again waits for a later state.
        const auto waiters = std::exchange(element.waiters, {});
        for (auto handle : waiters)
            handle.resume();
    }
}

void ProviderContainer::disposeElement(state_detail::ElementBase &element)
{
    if (element.phase == state_detail::Phase::Disposed)
        return;
    const auto keep = element.shared_from_this();
    // A Dirty element was torn down when it was invalidated, so its hooks do not run twice.
    if (element.phase == state_detail::Phase::Built)
        teardown(element);
    element.phase = state_detail::Phase::Disposed;
    state_detail::invokeGuarded("dispose", [&] { element.destroyValue(); });

    for (const auto &listener : element.listeners)
        listener->active = false;
    element.listeners.clear();
    for (const auto &dependency : element.dependencies)
        eraseWeak(dependency->dependents, &element);
    element.dependencies.clear();

    // Compares the pointer too, so a different element stored under the same key is left alone.
    if (auto it = m_elements.find(element.key); it != m_elements.end() && it->second.get() == &element)
        m_elements.erase(it);
    element.container = nullptr;

    // Awaiters see the disposal and throw ProviderDisposedException.
    const auto waiters = std::exchange(element.waiters, {});
    for (auto handle : waiters)
        handle.resume();
}

void ProviderContainer::addDependency(state_detail::ElementBase &dependent, state_detail::ElementBase &dependency)
{
    if (&dependent == &dependency)
        return;
    const auto already = std::any_of(dependent.dependencies.begin(), dependent.dependencies.end(),
                                     [&](const auto &d) { return d.get() == &dependency; });
    if (already)
        return;
    // Strong towards the dependency, weak back: a dependent keeps what it watches alive without
    // forming an ownership cycle.
    dependent.dependencies.push_back(dependency.shared_from_this());
    dependency.dependents.push_back(dependent.weak_from_this());
}

void ProviderContainer::addListener(state_detail::ElementBase &element,
                                    std::shared_ptr<state_detail::ListenerRecord> record)
{
    element.listeners.push_back(std::move(record));
}

void ProviderContainer::removeListener(state_detail::ElementBase &element, const state_detail::ListenerRecord *record)
{
    std::erase_if(element.listeners, [record](const auto &l) { return l.get() == record; });
    schedule(element);
}

// Pair with release(); a positive count keeps an auto-dispose element alive without a listener.
void ProviderContainer::retain(state_detail::ElementBase &element) { ++element.keepAlive; }

void ProviderContainer::release(state_detail::ElementBase &element)
{
    --element.keepAlive;
    schedule(element);
}

bool ProviderContainer::isUnused(const state_detail::ElementBase &element) const
{
    return element.listeners.empty() && element.keepAlive <= 0 && !hasLiveDependents(element);
}

void ProviderContainer::schedule(state_detail::ElementBase &element)
{
    if (m_shuttingDown)
        return;
    // Duplicates are harmless, because flush() checks the element's state again for each entry.
    // Three calls in one turn give three entries but one queued flush.
    m_pending.push_back(element.weak_from_this());
    if (m_flushPosted)
        return;
    m_flushPosted = true;
    // A queued call on our own context object: dropped with the container, and also run by
    // VirtualClock::runPending(), which delivers posted events.
    QMetaObject::invokeMethod(
        m_postContext.get(), [this] { flush(); }, Qt::QueuedConnection);
}

void ProviderContainer::flush()
{
    // Cleared first, so work scheduled from here on can post its own call.
    m_flushPosted = false;
    // Rebuilds may schedule more work; a bound keeps a rebuild loop from hanging the UI.
    for (int round = 0; round < 100 && !m_pending.empty() && !m_shuttingDown; ++round) {
        const auto batch = std::exchange(m_pending, {});
        for (const auto &weak : batch) {
            auto element = weak.lock();
            if (!element || element->container != this || element->phase == state_detail::Phase::Disposed)
                continue;
            if (isUnused(*element)) {
                if (element->def->autoDispose) {
                    disposeElement(*element);
                    continue;
                }
                // An unused element that is not eager stays Dirty until it is read.
                if (!element->rebuildsEagerly())
                    continue;
            }
            if (element->phase == state_detail::Phase::Dirty)
                state_detail::invokeGuarded("rebuild", [&] { ensureBuilt(*element); });
        }
    }
    if (!m_pending.empty() && !m_shuttingDown) {
        state_detail::logFailure("providers keep rebuilding each other; stopped");
        // After 100 rounds the rest is dropped; those elements keep their phase, and a Dirty one
        // is rebuilt when next read or scheduled.
        m_pending.clear();
    }
}
