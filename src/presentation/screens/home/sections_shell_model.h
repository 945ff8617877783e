#pragma once

#include "platform/state/provider_container.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The sections shell's rules: the section on screen, the sections visited so far (a page is
// built on its first visit and then kept), and navIndexProvider written on every selection and
// once after the first frame.
//     SectionsShellModel { id: shell; initialIndex: page.initialIndex }
//     Loader { active: shell.visitedMask & (1 << index) }
// UI thread only.
class SectionsShellModel
    : public QObject
    , public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Set once, before the first frame; clamped into 0..3.
    Q_PROPERTY(int initialIndex READ initialIndex WRITE setInitialIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(int visitedMask READ visitedMask NOTIFY selectedIndexChanged)

public:
    explicit SectionsShellModel(QObject *parent = nullptr);
    explicit SectionsShellModel(ProviderContainer &container, QObject *parent = nullptr);

    [[nodiscard]] int initialIndex() const { return m_initialIndex; }
    void setInitialIndex(int index);
    [[nodiscard]] int selectedIndex() const { return m_selectedIndex; }
    [[nodiscard]] int visitedMask() const { return m_visitedMask; }
    [[nodiscard]] Q_INVOKABLE bool isVisited(int index) const;

    // A destination of the sidebar or the bottom bar; outside 0..3 ignored.
    Q_INVOKABLE void selectTab(int index);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void selectedIndexChanged();

private:
    void attach(ProviderContainer *container);
    void writeIndex(int index);

    ProviderContainer *m_container = nullptr;
    std::weak_ptr<const bool> m_containerAlive;
    int m_initialIndex = 0;
    int m_selectedIndex = 0;
    int m_visitedMask = 1;
    bool m_started = false;
};
