#include "presentation/controllers/controller_handle.h"

#include "platform/log/debug_log.h"

#include <QJSEngine>
#include <QMetaObject>

#include <exception>

ControllerHandle::ControllerHandle(ProviderContainer *container, Obtain obtain, const Subscribe &subscribe,
                                   QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_obtain(std::move(obtain))
{
    if (!m_container) {
        logDebug(u"ControllerHandle", QStringLiteral("no root container: the handle stays empty"));
        return;
    }
    m_containerAlive = m_container->aliveToken();
    try {
        // Listening first keeps an auto-dispose controller alive from here on.
        m_subscription = subscribe(*m_container, [this] { follow(); });
    } catch (const std::exception &e) {
        logDebug(u"ControllerHandle", QStringLiteral("cannot reach the controller: ") + QString::fromUtf8(e.what()));
        return;
    }
    follow();
}

ControllerHandle::~ControllerHandle()
{
    disconnect(m_destroyedConnection);
    // Closing after the container is gone is safe.
    m_subscription.close();
}

void ControllerHandle::follow()
{
    m_followQueued = false;
    NotifierObject *current = nullptr;
    if (containerAlive() && !m_container->isShuttingDown() && m_subscription.isActive()) {
        try {
            current = m_obtain(*m_container);
        } catch (const std::exception &e) {
            logDebug(u"ControllerHandle",
                     QStringLiteral("cannot build the controller: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            logDebug(u"ControllerHandle", QStringLiteral("cannot build the controller"));
        }
    }
    setObject(current);
}

void ControllerHandle::queueFollow()
{
    if (m_followQueued)
        return;
    m_followQueued = true;
    // Dropped with the handle.
    QMetaObject::invokeMethod(
        this, [this] { follow(); }, Qt::QueuedConnection);
}

void ControllerHandle::setObject(NotifierObject *object)
{
    if (m_object == object)
        return;
    disconnect(m_destroyedConnection);
    m_object = object;
    if (object) {
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
        // The container deletes a replaced controller later on the event loop, or at once when it
        // shuts down: QML sees null from the moment it goes, then the new one.
        m_destroyedConnection = connect(object, &QObject::destroyed, this, [this] {
            emit controllerChanged();
            queueFollow();
        });
    }
    emit controllerChanged();
}

#include "moc_controller_handle.cpp"
