/*
 * Links a notifier to its container through an element it does not keep alive: once that element
 * or its container is gone, the notifier counts as unmounted and its changes are dropped.
 */
#include "platform/state/notifier.h"

#include "platform/state/provider_container.h"

#include <QJSEngine>

NotifierObject::NotifierObject(QObject *parent)
    : QObject(parent)
{
    // The container owns every controller; QML must never collect one it was handed.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

NotifierObject::~NotifierObject() = default;

bool NotifierObject::isMounted() const
{
    // Locked once, so the element stays alive through the checks below.
    const auto element = m_element.lock();
    return element && element->container && element->phase != state_detail::Phase::Disposed
           && !element->container->isShuttingDown();
}

void NotifierObject::publishChange()
{
    if (auto element = m_element.lock(); element && element->container)
        element->container->elementChanged(*element);
}

#include "moc_notifier.cpp"
