#pragma once

// How QML reaches a controller. QML never keeps a controller pointer of its own: a provider may
// replace its controller (a StateNotifierProvider makes a new object per build) or dispose it
// (auto-dispose), and the old object is deleted. A screen instead creates the controller's
// handle, which always points at the provider's current controller and tells QML when that
// changes:
//
//     // C++, beside the controller:
//     class LiveTvControllerHandle : public ControllerHandle {
//         Q_OBJECT
//         QML_ELEMENT
//         Q_PROPERTY(LiveTvController *controller READ controller NOTIFY controllerChanged)
//     public:
//         explicit LiveTvControllerHandle(QObject *parent = nullptr)
//             : ControllerHandle(liveTvControllerProvider, parent) {}
//         LiveTvController *controller() const { return controllerAs<LiveTvController>(); }
//     };
//
//     // QML, in the screen:
//     LiveTvControllerHandle { id: liveTv }
//     Text { text: liveTv.controller?.title ?? "" }
//
// The handle reads the root container (ProviderContainer::root()). While it exists it listens to
// the provider, so an auto-dispose controller stays alive as long as the screen shows it. When
// the controller is replaced, `controller` changes to the new object; when the old object is
// deleted before the new one is built, `controller` is null for that moment. It is never a
// deleted object. Use on the UI thread; destroy the QML engine before the root container.

#include "platform/state/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class ControllerHandle : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // True while `controller` is set.
    Q_PROPERTY(bool ready READ isReady NOTIFY controllerChanged)
public:
    // `obtain` builds (if needed) and returns the provider's current controller; `subscribe`
    // listens to the provider and calls its argument on every change.
    using Obtain = std::function<NotifierObject *(ProviderContainer &)>;
    using Subscribe = std::function<Subscription(ProviderContainer &, std::function<void()>)>;

    ~ControllerHandle() override;

    [[nodiscard]] NotifierObject *object() const { return m_object.data(); }
    [[nodiscard]] bool isReady() const { return !m_object.isNull(); }

signals:
    void controllerChanged();

protected:
    ControllerHandle(ProviderContainer *container, Obtain obtain, const Subscribe &subscribe, QObject *parent);
    // Follows `provider` in the root container.
    template <typename P>
    explicit ControllerHandle(const P &provider, QObject *parent);
    // The provider's current controller as its type; null while none is built.
    template <typename C>
    [[nodiscard]] C *controllerAs() const
    {
        return static_cast<C *>(object());
    }

private:
    // Points the handle at the provider's current controller.
    void follow();
    void queueFollow();
    void setObject(NotifierObject *object);
    [[nodiscard]] bool containerAlive() const { return m_container && !m_containerAlive.expired(); }

    ProviderContainer *m_container = nullptr;
    std::weak_ptr<const bool> m_containerAlive;
    Obtain m_obtain;
    Subscription m_subscription;
    QPointer<NotifierObject> m_object;
    QMetaObject::Connection m_destroyedConnection;
    bool m_followQueued = false;
};

// A controller's handle derives from ControllerHandle directly (QML's tools then see it as a
// QObject) and takes its provider through ProviderHandleOps; see the example above.
struct ProviderHandleOps {
    template <typename P>
    static ControllerHandle::Obtain obtain(const P &provider)
    {
        return [provider](ProviderContainer &c) -> NotifierObject * { return c.notifier(provider); };
    }
    template <typename P>
    static ControllerHandle::Subscribe subscribe(const P &provider)
    {
        return [provider](ProviderContainer &c, std::function<void()> changed) {
            return c.listen(provider, [changed = std::move(changed)](const typename P::Value &) { changed(); });
        };
    }
};

template <typename P>
ControllerHandle::ControllerHandle(const P &provider, QObject *parent)
    : ControllerHandle(ProviderContainer::root(), ProviderHandleOps::obtain(provider),
                       ProviderHandleOps::subscribe(provider), parent)
{}
