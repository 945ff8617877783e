#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <clocale>

#include "config/app_config.h"
#include "diagnostics/perf_monitor.h"
#include "performance/image_cache_policy.h"
#include "performance/low_end_network_image.h"
#include "platform/state/provider_container.h"
#include "platform/system/window_channel.h"
#include "presentation/localization/translation_installer.h"
#include "presentation/services/app_lifecycle_manager.h"
#include "presentation/services/desktop_window_fullscreen.h"

#include "qml_module_import.h"

int main(int argc, char *argv[])
{
    // The video item renders through libmpv's OpenGL render API.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Orvane"));
    QGuiApplication::setOrganizationName(QStringLiteral("Orvane"));

    // libmpv refuses to start unless numbers are formatted the C way; Qt resets the locale.
    std::setlocale(LC_NUMERIC, "C");

    AppConfig::loadEnvironment();
    configureImageCacheForLowEnd();
    (void)PerfMonitor::instance();
    AppLifecycleManager::instance().attach();

    // The root scope of every shared service and controller. Made before the QML engine so the
    // engine (and every handle QML holds) is destroyed first.
    ProviderContainer container;
    ProviderContainer::setRoot(&container);

    // Texts in the current language, retranslated and mirrored (Arabic) on every change.
    TranslationInstaller translations(container);

    QQmlApplicationEngine engine;
    translations.registerEngine(&engine);
    installLowEndNetworkImage(engine);

    WindowChannel windowChannel;
    windowChannel.installDesktopHandlers([&engine]() -> QWindow * {
        const auto roots = engine.rootObjects();
        return roots.isEmpty() ? nullptr : qobject_cast<QWindow *>(roots.first());
    });
    DesktopWindowFullscreen::setChannel(&windowChannel);

    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Orvane/src/presentation/screens/app_root/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    const int code = QGuiApplication::exec();
    DesktopWindowFullscreen::setChannel(nullptr);
    return code;
}
