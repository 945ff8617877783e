#pragma once

#include "platform/state/provider_container.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The section on screen: 0 Live TV, 1 Movies, 2 Series, 3 Settings. Written by the launcher, the
// home hub and the sections shell; section screens listen to it and react themselves. Never
// reset, so a new start-up home flow starts from the last value.
extern const StateProvider<int> navIndexProvider;

inline constexpr int sectionCount = 4;

// The hub's reading: anything outside 0..3 is 0.
[[nodiscard]] constexpr int sectionIndexOrFirst(int index) { return index >= 0 && index < sectionCount ? index : 0; }
// The shell's reading: clamped into 0..3.
[[nodiscard]] constexpr int clampSectionIndex(int index)
{
    return index < 0 ? 0 : (index >= sectionCount ? sectionCount - 1 : index);
}

// QML's reach to navIndexProvider in the root scope:
//     NavIndex { id: nav }   nav.value, nav.value = 2
class NavIndex : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)

public:
    explicit NavIndex(QObject *parent = nullptr);
    // Follows `container` instead of the root scope (tests).
    explicit NavIndex(ProviderContainer &container, QObject *parent = nullptr);

    [[nodiscard]] int value() const { return m_value; }
    void setValue(int value);

signals:
    void valueChanged();

private:
    void attach(ProviderContainer *container);

    ProviderContainer *m_container = nullptr;
    std::weak_ptr<const bool> m_containerAlive;
    int m_value = 0;
    Subscription m_subscription;
};
