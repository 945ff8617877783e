// Variant ranking, audio acceptability, the conversions to the player's types and the failure texts.

#include "core/errors/app_exception.h"
#include "platform/async/with_timeout.h"
#include "platform/http/http_types.h"
#include "presentation/controllers/live_playback_rules.h"
#include "presentation/playback/state_error.h"

#include <QTest>

using namespace std::chrono_literals;

// Checks the rules behind live playback: how variants are scored and ordered, which audio is
// refused, how headers, format hints and URLs become the player's types, and which text a failure
// shows. The builders below make variants and channels with just the fields a row needs, and
// table-driven tests feed them to the rules row by row. A lower score means a better variant, so
// the score table explains the order table. The two declarations let variants and exception
// pointers pass through the QVariant storage behind Qt Test's data columns.
Q_DECLARE_METATYPE(LiveStreamVariant)
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// The id doubles as the label, and quality, codec and the fallback flag keep their defaults, so a
// row's score comes from the URL, hint and metadata it names. The wrappers below take a variant by
// value and return the changed copy, which lets a row nest them.
LiveStreamVariant variant(const QString &id, const QString &url,
                          LiveStreamFormatHint hint = LiveStreamFormatHint::unknown, LiveMetadata metadata = {})
{
    LiveStreamVariant v;
    v.id = id;
    v.url = url;
    v.label = id;
    v.formatHint = hint;
    v.metadata = std::move(metadata);
    return v;
}

LiveStreamVariant withQuality(LiveStreamVariant v, const QString &quality)
{
    v.qualityLabel = quality;
    return v;
}

LiveStreamVariant withCodec(LiveStreamVariant v, const QString &codec)
{
    v.codecLabel = codec;
    return v;
}

LiveStreamVariant fallback(LiveStreamVariant v)
{
    v.isFallback = true;
    return v;
}

// The channel has an id and a stream URL of its own even when the variant list is empty. The last
// row of order_data relies on the id c1 set here.
LiveChannel channelWith(QList<LiveStreamVariant> variants)
{
    LiveChannel c;
    c.setId(QStringLiteral("c1"));
    c.setStreamUrl(QStringLiteral("http://tv.example/c1.m3u8"));
    c.setStreamVariants(std::move(variants));
    return c;
}

// The exception is stored with its static type E, so a row must pass the concrete class: handing
// over a base reference would slice it and the text rules would see another type.
template <typename E>
std::exception_ptr errorOf(E e)
{
    return std::make_exception_ptr(std::move(e));
}

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data. A QFETCH must
// repeat the column's name and type exactly, otherwise the row fails before the rule is called.
class TestLivePlaybackRules : public QObject {
    Q_OBJECT

private slots:
    void score_data()
    {
        QTest::addColumn<LiveStreamVariant>("v");
        QTest::addColumn<int>("score");
        const QString plain = QStringLiteral("http://tv.example/live/1");
        // The best score in this table: hint and extension both point to HLS, and -28 sorts ahead
        // of the other rows here.
        QTest::newRow("hls m3u8 url") << variant("a", "http://tv.example/a.m3u8", LiveStreamFormatHint::hls) << -28;
        QTest::newRow("fallback ts") << fallback(variant("b", "http://tv.example/b.ts", LiveStreamFormatHint::other))
                                     << 11;
        QTest::newRow("dash") << variant("d", plain, LiveStreamFormatHint::dash) << 10;
        QTest::newRow("smooth streaming") << variant("s", plain, LiveStreamFormatHint::ss) << 12;
        QTest::newRow("unknown mp4") << variant("m", "http://tv.example/m.mp4") << 12;
        // The mixed case is deliberate input: the strategy must still be recognised. The plain URL
        // alone counts 6, as the sums further down spell out, so -2 means this strategy takes off
        // 8, while direct_source adds 6.
        QTest::newRow("xtream path strategy") << variant("x", plain, LiveStreamFormatHint::unknown,
                                                         {{QStringLiteral("strategy"), QStringLiteral("Xtream_Path")}})
                                              << -2;
        QTest::newRow("direct source strategy") << variant(
            "y", plain, LiveStreamFormatHint::unknown, {{QStringLiteral("strategy"), QStringLiteral("direct_source")}})
                                                << 12;
        // The URL ends in m3u8 but the metadata says TS. The result is 10, far from the HLS
        // figures, so the metadata extension is the one that counts, whatever its case.
        QTest::newRow("metadata extension wins over the url")
            << variant("e", "http://tv.example/e.m3u8", LiveStreamFormatHint::unknown,
                       {{QStringLiteral("extension"), QStringLiteral("TS")}})
            << 10;
        // Both marks are in the label, yet only the larger one is counted: 6 for the plain URL
        // plus 45 gives 51. Adding a second mark on top would break the row.
        QTest::newRow("8k beats 4k") << withQuality(variant("q", plain), QStringLiteral("8K 4K")) << 51;
        // No quality label is set, so the width and height in the metadata have to supply the
        // mark: 6 + 32 = 38.
        QTest::newRow("uhd from resolution") << variant("r", plain, LiveStreamFormatHint::unknown,
                                                        {{QStringLiteral("resolution"), QStringLiteral("3840x2160")}})
                                             << 38;
        QTest::newRow("1440") << withQuality(variant("q", plain), QStringLiteral("1440p")) << 24;
        QTest::newRow("fhd") << withQuality(variant("q", plain), QStringLiteral("FHD")) << 14;
        QTest::newRow("720") << withQuality(variant("q", plain), QStringLiteral("720p")) << 8;
        QTest::newRow("hd") << withQuality(variant("q", plain), QStringLiteral("HD")) << 8;
        // H.264 is the one codec label here that improves a variant: 6 - 24 = -18, against 28 for
        // HEVC and 34 for VP9.
        QTest::newRow("h264") << withCodec(variant("c", plain), QStringLiteral("H.264")) << -18;
        QTest::newRow("hevc") << withCodec(variant("c", plain), QStringLiteral("HEVC")) << 28;
        QTest::newRow("vp9") << withCodec(variant("c", plain), QStringLiteral("VP9")) << 34;
        // Written as a sum to show the parts: 6 for the plain URL, 34 for AV1 found in the codecs
        // list, and 12 taken off for the AAC entry beside it.
        QTest::newRow("av1 from codecs") << variant(
            "c", plain, LiveStreamFormatHint::unknown,
            {{QStringLiteral("codecs"), QStringLiteral("av01.0.08M.08,mp4a.40.2")}})
                                         << 6 + 34 - 12;
        // The name eac3 also contains ac3, so both penalties apply: 6 + 14 + 10 = 30. Making the
        // two matches exclusive would change the ranking.
        QTest::newRow("eac3 scores both ac-3 rows") << variant("a", plain, LiveStreamFormatHint::unknown,
                                                               {{QStringLiteral("audioCodec"), QStringLiteral("eac3")}})
                                                    << 6 + 14 + 10;
        // This row and its neighbours put the audio codec under three different metadata keys,
        // audioCodec, acodec and audio_codec, so each spelling has to be read.
        QTest::newRow("dts") << variant("a", plain, LiveStreamFormatHint::unknown,
                                        {{QStringLiteral("acodec"), QStringLiteral("DTS")}})
                             << 24;
        QTest::newRow("truehd") << variant("a", plain, LiveStreamFormatHint::unknown,
                                           {{QStringLiteral("audio_codec"), QStringLiteral("truehd")}})
                                << 24;
    }
    void score()
    {
        QFETCH(LiveStreamVariant, v);
        QFETCH(int, score);
        QCOMPARE(liveVariantCompatibilityScore(v), score);
    }

    void order_data()
    {
        QTest::addColumn<QList<LiveStreamVariant>>("variants");
        QTest::addColumn<std::optional<QString>>("preferred");
        QTest::addColumn<QStringList>("order");
        // In the score table this shape of variant gets -28 and the fallback below gets 11, which
        // is why hls comes before ts although the rows list ts first.
        const auto hls = variant("hls", "http://tv.example/a.m3u8", LiveStreamFormatHint::hls);
        const auto ts = fallback(variant("ts", "http://tv.example/b.ts", LiveStreamFormatHint::other));
        const auto uhd = withQuality(variant("uhd", "http://tv.example/c.m3u8", LiveStreamFormatHint::hls), "4K");
        QTest::newRow("hls before ts fallback")
            << QList{ts, hls} << std::optional<QString>() << QStringList{"hls", "ts"};
        QTest::newRow("unknown preferred keeps sorted order")
            << QList{ts, hls} << std::optional<QString>("nope") << QStringList{"hls", "ts"};
        QTest::newRow("blank preferred ignored")
            << QList{ts, hls} << std::optional<QString>("  ") << QStringList{"hls", "ts"};
        // Without a preference ts would come last. Naming it moves it to the front, and the rest
        // keep their sorted order, hls before uhd.
        QTest::newRow("preferred first even when worst")
            << QList{hls, ts, uhd} << std::optional<QString>("ts") << QStringList{"ts", "hls", "uhd"};
        // Only the id differs, so the scores are equal. The row lists twin first and expects it
        // first, which needs a stable sort; ordering ties by id would put hls ahead.
        auto twin = hls;
        twin.id = QStringLiteral("twin");
        QTest::newRow("equal scores keep their order")
            << QList{twin, hls} << std::optional<QString>() << QStringList{"twin", "hls"};
        // An empty list must still give something to play: one variant whose id is the channel's
        // id plus _default, here c1_default.
        QTest::newRow("no variants: the channel's default")
            << QList<LiveStreamVariant>{} << std::optional<QString>() << QStringList{"c1_default"};
    }
    void order()
    {
        QFETCH(QList<LiveStreamVariant>, variants);
        QFETCH(std::optional<QString>, preferred);
        QFETCH(QStringList, order);
        QStringList ids;
        for (const LiveStreamVariant &v : buildLivePlaybackVariantOrder(channelWith(variants), preferred))
            ids.append(v.id);
        QCOMPARE(ids, order);
    }

    // libmpv decodes AC-3, E-AC-3 and DTS itself: only TrueHD-only audio is refused.
    void audioAcceptability_data()
    {
        // The first column is the codecs text. A variant is risky only when TrueHD stands alone:
        // with AAC beside it there is a track that can be played, and a variant without codec data
        // is accepted.
        QTest::addColumn<QString>("audio");
        QTest::addColumn<bool>("risky");
        QTest::newRow("none") << QString() << false;
        QTest::newRow("aac") << "mp4a.40.2" << false;
        QTest::newRow("ec-3 only") << "ec-3" << false;
        QTest::newRow("ac-3 only") << "ac-3" << false;
        QTest::newRow("dts only") << "dts" << false;
        QTest::newRow("truehd only") << "truehd" << true;
        QTest::newRow("truehd beside aac") << "truehd,aac" << false;
        QTest::newRow("opus") << "opus" << false;
    }
    void audioAcceptability()
    {
        QFETCH(QString, audio);
        QFETCH(bool, risky);
        LiveMetadata metadata;
        // An empty column leaves the key out altogether, so the first row covers missing metadata
        // and not a blank codecs entry.
        if (!audio.isEmpty())
            metadata.insert(QStringLiteral("codecs"), audio);
        QCOMPARE(liveVariantHasOnlyRiskyAudioCodec(
                     variant("v", "http://tv.example/v.m3u8", LiveStreamFormatHint::hls, metadata)),
                 risky);
    }

    void extension_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("extension");
        // The extension is lower-cased and the query is cut off first, so 12.TS?token=1 gives ts.
        QTest::newRow("last segment") << "http://tv.example/live/u/p/12.TS?token=1"
                                      << "ts";
        QTest::newRow("dot at the end") << "http://tv.example/live/12."
                                        << "";
        // The path has no extension here, and the m3u8 inside the query is used instead.
        QTest::newRow("m3u8 in the query") << "http://tv.example/play?f=a.m3u8"
                                           << "m3u8";
        QTest::newRow("no extension") << "http://tv.example/live/12"
                                      << "";
    }
    void extension()
    {
        QFETCH(QString, url);
        QFETCH(QString, extension);
        QCOMPARE(liveVariantExtension(variant("v", url)), extension);
    }

    void conversions()
    {
        // The referer holds a semicolon, a comma and blanks, characters that header lists are
        // often split on, and has to come through unchanged.
        const LiveHeaders channel{{QStringLiteral("User-Agent"), QStringLiteral("Chan")},
                                  {QStringLiteral("Referer"), QStringLiteral("r; a, b")}};
        const LiveHeaders over{{QStringLiteral("User-Agent"), QStringLiteral("Var")},
                               {QStringLiteral("Origin"), QStringLiteral("o")}};
        // The player's headers are an ordered list. The variant's User-Agent replaces the
        // channel's value in its old place, and Origin, which the channel lacks, goes to the end.
        const VideoHttpHeaders expected{{QStringLiteral("User-Agent"), QStringLiteral("Var")},
                                        {QStringLiteral("Referer"), QStringLiteral("r; a, b")},
                                        {QStringLiteral("Origin"), QStringLiteral("o")}};
        QCOMPARE(livePlayerHeaders(channel, over), expected);
        QCOMPARE(livePlayerHeaders({}, {}), VideoHttpHeaders{});

        QCOMPARE(livePlayerFormatHint(LiveStreamFormatHint::hls), std::optional(VideoFormat::hls));
        QCOMPARE(livePlayerFormatHint(LiveStreamFormatHint::dash), std::optional(VideoFormat::dash));
        QCOMPARE(livePlayerFormatHint(LiveStreamFormatHint::ss), std::optional(VideoFormat::ss));
        QCOMPARE(livePlayerFormatHint(LiveStreamFormatHint::other), std::optional(VideoFormat::other));
        // An unknown hint becomes no hint at all, not the format other.
        QCOMPARE(livePlayerFormatHint(LiveStreamFormatHint::unknown), std::optional<VideoFormat>());
    }

    void streamUri_data()
    {
        // An empty parsed column means that the text must be refused with an exception; otherwise
        // it holds the fully encoded form of the URL.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parsed");
        QTest::newRow("plain") << "http://tv.example/a.m3u8"
                               << "http://tv.example/a.m3u8";
        QTest::newRow("blank encoded") << "http://tv.example/a b.ts"
                                       << "http://tv.example/a%20b.ts";
        QTest::newRow("rtmp") << "rtmp://tv.example/live/x"
                              << "rtmp://tv.example/live/x";
        QTest::newRow("no scheme") << "tv.example/a.ts"
                                   << "";
        QTest::newRow("local file refused") << "file:///etc/passwd"
                                            << "";
        // A network scheme without a host would open a local file.
        QTest::newRow("no host") << "http:/../x.mp4"
                                 << "";
        QTest::newRow("empty host") << "http:///etc/passwd"
                                    << "";
        // The empty user part before the at sign is usual in multicast addresses and must survive
        // both parsing and writing back.
        QTest::newRow("multicast with @") << "udp://@239.0.0.1:1234"
                                          << "udp://@239.0.0.1:1234";
        QTest::newRow("empty") << ""
                               << "";
    }
    void streamUri()
    {
        QFETCH(QString, text);
        QFETCH(QString, parsed);
        // Returning here keeps refused rows away from the comparison below, which would otherwise
        // parse the text outside the exception check.
        if (parsed.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(LiveStreamUrlException, parseLiveStreamUri(text));
            return;
        }
        QCOMPARE(parseLiveStreamUri(text).toString(QUrl::FullyEncoded), parsed);
    }

    void playbackErrorText_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("text");
        // A null exception pointer is valid input and gets the general text; rethrowing it without
        // a check would be undefined behaviour.
        QTest::newRow("none") << std::exception_ptr() << "Unable to play this live channel.";
        QTest::newRow("time-out") << errorOf(OperationTimeoutError(18s))
                                  << "Stream timed out. Try again or switch quality.";
        QTest::newRow("bad url") << errorOf(LiveStreamUrlException("Invalid stream URL")) << "Invalid live stream URL.";
        QTest::newRow("state error") << errorOf(StateError("No video frames detected"))
                                     << "Bad state: No video frames detected";
        QTest::newRow("audio") << errorOf(LiveVariantException("No compatible audio track for variant v2"))
                               << "No compatible audio track for variant v2";
        QTest::newRow("blank description")
            << errorOf(LiveVariantException("  ")) << "Unable to play this live channel.";
        QTest::newRow("platform codec") << errorOf(VideoPlayerException("VideoError", "Failed to load video"))
                                        << "This stream format/codec is not supported on this device.";
        QTest::newRow("platform network")
            << errorOf(VideoPlayerException("E", "network unreachable")) << "Live stream unavailable. Please retry.";
        // The word source occurs only in the third argument, so the match has to look at the
        // details as well as the message.
        QTest::newRow("platform source") << errorOf(VideoPlayerException("E", "x", "bad source"))
                                         << "Live stream unavailable. Please retry.";
        QTest::newRow("platform other") << errorOf(VideoPlayerException("E", "  it broke  ")) << "it broke";
        QTest::newRow("platform empty") << errorOf(VideoPlayerException("E", " "))
                                        << "Unable to play this live channel.";
        // The user name and password are path segments in this URL. Both are masked while host,
        // file name and the surrounding words stay readable.
        QTest::newRow("credentials masked")
            << errorOf(std::runtime_error("open http://h/live/alice/secret/1.ts failed"))
            << "open http://h/live/***/***/1.ts failed";
    }
    void playbackErrorText()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, text);
        QCOMPARE(describeLivePlaybackError(error), text);
    }

    void catalogErrorText_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("our time-out") << errorOf(OperationTimeoutError(25s))
                                      << "Live TV catalog request timed out. Please retry.";
        // The flag has to be set before errorOf copies the object into the row. It marks a limit
        // on the whole download, which gets the same text as the catalogue's own time-out.
        HttpException total(HttpFailureKind::receiveTimeout, "timed out", QUrl("http://h/p.m3u"));
        total.setTotalTimeout(true);
        QTest::newRow("download time-out") << errorOf(total) << "Live TV catalog request timed out. Please retry.";
        QTest::newRow("http status") << errorOf(
            HttpException(HttpFailureKind::badResponse, "Playlist request failed with status 404", QUrl("http://h")))
                                     << "Playlist request failed with status 404";
        QTest::newRow("format") << errorOf(PlaylistFormatException("empty")) << "Invalid playlist format.";
        QTest::newRow("no source") << errorOf(
            LiveTvStateException("No Live TV source available. Please login or configure an M3U playlist."))
                                   << "Unable to load Live TV channels: Bad state: No Live TV source available. Please "
                                      "login or configure an M3U playlist.";
        // The expected text is built from the exception's own message, so rewording that message
        // does not break this row; the prefix is what is tested.
        QTest::newRow("app exception") << errorOf(InvalidCredentialsException())
                                       << QStringLiteral("Unable to load Live TV channels: ")
                                              + InvalidCredentialsException().message();
        QTest::newRow("other masked")
            << errorOf(std::runtime_error("GET http://h/player_api.php?username=bob&password=pw failed"))
            << "Unable to load Live TV channels: GET http://h/player_api.php?username=***&password=*** failed";
        QTest::newRow("blank") << errorOf(std::runtime_error(" ")) << "Unable to load Live TV channels.";
    }
    void catalogErrorText()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, text);
        QCOMPARE(describeLiveCatalogError(error), text);
    }
};

// Needs no GUI application, just the core one. The class is declared in a source file, so the
// generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestLivePlaybackRules)
#include "tst_live_playback_rules.moc"
