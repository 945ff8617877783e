#include "presentation/screens/app_root/app_start.h"

#include "config/app_config.h"
#include "diagnostics/perf_monitor.h"
#include "performance/image_cache_policy.h"
#include "presentation/services/app_lifecycle_manager.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <clocale>

void prepareGraphicsForStart()
{
    // The video item renders through libmpv's OpenGL render API.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // Video frames are rendered once into textures every window draws (MpvRenderHub).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void nameApplication()
{
    QGuiApplication::setApplicationName(QStringLiteral("Orvane"));
    QGuiApplication::setOrganizationName(QStringLiteral("Orvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("orvane"));
}

void startApplicationServices()
{
    // libmpv refuses to start unless numbers are formatted the C way; Qt resets the locale.
    std::setlocale(LC_NUMERIC, "C");
    AppConfig::loadEnvironment();
    configureImageCacheForLowEnd();
    (void)PerfMonitor::instance();
    AppLifecycleManager::instance().attach();
}
