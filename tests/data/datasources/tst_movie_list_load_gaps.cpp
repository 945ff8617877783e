#include "core/network/xtream_http_client.h"
#include "data/datasources/xtream_remote_data_source_impl.h"
#include "support/scripted_http_server.h"
#include "support/threaded_http_server.h"

#include <QCoroTask>
#include <QtTest>

#include <algorithm>

using namespace TestSupport;

namespace {

constexpr int kMovies = 100000;

// A "get_vod_streams" reply shaped like a real panel's: about 470 bytes per title.
QByteArray movieReply(int count)
{
    QByteArray out;
    out.reserve(qsizetype(count) * 480);
    out += '[';
    for (int i = 0; i < count; ++i) {
        const QByteArray id = QByteArray::number(100000 + i);
        const QByteArray n = QByteArray::number(i);
        if (i)
            out += ',';
        out += "{\"num\":" + n + ",\"name\":\"Movie " + n + " (" + QByteArray::number(1950 + i % 76)
               + ")\",\"stream_type\":\"movie\",\"stream_id\":" + id
               + ",\"stream_icon\":\"https:\\/\\/image.tmdb.org\\/t\\/p\\/w600_and_h900_bestv2\\/" + id
               + ".jpg\",\"rating\":\"" + QByteArray::number(1 + i % 9) + "." + QByteArray::number(i % 10)
               + "\",\"added\":\"1700000000\",\"is_adult\":\"0\",\"category_id\":\"" + QByteArray::number(1 + i % 120)
               + "\",\"category_name\":\"Drama\",\"container_extension\":\"mkv\",\"custom_sid\":null"
                 ",\"direct_source\":\"\",\"plot\":\"A story about number "
               + n
               + " and the people around it.\",\"cast\":\"Anna Berg, Tom Price\",\"director\":\"Mei Lin\""
                 ",\"genre\":\"Drama, Crime\",\"releaseDate\":\"2001-05-1"
               + QByteArray::number(i % 10) + "\",\"duration\":\"01:" + QByteArray::number(10 + i % 50)
               + ":00\",\"youtube_trailer\":\"\",\"episode_run_time\":\"" + QByteArray::number(80 + i % 80) + "\"}";
    }
    out += ']';
    return out;
}

} // namespace

// A 100,000-title list loaded from a local server (on a thread of its own, so that its writes
// do not count) while a zero-interval timer on this thread notes the time between turns of the
// event loop. The longest gap is printed as a figure: a shared machine makes it no pass/fail.
class TestMovieListLoadGaps : public QObject {
    Q_OBJECT

private slots:
    void longestGapWhileLoading();
};

void TestMovieListLoadGaps::longestGapWhileLoading()
{
    const QByteArray body = movieReply(kMovies);
    const TestSupport::ThreadedHttpServer threaded([&body](ScriptedHttpServer &server) {
        server.on("GET", QStringLiteral("/player_api.php"), ScriptedResponse::json(body));
    });
    QVERIFY(threaded.server().isListening());
    const QString baseUrl = threaded.server().baseUrl();

    XtreamRemoteDataSourceImpl::Options options;
    options.currentYear = [] { return 2026; };
    XtreamRemoteDataSourceImpl source(std::make_shared<XtreamHttpClient>(), options);
    const AuthCredentials account{baseUrl, QStringLiteral("viewer"), QStringLiteral("secret")};

    TestSupport::EventLoopGapMeter gaps;
    QCoro::Task<QList<MovieItem>> loading = source.getMovieItems(account);
    const QList<MovieItem> movies = QCoro::waitFor(loading);
    gaps.stop();

    qInfo("%d movies (%.1f MB): longest gap between event-loop turns %.1f ms over %d turns, load %lld ms", kMovies,
          double(body.size()) / 1e6, gaps.longestMs(), gaps.turns(), gaps.elapsedMs());
    QCOMPARE(movies.size(), kMovies);
    QCOMPARE(movies.first().id, 100000);
    QCOMPARE(movies.last().title, QStringLiteral("Movie %1 (%2)").arg(kMovies - 1).arg(1950 + (kMovies - 1) % 76));
    QCOMPARE(movies.last().streamUrl,
             baseUrl + QStringLiteral("/movie/viewer/secret/%1.mkv").arg(100000 + kMovies - 1));
    QVERIFY(gaps.turns() > 0);

}

QTEST_GUILESS_MAIN(TestMovieListLoadGaps)
#include "tst_movie_list_load_gaps.moc"
