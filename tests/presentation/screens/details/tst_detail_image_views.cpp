// The images of a detail page over a real local server: the poster's fallback icon shows without
// an address and after a failed load, never over the image or its loading spinner; the backdrop's
// placeholder shows without an address, while loading and after a failure, never over the image.

#include "performance/image_cache_policy.h"
#include "performance/low_end_network_image.h"
#include "support/scripted_http_server.h"
#include "support/solid_png.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <memory>

#include "qml_module_import.h"

namespace {

// Both images bind to the one address property of the root, so a single assignment starts both
// loads. It begins empty, which is the state the "no address" row checks.
const char *kDetailImagesQml = R"(
import QtQuick
import Orvane

Item {
    width: 400
    height: 600
    property string address: ""
    DetailBackdrop {
        anchors.fill: parent
        imageUrl: parent.address
        fallbackIcon: "movie"
    }
    DetailPosterCard {
        width: 120
        height: 180
        imageUrl: parent.address
        fallbackIcon: "movie"
    }
}
)";

} // namespace

class TestDetailImageViews : public QObject {
    Q_OBJECT

private slots:
    // The graphics API has to be chosen before the first Quick window exists. Software rendering
    // lets the test run without a GPU.
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
    void fallbacksFollowTheImage_data();
    void fallbacksFollowTheImage();
};

// While loading, the two views differ: the poster shows its spinner and no icon, the backdrop its
// placeholder.
void TestDetailImageViews::fallbacksFollowTheImage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("posterShows");
    QTest::addColumn<bool>("backdropPlaceholder");

    QTest::newRow("no address") << "" << "fallback" << true;
    QTest::newRow("image") << "/poster.png" << "image" << false;
    // No response is scripted for this path below, so the request is expected to end as a failed
    // load.
    QTest::newRow("missing") << "/missing.png" << "fallback" << true;
    QTest::newRow("loading") << "/slow.png" << "spinner" << true;
}

void TestDetailImageViews::fallbacksFollowTheImage()
{
    QFETCH(QString, path);
    QFETCH(QString, posterShows);
    QFETCH(bool, backdropPlaceholder);

    // Locals are destroyed in reverse order, so server and cache outlive the view, whose engine is
    // given a pointer to the cache.
    ScriptedHttpServer server;
    server.on("GET", "/poster.png", ScriptedResponse::bytes(TestSupport::solidPng({60, 90}, Qt::blue), "image/png"));
    // The reply never completes, which holds the loading state still for the checks.
    server.on("GET", "/slow.png", ScriptedResponse::hang());
    NetworkImageCache cache;
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    installLowEndNetworkImage(*view.engine(), &cache);
    QQmlComponent component(view.engine());
    component.setData(kDetailImagesQml, QUrl(QStringLiteral("qrc:/test/DetailImages.qml")));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    std::unique_ptr<QObject> rootObject(component.create());
    auto *root = qobject_cast<QQuickItem *>(rootObject.get());
    QVERIFY(root);
    // Sets only the visual parent that puts the item in the window; the unique_ptr still owns it
    // and deletes it before the view goes.
    root->setParentItem(view.contentItem());
    view.resize(400, 600);
    view.show();

    if (!path.isEmpty())
        root->setProperty("address", server.url(path).toString());
    QQuickItem *poster = root->findChild<QQuickItem *>(QStringLiteral("detailPosterImage"));
    QQuickItem *backdrop = root->findChild<QQuickItem *>(QStringLiteral("detailBackdropImage"));
    QQuickItem *icon = root->findChild<QQuickItem *>(QStringLiteral("detailPosterFallbackIcon"));
    QQuickItem *placeholder = root->findChild<QQuickItem *>(QStringLiteral("detailBackdropPlaceholder"));
    // The lookups go by object name, so renaming one in the QML ends the test here instead of at a
    // null pointer.
    QVERIFY(poster && backdrop && icon && placeholder);

    // Turns the expected look into the name of the poster property to wait for; the spinner goes
    // with showsPlaceholder.
    const char *state = posterShows == QLatin1String("image")      ? "showsImage"
                        : posterShows == QLatin1String("fallback") ? "showsFallback"
                                                                   : "showsPlaceholder";
    // Loading is asynchronous, so this polls while events run. The plain comparisons further down
    // rely on the state being reached.
    QTRY_VERIFY(poster->property(state).toBool());
    // The backdrop is a separate item with its own state, so the poster being ready does not prove
    // that it is.
    if (!path.isEmpty())
        QTRY_COMPARE(backdrop->property("showsImage").toBool(), !backdropPlaceholder);
    QCOMPARE(icon->isVisible(), posterShows == QLatin1String("fallback"));
    // Looks for the spinner object itself, not its visibility: outside loading it must not exist
    // at all.
    QCOMPARE(poster->findChild<QQuickItem *>(QStringLiteral("lowEndNetworkImageSpinner")) != nullptr,
             posterShows == QLatin1String("spinner"));
    QCOMPARE(placeholder->isVisible(), backdropPlaceholder);
    // The backdrop draws no spinner of its own.
    QVERIFY(!backdrop->findChild<QQuickItem *>(QStringLiteral("lowEndNetworkImageSpinner")));
    // The icon sits in the middle of the poster.
    QCOMPARE(icon->mapToItem(poster, QPointF(icon->width() / 2, icon->height() / 2)),
             QPointF(poster->width() / 2, poster->height() / 2));
}

// A QQuickView needs a GUI application, which this macro creates.
QTEST_MAIN(TestDetailImageViews)
#include "tst_detail_image_views.moc"
