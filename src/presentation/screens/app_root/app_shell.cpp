/*
 * Wires translations, image support and the window channel into a QML engine, then loads the root
 * view into it. The constructor completes the wiring before load() creates the root object. Both
 * window lookups use the first root object and give null while there is none.
 */
#include "presentation/screens/app_root/app_shell.h"

#include "performance/low_end_network_image.h"
#include "presentation/services/desktop_window_fullscreen.h"

#include <QCoreApplication>

AppShell::AppShell(ProviderContainer &container)
    : m_translations(container)
    , m_engine(std::make_unique<QQmlApplicationEngine>())
{
    // The Orvane module lives at qrc:/Orvane.
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    // Texts in the current language, retranslated and mirrored (Arabic) on every change.
    m_translations.registerEngine(m_engine.get());
    installLowEndNetworkImage(*m_engine);
    QQmlApplicationEngine *engine = m_engine.get();
    // The root is looked up on each call because none exists yet at this point.
    m_windowChannel.installDesktopHandlers([engine]() -> QWindow * {
        const auto roots = engine->rootObjects();
        return roots.isEmpty() ? nullptr : qobject_cast<QWindow *>(roots.first());
    });
    DesktopWindowFullscreen::setChannel(&m_windowChannel);
}

AppShell::~AppShell()
{
    // The static pointer refers to a member, so it is cleared before that member is destroyed.
    DesktopWindowFullscreen::setChannel(nullptr);
    m_engine.reset();
}

bool AppShell::load()
{
    m_engine->load(QUrl(QStringLiteral("qrc:/Orvane/src/presentation/screens/app_root/Main.qml")));
    return !m_engine->rootObjects().isEmpty();
}

QQuickWindow *AppShell::window() const
{
    const auto roots = m_engine->rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
}
