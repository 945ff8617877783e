#pragma once

#include "platform/system/window_channel.h"
#include "presentation/localization/translation_installer.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <memory>

class ProviderContainer;

// The application's views over a root scope: the translator, the QML engine with the root view,
// and the desktop window channel. The engine (and every handle QML holds) is destroyed before
// the rest, and the scope outlives this object. UI thread only.
class AppShell {
public:
    explicit AppShell(ProviderContainer &container);
    ~AppShell();
    AppShell(const AppShell &) = delete;
    AppShell &operator=(const AppShell &) = delete;

    // Loads the root view; false when it failed to load.
    bool load();

    [[nodiscard]] QQmlApplicationEngine *engine() const { return m_engine.get(); }
    [[nodiscard]] QQuickWindow *window() const;

private:
    TranslationInstaller m_translations;
    WindowChannel m_windowChannel;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};
