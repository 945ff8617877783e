#include "performance/image_cache_policy.h"
#include "performance/low_end_network_image.h"
#include "support/scripted_http_server.h"

#include <QBuffer>
#include <QImage>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <algorithm>
#include <optional>

namespace {

QByteArray encodeImage(QSize size, const char *format, QColor colour = Qt::red)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray png(QSize size) { return encodeImage(size, "PNG"); }

ScriptedResponse pngResponse(QSize size) { return ScriptedResponse::bytes(png(size), "image/png"); }

// Collects the one answer of a request.
struct Answer {
    std::shared_ptr<std::optional<NetworkImageResult>> result = std::make_shared<std::optional<NetworkImageResult>>();

    NetworkImageCallback callback() const
    {
        return [result = result](const NetworkImageResult &r) { *result = r; };
    }
    [[nodiscard]] bool arrived() const { return result->has_value(); }
    [[nodiscard]] const NetworkImageResult &value() const { return **result; }
};

// Requests `url` and waits for its answer.
NetworkImageResult load(NetworkImageCache &cache, const QUrl &url, QSize decodeSize)
{
    Answer answer;
    cache.request(url, decodeSize, answer.callback());
    if (!QTest::qWaitFor([&] { return answer.arrived(); }, 5000))
        return {{}, QStringLiteral("no answer")};
    return answer.value();
}

} // namespace

class TestImageCachePolicy : public QObject {
    Q_OBJECT

private slots:
    void lowEndLimits();
    void decodesAtRequestedSize_data();
    void decodesAtRequestedSize();
    void unfetchableAddressesMakeNoRequest_data();
    void unfetchableAddressesMakeNoRequest();
    void failuresAreReportedAndNotCached_data();
    void failuresAreReportedAndNotCached();
    void identicalRequestsShareOneDownload();
    void cancelledRequestsStopTheDownload();
    void evictsLeastRecentlyUsedByCount();
    void evictsLeastRecentlyUsedByBytes();
    void manyPostersStayWithinTheCountLimit();
    void clearEmptiesTheCache();
    void clearDuringDownloadDoesNotRefill();
    void providerServesDecodedImages();
    void providerReportsFailuresWithoutTheAddress();
};

void TestImageCachePolicy::lowEndLimits()
{
    configureImageCacheForLowEnd();
    QCOMPARE(NetworkImageCache::instance().maximumSize(), 200);
    QCOMPARE(NetworkImageCache::instance().maximumSizeBytes(), qint64(62914560));
}

void TestImageCachePolicy::decodesAtRequestedSize_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QSize>("decode");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("poster png") << png({400, 600}) << QSize(360, 540) << QSize(360, 540);
    QTest::newRow("backdrop jpeg") << encodeImage({1920, 1080}, "JPEG") << QSize(1280, 720) << QSize(1280, 720);
    QTest::newRow("still upscaled exactly") << png({84, 48}) << QSize(168, 96) << QSize(168, 96);
    QTest::newRow("aspect not kept when both given") << png({400, 400}) << QSize(100, 50) << QSize(100, 50);
    QTest::newRow("width only keeps aspect") << png({400, 600}) << QSize(100, 0) << QSize(100, 150);
    QTest::newRow("height only keeps aspect") << encodeImage({400, 600}, "JPEG") << QSize(0, 60) << QSize(40, 60);
    QTest::newRow("no decode size is full size") << png({30, 20}) << QSize(0, 0) << QSize(30, 20);
}

void TestImageCachePolicy::decodesAtRequestedSize()
{
    QFETCH(QByteArray, body);
    QFETCH(QSize, decode);
    QFETCH(QSize, expected);

    ScriptedHttpServer server;
    server.on("GET", "/poster", ScriptedResponse::bytes(body, "application/octet-stream"));
    NetworkImageCache cache;
    const NetworkImageResult result = load(cache, server.url("/poster"), decode);
    QVERIFY2(result.isOk(), qPrintable(result.error));
    QCOMPARE(result.image.size(), expected);
    QVERIFY(cache.contains(server.url("/poster"), decode));
    QCOMPARE(cache.currentSizeBytes(), result.image.sizeInBytes());
}

void TestImageCachePolicy::unfetchableAddressesMakeNoRequest_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << QString();
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd");
    QTest::newRow("ftp") << QStringLiteral("ftp://%1/a.png");
    QTest::newRow("qrc") << QStringLiteral("qrc:/Orvane/assets/a.png");
    QTest::newRow("data") << QStringLiteral("data:image/png;base64,iVBORw0KGgo=");
    QTest::newRow("no host") << QStringLiteral("http:///a.png");
    QTest::newRow("relative") << QStringLiteral("/a.png");
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)");
}

void TestImageCachePolicy::unfetchableAddressesMakeNoRequest()
{
    QFETCH(QString, address);
    ScriptedHttpServer server;
    server.setHandler([](const RecordedRequest &) { return pngResponse({10, 10}); });
    const QString url = address.contains(QLatin1String("%1"))
                            ? address.arg(QStringLiteral("127.0.0.1:%1").arg(server.port()))
                            : address;

    NetworkImageCache cache;
    Answer answer;
    cache.request(QUrl(url), {36, 54}, answer.callback());
    // Answered inside the call, as a failure.
    QVERIFY(answer.arrived());
    QVERIFY(!answer.value().isOk());
    QCOMPARE(lowEndImageSource(url, {36, 54}), QUrl());
    QCOMPARE(cache.pendingDownloads(), 0);
    QTest::qWait(50);
    QCOMPARE(server.requestCount(), 0);
}

void TestImageCachePolicy::failuresAreReportedAndNotCached_data()
{
    QTest::addColumn<ScriptedResponse>("response");
    QTest::newRow("404") << ScriptedResponse::statusOnly(404);
    QTest::newRow("500 with an image body") << ScriptedResponse::bytes(png({10, 10}), "image/png", 500);
    QTest::newRow("garbage body") << ScriptedResponse::bytes("<html>not an image</html>", "image/png");
    QTest::newRow("empty body") << ScriptedResponse::bytes({}, "image/png");
    QTest::newRow("truncated png") << ScriptedResponse::bytes(png({200, 200}).left(60), "image/png");
    QTest::newRow("redirect to a file") << ScriptedResponse::redirect("file:///etc/hosts");
    QTest::newRow("connection reset") << ScriptedResponse::resetMidBody(png({200, 200}), 40);
}

void TestImageCachePolicy::failuresAreReportedAndNotCached()
{
    QFETCH(ScriptedResponse, response);
    ScriptedHttpServer server;
    server.onSequence("GET", "/p.png", {response, pngResponse({20, 30})});
    NetworkImageCache cache;

    const NetworkImageResult failed = load(cache, server.url("/p.png"), {20, 30});
    QVERIFY(!failed.isOk());
    QVERIFY(!failed.error.isEmpty());
    QCOMPARE(cache.currentSize(), 0);

    // The failure was not kept: the next request goes to the server again and succeeds.
    const NetworkImageResult retried = load(cache, server.url("/p.png"), {20, 30});
    QVERIFY2(retried.isOk(), qPrintable(retried.error));
    QCOMPARE(server.requestCount("GET", "/p.png"), 2);
    QCOMPARE(cache.currentSize(), 1);
}

void TestImageCachePolicy::identicalRequestsShareOneDownload()
{
    ScriptedHttpServer server;
    server.on("GET", "/shared.png", pngResponse({80, 120}));
    NetworkImageCache cache;
    const QUrl url = server.url("/shared.png");

    QList<Answer> answers(3);
    for (const Answer &a : answers)
        cache.request(url, {40, 60}, a.callback());
    Answer otherSize;
    cache.request(url, {20, 30}, otherSize.callback());
    QCOMPARE(cache.pendingDownloads(), 2);

    QVERIFY(QTest::qWaitFor([&] {
        return otherSize.arrived()
               && std::all_of(answers.begin(), answers.end(), [](const Answer &a) { return a.arrived(); });
    }));
    for (const Answer &a : answers) {
        QVERIFY(a.value().isOk());
        QCOMPARE(a.value().image.size(), QSize(40, 60));
    }
    QCOMPARE(otherSize.value().image.size(), QSize(20, 30));
    // One download per decode size; a later request is a cache hit.
    QCOMPARE(server.requestCount("GET", "/shared.png"), 2);
    QVERIFY(load(cache, url, {40, 60}).isOk());
    QCOMPARE(server.requestCount("GET", "/shared.png"), 2);
}

void TestImageCachePolicy::cancelledRequestsStopTheDownload()
{
    ScriptedHttpServer server;
    server.onSequence("GET", "/slow.png", {ScriptedResponse::hang(), pngResponse({10, 10})});
    NetworkImageCache cache;
    const QUrl url = server.url("/slow.png");

    bool called = false;
    const quint64 first = cache.request(url, {10, 10}, [&](const NetworkImageResult &) { called = true; });
    const quint64 second = cache.request(url, {10, 10}, [&](const NetworkImageResult &) { called = true; });
    QTRY_COMPARE(server.requestCount(), 1);

    cache.cancel(first);
    QCOMPARE(cache.pendingDownloads(), 1);
    cache.cancel(second);
    QCOMPARE(cache.pendingDownloads(), 0);
    QTest::qWait(50);
    QVERIFY(!called);

    // A new request starts a new download.
    QVERIFY(load(cache, url, {10, 10}).isOk());
    QCOMPARE(server.requestCount(), 2);
}

void TestImageCachePolicy::evictsLeastRecentlyUsedByCount()
{
    ScriptedHttpServer server;
    server.setHandler([](const RecordedRequest &) { return pngResponse({10, 10}); });
    NetworkImageCache cache;
    cache.setMaximumSize(3);
    const QSize size(10, 10);
    const auto url = [&](const char *name) { return server.url(QStringLiteral("/%1.png").arg(QLatin1String(name))); };

    for (const char *name : {"a", "b", "c"})
        QVERIFY(load(cache, url(name), size).isOk());
    QCOMPARE(cache.currentSize(), 3);

    // Using "a" again (a hit, no request) makes "b" the least recently used.
    QVERIFY(load(cache, url("a"), size).isOk());
    QCOMPARE(server.requestCount(), 3);
    QVERIFY(load(cache, url("d"), size).isOk());

    QCOMPARE(cache.currentSize(), 3);
    QVERIFY(cache.contains(url("a"), size));
    QVERIFY(!cache.contains(url("b"), size));
    QVERIFY(cache.contains(url("c"), size));
    QVERIFY(cache.contains(url("d"), size));

    // Lowering the limit evicts at once, oldest first.
    cache.setMaximumSize(1);
    QCOMPARE(cache.currentSize(), 1);
    QVERIFY(cache.contains(url("d"), size));
    QCOMPARE(cache.currentSizeBytes(), qint64(10 * 10 * 4));

    // 0 keeps nothing but still delivers.
    cache.setMaximumSize(0);
    QVERIFY(load(cache, url("e"), size).isOk());
    QCOMPARE(cache.currentSize(), 0);
    QCOMPARE(cache.currentSizeBytes(), 0);
}

void TestImageCachePolicy::evictsLeastRecentlyUsedByBytes()
{
    ScriptedHttpServer server;
    server.setHandler([](const RecordedRequest &) { return pngResponse({50, 50}); });
    NetworkImageCache cache;
    cache.setMaximumSizeBytes(100 * 100 * 4 + 50 * 50 * 4);
    const auto url = [&](int n) { return server.url(QStringLiteral("/%1.png").arg(n)); };

    // 100x100 ARGB32 = 40000 bytes; 50x50 = 10000 bytes.
    QVERIFY(load(cache, url(1), {100, 100}).isOk());
    QVERIFY(load(cache, url(2), {50, 50}).isOk());
    QCOMPARE(cache.currentSizeBytes(), qint64(50000));
    QVERIFY(load(cache, url(3), {50, 50}).isOk());
    // Over the byte limit: the oldest (the big one) goes.
    QCOMPARE(cache.currentSize(), 2);
    QCOMPARE(cache.currentSizeBytes(), qint64(20000));
    QVERIFY(!cache.contains(url(1), {100, 100}));

    // An image larger than the whole limit is delivered but not kept, and evicts nothing.
    const NetworkImageResult huge = load(cache, url(4), {200, 200});
    QVERIFY(huge.isOk());
    QVERIFY(!cache.contains(url(4), {200, 200}));
    QCOMPARE(cache.currentSize(), 2);
}

void TestImageCachePolicy::manyPostersStayWithinTheCountLimit()
{
    ScriptedHttpServer server;
    server.setHandler([](const RecordedRequest &) { return pngResponse({4, 6}); });
    NetworkImageCache cache;
    cache.setMaximumSize(kLowEndImageCacheMaximumSize);
    cache.setMaximumSizeBytes(kLowEndImageCacheMaximumSizeBytes);

    // A grid scrolled past 230 posters, a screenful (12) loading at a time.
    QList<Answer> answers;
    for (int i = 0; i < 230; ++i) {
        answers.append(Answer{});
        cache.request(server.url(QStringLiteral("/poster/%1.png").arg(i)), {36, 54}, answers.last().callback());
        if (i % 12 == 11 || i == 229)
            QVERIFY(QTest::qWaitFor([&] {
                return std::all_of(answers.begin(), answers.end(), [](const Answer &a) { return a.arrived(); });
            }));
        QVERIFY(cache.currentSize() <= 200);
    }
    QCOMPARE(cache.currentSize(), 200);
    QCOMPARE(cache.currentSizeBytes(), qint64(200) * 36 * 54 * 4);
    // Within one screenful the order of arrival varies; across screenfuls the oldest went first.
    for (int i = 0; i < 230; ++i) {
        const bool kept = cache.contains(server.url(QStringLiteral("/poster/%1.png").arg(i)), {36, 54});
        if (i < 24)
            QVERIFY2(!kept, qPrintable(QString::number(i)));
        else if (i >= 36)
            QVERIFY2(kept, qPrintable(QString::number(i)));
    }
}

void TestImageCachePolicy::clearEmptiesTheCache()
{
    ScriptedHttpServer server;
    server.setHandler([](const RecordedRequest &) { return pngResponse({10, 10}); });
    NetworkImageCache cache;
    QVERIFY(load(cache, server.url("/a.png"), {10, 10}).isOk());
    QVERIFY(load(cache, server.url("/b.png"), {10, 10}).isOk());
    QCOMPARE(cache.currentSize(), 2);

    QSignalSpy changed(&cache, &NetworkImageCache::sizeChanged);
    cache.clear();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(cache.currentSize(), 0);
    QCOMPARE(cache.currentSizeBytes(), 0);
    QVERIFY(load(cache, server.url("/a.png"), {10, 10}).isOk());
    QCOMPARE(server.requestCount(), 3);
    QCOMPARE(cache.currentSize(), 1);
}

void TestImageCachePolicy::clearDuringDownloadDoesNotRefill()
{
    ScriptedHttpServer server;
    server.on("GET", "/a.png", pngResponse({10, 10}));
    NetworkImageCache cache;
    Answer answer;
    cache.request(server.url("/a.png"), {10, 10}, answer.callback());
    cache.clear();
    QTRY_VERIFY(answer.arrived());
    QVERIFY(answer.value().isOk());
    QCOMPARE(cache.currentSize(), 0);
}

namespace {

// Asks the provider as the toolkit's loader does and waits for the response.
struct ProviderAnswer {
    QImage image;
    QString error;
    bool finished = false;
};

ProviderAnswer askProvider(LowEndImageProvider &provider, const QUrl &source)
{
    ProviderAnswer answer;
    const QString prefix = QStringLiteral("image://lowend/");
    const QString text = source.toString();
    std::unique_ptr<QQuickImageResponse> response(
        provider.requestImageResponse(text.startsWith(prefix) ? text.mid(prefix.size()) : text, QSize(999, 999)));
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    if (finished.isEmpty() && !finished.wait(5000))
        return answer;
    answer.finished = true;
    answer.error = response->errorString();
    if (std::unique_ptr<QQuickTextureFactory> factory{response->textureFactory()})
        answer.image = factory->image();
    return answer;
}

} // namespace

void TestImageCachePolicy::providerServesDecodedImages()
{
    ScriptedHttpServer server;
    server.on("GET", "/still.jpg", ScriptedResponse::bytes(encodeImage({336, 192}, "JPEG", Qt::blue), "image/jpeg"));
    NetworkImageCache cache;
    LowEndImageProvider provider(&cache);

    // Query and credentials in the address survive the trip through the source.
    const QString address = server.url("/still.jpg?token=abc&x=a%20b").toString();
    const QUrl source = lowEndImageSource(address, {168, 96});
    QCOMPARE(source.scheme(), QStringLiteral("image"));
    QCOMPARE(source.host(), QStringLiteral("lowend"));

    const ProviderAnswer answer = askProvider(provider, source);
    QVERIFY(answer.finished);
    QVERIFY2(answer.error.isEmpty(), qPrintable(answer.error));
    // The decode size comes from the source, not from the toolkit's requested size.
    QCOMPARE(answer.image.size(), QSize(168, 96));
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(server.requests().at(0).query.queryItemValue("token"), QStringLiteral("abc"));
    QCOMPARE(server.requests().at(0).query.queryItemValue("x", QUrl::FullyDecoded), QStringLiteral("a b"));

    // Served from the cache the second time.
    QCOMPARE(askProvider(provider, source).image.size(), QSize(168, 96));
    QCOMPARE(server.requestCount(), 1);
}

void TestImageCachePolicy::providerReportsFailuresWithoutTheAddress()
{
    ScriptedHttpServer server;
    NetworkImageCache cache;
    LowEndImageProvider provider(&cache);

    const QString address =
        QStringLiteral("http://bob:secret@127.0.0.1:%1/missing.png?password=hunter2").arg(server.port());
    const ProviderAnswer missing = askProvider(provider, lowEndImageSource(address, {36, 54}));
    QVERIFY(missing.finished);
    QVERIFY(missing.image.isNull());
    QVERIFY(!missing.error.isEmpty());
    QVERIFY(!missing.error.contains(QLatin1String("secret")));
    QVERIFY(!missing.error.contains(QLatin1String("hunter2")));
    QCOMPARE(server.requestCount(), 1);

    // A malformed id, or a scheme smuggled into one, fails without a request.
    const QByteArray fileUrl = QByteArray("file:///etc/passwd").toBase64(QByteArray::Base64UrlEncoding);
    for (const QString &id : {QStringLiteral("garbage"), QStringLiteral("10x10/%%%"),
                              QStringLiteral("10x10/") + QString::fromLatin1(fileUrl)}) {
        const ProviderAnswer bad = askProvider(provider, QUrl(QStringLiteral("image://lowend/") + id));
        QVERIFY2(bad.finished, qPrintable(id));
        QVERIFY(bad.image.isNull());
        QVERIFY(!bad.error.isEmpty());
    }
    QCOMPARE(server.requestCount(), 1);
}

QTEST_MAIN(TestImageCachePolicy)
#include "tst_image_cache_policy.moc"
