#include "performance/image_cache_policy.h"
#include "performance/low_end_network_image.h"
#include "platform/async/clock.h"
#include "support/scripted_http_server.h"
#include "support/solid_png.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "qml_module_import.h"

namespace {

QByteArray lowEndPng(QSize size) { return TestSupport::solidPng(size, Qt::green); }

// A view hosting one LowEndNetworkImage whose fallback is a Rectangle named "fallback".
const char *kCardQml = R"(
import QtQuick
import Orvane

Item {
    width: 200
    height: 300
    property alias image: image
    LowEndNetworkImage {
        id: image
        objectName: "image"
        anchors.fill: parent
        imageUrl: ""
        displayWidth: 120
        displayHeight: 180
        decodeWidth: 36
        decodeHeight: 54
        fallback: Component { Rectangle { objectName: "fallback"; color: "black" } }
    }
}
)";

QQuickItem *findNamed(QQuickItem *root, const QString &name) { return root->findChild<QQuickItem *>(name); }

QQuickItem *innerImage(QQuickItem *view)
{
    const auto images = view->findChildren<QQuickItem *>();
    for (QQuickItem *item : images) {
        if (item->inherits("QQuickImage"))
            return item;
    }
    return nullptr;
}

} // namespace

using namespace std::chrono_literals;

class TestLowEndNetworkImage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sourceOnlyForNetworkAddresses_data();
    void sourceOnlyForNetworkAddresses();
    void phasesFollowTheImageStatus_data();
    void phasesFollowTheImageStatus();
    void firstFrameFlagFollowsTheAddress();
    void viewLoadsShowsFallbackAndPlaceholder();
    void viewsScrollingPastTheLimitStayWithinIt();
    void stalledImageHostEndsInTheFallback_data();
    void stalledImageHostEndsInTheFallback();

private:
    struct Host {
        std::unique_ptr<QQuickView> view;
        QQuickItem *image = nullptr;
    };
    Host makeHost(NetworkImageCache &cache);
};

void TestLowEndNetworkImage::initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

void TestLowEndNetworkImage::sourceOnlyForNetworkAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("fetched");
    QTest::newRow("http") << QStringLiteral("http://img.example/p.jpg") << true;
    QTest::newRow("https upper-case scheme") << QStringLiteral("HTTPS://img.example/p.jpg") << true;
    QTest::newRow("padded with spaces and a byte-order mark")
        << QStringLiteral(" \uFEFFhttp://img.example/p.jpg ") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blank") << QStringLiteral("   ") << false;
    QTest::newRow("file") << QStringLiteral("file:///etc/hosts") << false;
    QTest::newRow("qrc") << QStringLiteral("qrc:/Orvane/assets/images/launch_image.png") << false;
    QTest::newRow("image provider") << QStringLiteral("image://lowend/1x1/aHR0cDovL2E") << false;
    QTest::newRow("no scheme") << QStringLiteral("img.example/p.jpg") << false;
}

void TestLowEndNetworkImage::sourceOnlyForNetworkAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, fetched);
    LowEndNetworkImageState state;
    state.setDecodeWidth(360);
    state.setDecodeHeight(540);
    state.setImageUrl(address);
    QCOMPARE(!state.source().isEmpty(), fetched);
    QCOMPARE(state.showsFallback(), !fetched);
    QCOMPARE(state.showsPlaceholder(), fetched);
    if (fetched)
        QVERIFY(state.source().toString().startsWith(QLatin1String("image://lowend/360x540/")));
}

void TestLowEndNetworkImage::phasesFollowTheImageStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("placeholder");
    QTest::addColumn<bool>("image");
    QTest::addColumn<bool>("fallback");
    QTest::newRow("not started") << int(LowEndNetworkImageState::Null) << true << false << false;
    QTest::newRow("loading") << int(LowEndNetworkImageState::Loading) << true << false << false;
    QTest::newRow("ready") << int(LowEndNetworkImageState::Ready) << false << true << false;
    QTest::newRow("failed") << int(LowEndNetworkImageState::Error) << false << false << true;
}

void TestLowEndNetworkImage::phasesFollowTheImageStatus()
{
    QFETCH(int, status);
    QFETCH(bool, placeholder);
    QFETCH(bool, image);
    QFETCH(bool, fallback);
    LowEndNetworkImageState state;
    state.setImageUrl(QStringLiteral("https://img.example/a.png"));
    state.setImageStatus(status);
    QCOMPARE(state.showsPlaceholder(), placeholder);
    QCOMPARE(state.showsImage(), image);
    QCOMPARE(state.showsFallback(), fallback);
    // Exactly one of the three is shown.
    QCOMPARE(int(placeholder) + int(image) + int(fallback), 1);
}

void TestLowEndNetworkImage::firstFrameFlagFollowsTheAddress()
{
    LowEndNetworkImageState state;
    QVERIFY(!state.firstFrameShown());
    state.setImageUrl(QStringLiteral("https://img.example/a.png"));
    state.setImageStatus(LowEndNetworkImageState::Loading);
    QVERIFY(!state.firstFrameShown());
    state.setImageStatus(LowEndNetworkImageState::Ready);
    QVERIFY(state.firstFrameShown());

    // The same address again changes nothing.
    QSignalSpy flag(&state, &LowEndNetworkImageState::firstFrameShownChanged);
    QSignalSpy source(&state, &LowEndNetworkImageState::sourceChanged);
    state.setImageUrl(QStringLiteral("https://img.example/a.png"));
    QVERIFY(state.firstFrameShown());
    QCOMPARE(flag.count(), 0);
    QCOMPARE(source.count(), 0);

    // A new address resets it until its own first frame.
    state.setImageUrl(QStringLiteral("https://img.example/b.png"));
    QVERIFY(!state.firstFrameShown());
    state.setImageStatus(LowEndNetworkImageState::Loading);
    state.setImageStatus(LowEndNetworkImageState::Ready);
    QVERIFY(state.firstFrameShown());

    // No first frame for an address that is never shown.
    state.setImageUrl(QString());
    state.setImageStatus(LowEndNetworkImageState::Null);
    state.setImageStatus(LowEndNetworkImageState::Ready);
    QVERIFY(!state.firstFrameShown());
}

TestLowEndNetworkImage::Host TestLowEndNetworkImage::makeHost(NetworkImageCache &cache)
{
    Host host;
    host.view = std::make_unique<QQuickView>();
    host.view->engine()->addImportPath(QStringLiteral("qrc:/"));
    installLowEndNetworkImage(*host.view->engine(), &cache);
    QQmlComponent component(host.view->engine());
    component.setData(kCardQml, QUrl(QStringLiteral("qrc:/test/Card.qml")));
    if (!component.isReady()) {
        qWarning() << component.errorString();
        return host;
    }
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (!root)
        return host;
    root->setParent(host.view->contentItem());
    root->setParentItem(host.view->contentItem());
    host.view->show();
    host.image = root->findChild<QQuickItem *>(QStringLiteral("image"));
    return host;
}

void TestLowEndNetworkImage::viewLoadsShowsFallbackAndPlaceholder()
{
    ScriptedHttpServer server;
    server.on("GET", "/poster.png", ScriptedResponse::bytes(lowEndPng({400, 600}), "image/png"));
    server.on("GET", "/slow.png", ScriptedResponse::hang());
    NetworkImageCache cache;
    Host host = makeHost(cache);
    QVERIFY(host.image);
    QQuickItem *image = host.image;

    // Empty address: the fallback at once, no request.
    QVERIFY(image->property("showsFallback").toBool());
    QVERIFY(findNamed(image, QStringLiteral("fallback")));
    QCOMPARE(image->implicitWidth(), 120.0);
    QCOMPARE(image->implicitHeight(), 180.0);

    // A reachable poster: decoded at 36 x 54 and shown.
    image->setProperty("imageUrl", server.url("/poster.png").toString());
    QTRY_VERIFY(image->property("showsImage").toBool());
    QVERIFY(image->property("firstFrameShown").toBool());
    QVERIFY(!findNamed(image, QStringLiteral("fallback")));
    QQuickItem *inner = innerImage(image);
    QVERIFY(inner);
    QCOMPARE(QSizeF(inner->implicitWidth(), inner->implicitHeight()), QSizeF(36, 54));
    QVERIFY(cache.contains(server.url("/poster.png"), {36, 54}));
    QCOMPARE(inner->property("fillMode").toInt(), 2); // Image.PreserveAspectCrop
    QCOMPARE(cache.currentSize(), 1);
    QCOMPARE(server.requestCount("GET", "/poster.png"), 1);

    // Still downloading: the default placeholder, an 18 x 18 spinner centred in the box.
    image->setProperty("imageUrl", server.url("/slow.png").toString());
    QVERIFY(!image->property("firstFrameShown").toBool());
    QTRY_COMPARE(server.requestCount("GET", "/slow.png"), 1);
    QVERIFY(image->property("showsPlaceholder").toBool());
    QQuickItem *spinner = findNamed(image, QStringLiteral("lowEndNetworkImageSpinner"));
    QVERIFY(spinner);
    QCOMPARE(spinner->size(), QSizeF(18, 18));
    const QPointF centre = spinner->mapToItem(image, QPointF(9, 9));
    QCOMPARE(centre, QPointF(image->width() / 2, image->height() / 2));

    // 404: the fallback after the failure.
    image->setProperty("imageUrl", server.url("/missing.png").toString());
    QTRY_VERIFY(image->property("showsFallback").toBool());
    QVERIFY(findNamed(image, QStringLiteral("fallback")));
    QVERIFY(!image->property("firstFrameShown").toBool());
    QCOMPARE(server.requestCount("GET", "/missing.png"), 1);

    // Back to an empty address: fallback, and no further request of any kind.
    const int before = server.requestCount();
    image->setProperty("imageUrl", QString());
    QVERIFY(image->property("showsFallback").toBool());
    QTest::qWait(50);
    QCOMPARE(server.requestCount(), before);
}

void TestLowEndNetworkImage::viewsScrollingPastTheLimitStayWithinIt()
{
    ScriptedHttpServer server;
    server.setHandler([](const RecordedRequest &) { return ScriptedResponse::bytes(lowEndPng({8, 12}), "image/png"); });
    NetworkImageCache cache;
    cache.setMaximumSize(5);
    Host host = makeHost(cache);
    QVERIFY(host.image);

    for (int i = 0; i < 8; ++i) {
        host.image->setProperty("imageUrl", server.url(QStringLiteral("/p/%1.png").arg(i)).toString());
        QTRY_VERIFY(host.image->property("showsImage").toBool());
        QVERIFY(cache.currentSize() <= 5);
    }
    QCOMPARE(cache.currentSize(), 5);
    QCOMPARE(cache.currentSizeBytes(), qint64(5) * 36 * 54 * 4);
    QVERIFY(!cache.contains(server.url(QStringLiteral("/p/2.png")), {36, 54}));
    QVERIFY(cache.contains(server.url(QStringLiteral("/p/3.png")), {36, 54}));
}

void TestLowEndNetworkImage::stalledImageHostEndsInTheFallback_data()
{
    QTest::addColumn<ScriptedResponse>("response");
    QTest::newRow("no reply at all") << ScriptedResponse::hang();
    QTest::newRow("headers, then no body")
        << ScriptedResponse::bytes(lowEndPng({40, 60}), "image/png").withDelayBeforeBody(1h);
}

// A host that accepts the request and then stalls: the placeholder for 20 s, then the fallback.
void TestLowEndNetworkImage::stalledImageHostEndsInTheFallback()
{
    QFETCH(ScriptedResponse, response);
    VirtualClock clock;
    ClockOverride use(clock);
    ScriptedHttpServer server;
    server.on("GET", "/stalled.png", response);
    NetworkImageCache cache;
    Host host = makeHost(cache);
    QVERIFY(host.image);

    host.image->setProperty("imageUrl", server.url("/stalled.png").toString());
    QTRY_COMPARE(server.requestCount("GET", "/stalled.png"), 1);
    QCOMPARE(cache.pendingDownloads(), 1);
    clock.advance(19s);
    QTest::qWait(20);
    QVERIFY(host.image->property("showsPlaceholder").toBool());
    clock.advance(1s);
    QTRY_VERIFY(host.image->property("showsFallback").toBool());
    QVERIFY(findNamed(host.image, QStringLiteral("fallback")));
    QCOMPARE(cache.pendingDownloads(), 0);
    QVERIFY(!cache.contains(server.url("/stalled.png"), {36, 54}));
}

QTEST_MAIN(TestLowEndNetworkImage)
#include "tst_low_end_network_image.moc"
