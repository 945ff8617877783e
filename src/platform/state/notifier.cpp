#include "platform/state/notifier.h"

#include "platform/state/provider_container.h"

NotifierObject::NotifierObject(QObject *parent) : QObject(parent) {}

NotifierObject::~NotifierObject() = default;

bool NotifierObject::isMounted() const
{
    const auto element = m_element.lock();
    return element && element->container && element->phase != state_detail::Phase::Disposed &&
           !element->container->isShuttingDown();
}

void NotifierObject::publishChange()
{
    if (auto element = m_element.lock(); element && element->container)
        element->container->elementChanged(*element);
}
