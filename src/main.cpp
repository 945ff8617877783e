#include <QGuiApplication>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QSGRendererInterface>

#include <clocale>

#include "config/app_config.h"
#include "diagnostics/perf_monitor.h"
#include "performance/image_cache_policy.h"
#include "platform/state/provider_container.h"
#include "platform/system/profile_lock.h"
#include "presentation/screens/app_root/app_shell.h"
#include "presentation/services/app_lifecycle_manager.h"

#include "qml_module_import.h"

int main(int argc, char *argv[])
{
    // The video item renders through libmpv's OpenGL render API.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // Video frames are rendered once into textures every window draws (MpvRenderHub).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Orvane"));
    QGuiApplication::setOrganizationName(QStringLiteral("Orvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("orvane"));

    // One copy per profile: a second one would write the same stores at the same time.
    std::unique_ptr<ProfileLock> profileLock;
    const QString profile = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    switch (ProfileLock::tryAcquire(profile, profileLock)) {
    case ProfileLock::Outcome::acquired: break;
    case ProfileLock::Outcome::heldByAnotherCopy:
        qCritical().noquote() << ProfileLock::alreadyRunningMessage();
        return 1;
    case ProfileLock::Outcome::unavailable:
        qWarning().noquote() << "[Profile] the profile lock could not be made";
        break;
    }

    // libmpv refuses to start unless numbers are formatted the C way; Qt resets the locale.
    std::setlocale(LC_NUMERIC, "C");

    AppConfig::loadEnvironment();
    configureImageCacheForLowEnd();
    (void)PerfMonitor::instance();
    AppLifecycleManager::instance().attach();

    // The root scope of every shared service and controller. Made before the views so they
    // (and every handle QML holds) are destroyed first.
    ProviderContainer container;
    ProviderContainer::setRoot(&container);

    AppShell shell(container);
    if (!shell.load())
        return 1;
    return QGuiApplication::exec();
}
