#pragma once

#include "presentation/models/app_ui_mode.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The interface mode carried down the view tree. The root view installs it by setting the
// attached property on an item:
//     AppUiModeScope.mode: AppUiModeController.mode
// and every view below reads it:
//     visible: AppUiModeScope.tv
// A view with no installed scope above it counts as mobile. `current` and `tv` follow changes of
// an installed mode and of the view's place in the tree. UI thread only.
class AppUiModeScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AppUiModeScope is an attached property")
    QML_ATTACHED(AppUiModeScope)
    // Writing it installs a scope on this object.
    Q_PROPERTY(AppUiModes::AppUiMode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(AppUiModes::AppUiMode current READ current NOTIFY currentChanged)
    Q_PROPERTY(bool tv READ isTv NOTIFY currentChanged)

public:
    explicit AppUiModeScope(QObject *attachee);

    static AppUiModeScope *qmlAttachedProperties(QObject *object);

    [[nodiscard]] AppUiMode mode() const { return m_mode.value_or(AppUiMode::Mobile); }
    void setMode(AppUiMode mode);
    [[nodiscard]] bool isInstalled() const { return m_mode.has_value(); }

    [[nodiscard]] AppUiMode current() const { return m_current; }
    [[nodiscard]] bool isTv() const { return m_current == AppUiMode::Tv; }

    // The mode of the nearest installed scope at or above `object`; none without one.
    [[nodiscard]] static std::optional<AppUiMode> maybeOf(const QObject *object);

signals:
    void modeChanged();
    void currentChanged();

private:
    void refresh();

    QPointer<QObject> m_attachee;
    std::optional<AppUiMode> m_mode;
    AppUiMode m_current = AppUiMode::Mobile;
};

// The scope's mode, or mobile without a scope.
[[nodiscard]] AppUiMode currentAppUiMode(const QObject *object);
[[nodiscard]] bool isTvUiMode(const QObject *object);
