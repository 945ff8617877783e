#include "platform/http/http_engine.h"
#include "presentation/live_tv/services/m3u_playlist_service.h"
#include "support/scripted_http_server.h"
#include "support/threaded_http_server.h"
#include "support/test_support.h"

#include <QCoroTask>
#include <QFile>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

#include <algorithm>
#include <vector>

using namespace TestSupport;

namespace {

constexpr int kEntries = 100000;

// A playlist of `entries` entries made from the real one in the test data, each copy with
// distinct names and URLs.
QByteArray largePlaylist(int entries)
{
    QFile file(testDataDir() + QStringLiteral("/m3u/free-tv-playlist-newest.m3u8"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    std::vector<std::pair<QByteArray, QByteArray>> pattern;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].startsWith("#EXTINF") && lines[i + 1].startsWith("http")) {
            pattern.emplace_back(lines[i].trimmed(), lines[i + 1].trimmed());
            ++i;
        }
    }
    QByteArray out = "#EXTM3U\n";
    if (pattern.empty())
        return {};
    out.reserve(qsizetype(entries) * 300);
    for (int n = 0; n < entries; ++n) {
        const auto &[info, url] = pattern[size_t(n) % pattern.size()];
        const QByteArray copy = QByteArray::number(n / qsizetype(pattern.size()));
        out += info + " " + copy + '\n' + url + (url.contains('?') ? "&copy=" : "?copy=") + copy + '\n';
    }
    return out;
}

} // namespace

// A 100,000-entry playlist loaded twice from a local server (on a thread of its own, so that
// its writes do not count) while a zero-interval timer on this thread notes the time between
// turns of the event loop. The first catalogue is handed to a worker to free as soon as it
// arrives, as its owner does when a list is replaced: nothing of it may be freed here. The
// longest gap is printed as a figure: a shared machine makes it no pass/fail.
class TestM3uPlaylistLoadGaps : public QObject {
    Q_OBJECT

private slots:
    void longestGapWhileLoading();
};

void TestM3uPlaylistLoadGaps::longestGapWhileLoading()
{
    const QByteArray body = largePlaylist(kEntries);
    QVERIFY(!body.isEmpty());
    const TestSupport::ThreadedHttpServer threaded([&body](ScriptedHttpServer &server) {
        server.on("GET", QStringLiteral("/tv.m3u"), ScriptedResponse::bytes(body, "audio/x-mpegurl"));
    });
    const ScriptedHttpServer &server = threaded.server();
    QVERIFY(server.isListening());
    const M3uLiveSourceConfig config{
        QStringLiteral("Server Playlist"), server.url(QStringLiteral("/tv.m3u")).toString(), {}};

    M3uPlaylistService service(std::make_shared<HttpEngine>());
    TestSupport::EventLoopGapMeter gaps;

    QCoro::Task<LiveCatalog> first = service.loadCatalog(config);
    LiveCatalog replaced = QCoro::waitFor(first);
    const qsizetype firstCount = replaced.channels.size();
    QFuture<void> freeing = QtConcurrent::run([old = std::move(replaced)]() mutable { old = LiveCatalog(); });
    QCoro::Task<LiveCatalog> second = service.loadCatalog(config);
    const LiveCatalog catalog = QCoro::waitFor(second);
    // Whatever the loads left for later turns of the event loop runs here, in the measured span.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    gaps.turn();
    gaps.stop();
    freeing.waitForFinished();

    qInfo("%d entries (%.1f MB) loaded twice: longest gap between event-loop turns %.1f ms over %d turns, %lld ms",
          kEntries, double(body.size()) / 1e6, gaps.longestMs(), gaps.turns(), gaps.elapsedMs());
    QCOMPARE(catalog.channels.size(), firstCount);
    QVERIFY(catalog.channels.size() > kEntries / 2);
    QCOMPARE(catalog.categories.first().name, QStringLiteral("All Channels"));
    QVERIFY(gaps.turns() > 0);

}

QTEST_GUILESS_MAIN(TestM3uPlaylistLoadGaps)
#include "tst_m3u_playlist_load_gaps.moc"
