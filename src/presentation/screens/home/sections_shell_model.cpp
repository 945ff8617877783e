/*
 * Tracks the selected section and a bitmask of visited ones, and writes the selection to
 * navIndexProvider. The start index is taken only until componentComplete, which queues the first
 * write; after that selectTab makes the changes.
 */
#include "presentation/screens/home/sections_shell_model.h"

#include "presentation/screens/home/nav_index.h"

#include <QTimer>

SectionsShellModel::SectionsShellModel(QObject *parent)
    : QObject(parent)
{
    attach(ProviderContainer::root());
}

SectionsShellModel::SectionsShellModel(ProviderContainer &container, QObject *parent)
    : QObject(parent)
{
    attach(&container);
}

void SectionsShellModel::attach(ProviderContainer *container)
{
    m_container = container;
    if (m_container)
        m_containerAlive = m_container->aliveToken();
}

void SectionsShellModel::setInitialIndex(int index)
{
    if (m_started)
        return;
    m_initialIndex = clampSectionIndex(index);
    m_selectedIndex = m_initialIndex;
    // Bit n stands for section n: starting at 2 gives 4, and selecting 0 later makes it 5.
    m_visitedMask = 1 << m_selectedIndex;
    emit selectedIndexChanged();
}

bool SectionsShellModel::isVisited(int index) const
{
    return index >= 0 && index < sectionCount && (m_visitedMask & (1 << index)) != 0;
}

void SectionsShellModel::componentComplete()
{
    m_started = true;
    QTimer::singleShot(0, this, [this] { writeIndex(m_selectedIndex); });
}

void SectionsShellModel::selectTab(int index)
{
    if (index < 0 || index >= sectionCount)
        return;
    if (index != m_selectedIndex) {
        m_selectedIndex = index;
        m_visitedMask |= 1 << index;
        emit selectedIndexChanged();
    }
    // Written even when the tab is unchanged, so the provider gets this index even if another
    // writer has changed it.
    writeIndex(index);
}

void SectionsShellModel::writeIndex(int index)
{
    if (m_container && !m_containerAlive.expired())
        m_container->set(navIndexProvider, index);
}

#include "moc_sections_shell_model.cpp"
