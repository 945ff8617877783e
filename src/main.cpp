#include <QGuiApplication>
#include <QStandardPaths>

#include "platform/state/provider_container.h"
#include "platform/system/profile_lock.h"
#include "presentation/screens/app_root/app_shell.h"
#include "presentation/screens/app_root/app_start.h"

#include "qml_module_import.h"

int main(int argc, char *argv[])
{
    prepareGraphicsForStart();
    QGuiApplication app(argc, argv);
    nameApplication();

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

    startApplicationServices();

    // The root scope of every shared service and controller. Made before the views so they
    // (and every handle QML holds) are destroyed first.
    ProviderContainer container;
    ProviderContainer::setRoot(&container);

    AppShell shell(container);
    if (!shell.load())
        return 1;
    return QGuiApplication::exec();
}
