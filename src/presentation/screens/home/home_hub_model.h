#pragma once

#include "platform/async/lifetime_guard.h"
#include "platform/state/provider_container.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AppNavigator;

// The home hub's rules: on first arrival it opens the sections shell for the stored section at
// once (so a tile picked on the launcher lands in the shell); one shell route at a time; after
// the shell is popped the tile of the section last shown takes the focus.
//     HomeHubModel { id: hub; navigator: AppNavigator.navigator; shellComponent: shellPage
//                    onFocusTileRequested: (index) => tiles.itemAt(index).forceActiveFocus() }
// UI thread only.
class HomeHubModel
    : public QObject
    , public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(AppNavigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
    Q_PROPERTY(QQmlComponent *shellComponent READ shellComponent WRITE setShellComponent NOTIFY shellComponentChanged)
    // navIndexProvider read as the hub does: outside 0..3 is 0.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool opening READ isOpening NOTIFY openingChanged)
    Q_PROPERTY(QString statusKey READ statusKey NOTIFY openingChanged)
    Q_PROPERTY(QString statusFallback READ statusFallback NOTIFY openingChanged)

public:
    explicit HomeHubModel(QObject *parent = nullptr);
    explicit HomeHubModel(ProviderContainer &container, QObject *parent = nullptr);
    ~HomeHubModel() override;

    [[nodiscard]] AppNavigator *navigator() const;
    void setNavigator(AppNavigator *navigator);
    [[nodiscard]] QQmlComponent *shellComponent() const { return m_shellComponent; }
    void setShellComponent(QQmlComponent *component);

    [[nodiscard]] int currentIndex() const;
    [[nodiscard]] bool isOpening() const { return m_opening; }
    [[nodiscard]] QString statusKey() const;
    [[nodiscard]] QString statusFallback() const;

    // Opens the section's shell; nothing while one is being opened or shown.
    Q_INVOKABLE void openSection(int index);
    [[nodiscard]] QCoro::Task<> openSectionAndWait(int index);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void navigatorChanged();
    void shellComponentChanged();
    void currentIndexChanged();
    void openingChanged();
    // After this frame the tile of `index` takes the focus.
    void focusTileRequested(int index);

private:
    void attach(ProviderContainer *container);
    void requestSectionFocus(int index);
    void setOpening(bool opening);
    void scheduleInitialSectionLaunchIfNeeded();

    ProviderContainer *m_container = nullptr;
    std::weak_ptr<const bool> m_containerAlive;
    QPointer<AppNavigator> m_navigator;
    QPointer<QQmlComponent> m_shellComponent;
    bool m_initialLaunchScheduled = false;
    bool m_opening = false;
    Subscription m_indexSubscription;
    LifetimeGuard m_guard;
};
