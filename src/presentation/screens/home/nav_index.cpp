/*
 * Holds the shared section index and mirrors it into a property for QML, with writes going to the
 * provider and coming back through the subscription.
 */
#include "presentation/screens/home/nav_index.h"

const StateProvider<int> navIndexProvider(0, ProviderOptions(ProviderLifetime::KeepAlive,
                                                             QStringLiteral("navIndexProvider")));

NavIndex::NavIndex(QObject *parent)
    : QObject(parent)
{
    attach(ProviderContainer::root());
}

NavIndex::NavIndex(ProviderContainer &container, QObject *parent)
    : QObject(parent)
{
    attach(&container);
}

void NavIndex::attach(ProviderContainer *container)
{
    m_container = container;
    if (!m_container)
        return;
    m_containerAlive = m_container->aliveToken();
    m_value = m_container->read(navIndexProvider);
    m_subscription = m_container->listen(navIndexProvider, [this](const int &next) {
        if (next == m_value)
            return;
        m_value = next;
        emit valueChanged();
    });
}

// With a live container m_value is left alone here and follows through the listener; without one
// the value is kept locally, so the property still works.
void NavIndex::setValue(int value)
{
    if (m_container && !m_containerAlive.expired())
        m_container->set(navIndexProvider, value);
    else if (value != m_value) {
        m_value = value;
        emit valueChanged();
    }
}

#include "moc_nav_index.cpp"
