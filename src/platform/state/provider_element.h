#pragma once

// Internals of the state container: provider identity, the per-provider element and the
// listener records. Code outside src/platform/state/ uses provider_container.h instead.

#include <QString>
#include <QtGlobal>

#include <concepts>
#include <coroutine>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <variant>
#include <vector>

class ProviderContainer;
class Ref;

// Thrown to code that awaits or reads a provider whose container has shut down (or whose element
// was disposed while it waited). Coroutines that see it must stop without touching their owner.
class ProviderDisposedException : public std::runtime_error {
public:
    ProviderDisposedException()
        : std::runtime_error("provider disposed")
    {}
};

namespace state_detail {

class ElementBase;

// The argument of a family member. Integer-like arguments are held as qint64.
using FamilyArg = std::variant<std::monostate, qint64, QString>;

template <typename Arg>
FamilyArg toFamilyArg(const Arg &arg)
{
    if constexpr (std::is_enum_v<Arg>)
        return FamilyArg(qint64(arg));
    else if constexpr (std::is_integral_v<Arg>)
        return FamilyArg(qint64(arg));
    else {
        static_assert(std::is_convertible_v<Arg, QString>, "family arguments are integers, enums or text");
        return FamilyArg(QString(arg));
    }
}

// What a provider object shares with its copies: its identity and its options.
struct ProviderDef {
    QString name;
    bool autoDispose = false;
};

// Identity of one element in a container: the provider's (or family's) definition and, for a
// family member, its argument.
struct ProviderKey {
    const ProviderDef *def = nullptr;
    FamilyArg arg;

    friend bool operator==(const ProviderKey &a, const ProviderKey &b) { return a.def == b.def && a.arg == b.arg; }
    friend bool operator<(const ProviderKey &a, const ProviderKey &b)
    {
        if (a.def != b.def)
            return std::less<const ProviderDef *>()(a.def, b.def);
        return a.arg < b.arg;
    }
};

struct ListenerRecord {
    bool active = true;
    std::weak_ptr<ElementBase> element;
    std::function<void()> notify;
};

} // namespace state_detail

// A listener registration. It ends when this object is destroyed or closed; it is move-only.
// Destroying it after the container is gone is safe.
class Subscription {
public:
    Subscription() = default;
    ~Subscription() { close(); }
    Subscription(Subscription &&other) noexcept
        : m_record(std::move(other.m_record))
    {
        other.m_record.reset();
    }
    Subscription &operator=(Subscription &&other) noexcept
    {
        if (this != &other) {
            close();
            m_record = std::move(other.m_record);
            other.m_record.reset();
        }
        return *this;
    }
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;

    // Ends the registration now; the callback is not called again. Safe to call repeatedly.
    void close();
    [[nodiscard]] bool isActive() const;

private:
    friend class ProviderContainer;
    explicit Subscription(std::shared_ptr<state_detail::ListenerRecord> record)
        : m_record(std::move(record))
    {}
    std::weak_ptr<state_detail::ListenerRecord> m_record;
};

namespace state_detail {

enum class Phase { Unbuilt, Built, Dirty, Disposed };

// One provider's state inside one container. Owned by the container; coroutines waiting on it
// hold a shared_ptr so that it outlives its removal from the container.
class ElementBase : public std::enable_shared_from_this<ElementBase> {
public:
    ElementBase(ProviderContainer *container, ProviderKey key, std::shared_ptr<const ProviderDef> def)
        : container(container)
        , key(std::move(key))
        , def(std::move(def))
    {}
    virtual ~ElementBase() = default;
    ElementBase(const ElementBase &) = delete;
    ElementBase &operator=(const ElementBase &) = delete;

    // Computes the value; may throw (the element then stays dirty).
    virtual void build(const Ref &ref) = 0;
    // Drops what the last build made, before a rebuild (plain values, recreated controllers).
    virtual void teardownValue() {}
    // Drops everything, when the element leaves the container.
    virtual void destroyValue() {}
    // False while an asynchronous value is loading.
    [[nodiscard]] virtual bool isSettled() const { return true; }
    // Controllers rebuild as soon as the event loop runs, whoever watches them.
    [[nodiscard]] virtual bool rebuildsEagerly() const { return false; }
    // Emits the controller's change signal.
    virtual void emitChanged() {}

    [[nodiscard]] bool isCurrent(quint64 gen) const { return phase == Phase::Built && generation == gen; }

    ProviderContainer *container = nullptr; // null once disposed
    ProviderKey key;
    std::shared_ptr<const ProviderDef> def;
    Phase phase = Phase::Unbuilt;
    bool building = false;
    bool changedDuringBuild = false;
    quint64 buildSeq = 0;
    quint64 generation = 0;
    int keepAlive = 0; // coroutines awaiting this element

    std::vector<std::weak_ptr<ElementBase>> dependents;     // elements whose build watched this one
    std::vector<std::shared_ptr<ElementBase>> dependencies; // what this build watched
    std::vector<std::shared_ptr<ListenerRecord>> listeners;
    std::vector<std::function<void()>> disposeHooks;
    std::vector<Subscription> subscriptions;      // listens made through this build's Ref
    std::vector<std::coroutine_handle<>> waiters; // awaiting the next settled value
};

// Suspends until the element publishes a settled value or is disposed.
// Holds a plain pointer: the awaiting coroutine keeps the element alive. (GCC 12 destroys a
// co_await operand's shared_ptr member twice.)
struct NextSettled {
    ElementBase *element = nullptr;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { element->waiters.push_back(handle); }
    void await_resume() const noexcept {}
};

} // namespace state_detail
