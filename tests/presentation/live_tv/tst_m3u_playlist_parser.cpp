/*
 * Checks an M3U playlist parser from the outside: text or bytes go in, and the resulting
 * catalogue, with its categories, channels, stream variants and ids, is compared field by field
 * with tables or with a second parse. Small helpers turn headers, optional values and whole
 * catalogues into strings so that two results can be compared at once. Tests that cut the input
 * into pieces or force the parallel path take a one-piece parse as their reference, so a result
 * may not depend on how the work was divided. Further tests call the parts directly: URL
 * resolving, byte decoding, slugs, format hints and the reading of HLS master playlists. The
 * parallel policy is state shared by the whole process, which a scoped object changes and puts
 * back.
 */
#include <QTest>

#include "core/utils/text_utils.h"
#include "presentation/live_tv/services/live_tv_errors.h"
#include "presentation/live_tv/services/m3u/m3u_parallel.h"
#include "presentation/live_tv/services/m3u_playlist_parser.h"
#include "wait_or_throw.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <numeric>
#include <tuple>

namespace {

// Gives "name=value" pairs joined by '|' in the order the headers hold them, so a comparison also
// checks their order. No headers give an empty string, which is what the tables write for an entry
// without options.
QString headerText(const LiveHeaders &headers)
{
    QStringList parts;
    for (const auto &entry : headers)
        parts << entry.first + QLatin1Char('=') + entry.second;
    return parts.join(QLatin1Char('|'));
}

// Runs the parse to its end and hands a failure on as an exception, which notAPlaylist() needs.
// The location serves both as the base for relative entries and as the source named in the
// metadata. The default is an http address, so the rules for lists from the network apply: local
// files and unknown schemes are dropped. Tests of a local list pass a path instead.
LiveCatalog parse(const QString &text, const QString &location = QStringLiteral("http://lists.example/a/b/tv.m3u"))
{
    return LiveTvTest::waitOrThrow(
        parseM3uCatalog(text, playlistBaseUrl(location), location, QStringLiteral("Manual Playlist")));
}

// The parallel path for every size of catalogue while it exists: tasks of a few channels, so a
// small list is sorted in runs that are merged and built in many ranges.
class ParallelPathForSmallLists {
public:
    // Installs the policy and keeps the value the setter returns, which the destructor hands back.
    // Objects must therefore end in the reverse order of their making, as nested scopes do. The
    // default of 2 channels to a sort task and 3 to a build task makes the borders of the two
    // kinds of work fall in different places: 2, 4, 6 against 3, 6, 9.
    explicit ParallelPathForSmallLists(std::size_t sortTaskChannels = 2, std::size_t buildTaskChannels = 3)
    {
        m3u_detail::ParallelPolicy policy;
        policy.minThreads = 1;
        policy.minChannels = 1;
        policy.sortTaskChannels = sortTaskChannels;
        policy.buildTaskChannels = buildTaskChannels;
        m_before = m3u_detail::setParallelPolicyForTesting(policy);
    }
    ~ParallelPathForSmallLists() { m3u_detail::setParallelPolicyForTesting(m_before); }
    // A copy would hand the saved policy back a second time, perhaps while another object's policy
    // is in force.
    ParallelPathForSmallLists(const ParallelPathForSmallLists &) = delete;
    ParallelPathForSmallLists &operator=(const ParallelPathForSmallLists &) = delete;

private:
    m3u_detail::ParallelPolicy m_before;
};

// None becomes a null string. QString compares null and empty as equal, so a row that expects
// QString() is also met by a value that is present but empty.
QString orNull(const std::optional<QString> &value) { return value ? *value : QString(); }

// Every field of a catalogue as one text, for comparing two parses.
QString catalogDigest(const LiveCatalog &catalog)
{
    // One line goes in for the source, then one for each category, channel and variant in list
    // order, so two catalogues with the same channels in another order differ. An absent stream id
    // or guide id is written as "-", which keeps it apart from an empty one. Of a variant's
    // metadata the number of entries goes in.
    QStringList out;
    out << catalog.sourceName;
    // The id and name go in with one call, which fills both places at once. With two calls a "%2"
    // inside an id would be taken for the place of the name.
    for (const LiveCategory &c : catalog.categories)
        out << QStringLiteral("category %1|%2|%3|%4").arg(c.id, c.name).arg(c.channelCount).arg(c.isSynthetic);
    for (const LiveChannel &c : catalog.channels) {
        QStringList metadata;
        for (const auto &entry : c.metadata())
            metadata << entry.first + QLatin1Char('=') + entry.second.toString();
        out << QStringList{c.id(),
                           c.streamId() ? QString::number(*c.streamId()) : QStringLiteral("-"),
                           c.name(),
                           c.categoryId(),
                           c.categoryName(),
                           c.logo(),
                           c.streamUrl(),
                           c.epgChannelId() ? *c.epgChannelId() : QStringLiteral("-"),
                           headerText(c.headers()),
                           metadata.join(QLatin1Char('|'))}
                   .join(QLatin1Char(' '));
        // Variants follow their channel's line directly, so a variant attached to the wrong
        // channel changes the text even when the total set of variants is the same.
        for (const LiveStreamVariant &v : c.streamVariants())
            out << QStringList{v.id,
                               v.url,
                               v.label,
                               orNull(v.qualityLabel),
                               orNull(v.codecLabel),
                               liveStreamFormatHintName(v.formatHint),
                               headerText(v.headers),
                               QString::number(v.isDefault),
                               QString::number(v.isFallback),
                               QString::number(v.metadata.size())}
                       .join(QLatin1Char(' '));
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table, and the
// slot without the ending then runs once for each row, fetching the columns by name.
class TestM3uPlaylistParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One entry each; the checked channel is the only one.
    void entry_data()
    {
        // The values of a row are matched to the columns by position, and their types are checked
        // at run time. That is why the stream ids are written as qint64(-1) and not as -1, which
        // would be an int. Plain string literals are turned into QString by the stream operator.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rawName");
        QTest::addColumn<QString>("categoryId");
        QTest::addColumn<QString>("categoryName");
        QTest::addColumn<QString>("epg");     // null: none
        QTest::addColumn<qint64>("streamId"); // -1: none
        QTest::addColumn<QString>("logo");
        QTest::addColumn<QString>("quality"); // null: none
        QTest::addColumn<QString>("codec");   // null: none
        QTest::addColumn<QString>("headers");
        QTest::addColumn<QString>("url");

        // Neither quality nor codec can be read from this URL, so in the rows that use it such a
        // label must come from the name.
        const QString url = QStringLiteral("http://s.example/live/1.m3u8");
        // The title begins after the first comma outside quotes, so the one in "News, Daily" does
        // not split the line. The group is trimmed and its id is lower-cased. Without a tvg-id the
        // guide id is the tvg-name, and HD is found as a word of the title.
        QTest::newRow("quoted comma, spaced group, whole-word hd")
            << "#EXTM3U\n#EXTINF:-1 tvg-name=\"News, Daily\" group-title=\"  Info \",News "
               "HD\nhttp://s.example/live/1.m3u8\n"
            << "News HD"
            << "News HD"
            << "info"
            << "Info"
            << "News, Daily" << qint64(-1) << ""
            << "HD" << QString() << "" << url;
        // A tvg-id that is no number still serves as the guide id. The stream id stays empty.
        QTest::newRow("non-numeric tvg-id") << "#EXTINF:-1 tvg-id=\"ch.1\",One\nhttp://s.example/live/1.m3u8"
                                            << "One"
                                            << "One"
                                            << "uncategorized"
                                            << "Uncategorized"
                                            << "ch.1" << qint64(-1) << "" << QString() << QString() << "" << url;
        // Blanks inside the quotes are cut off before use, so " 42 " gives the guide id "42" and
        // the stream id 42.
        QTest::newRow("numeric tvg-id, logo trimmed")
            << "#EXTINF:-1 tvg-id=\" 42 \" tvg-logo=\" http://img/x.png \",Two\nhttp://s.example/live/1.m3u8"
            << "Two"
            << "Two"
            << "uncategorized"
            << "Uncategorized"
            << "42" << qint64(42) << "http://img/x.png" << QString() << QString() << "" << url;
        // With an empty title tvg-name comes before name, and the text taken also becomes the
        // rawName of the metadata.
        QTest::newRow("empty title takes tvg-name")
            << "#EXTINF:-1 tvg-name=\" Guide Name \" name=\"Other\",\nhttp://s.example/live/1.m3u8"
            << "Guide Name"
            << "Guide Name"
            << "uncategorized"
            << "Uncategorized"
            << "Guide Name" << qint64(-1) << "" << QString() << QString() << "" << url;
        // The name attribute can stand in for the title but not for the guide id, which stays
        // empty here, unlike in the row before.
        QTest::newRow("empty title takes name")
            << "#EXTINF:-1 name=\"Plain\",\nhttp://s.example/live/1.m3u8"
            << "Plain"
            << "Plain"
            << "uncategorized"
            << "Uncategorized" << QString() << qint64(-1) << "" << QString() << QString() << "" << url;
        // The displayed name falls back to a fixed text while rawName stays empty, so the metadata
        // still shows that the list gave no name. An entry without an EXTINF line gets a different
        // fallback, "Channel 1", further down.
        QTest::newRow("no name at all") << "#EXTINF:-1,\nhttp://s.example/live/1.m3u8"
                                        << "Unnamed Channel"
                                        << ""
                                        << "uncategorized"
                                        << "Uncategorized" << QString() << qint64(-1) << "" << QString() << QString()
                                        << "" << url;
        // Without a comma there is no title, so the whole line is read as attributes and the name
        // comes from tvg-name.
        QTest::newRow("no comma: all attributes")
            << "#EXTINF:-1 tvg-name=\"Solo\" group-title=\"G\"\nhttp://s.example/live/1.m3u8"
            << "Solo"
            << "Solo"
            << "g"
            << "G"
            << "Solo" << qint64(-1) << "" << QString() << QString() << "" << url;
        // The first comma outside quotes ends the attributes. Later commas and quotes belong to
        // the title as written.
        QTest::newRow("commas in the title")
            << "#EXTINF:-1 group-title=\"A\",Foo, Bar \"x\"\nhttp://s.example/live/1.m3u8"
            << "Foo, Bar \"x\""
            << "Foo, Bar \"x\""
            << "a"
            << "A" << QString() << qint64(-1) << "" << QString() << QString() << "" << url;
        QTest::newRow("unquoted attributes")
            << "#EXTINF:-1 tvg-id=7 group-title=Sports tvg-logo=http://i/l.png?a=b,Sport "
               "1\nhttp://s.example/live/1.m3u8"
            << "Sport 1"
            << "Sport 1"
            << "sports"
            << "Sports"
            << "7" << qint64(7) << "http://i/l.png?a=b" << QString() << QString() << "" << url;
        // The quoted tvg-id wins over tvg-id=9 although it is empty, so neither a guide id nor a
        // stream id results. The tvg-name "N" does not step in either, because the tvg-id key is
        // there.
        QTest::newRow("quoted beats unquoted, even empty")
            << "#EXTINF:-1 tvg-id=9 tvg-id=\"\" tvg-name=\"N\",X\nhttp://s.example/live/1.m3u8"
            << "X"
            << "X"
            << "uncategorized"
            << "Uncategorized" << QString() << qint64(-1) << "" << QString() << QString() << "" << url;
        // The same rule on its own: a tvg-id that is present but empty keeps tvg-name from
        // becoming the guide id.
        QTest::newRow("empty tvg-id keeps guide id none")
            << "#EXTINF:-1 tvg-id=\"\" tvg-name=\"Named\",X\nhttp://s.example/live/1.m3u8"
            << "X"
            << "X"
            << "uncategorized"
            << "Uncategorized" << QString() << qint64(-1) << "" << QString() << QString() << "" << url;
        QTest::newRow("upper-case attribute keys")
            << "#EXTINF:-1 TVG-ID=\"5\" Group-Title=\"Kids\",K\nhttp://s.example/live/1.m3u8"
            << "K"
            << "K"
            << "kids"
            << "Kids"
            << "5" << qint64(5) << "" << QString() << QString() << "" << url;
        // Letter case is ignored in keys, so TVG-LOGO counts, but '_' is not '-', and "tvg-nam"
        // and "tvg-names" must not match by their beginning. Option names of "#EXTVLCOPT:" lines
        // are more lenient and take either sign.
        QTest::newRow("keys that differ by '_' or a letter are other keys")
            << "#EXTINF:-1 tvg_id=\"5\" group_title=\"Kids\" TVG-LOGO=\"http://img/y.png\" tvg-nam=\"N\" "
               "tvg-names=\"M\",K\nhttp://s.example/live/1.m3u8"
            << "K"
            << "K"
            << "uncategorized"
            << "Uncategorized" << QString() << qint64(-1) << "http://img/y.png" << QString() << QString() << "" << url;
        // A group of blanks is treated like a missing one, so no category with an empty name
        // arises.
        QTest::newRow("blank group is uncategorized")
            << "#EXTINF:-1 group-title=\"   \",B\nhttp://s.example/live/1.m3u8"
            << "B"
            << "B"
            << "uncategorized"
            << "Uncategorized" << QString() << qint64(-1) << "" << QString() << QString() << "" << url;
        // A URL line makes a channel without any EXTINF before it. Its name is built from the
        // number of the URL line, and rawName stays empty.
        QTest::newRow("URL line without EXTINF")
            << "#EXTM3U\nhttp://s.example/live/1.m3u8\n"
            << "Channel 1"
            << ""
            << "uncategorized"
            << "Uncategorized" << QString() << qint64(-1) << "" << QString() << QString() << "" << url;
        // The EXTINF tag is matched with its case, so this line is skipped as a comment and the
        // URL stands alone, with the same result as in the row before. The option tags below are
        // accepted in any case.
        QTest::newRow("lower-case extinf is a comment")
            << "#extinf:-1,Lower\nhttp://s.example/live/1.m3u8"
            << "Channel 1"
            << ""
            << "uncategorized"
            << "Uncategorized" << QString() << qint64(-1) << "" << QString() << QString() << "" << url;
        // The group line may stand on either side of the EXTINF line, as this row and the next
        // show. Blanks around the group name are cut off.
        QTest::newRow("EXTGRP between EXTINF and URL")
            << "#EXTINF:-1,G1\n#EXTGRP: Movies \nhttp://s.example/live/1.m3u8"
            << "G1"
            << "G1"
            << "movies"
            << "Movies" << QString() << qint64(-1) << "" << QString() << QString() << "" << url;
        QTest::newRow("EXTGRP before EXTINF")
            << "#EXTGRP:Music\n#EXTINF:-1,G2\nhttp://s.example/live/1.m3u8"
            << "G2"
            << "G2"
            << "music"
            << "Music" << QString() << qint64(-1) << "" << QString() << QString() << "" << url;
        // The attribute of the entry itself wins, even when the group line comes after it.
        QTest::newRow("group-title beats EXTGRP")
            << "#EXTINF:-1 group-title=\"Own\",G3\n#EXTGRP:Other\nhttp://s.example/live/1.m3u8"
            << "G3"
            << "G3"
            << "own"
            << "Own" << QString() << qint64(-1) << "" << QString() << QString() << "" << url;
        QTest::newRow("EXTGRP for a bare URL")
            << "#EXTGRP:Radio\nhttp://s.example/live/1.m3u8"
            << "Channel 1"
            << ""
            << "radio"
            << "Radio" << QString() << qint64(-1) << "" << QString() << QString() << "" << url;
        // An option read before the EXTINF line is kept for the entry that follows and becomes an
        // HTTP header under its usual name, so http-user-agent gives "User-Agent".
        QTest::newRow("vlc option before EXTINF")
            << "#EXTVLCOPT:http-user-agent=Agent/1.0\n#EXTINF:-1,V\nhttp://s.example/live/1.m3u8"
            << "V"
            << "V"
            << "uncategorized"
            << "Uncategorized" << QString() << qint64(-1) << "" << QString() << QString() << "User-Agent=Agent/1.0"
            << url;
        // Both tags are accepted in any case, '_' counts as '-' in option names, and blanks around
        // name and value are dropped. The headers come out in the order of the lines, which the
        // joined text checks.
        QTest::newRow("options after EXTINF, any case")
            << "#EXTINF:-1,V\n#extvlcopt: HTTP_User_Agent = Agent 2 "
               "\n#KodiProp:http-referer=http://ref/\n#EXTVLCOPT:http-origin=http://o\nhttp://s.example/live/1.m3u8"
            << "V"
            << "V"
            << "uncategorized"
            << "Uncategorized" << QString() << qint64(-1) << "" << QString() << QString()
            << "User-Agent=Agent 2|Referer=http://ref/|Origin=http://o" << url;
        // Three ways to give no header: a name that is not known, a known kind of line with an
        // empty value, and a value without a name. None of them may stop the entry from being
        // read.
        QTest::newRow("unknown and empty options ignored")
            << "#EXTVLCOPT:network-caching=1000\n#EXTVLCOPT:http-referrer=\n#EXTVLCOPT:=x\n#EXTINF:-1,V\nhttp://"
               "s.example/live/1.m3u8"
            << "V"
            << "V"
            << "uncategorized"
            << "Uncategorized" << QString() << qint64(-1) << "" << QString() << QString() << "" << url;
        // Both spellings name one header, so the second line replaces the value instead of adding
        // a second User-Agent.
        QTest::newRow("later option replaces")
            << "#EXTVLCOPT:http-user-agent=A\n#EXTINF:-1,V\n#EXTVLCOPT:http_user_agent=B\nhttp://s.example/live/1.m3u8"
            << "V"
            << "V"
            << "uncategorized"
            << "Uncategorized" << QString() << qint64(-1) << "" << QString() << QString() << "User-Agent=B" << url;
        // If the mark U+FEFF stayed in the text, the first line would not begin with "#EXTINF" and
        // its title and group would be lost.
        QTest::newRow("BOM before the first line")
            << QStringLiteral("\uFEFF#EXTINF:-1 group-title=\"B\",Bom\nhttp://s.example/live/1.m3u8") << "Bom"
            << "Bom"
            << "b"
            << "B" << QString() << qint64(-1) << "" << QString() << QString() << "" << url;
        // A carriage return alone ends a line. Read by '\n' alone, this text would be one long
        // line starting with "#EXTM3U" and hold no entry.
        QTest::newRow("CR-only line ends")
            << "#EXTM3U\r#EXTINF:-1 group-title=\"C\",Cr\rhttp://s.example/live/1.m3u8\r"
            << "Cr"
            << "Cr"
            << "c"
            << "C" << QString() << qint64(-1) << "" << QString() << QString() << "" << url;
        // Blank lines between the EXTINF line and its URL do not end the entry, and blanks around
        // the URL are cut off.
        QTest::newRow("CRLF line ends, blank lines")
            << "#EXTM3U\r\n\r\n#EXTINF:-1,Crlf\r\n\r\n  http://s.example/live/1.m3u8  \r\n"
            << "Crlf"
            << "Crlf"
            << "uncategorized"
            << "Uncategorized" << QString() << qint64(-1) << "" << QString() << QString() << "" << url;
        // The last segment of the playlist's own address is replaced, so "stream 1.ts" lands in
        // /a/b/, and the blank is percent-encoded.
        QTest::newRow("relative entry resolves in the playlist's folder")
            << "#EXTINF:-1,Rel\nstream 1.ts"
            << "Rel"
            << "Rel"
            << "uncategorized"
            << "Uncategorized" << QString() << qint64(-1) << "" << QString() << QString() << ""
            << "http://lists.example/a/b/stream%201.ts";
        // A leading slash keeps the scheme and host of the playlist and replaces the whole path.
        QTest::newRow("root-relative entry")
            << "#EXTINF:-1,Rel\n/x/y.m3u8"
            << "Rel"
            << "Rel"
            << "uncategorized"
            << "Uncategorized" << QString() << qint64(-1) << "" << QString() << QString() << ""
            << "http://lists.example/x/y.m3u8";
        // Scheme and host are lower-cased and port 80, the default of http, is dropped. The path
        // keeps its case because servers may tell "Path" from "path".
        QTest::newRow("absolute entry in canonical form")
            << "#EXTINF:-1,Abs\nHTTP://Host.Example:80/Path/A B.ts"
            << "Abs"
            << "Abs"
            << "uncategorized"
            << "Uncategorized" << QString() << qint64(-1) << "" << QString() << QString() << ""
            << "http://host.example/Path/A%20B.ts";
        QTest::newRow("rtmp entry") << "#EXTINF:-1,R\nrtmp://212.92.13.108/live/livestream1"
                                    << "R"
                                    << "R"
                                    << "uncategorized"
                                    << "Uncategorized" << QString() << qint64(-1) << "" << QString() << QString() << ""
                                    << "rtmp://212.92.13.108/live/livestream1";
        // The two labels are looked for separately: 1080 as a path segment gives FHD, and HEVC
        // comes from the name.
        QTest::newRow("quality from URL, codec from name") << "#EXTINF:-1,Cinema HEVC\nhttp://s.example/1080/a.ts"
                                                           << "Cinema HEVC"
                                                           << "Cinema HEVC"
                                                           << "uncategorized"
                                                           << "Uncategorized" << QString() << qint64(-1) << ""
                                                           << "FHD"
                                                           << "HEVC"
                                                           << ""
                                                           << "http://s.example/1080/a.ts";
        // HD counts as a whole word only, so neither "HDTV" nor "shd" gives a quality. The codec
        // is still found in the path as x264.
        QTest::newRow("hd inside a word is no quality")
            << "#EXTINF:-1,HDTV shd\nhttp://s.example/x264/a.ts"
            << "HDTV shd"
            << "HDTV shd"
            << "uncategorized"
            << "Uncategorized" << QString() << qint64(-1) << "" << QString() << "H.264"
            << ""
            << "http://s.example/x264/a.ts";
        // With two quality words in one name the order of the tests decides, not the place in the
        // text: SD comes first in the name, yet 4K wins.
        QTest::newRow("sd as a word, 4k beats later tests") << "#EXTINF:-1,Film SD 4K\nhttp://s.example/a.ts"
                                                            << "Film SD 4K"
                                                            << "Film SD 4K"
                                                            << "uncategorized"
                                                            << "Uncategorized" << QString() << qint64(-1) << ""
                                                            << "4K" << QString() << ""
                                                            << "http://s.example/a.ts";
        // The closing slash must stay in the URL, and the digits of the last folder give no
        // quality label.
        QTest::newRow("url ends in its folder")
            << "#EXTINF:-1,Folder\nhttp://cdn.example/live/stream/101002210221/"
            << "Folder"
            << "Folder"
            << "uncategorized"
            << "Uncategorized" << QString() << qint64(-1) << "" << QString() << QString() << ""
            << "http://cdn.example/live/stream/101002210221/";
        // An underscore counts as part of a word, so "hd_1" does not hold the word "hd".
        QTest::newRow("hd_ is one word") << "#EXTINF:-1,News hd_1\nhttp://s.example/a.ts"
                                         << "News hd_1"
                                         << "News hd_1"
                                         << "uncategorized"
                                         << "Uncategorized" << QString() << qint64(-1) << "" << QString() << QString()
                                         << ""
                                         << "http://s.example/a.ts";
    }
    void entry()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, rawName);
        QFETCH(QString, categoryId);
        QFETCH(QString, categoryName);
        QFETCH(QString, epg);
        QFETCH(qint64, streamId);
        QFETCH(QString, logo);
        QFETCH(QString, quality);
        QFETCH(QString, codec);
        QFETCH(QString, headers);
        QFETCH(QString, url);

        const LiveCatalog catalog = parse(text);
        QCOMPARE(catalog.sourceType, LiveSourceType::m3u);
        QCOMPARE(catalog.sourceName, QStringLiteral("Manual Playlist"));
        QCOMPARE(catalog.channels.size(), 1);
        const LiveChannel &c = catalog.channels.first();
        QCOMPARE(c.name(), name);
        QCOMPARE(c.metadata().value(u"rawName").toString(), rawName);
        QCOMPARE(c.categoryId(), categoryId);
        QCOMPARE(c.categoryName(), categoryName);
        QCOMPARE(orNull(c.epgChannelId()), epg);
        QCOMPARE(c.streamId().value_or(-1), streamId);
        QCOMPARE(c.logo(), logo);
        QCOMPARE(c.streamUrl(), url);
        QCOMPARE(headerText(c.headers()), headers);
        QCOMPARE(c.sourceType(), LiveSourceType::m3u);
        // The id starts with the source kind and the number of the URL line. The slug behind it is
        // left to channelIdsAndMetadata().
        QVERIFY(c.id().toString().startsWith(QStringLiteral("m3u:1:")));

        // The channel's one URL also becomes its one variant, with the same URL and headers. It
        // carries the quality and codec labels, which the channel is not asked for here.
        QCOMPARE(c.streamVariants().size(), 1);
        const LiveStreamVariant v = c.streamVariants().first();
        QCOMPARE(v.id, QStringLiteral("m3u_1_auto"));
        QCOMPARE(v.url, url);
        QCOMPARE(v.label, QStringLiteral("Auto"));
        QCOMPARE(orNull(v.qualityLabel), quality);
        QCOMPARE(orNull(v.codecLabel), codec);
        QCOMPARE(v.formatHint, inferLiveStreamFormatHint(url));
        QCOMPARE(headerText(v.headers), headers);
        QVERIFY(v.isDefault);
        QVERIFY(!v.isFallback);
        QVERIFY(v.metadata.isEmpty());

        // The made-up "all" category heads the list, followed by the category of the one channel.
        QCOMPARE(catalog.categories.size(), 2);
        QCOMPARE(catalog.categories[0].id, QStringLiteral("all"));
        QCOMPARE(catalog.categories[1].id, categoryId);
        QCOMPARE(catalog.categories[1].name, categoryName);
        QCOMPARE(catalog.categories[1].channelCount, 1);
    }

    void channelIdsAndMetadata()
    {
        // The id ends in a slug of the name that keeps ASCII letters and digits. In "Älpha &
        // Beta!" the "Ä" is a separator dropped at the start, " & " shrinks to one '-', and the
        // '!' falls off the end, which leaves "lpha-beta". "!!!" leaves nothing, so the word
        // "channel" is used.
        const QString text = QStringLiteral("#EXTM3U\n"
                                            "#EXTINF:-1 tvg-id=\"a.1\" tvg-name=\"Alpha TV\",Älpha & Beta!\n"
                                            "http://s/1.ts\n"
                                            "#EXTINF:-1,!!!\n"
                                            "http://s/2.ts\n");
        const LiveCatalog catalog = parse(text, QStringLiteral("http://lists.example/tv.m3u"));
        QCOMPARE(catalog.channels.size(), 2);
        const LiveChannel &first = catalog.channels[0]; // "!!!" sorts first
        QCOMPARE(first.id(), QStringLiteral("m3u:2:channel"));
        const LiveChannel &second = catalog.channels[1];
        QCOMPARE(second.id(), QStringLiteral("m3u:1:lpha-beta"));
        // The keys are compared as a list, so their order is fixed as well as their names.
        const QStringList keys = second.metadata().keys();
        QCOMPARE(keys, (QStringList{"source", "tvgId", "tvgName", "rawName"}));
        QCOMPARE(second.metadata().value(u"source").toString(), QStringLiteral("http://lists.example/tv.m3u"));
        QCOMPARE(second.metadata().value(u"tvgId").toString(), QStringLiteral("a.1"));
        QCOMPARE(second.metadata().value(u"tvgName").toString(), QStringLiteral("Alpha TV"));
        QCOMPARE(second.metadata().value(u"rawName").toString(), QStringLiteral("Älpha & Beta!"));
        // Asking for the tvgId of an entry that has none gives an empty string.
        QCOMPARE(first.metadata().value(u"tvgId").toString(), QString());
    }

    void entriesInteract()
    {
        // The first EXTINF line has no URL and is replaced by the second, taking the waiting
        // option with it. "#EXTGRP:Alpha" stays in force for both entries 2 and 3, until a
        // group-title of its own sets another group for entry 4. The last entry has no URL and
        // gives no channel.
        const QString text = QStringLiteral("#EXTM3U\n"
                                            "#EXTVLCOPT:http-user-agent=UA1\n"
                                            "#EXTINF:-1 group-title=\"Zeta\",Dropped\n"
                                            "#EXTINF:-1 group-title=\"Zeta\",kept\n"
                                            "http://s/1.ts\n"
                                            "#EXTGRP:Alpha\n"
                                            "#EXTINF:-1,b second\n"
                                            "http://s/2.ts\n"
                                            "#EXTINF:-1,A first\n"
                                            "http://s/3.ts\n"
                                            "#EXTINF:-1 group-title=\"zeta\",Other zeta\n"
                                            "http://s/4.ts\n"
                                            "#EXTINF:-1,Trailing entry without URL\n");
        const LiveCatalog catalog = parse(text);
        QStringList names;
        for (const LiveChannel &c : catalog.channels)
            names << c.categoryName() + QLatin1Char('/') + c.name();
        // Groups compare without letter case, so "Zeta" and "zeta" rank alike and the names decide
        // between their channels: "kept" comes before "other zeta".
        QCOMPARE(names, (QStringList{"Alpha/A first", "Alpha/b second", "Zeta/kept", "zeta/Other zeta"}));
        // The option before the dropped entry went to it and does not carry over.
        for (const LiveChannel &c : catalog.channels)
            QVERIFY2(c.headers().isEmpty(), qPrintable(c.name()));
        // "Zeta" and "zeta" share one id; the name is that of the last channel in display order.
        QCOMPARE(catalog.categories.size(), 3);
        QCOMPARE(catalog.categories[0].name, QStringLiteral("All Channels"));
        // The made-up category carries a count of 0 and not the total, so summing the counts of a
        // catalogue gives each channel once. groupsInEveryScriptKeepTheirCategories() relies on
        // this.
        QCOMPARE(catalog.categories[0].channelCount, 0);
        QVERIFY(catalog.categories[0].isSynthetic);
        QCOMPARE(catalog.categories[1].id, QStringLiteral("alpha"));
        QCOMPARE(catalog.categories[1].channelCount, 2);
        QCOMPARE(catalog.categories[2].id, QStringLiteral("zeta"));
        QCOMPARE(catalog.categories[2].name, QStringLiteral("zeta"));
        QCOMPARE(catalog.categories[2].channelCount, 2);
        QVERIFY(!catalog.categories[2].isSynthetic);
        // URL numbers count URL lines, not entries.
        QCOMPARE(catalog.channels[0].streamVariants()[0].id, QStringLiteral("m3u_3_auto"));
    }

    // Names compare as their whole lower-cased texts, code unit by code unit: long shared
    // beginnings (up to 24 units and past them), a name that only adds U+0000 (short, and past
    // 24 units), letters past ASCII.
    void namesSortByTheirWholeText()
    {
        // "Zed Sports Channel Live" has 23 units. With U+0000 added it has 24, and with a blank
        // and U+0000 it has 25, so these names lie just below, at and just past the length of 24
        // units named above.
        const QStringList written{QStringLiteral("Sports Channel Two"),
                                  QStringLiteral("sports channel one"),
                                  QStringLiteral("Sports Channel"),
                                  QStringLiteral("Sports") + QChar(0),
                                  QStringLiteral("Sports"),
                                  QStringLiteral("SPORTS CHANNEL ONE 2"),
                                  QStringLiteral("\u00C4rger"),
                                  QStringLiteral("Zed"),
                                  QStringLiteral("Zed Sports Channel Live Two"),
                                  QStringLiteral("zed sports channel live one"),
                                  QStringLiteral("Zed Sports Channel Live") + QChar(0),
                                  QStringLiteral("Zed Sports Channel Live ") + QChar(0),
                                  QStringLiteral("Zed Sports Channel Live"),
                                  QStringLiteral("Zed Sports Channel Live 1")};
        QString text = QStringLiteral("#EXTM3U\n");
        for (qsizetype i = 0; i < written.size(); ++i)
            text += QStringLiteral("#EXTINF:-1,") + written[i] + QStringLiteral("\nhttp://s/") + QString::number(i)
                    + QStringLiteral(".ts\n");
        QStringList names;
        for (const LiveChannel &c : parse(text).channels)
            names << c.name();
        // A name sorts before a longer one that begins with it, and U+0000 sorts before a blank:
        // "sports", then "sports" with U+0000, then "sports channel". Entries 11 and 13 differ
        // first at their 25th unit, U+0000 against '1'. "ärger" comes last because U+00E4 is
        // greater than 'z', so the order follows code units and not a language.
        QCOMPARE(names,
                 (QStringList{written[4], written[3], written[2], written[1], written[5], written[0], written[7],
                              written[12], written[10], written[11], written[13], written[9], written[8], written[6]}));
    }

    void optionsDoNotCarryOver()
    {
        // Here the option follows its own EXTINF line and the entry does have a URL. Once that URL
        // is read, the headers must be cleared, or "Two" would be sent with the agent of "One".
        const QString text = QStringLiteral(
            "#EXTINF:-1,One\n#EXTVLCOPT:http-user-agent=UA\nhttp://s/1.ts\n#EXTINF:-1,Two\nhttp://s/2.ts\n");
        const LiveCatalog catalog = parse(text);
        QCOMPARE(catalog.channels.size(), 2);
        QCOMPARE(headerText(catalog.channels[0].headers()), QStringLiteral("User-Agent=UA"));
        QVERIFY(catalog.channels[1].headers().isEmpty());
    }

    // Category ids keep letters and digits of every script, folded for case; punctuation and
    // spacing alone do not make a new category.
    void groupsInEveryScriptKeepTheirCategories()
    {
        // "НОВОСТИ!" folds to the id of "Новости", and "&" and "-" both shrink to one '-' in
        // "kids-family". The vowel signs of the Devanagari word are marks and not letters, yet
        // they have to stay in the id.
        const QString text = QStringLiteral("#EXTM3U\n"
                                            "#EXTINF:-1 group-title=\"Новости\",Б\nhttp://s/1.ts\n"
                                            "#EXTINF:-1 group-title=\"НОВОСТИ!\",В\nhttp://s/2.ts\n"
                                            "#EXTINF:-1 group-title=\"أخبار\",ا\nhttp://s/3.ts\n"
                                            "#EXTINF:-1 group-title=\"समाचार\",क\nhttp://s/4.ts\n"
                                            "#EXTINF:-1 group-title=\"Música 24\",M\nhttp://s/5.ts\n"
                                            "#EXTINF:-1 group-title=\"Kids & Family\",K\nhttp://s/6.ts\n"
                                            "#EXTINF:-1 group-title=\"Kids - Family\",L\nhttp://s/7.ts\n"
                                            "#EXTINF:-1,Plain\nhttp://s/8.ts\n");
        const LiveCatalog catalog = parse(text);
        QCOMPARE(catalog.channels.size(), 8);
        // The channels are sorted by group, so their places say little about the entries. They are
        // looked up by name, and the names are distinct.
        QHash<QString, QString> idByName;
        for (const LiveChannel &c : catalog.channels)
            idByName.insert(c.name(), c.categoryId());
        QCOMPARE(idByName.value(QStringLiteral("Б")), QStringLiteral("новости"));
        QCOMPARE(idByName.value(QStringLiteral("В")), QStringLiteral("новости"));
        QCOMPARE(idByName.value(QStringLiteral("ا")), QStringLiteral("أخبار"));
        QCOMPARE(idByName.value(QStringLiteral("क")), QStringLiteral("समाचार"));
        QCOMPARE(idByName.value(QStringLiteral("M")), QStringLiteral("música-24"));
        QCOMPARE(idByName.value(QStringLiteral("K")), QStringLiteral("kids-family"));
        QCOMPARE(idByName.value(QStringLiteral("L")), QStringLiteral("kids-family"));
        QCOMPARE(idByName.value(QStringLiteral("Plain")), QStringLiteral("uncategorized"));
        // All Channels, kids-family, música-24, uncategorized, новости, أخبار, समाचार.
        QCOMPARE(catalog.categories.size(), 7);
        // The sum may cover the whole list, the made-up category included, because that one counts
        // 0.
        int total = 0;
        for (const LiveCategory &category : catalog.categories)
            total += category.channelCount;
        QCOMPARE(total, 8);
        // Channel ids keep their ASCII slug, as stored favourites name them.
        for (const LiveChannel &c : catalog.channels) {
            // The name has no ASCII letter or digit, so its slug is the fallback "channel".
            // Category ids follow a different rule and keep such letters.
            if (c.name() == QStringLiteral("Б"))
                QVERIFY(c.id().toString().endsWith(QLatin1String(":channel")));
        }
    }

    // Many groups, some only in letter case apart (one category id, its name taken from its last
    // channel), in any script: the categories come sorted by lower-cased name on one thread and
    // on the parallel path in small pieces, each with its channel count.
    void manyGroupsSortByLowerCasedName()
    {
        static const char *const names[] = {"News", "news", "NEWS 2", "Émission", "émission", "Zulu", "alpha",
                                            "Ärzte", "Новости", "новости", "", "Kids & Family", "kids family"};
        QByteArray bytes = "#EXTM3U\n";
        // Each third entry goes to a numbered group, and the others take a name from the table.
        // 7919 shares no factor with 900, so (i * 7919) % 900 runs through every number from 0 to
        // 899 once and scatters the channel names over the file.
        for (int i = 0; i < 900; ++i) {
            const QByteArray group = i % 3 == 0 ? QByteArray("Group ") + QByteArray::number(i % 257)
                                                : QByteArray(names[i % std::size(names)]);
            bytes += "#EXTINF:-1 group-title=\"" + group + "\",Channel " + QByteArray::number((i * 7919) % 900)
                     + "\nhttp://s.example/" + QByteArray::number(i) + ".ts\n";
        }
        const QString location = QStringLiteral("http://lists.example/tv.m3u");
        // The expected categories are worked out from the channels themselves, in display order.
        // insert() overwrites, so lastName ends with the name of a category's last channel. A
        // failed comparison leaves the lambda and not the test, but Qt Test still records the
        // failure.
        const auto check = [](const LiveCatalog &catalog) {
            QCOMPARE(catalog.channels.size(), 900);
            QCOMPARE(catalog.categories.first().id, QStringLiteral("all"));
            QHash<QString, QString> lastName;
            QHash<QString, int> count;
            for (const LiveChannel &c : catalog.channels) {
                lastName.insert(c.categoryId(), c.categoryName());
                ++count[c.categoryId()];
            }
            // One more than the ids found among the channels, for the made-up category at the
            // front.
            QCOMPARE(catalog.categories.size(), count.size() + 1);
            for (qsizetype i = 1; i < catalog.categories.size(); ++i) {
                const LiveCategory &category = catalog.categories[i];
                QCOMPARE(category.name, lastName.value(category.id));
                QCOMPARE(category.channelCount, count.value(category.id));
                // The comparison starts with the second real category, since "All Channels" stays
                // first whatever the names of the others.
                if (i > 1)
                    QVERIFY2(catalog.categories[i - 1].name.toLower().compare(category.name.toLower()) <= 0,
                             qPrintable(catalog.categories[i - 1].name + QStringLiteral(" before ") + category.name));
            }
        };
        // A piece size larger than the input gives a read in one piece, the reference for what
        // follows. It is made before the policy below is set, so it does not take the small tasks.
        const LiveCatalog whole = parseM3uBytesNow(bytes, QString(), playlistBaseUrl(location), location,
                                                   QStringLiteral("M3U"), bytes.size() + 1);
        check(whole);
        // In force until the end of the test. 900 channels in sort tasks of 8 and build tasks of 5
        // give many borders inside one group.
        const ParallelPathForSmallLists parallel(8, 5);
        const LiveCatalog pieces =
            parseM3uBytesNow(bytes, QString(), playlistBaseUrl(location), location, QStringLiteral("M3U"), 700);
        check(pieces);
        // check() allows an error that both parses share only if it fits their own channels. The
        // digest adds that both agree in each channel and in the order.
        QCOMPARE(catalogDigest(pieces), catalogDigest(whole));
    }

    void quotesInAttributes_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("logo");
        // A quote inside a bare value is plain text. If it opened a quoted value, the blank and
        // the group-title after it would be swallowed.
        QTest::newRow("stray quote in a bare value") << "#EXTINF:-1 tvg-name=Bob\"s group-title=\"Kids\",Bob's Show"
                                                     << "Bob's Show"
                                                     << "Kids"
                                                     << "";
        // A quote after a backslash does not close the value, so the group behind it is still
        // found and the title starts at the right comma.
        QTest::newRow("escaped quotes in a value")
            << "#EXTINF:-1 tvg-name=\"The \\\"Best\\\" Show\" group-title=\"Films\",Best, Show"
            << "Best, Show"
            << "Films"
            << "";
        // With no closing quote on the line the comma still separates the title. The group is
        // given up rather than filled with the rest of the line.
        QTest::newRow("quote never closed") << "#EXTINF:-1 group-title=\"News,CNN International"
                                            << "CNN International"
                                            << ""
                                            << "";
        // The quote before Sport is kept as text, and the value ends at the quote that stands
        // before the comma. The logo therefore takes in the next key, and no group is found, but
        // the title stays right.
        QTest::newRow("missing closing quote before the next key")
            << "#EXTINF:-1 tvg-logo=\"http://i/a.png group-title=\"Sport\",Sport 1"
            << "Sport 1"
            << ""
            << "http://i/a.png group-title=\"Sport";
        // Here a quote does close the value without a blank after it, because the next key with
        // its '=' follows at once.
        QTest::newRow("values written back to back")
            << "#EXTINF:-1 tvg-logo=\"http://i/a.png\"group-title=\"Sport\",Sport 2"
            << "Sport 2"
            << "Sport"
            << "http://i/a.png";
        // Single quotes work as double ones do, so the blank in "Kids Zone" stays in the value.
        QTest::newRow("single-quoted values") << "#EXTINF:-1 tvg-logo='http://i/b.png' group-title='Kids Zone',Cartoon"
                                              << "Cartoon"
                                              << "Kids Zone"
                                              << "http://i/b.png";
        // Lines with the four attributes of most lists, read in one pass where their shape allows.
        QTest::newRow("the usual line")
            << "#EXTINF:-1 tvg-id=\"a.b\" tvg-name=\"N\" tvg-logo=\"http://i/c.png\" group-title=\"Kids\",Title"
            << "Title"
            << "Kids"
            << "http://i/c.png";
        // The backslash before the quote is not removed: the logo keeps both signs as written.
        QTest::newRow("usual line, escaped quote in a value")
            << "#EXTINF:-1 tvg-id=\"1\" tvg-name=\"N\" tvg-logo=\"http://i/\\\"x.png\" group-title=\"G\",T"
            << "T"
            << "G"
            << "http://i/\\\"x.png";
        // The quote is followed by "b.png", neither a separator nor a key, so it belongs to the
        // value, which goes on to the quote before the next blank.
        QTest::newRow("usual line, a quote inside a value")
            << "#EXTINF:-1 tvg-id=\"1\" tvg-name=\"N\" tvg-logo=\"http://i/a\"b.png\" group-title=\"G\",T"
            << "T"
            << "G"
            << "http://i/a\"b.png";
        // All four attributes are there but no title, so the name has to come from tvg-name on
        // this shape of line too.
        QTest::newRow("usual line without a comma")
            << "#EXTINF:-1 tvg-id=\"1\" tvg-name=\"Solo\" tvg-logo=\"http://i/s.png\" group-title=\"G\""
            << "Solo"
            << "G"
            << "http://i/s.png";
        // The later of two equal keys wins, so the group is "B". A reader that stops after finding
        // the four keys would give "A".
        QTest::newRow("usual line, a repeated key") << "#EXTINF:-1 group-title=\"A\" tvg-id=\"1\" tvg-name=\"N\" "
                                                       "tvg-logo=\"http://i/l.png\" group-title=\"B\",T"
                                                    << "T"
                                                    << "B"
                                                    << "http://i/l.png";
        // The comma inside the group does not end the attributes, while the one after it does. The
        // second comma then belongs to the title, and the blanks around the logo are cut off.
        QTest::newRow("usual line, a comma in a value")
            << "#EXTINF:-1 tvg-id=\"1\" tvg-name=\"N\" tvg-logo=\" http://i/l.png \" group-title=\"News, Daily\",T, 2"
            << "T, 2"
            << "News, Daily"
            << "http://i/l.png";
        QTest::newRow("usual line, a tab between pairs")
            << "#EXTINF:-1 tvg-id=\"1\"\ttvg-name=\"N\" tvg-logo=\"http://i/l.png\" group-title=\"G\",T"
            << "T"
            << "G"
            << "http://i/l.png";
        // An apostrophe in the middle of a bare value does not open a quoted one, so the comma
        // still ends the value.
        QTest::newRow("apostrophe in a bare value") << "#EXTINF:-1 group-title=O'Brien,Talk"
                                                    << "Talk"
                                                    << "O'Brien"
                                                    << "";
    }
    void quotesInAttributes()
    {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QFETCH(QString, group);
        QFETCH(QString, logo);
        const LiveCatalog catalog =
            parse(QStringLiteral("#EXTM3U\n") + line + QStringLiteral("\nhttp://s.example/1.ts\n"));
        QCOMPARE(catalog.channels.size(), 1);
        const LiveChannel &c = catalog.channels.first();
        QCOMPARE(c.name(), name);
        // An empty group in the table means that none was found, and the catalogue then shows
        // "Uncategorized".
        QCOMPARE(c.categoryName(), group.isEmpty() ? QStringLiteral("Uncategorized") : group);
        QCOMPARE(c.logo(), logo);
    }

    // Thousands of attributes on one line: every key is still found, a repeated key replaced.
    void manyAttributes()
    {
        // The loop adds 10,000 attributes, one quoted and one bare in each turn, before the keys
        // that matter. The one arg() fills the four places marked %1. The title is empty, so the
        // name must come from the tvg-name at the very end of the line.
        QString line = QStringLiteral("#EXTINF:-1");
        for (int i = 0; i < 5000; ++i)
            line += QStringLiteral(" x-%1=\"v%1\" y-%1=u%1").arg(i);
        line += QStringLiteral(" group-title=\"First\" tvg-id=\"77\" group-title=\"Last\" tvg-name=\"Guide\",");
        const LiveCatalog catalog =
            parse(QStringLiteral("#EXTM3U\n") + line + QStringLiteral("\nhttp://s.example/1.ts\n"));
        QCOMPARE(catalog.channels.size(), 1);
        const LiveChannel &c = catalog.channels.first();
        QCOMPARE(c.name(), QStringLiteral("Guide"));
        // Both group-title values stand behind the long run, and the later one has to win as it
        // does on a short line.
        QCOMPARE(c.categoryName(), QStringLiteral("Last"));
        QCOMPARE(c.streamId(), std::optional<qint64>(77));
        QCOMPARE(c.epgChannelId(), std::optional<QString>(QStringLiteral("77")));
    }

    void notAPlaylist_data()
    {
        // None of these texts has the "#EXTM3U" header or a line with a URL, so they must end in
        // an exception and not in a catalogue with channels made from lines of an error page. An
        // empty text is no error, as emptyAndFallbackTexts_data() shows.
        QTest::addColumn<QString>("text");
        QTest::newRow("HTML error page") << "<!DOCTYPE html>\n<html><head><title>503 Service "
                                            "Unavailable</title></head>\n<body>Try later</body></html>\n";
        QTest::newRow("one-line HTML page") << "<html><body>404</body></html>";
        QTest::newRow("JSON error") << "{\"user_info\":{\"auth\":0},\"error\":\"Invalid credentials\"}";
        QTest::newRow("plain text") << "Access denied\nYour IP is blocked\n";
        QTest::newRow("random bytes") << QString::fromLatin1("\x01\x9c\xff\x00zq\x13\n\x7f\x05");
    }
    void notAPlaylist()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(PlaylistFormatException, parse(text));
    }

    void headerlessListOfUrls()
    {
        // The header is not needed when the lines are URLs. The line with '#' is passed over,
        // which leaves two channels.
        const LiveCatalog catalog = parse(QStringLiteral("http://s.example/a.ts\n# note\nrtmp://s.example/live/b\n"));
        QCOMPARE(catalog.channels.size(), 2);
    }

    // A media or master playlist given as the source is the one stream of its location.
    void hlsSourceIsOneChannel_data()
    {
        // "seg7.ts" and "lo.m3u8" would each pass as a relative entry of a channel list. The
        // "#EXT-X-" tags have to mark the text as a stream of its own, so that segments or
        // renditions do not show up as channels.
        QTest::addColumn<QString>("text");
        QTest::newRow("media playlist with segments")
            << "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:7\n#EXTINF:6.0,\nseg7.ts\n#"
               "EXTINF:6.0,\nseg8.ts\n";
        QTest::newRow("master with renditions") << "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=640x360\nlo."
                                                   "m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=2,RESOLUTION=1280x720\nhi.m3u8\n";
    }
    void hlsSourceIsOneChannel()
    {
        QFETCH(QString, text);
        const QString location = QStringLiteral("http://cdn.example/live/index.m3u8");
        const LiveCatalog catalog = parse(text, location);
        QCOMPARE(catalog.channels.size(), 1);
        // The channel points to the playlist's own address and not to a segment or rendition, so
        // the choice among these is left to playback.
        QCOMPARE(catalog.channels[0].id(), QStringLiteral("m3u:single"));
        QCOMPARE(catalog.channels[0].streamUrl(), location);
    }

    // Entries of a list from the network reach the player only as network streams; a local list
    // keeps its local entries. Dropped entries still count for the channel numbers.
    void networkOnlyEntries()
    {
        // The URL lines are numbered 1 to 13 in this order: A is 1, B is 7, D is 9, E is 10, G is
        // 12 and H is 13. The ids show these numbers, so dropping an entry must not renumber those
        // after it.
        const QString text = QStringLiteral("#EXTM3U\n"
                                            "#EXTINF:-1,A\nhttp://s.example/a.ts\n"
                                            "#EXTINF:-1,File\nfile:///etc/passwd\n"
                                            "#EXTINF:-1,Script\njavascript:alert(1)\n"
                                            "#EXTINF:-1,Drive\nC:\\media\\x.ts\n"
                                            "#EXTINF:-1,Dots\nhttp:/../x.mp4\n"
                                            "#EXTINF:-1,Nothing\n[NO PUBLIC STREAM]\n"
                                            "#EXTINF:-1,B\nrtmp://s.example/live/b\n"
                                            "#EXTINF:-1,C\nmms://s.example/c\n"
                                            "#EXTINF:-1,D\nudp://@239.0.0.1:1234\n"
                                            "#EXTINF:-1,E\nRTSP://S.example/e\n"
                                            "#EXTINF:-1,Ftp\nftp://s.example/f.ts\n"
                                            "#EXTINF:-1,G\nhttps://s.example:8443/g\n"
                                            "#EXTINF:-1,H\nrtp://239.0.0.1:1234\n");
        const LiveCatalog remote = parse(text, QStringLiteral("https://lists.example/tv.m3u"));
        QStringList ids;
        for (const LiveChannel &c : remote.channels)
            ids << c.id();
        // mms is no scheme the player plays: dropped like ftp.
        QCOMPARE(ids, (QStringList{"m3u:1:a", "m3u:7:b", "m3u:9:d", "m3u:10:e", "m3u:12:g", "m3u:13:h"}));
        // From a local path the same text keeps its 13 entries, the file, the drive path and the
        // line in brackets included.
        const LiveCatalog local = parse(text, QStringLiteral("/srv/tv/list.m3u"));
        QCOMPARE(local.channels.size(), 13);
    }

    // A notice line of a list from the network is neither a URL nor a relative path: skipped,
    // never a channel on "http://server/Account%20expired...". Relative paths still resolve.
    void wordsWithBlanksInARemoteListAreSkipped()
    {
        const QString text = QStringLiteral("#EXTM3U\n"
                                            "#EXTINF:-1,Notice\nAccount expired. Contact your provider\n"
                                            "Renew at our website\n"
                                            "#EXTINF:-1,A\nhttp://s.example/a b.ts\n"
                                            "#EXTINF:-1,Rel\nstreams/b.ts\n");
        const LiveCatalog remote = parse(text, QStringLiteral("https://lists.example/tv/list.m3u"));
        QStringList urls;
        for (const LiveChannel &c : remote.channels)
            urls << c.streamUrl().toString();
        QCOMPARE(urls, (QStringList{"http://s.example/a%20b.ts", "https://lists.example/tv/streams/b.ts"}));
        // A local list may name files with blanks.
        QCOMPARE(parse(text, QStringLiteral("/srv/tv/list.m3u")).channels.size(), 4);
    }

    void networkStreamUrls_data()
    {
        // These rows ask the filter itself. It accepts a URL when the scheme is one that can be
        // played from the network and a host is present.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("http") << "http://h/x.ts" << true;
        QTest::newRow("user info and port") << "https://u:p@h:8443/x" << true;
        QTest::newRow("IPv6") << "http://[::1]:80/x" << true;
        // The '@' with nothing before it is common in multicast addresses. It is an empty user
        // part, and the host behind it counts.
        QTest::newRow("multicast") << "udp://@239.1.1.1:5000" << true;
        QTest::newRow("rtp") << "rtp://239.1.1.1:5000" << true;
        // This row and the two after it have a known scheme but no host: one slash, three slashes,
        // and a user name followed directly by the path.
        QTest::newRow("no host") << "http:/../x.mp4" << false;
        QTest::newRow("empty host") << "http:///etc/passwd" << false;
        QTest::newRow("only user info") << "http://user@/x" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        // This one does have a host, so the scheme alone must lead to the refusal.
        QTest::newRow("javascript") << "javascript://h/%0Aalert(1)" << false;
        QTest::newRow("ftp") << "ftp://h/x" << false;
        QTest::newRow("mms") << "mms://h/x" << false;
        QTest::newRow("relative") << "x.ts" << false;
    }
    void networkStreamUrls()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        QCOMPARE(isNetworkStreamUrl(url), accepted);
    }

    void qualityNotFromCredentials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("quality"); // null: none
        QTest::addColumn<QString>("codec");   // null: none
        // The path has the form live, user, password, id. "user4k", "hdpass" and 1080 are account
        // data and a number, so they must not be shown as a quality.
        QTest::newRow("user, password and id of a live path")
            << "News"
            << "http://p.example:8080/live/user4k/hdpass/1080.ts" << QString() << QString();
        // Three segments without a leading word are read as user, password and id, so "avcuser"
        // gives no codec and 720 no quality.
        QTest::newRow("short form") << "News"
                                    << "http://p.example/avcuser/8kpass/720" << QString() << QString();
        // Here "fhd" and "x265" are whole segments that would match, but they stand in the places
        // of the user and password.
        QTest::newRow("timeshift path") << "News"
                                        << "http://p.example/timeshift/fhd/x265/60/2024-01-01:10-00/5.ts" << QString()
                                        << QString();
        // Host and query are left out of the search, so "hd", "4k" and "hevc" do not count there.
        QTest::newRow("query and host") << "News"
                                        << "http://hd.example/get?u=4k&p=hevc" << QString() << QString();
        // The counterpart to the rows above: this path has none of the account forms, so its
        // segments 1080 and h264 do give labels.
        QTest::newRow("path outside the segments") << "News"
                                                   << "http://p.example/hls/1080/h264/index.m3u8"
                                                   << "FHD"
                                                   << "H.264";
        // Skipping parts of the URL must not switch off the name, which still gives 4K for UHD.
        QTest::newRow("name still counts") << "News UHD HEVC"
                                           << "http://p.example/live/u/p/1.ts"
                                           << "4K"
                                           << "HEVC";
        QTest::newRow("movie path") << "Film"
                                    << "http://p.example/movie/u720/p/99.mkv" << QString() << QString();
    }
    void qualityNotFromCredentials()
    {
        QFETCH(QString, name);
        QFETCH(QString, url);
        QFETCH(QString, quality);
        QFETCH(QString, codec);
        QCOMPARE(orNull(detectM3uQualityLabel(name, url)), quality);
        // A second function for the quality label has to give the same answers on all these rows.
        QCOMPARE(orNull(detectPlainQualityLabel(name, url)), quality);
        QCOMPARE(orNull(detectM3uCodecLabel(name, url)), codec);
    }

    void stableOrderForEqualKeys()
    {
        // Group and name are equal for the 20 entries, so the order of the file must decide. An
        // unstable sort would be caught by the URL numbers.
        QString text;
        for (int i = 1; i <= 20; ++i)
            text += QStringLiteral("#EXTINF:-1 group-title=\"G\",Same\nhttp://s/%1.ts\n").arg(i);
        const LiveCatalog catalog = parse(text);
        for (int i = 0; i < 20; ++i)
            QCOMPARE(catalog.channels[i].streamUrl(), QStringLiteral("http://s/%1.ts").arg(i + 1));
    }

    void emptyAndFallbackTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("channels");
        // An empty text gives an empty catalogue and no exception, unlike the texts of
        // notAPlaylist_data().
        QTest::newRow("empty") << QString() << 0;
        // The header makes this a playlist, but the entry has no URL, so no channel is left.
        QTest::newRow("comments only") << QStringLiteral("#EXTM3U\n# just a note\n#EXTINF:-1,No URL\n") << 0;
        // No line of this text is an entry. The "#EXT-X-" tags alone turn it into the one channel
        // of its location.
        QTest::newRow("live media playlist without segments")
            << QStringLiteral("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:6\n") << 1;
    }
    void emptyAndFallbackTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, channels);
        // The blanks around the address are intended: the channel must carry the trimmed URL, and
        // the format hint is expected to be hls.
        const QString location = QStringLiteral("  http://cdn.example/live/index.m3u8 ");
        const LiveCatalog catalog = QCoro::waitFor(
            parseM3uCatalog(text, playlistBaseUrl(location), location, QStringLiteral("Server Playlist")));
        QCOMPARE(catalog.channels.size(), channels);
        QCOMPARE(catalog.categories.first().id, QStringLiteral("all"));
        // Without channels the made-up category is still there, so callers may read the first
        // category of an empty catalogue.
        if (channels == 0) {
            QCOMPARE(catalog.categories.size(), 1);
            return;
        }
        const LiveChannel &c = catalog.channels.first();
        QCOMPARE(c.id(), QStringLiteral("m3u:single"));
        QCOMPARE(c.name(), QStringLiteral("Live Stream"));
        QCOMPARE(c.categoryId(), QStringLiteral("playlist"));
        QCOMPARE(c.streamUrl(), QStringLiteral("http://cdn.example/live/index.m3u8"));
        QVERIFY(!c.streamId().has_value());
        QVERIFY(c.metadata().isEmpty());
        QCOMPARE(c.streamVariants().size(), 1);
        // This id has its own form, apart from "m3u_1_auto" for the entries of a list.
        QCOMPARE(c.streamVariants()[0].id, QStringLiteral("m3u_single_default"));
        QCOMPARE(c.streamVariants()[0].formatHint, LiveStreamFormatHint::hls);
        QCOMPARE(catalog.categories.size(), 2);
        QCOMPARE(catalog.categories[1].name, QStringLiteral("Playlist"));
        QCOMPARE(catalog.categories[1].channelCount, 1);
    }

    // A small text is parsed at once; a large one on the pool while the caller's event loop
    // keeps turning, and the caller gets the finished catalogue.
    void largeTextsParseOffTheCallersThread_data()
    {
        // 100 entries must be ready as soon as the call returns, 20,000 must not be.
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("finishesAtOnce");
        QTest::newRow("small") << 100 << true;
        QTest::newRow("large") << 20000 << false;
    }
    void largeTextsParseOffTheCallersThread()
    {
        QFETCH(int, entries);
        QFETCH(bool, finishesAtOnce);
        QString text = QStringLiteral("#EXTM3U\n");
        // The first arg() fills %1 with the group number, and the second fills both places marked
        // %2, the name and the URL.
        for (int i = 0; i < entries; ++i)
            text += QStringLiteral("#EXTINF:-1 group-title=\"G%1\",C %2\nhttp://s/%2.ts\n").arg(i % 7).arg(i);
        const QByteArray bytes = text.toUtf8();
        int turns = 0;
        QTimer ticker;
        // A timer with interval 0 fires on each turn of the event loop, so turns counts how often
        // the loop ran on this thread.
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, &ticker, [&turns] { ++turns; });
        ticker.start();
        // Both parses are started before either is waited for, so two large ones can be under way
        // together. The text and the bytes are locals that outlive both waits.
        auto parsing = parseM3uCatalog(text, std::nullopt, QString(), QString());
        auto parsingBytes = parseM3uCatalogBytes(bytes, QString(), std::nullopt, QString(), QString());
        // This has to be asked before the first wait. The event loop has not run since the start,
        // so a result that is ready here was made during the call itself.
        QCOMPARE(parsing.isReady(), finishesAtOnce);
        QCOMPARE(parsingBytes.isReady(), finishesAtOnce);
        const LiveCatalog catalog = QCoro::waitFor(parsing);
        const LiveCatalog fromBytes = QCoro::waitFor(parsingBytes);
        QCOMPARE(catalog.channels.size(), entries);
        QCOMPARE(catalogDigest(fromBytes), catalogDigest(catalog));
        // If the large parse blocked this thread, the timer would not have fired. For the small
        // text the waits may end without a turn, so nothing is asked.
        if (!finishesAtOnce)
            QVERIFY(turns > 0);
    }

    // The text is read in pieces that start after URL lines; any piece size gives the catalogue
    // of a one-piece read: URL numbers, groups of "#EXTGRP:" lines and header options before a
    // piece's start, every kind of line end, blanks of other scripts, texts without a header.
    void piecesGiveTheSameCatalogue_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("location");
        const QString remote = QStringLiteral("http://lists.example/a/b/tv.m3u");
        const QString local = QStringLiteral("/srv/tv/list.m3u");
        // Each real list is used twice: as a remote list read as UTF-8, and as a local one
        // declared Latin-1. The second changes both the decoding and which entries are kept.
        for (const char *name : {"free-tv-playlist.m3u8", "free-tv-playlist-newest.m3u8"}) {
            QFile file(QStringLiteral(ORVANE_TESTDATA_DIR "/m3u/") + QLatin1String(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QTest::newRow(name) << bytes << QString() << remote;
            QTest::newRow(QByteArray(name) + " local, latin-1")
                << bytes << QStringLiteral("text/plain; charset=latin1") << local;
        }
        QByteArray mixed = "#EXTM3U\n";
        // The line kinds come at periods such as 9, 5, 11, 13 and 7 that share no factor, so group
        // lines, options, blanks and line ends meet in many combinations around the borders of
        // pieces.
        for (int i = 0; i < 60; ++i) {
            if (i % 9 == 0)
                mixed += "#EXTGRP: Group " + QByteArray::number(i) + "\r\n";
            if (i % 5 == 0)
                mixed += "#EXTVLCOPT:http-user-agent=UA" + QByteArray::number(i) + "\r";
            // Each fourth entry has no EXTINF line and takes its name from its number, which a
            // piece can only know from the count of the URL lines before it.
            if (i % 4 != 3)
                mixed +=
                    "#EXTINF:-1 tvg-id=\"" + QByteArray::number(i) + "\",Ch\xc3\xa9 " + QByteArray::number(i) + "\n";
            if (i % 11 == 0)
                mixed += "#KODIPROP:http-referer=http://r.example/" + QByteArray::number(i) + "\n";
            // Adds a line of U+00A0 and U+3000 alone, a group line with U+00A0 in front of its
            // tag, and U+FEFF with blanks before whatever comes next. Trimming must treat these
            // alike at the start of a piece and in the middle of one.
            if (i % 13 == 0)
                mixed += "\xc2\xa0\xe3\x80\x80\n\xc2\xa0#EXTGRP:Wide\n\xef\xbb\xbf  ";
            if (i % 7 == 0)
                mixed += "\n\t \n";
            mixed += (i % 6 == 0 ? "  rel/" : "http://s.example/") + QByteArray::number(i) + ".ts";
            // The three line ends take turns: 0, 3, 6 end in CRLF, 1, 4, 7 in LF, and 2, 5, 8 in
            // CR. A piece must not begin between the two signs of a CRLF as if another line stood
            // there.
            mixed += (i % 3 == 0) ? "\r\n" : (i % 3 == 1 ? "\n" : "\r");
        }
        QTest::newRow("mixed, utf-8") << mixed << QString() << remote;
        QTest::newRow("mixed, local") << mixed << QString() << local;
        // The one byte added at the very end is not valid UTF-8 there, so the whole text reads as
        // Windows-1252, its first lines included.
        QTest::newRow("mixed, windows-1252") << mixed + "\x93" << QString() << local;
        QTest::newRow("mixed, bom") << "\xef\xbb\xbf" + mixed << QString() << local;
        // The first two bytes mark the text as little-endian UTF-16, and each unit takes two
        // bytes, hence the size times 2. The temporary string behind utf16() lives to the end of
        // the expression, by which time QByteArray has copied the data.
        QTest::newRow("mixed, utf-16") << QByteArray("\xff\xfe")
                                              + QByteArray(
                                                  reinterpret_cast<const char *>(QString::fromUtf8(mixed).utf16()),
                                                  QString::fromUtf8(mixed).size() * 2)
                                       << QString() << local;
        // Without a header the first URL line shows that this is a list. The blank lines in front
        // of it must not lead a small first piece to another answer.
        QTest::newRow("headerless") << QByteArray("\n\nhttp://a/1.ts\nhttp://a/2.ts\r\n#EXTINF:-1,X\nhttp://a/3.ts")
                                    << QString() << local;
        // Pieces that begin after "seg1.ts" hold no HLS tag, yet the whole text must still come
        // out as one channel.
        QTest::newRow("hls") << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:6\nseg1.ts\nseg2.ts\n") << QString()
                             << remote;
    }
    void piecesGiveTheSameCatalogue()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, contentType);
        QFETCH(QString, location);
        const auto base = playlistBaseUrl(location);
        const QString source = QStringLiteral("Manual Playlist");
        // The read in one piece is the measure for the comparisons below. It uses the default
        // parallel policy, since no other is set yet.
        const LiveCatalog whole = parseM3uBytesNow(bytes, contentType, base, location, source, bytes.size() + 1);
        const QString expected = catalogDigest(whole);
        const QString text = decodePlaylistBytes(bytes, contentType);
        // The text goes through the second entry point, already decoded, and must give the same
        // digest as the bytes. That ties decodePlaylistBytes() to the decoding done inside the
        // byte parser.
        QCOMPARE(catalogDigest(parseM3uCatalogNow(text, base, location, source, text.size() + 1)), expected);
        // With a size of 1 a new piece can start after each URL line, the finest cut there is. 37
        // makes borders that follow no pattern of the text.
        for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(37), qsizetype(4096), qsizetype(0)}) {
            QCOMPARE(catalogDigest(parseM3uBytesNow(bytes, contentType, base, location, source, piece)), expected);
            QCOMPARE(catalogDigest(parseM3uCatalogNow(text, base, location, source, piece)), expected);
        }
        // The same on the parallel path, which these lists are too small to take by themselves.
        for (const std::size_t sortTask : {std::size_t(1), std::size_t(2), std::size_t(5)}) {
            // Build tasks are one channel larger than sort tasks, so their borders differ: 1 and
            // 2, 2 and 3, 5 and 6. The object ends with each turn of the loop, so one policy is
            // taken back before the next is set.
            const ParallelPathForSmallLists parallel(sortTask, sortTask + 1);
            for (const qsizetype piece : {qsizetype(1), qsizetype(37), bytes.size() + 1})
                QCOMPARE(catalogDigest(parseM3uBytesNow(bytes, contentType, base, location, source, piece)), expected);
        }
    }

    // A list large enough to be sorted and built on the pool gives the catalogue of a one-piece
    // read in a few pieces and in many.
    void largeListsGiveTheSameCatalogueInPieces()
    {
        // Groups that differ only in letter case or punctuation (one rank or one category id),
        // one group of more than half the entries (sorted in runs that are merged), names alike
        // in their first letters, ties, made-up names, entries with their own headers, more URL
        // folders than a load keeps.
        QByteArray large = "#EXTM3U\n";
        // "École" and "école" are written with octal escapes, which end after three digits. After
        // a hexadecimal one the 'c' that follows would be read as a further digit.
        const char *const groups[] = {"News", "news", "NEWS!", "Sport", "Kids", "\303\211cole", "\303\251cole", ""};
        for (int i = 0; i < 24000; ++i) {
            if (i % 97 == 0)
                large += "#EXTVLCOPT:http-user-agent=UA" + QByteArray::number(i % 5) + "\n";
            // An entry whose number is a multiple of 89 has no EXTINF line and is named after its
            // number. The other names repeat: entries 1 and 1501 are both "Channel name long 37
            // HD" in the group Sport, so their order rests on the entry number.
            if (i % 89 != 0)
                large += "#EXTINF:-1 tvg-id=\"" + QByteArray::number(i % 300) + "\" group-title=\""
                         + (i % 2 ? "Sport" : groups[(i * 7) % 8]) + "\",Channel name long "
                         + QByteArray::number((i * 37) % 500) + (i % 3 ? " HD" : "") + "\n";
            // The folder number runs from 0 to 39 and changes with each entry, so neighbours do
            // not share a folder.
            large += "http://s.example/live/" + QByteArray::number(i % 40) + "/" + QByteArray::number(i) + ".ts\n";
        }
        const QString location = QStringLiteral("http://lists.example/a/b/tv.m3u");
        const auto base = playlistBaseUrl(location);
        const QString source = QStringLiteral("Manual Playlist");
        const QString expected =
            catalogDigest(parseM3uBytesNow(large, QString(), base, location, source, large.size() + 1));
        for (const qsizetype piece : {qsizetype(0), qsizetype(256 * 1024), qsizetype(4096)})
            QCOMPARE(catalogDigest(parseM3uBytesNow(large, QString(), base, location, source, piece)), expected);
        // The call that other code waits for has to agree with the direct one, so work on the pool
        // may not change the result.
        const LiveCatalog catalog =
            LiveTvTest::waitOrThrow(parseM3uCatalogBytes(large, QString(), base, location, source));
        QCOMPARE(catalog.channels.size(), 24000);
        QCOMPARE(catalogDigest(catalog), expected);
        // By lower-cased group name, then lower-cased name, then entry number.
        const auto key = [](const LiveChannel &c) {
            // Kept in a local so that the view below points into a string that lives long enough.
            // The number begins at index 4, after "m3u:". In "m3u:1501:..." the next colon is at
            // 8, so 8 - 4 = 4 digits are read.
            const QString id = c.id();
            return std::make_tuple(c.categoryName().toString().toLower(), QString(c.name()).toLower(),
                                   QStringView(id).sliced(4, id.indexOf(u':', 4) - 4).toInt());
        };
        for (qsizetype i = 1; i < catalog.channels.size(); ++i) {
            // A strict comparison is right because entry numbers are unique: two equal keys would
            // mean that a channel is there twice.
            if (!(key(catalog.channels[i - 1]) < key(catalog.channels[i])))
                QFAIL(qPrintable(QStringLiteral("out of order at %1").arg(i)));
        }
    }

    // Bytes that are not UTF-8 anywhere in a text decide how all of it reads, however it is cut.
    void notUtf8LateInTheText_data()
    {
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("lastName");
        // The valid UTF-8 bytes of the first name come out as two characters each for one, because
        // a byte near the end of the text is not UTF-8 and Windows-1252 then applies to the
        // beginning as well.
        QTest::newRow("undeclared: Windows-1252")
            << QString() << QStringLiteral("Ch\u00C3\u00A9") << QStringLiteral("Caf\u00E9 \u201C");
        // A declared charset is kept to. The first name stays right, and the two bad bytes of the
        // last become one U+FFFD each.
        QTest::newRow("declared UTF-8: U+FFFD") << QStringLiteral("audio/x-mpegurl; charset=utf-8")
                                                << QStringLiteral("Ch\u00E9") << QStringLiteral("Caf\uFFFD \uFFFD");
    }
    void notUtf8LateInTheText()
    {
        QFETCH(QString, contentType);
        QFETCH(QString, firstName);
        QFETCH(QString, lastName);
        QByteArray bytes = "#EXTM3U\n#EXTINF:-1,Ch\xc3\xa9\nhttp://s.example/1.ts\n";
        // 200 entries lie between the first name and the bad bytes, so with small pieces the two
        // are read in different ones. Together with the first and last entries this makes 202.
        for (int i = 0; i < 200; ++i)
            bytes +=
                "#EXTINF:-1,Filler " + QByteArray::number(i) + "\nhttp://s.example/f" + QByteArray::number(i) + ".ts\n";
        bytes += "#EXTINF:-1,Caf\xe9 \x93\nhttp://s.example/2.ts\n";
        const QString location = QStringLiteral("/srv/tv/list.m3u");
        for (const qsizetype piece : {qsizetype(1), qsizetype(64), qsizetype(0), bytes.size() + 1}) {
            const LiveCatalog catalog = parseM3uBytesNow(bytes, contentType, playlistBaseUrl(location), location,
                                                         QStringLiteral("Manual Playlist"), piece);
            QCOMPARE(catalog.channels.size(), 202);
            QString first;
            QString last;
            for (const LiveChannel &c : catalog.channels) {
                // The channels are sorted by name, so the entries are found by their URL numbers.
                // The colon after the number keeps "m3u:1:" from matching "m3u:10:".
                if (c.id().toString().startsWith(QStringLiteral("m3u:1:")))
                    first = c.name();
                if (c.id().toString().startsWith(QStringLiteral("m3u:202:")))
                    last = c.name();
            }
            QCOMPARE(first, firstName);
            QCOMPARE(last, lastName);
        }
    }

    void playlistBase_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("expected");
        const QString folder = QDir::currentPath();
        // The base is the folder of the location, so the file name and the query of the playlist
        // are gone.
        QTest::newRow("http") << "http://h/a/b/list.m3u?x=1"
                              << "ch/1.ts"
                              << "http://h/a/b/ch/1.ts";
        QTest::newRow("file URL") << "file:///srv/tv/list.m3u"
                                  << "1.ts"
                                  << "file:///srv/tv/1.ts";
        QTest::newRow("absolute path") << "/srv/tv/list.m3u"
                                       << "1.ts"
                                       << "file:///srv/tv/1.ts";
        // A relative path counts from the current directory, so the expected URL is worked out at
        // run time.
        QTest::newRow("relative path") << "lists/tv.m3u"
                                       << "a.ts"
                                       << QUrl::fromLocalFile(folder + "/lists/a.ts").toString(QUrl::FullyEncoded);
        // "C:" must be seen as a drive and not as a URL scheme, and the backslashes become
        // slashes.
        QTest::newRow("drive path") << "C:\\lists\\tv.m3u"
                                    << "a.ts"
                                    << "file:///C:/lists/a.ts";
        // Resolving turns a drive path into a file URL even under an http base. Whether a remote
        // list may use it is decided elsewhere, as networkOnlyEntries() shows.
        QTest::newRow("drive path entry") << "http://h/list.m3u"
                                          << "D:\\media\\b.ts"
                                          << "file:///D:/media/b.ts";
        QTest::newRow("absolute entry ignores base") << "http://h/list.m3u"
                                                     << "https://o/x.m3u8"
                                                     << "https://o/x.m3u8";
        // Port 443 is the default of https and is left out. The next row has a port that is not
        // the default for http and keeps it.
        QTest::newRow("explicit default port dropped") << "http://h/list.m3u"
                                                       << "https://o:443/x"
                                                       << "https://o/x";
        QTest::newRow("other port kept") << "http://h/list.m3u"
                                         << "http://o:8080/x"
                                         << "http://o:8080/x";
        QTest::newRow("dot segments resolved") << "http://h/a/b/list.m3u"
                                               << "../c.ts"
                                               << "http://h/a/c.ts";
    }
    void playlistBase()
    {
        QFETCH(QString, location);
        QFETCH(QString, entry);
        QFETCH(QString, expected);
        QCOMPARE(resolvePlaylistEntryUrl(entry, playlistBaseUrl(location)), expected);
    }

    // The shortcut for entries already in canonical form must agree with the full parse.
    void canonicalShortcutAgreesWithQUrl_data()
    {
        QTest::addColumn<QString>("url");
        // The list mixes URLs that are canonical already with near misses: default ports written
        // as 80 and 0080, an empty or malformed port, capitals in the host, blanks, brackets, user
        // info, a missing path and letters past ASCII.
        const char *urls[] = {
            "http://h/a.ts",
            "https://cdn.example.com:8443/live/x/index.m3u8?token=a-b_c~d&x=1,2;y=(3)",
            "http://h/a?b#c",
            "http://h/a#b#c",
            "http://h/a'b!c$d*e+f@g:h",
            "rtmp://1.2.3.4:1935/app/key",
            "http://h:80/x",
            "http://h:0080/x",
            "http://h:/x",
            "http://h:8080:90/x",
            "http://h:12a/x",
            "http://h:8080?x=1",
            "http://h:8080#f",
            "http://h:8080",
            "http://h.:99/x",
            "http+x-y.z://h/x",
            "http://h_x/y",
            "http://Host/x",
            "http://h/%41",
            "http://h/a b",
            "http://h/a|b",
            "http://u:p@h/x",
            "http://h/a[1].ts",
            "http://-h/x",
            "http://h..x/y",
            "udp://@239.0.0.1:1234",
            "http://h?x=1",
            "http://h",
            "http://h/é",
            "mailto:a@b",
        };
        for (const char *u : urls)
            QTest::newRow(u) << QString::fromUtf8(u);
        // Every URL line of the real playlists.
        const QDir dir(QStringLiteral(ORVANE_TESTDATA_DIR "/m3u"));
        for (const QString &name : dir.entryList({QStringLiteral("*.m3u8")}, QDir::Files)) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            // Counts the URL lines of one file from 0, which together with the file name gives
            // each row its own tag.
            int row = 0;
            for (const QString &line : lines) {
                const QString t = line.trimmed();
                if (!t.isEmpty() && !t.startsWith(QLatin1Char('#')))
                    QTest::addRow("%s:%d", qPrintable(name), row++) << t;
            }
        }
    }
    void canonicalShortcutAgreesWithQUrl()
    {
        QFETCH(QString, url);
        const QString fast = resolvePlaylistEntryUrl(url, std::nullopt);
        const QUrl parsed(url, QUrl::TolerantMode);
        QString slow = url;
        if (!url.contains(QLatin1Char('[')) && parsed.isValid() && !parsed.scheme().isEmpty())
            slow = canonicalUrlText(parsed);
        QCOMPARE(fast, slow);
    }

    void formatHints_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<LiveStreamFormatHint>("hint");
        QTest::newRow("m3u8") << "http://h/x/index.m3u8" << LiveStreamFormatHint::hls;
        // The ending counts in the query too, and m3u8 there wins over the .ts of the path.
        QTest::newRow("ts path, m3u8 in query") << "http://h/1.ts?f=.m3u8" << LiveStreamFormatHint::hls;
        // The word "manifest" in the query would point to another format, but the .mpd of the path
        // goes first.
        QTest::newRow("mpd with manifest in query") << "http://h/a.mpd?manifest=1" << LiveStreamFormatHint::dash;
        QTest::newRow("Manifest in any case") << "http://h/x.isml/MaNiFeSt" << LiveStreamFormatHint::ss;
        QTest::newRow("ism") << "http://h/x.ism" << LiveStreamFormatHint::ss;
        QTest::newRow("ts followed by letters") << "http://h/1.tsx" << LiveStreamFormatHint::other;
        QTest::newRow("mp4") << "http://h/a.mp4" << LiveStreamFormatHint::other;
        QTest::newRow("mkv") << "http://h/a.MKV" << LiveStreamFormatHint::other;
        QTest::newRow("mov") << "http://h/a.mov" << LiveStreamFormatHint::other;
        QTest::newRow("rtmp") << "rtmp://h/live/key" << LiveStreamFormatHint::unknown;
        QTest::newRow("upper case m3u8") << "HTTP://H/X/INDEX.M3U8" << LiveStreamFormatHint::hls;
        // U+212A, the Kelvin sign, becomes 'k' in lower case, so the ending reads as ".mkv". A
        // comparison that folds ASCII letters alone would miss it.
        QTest::newRow("non-ASCII with Kelvin sign")
            << QStringLiteral("http://h/é/a.m\u212Av") << LiveStreamFormatHint::other;
        QTest::newRow("empty") << "" << LiveStreamFormatHint::unknown;
    }
    void formatHints()
    {
        QFETCH(QString, url);
        QFETCH(LiveStreamFormatHint, hint);
        QCOMPARE(inferLiveStreamFormatHint(url), hint);
    }

    void defaultPlaybackVariant()
    {
        LiveChannel channel;
        channel.setId(QStringLiteral("m3u:1:x"));
        channel.setStreamUrl(QStringLiteral("http://h/x.m3u8"));
        channel.setHeaders(LiveHeaders{{QStringLiteral("User-Agent"), QStringLiteral("UA")}});
        // A channel without variants of its own gets one made from its URL and headers, so a
        // player has at least one to try here. Its id is the channel's id with "_default" added.
        const QList<LiveStreamVariant> variants = channel.playbackVariants();
        QCOMPARE(variants.size(), 1);
        QCOMPARE(variants[0].id, QStringLiteral("m3u:1:x_default"));
        QCOMPARE(variants[0].label, QStringLiteral("Auto"));
        QCOMPARE(variants[0].url, channel.streamUrl());
        QCOMPARE(variants[0].formatHint, LiveStreamFormatHint::hls);
        QVERIFY(variants[0].isDefault);
        QVERIFY(!variants[0].isFallback);
        QCOMPARE(variants[0].headers, channel.headers());
        QVERIFY(!variants[0].qualityLabel && !variants[0].codecLabel);

        // An empty first argument keeps the stream URL. The list holds the same variant twice, so
        // a count of 2 shows that the channel's own variants are returned and no default is added
        // to them.
        const LiveChannel withVariants = channel.copyWith(std::nullopt, variants + variants);
        QCOMPARE(withVariants.playbackVariants().size(), 2);
        QCOMPARE(withVariants.streamUrl(), channel.streamUrl());
        // A new URL replaces the old one in the copy, while the variants are still those set
        // before.
        const LiveChannel moved = withVariants.copyWith(QStringLiteral("http://o"));
        QCOMPARE(moved.streamUrl(), QStringLiteral("http://o"));
    }

    void hlsMaster()
    {
        // The first URL has no STREAM-INF line before it and is skipped. The STREAM-INF with
        // BANDWIDTH=1 is followed by another, which replaces it, and the I-frame line is no
        // variant. Six variants are left, the first with 5000000.
        const QString text = QStringLiteral(
            "#EXTM3U\r\n"
            "#EXT-X-VERSION:4\r\n"
            "orphan.m3u8\r\n"
            "#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=10x10\r\n"
            "#EXT-X-STREAM-INF:BANDWIDTH=5000000,RESOLUTION=1920x1080,CODECS=\"avc1.640028,mp4a.40.2\",NAME=\"Full "
            "HD\"\r\n"
            "hi/index.m3u8?token=abc\r\n"
            "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=9,URI=\"iframe.m3u8\"\r\n"
            "#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640 X 360,CODECS=\"mp4a.40.2\"\r\n"
            "/abs/lo.m3u8\r\n"
            "#EXT-X-STREAM-INF:PROGRAM-ID=1,BANDWIDTH=20000000,RESOLUTION=3840x2160,CODECS=\"hvc1.2.4.L150,ec-3\"\r\n"
            "https://other.example/uhd.m3u8\r\n"
            "#EXT-X-STREAM-INF:BANDWIDTH=3000000\r\n"
            "nores.m3u8\r\n"
            "#EXT-X-STREAM-INF:RESOLUTION=1080x1920,CODECS=\"vp9\",bandwidth=7\r\n"
            "portrait.m3u8\r\n"
            "#EXT-X-STREAM-INF:RESOLUTION=wide,CODECS=\"av01.0.08M\"\r\n"
            "wide.m3u8\r\n");
        const LiveHeaders headers{{QStringLiteral("User-Agent"), QStringLiteral("UA")}};
        const QList<LiveStreamVariant> v =
            parseHlsMasterVariants(text, QUrl(QStringLiteral("http://cdn.example/live/ch1/master.m3u8")), headers);
        QCOMPARE(v.size(), 6);
        QStringList ids, urls, labels, qualities, codecs;
        for (const LiveStreamVariant &x : v) {
            ids << x.id;
            urls << x.url;
            labels << x.label;
            qualities << orNull(x.qualityLabel);
            codecs << orNull(x.codecLabel);
            QCOMPARE(x.formatHint, LiveStreamFormatHint::hls);
            QCOMPARE(x.headers, headers);
            QVERIFY(!x.isFallback);
        }
        // The ids count from 0 over the variants that were kept, not over the STREAM-INF lines.
        QCOMPARE(ids, (QStringList{"hls_master_0", "hls_master_1", "hls_master_2", "hls_master_3", "hls_master_4",
                                   "hls_master_5"}));
        // Addresses resolve against the folder of the master playlist, a leading slash against its
        // host, and a complete URL stays as it is.
        QCOMPARE(urls,
                 (QStringList{"http://cdn.example/live/ch1/hi/index.m3u8?token=abc", "http://cdn.example/abs/lo.m3u8",
                              "https://other.example/uhd.m3u8", "http://cdn.example/live/ch1/nores.m3u8",
                              "http://cdn.example/live/ch1/portrait.m3u8", "http://cdn.example/live/ch1/wide.m3u8"}));
        // The quoted NAME serves as the label. Without it the label counts from 1, so
        // "hls_master_1" is "Variant 2".
        QCOMPARE(labels, (QStringList{"Full HD", "Variant 2", "Variant 3", "Variant 4", "Variant 5", "Variant 6"}));
        // Blanks and a capital X are accepted, so "640 X 360" gives 360p. The upright 1080x1920
        // gives FHD just like 1920x1080. A value that is not two numbers is shown as written.
        QCOMPARE(qualities, (QStringList{"FHD", "360p", "4K", QString(), "FHD", "wide"}));
        // With an audio codec alone the label is the raw text "mp4a.40.2". When both kinds are
        // given, the video codec sets it: hvc1 gives HEVC although ec-3 is listed too.
        QCOMPARE(codecs, (QStringList{"H.264", "mp4a.40.2", "HEVC", QString(), "VP9", "AV1"}));
        QVERIFY(v[0].isDefault);
        for (int i = 1; i < v.size(); ++i)
            QVERIFY(!v[i].isDefault);
        // audioCodec is not an attribute of the line but is derived from CODECS. It appears when
        // an audio codec is found there, so the last variant, with av01 alone, has none.
        QCOMPARE(v[0].metadata.keys(), (QStringList{"bandwidth", "resolution", "codecs", "audioCodec"}));
        QCOMPARE(v[0].metadata.value(u"bandwidth").toString(), QStringLiteral("5000000"));
        QCOMPARE(v[0].metadata.value(u"resolution").toString(), QStringLiteral("1920x1080"));
        QCOMPARE(v[0].metadata.value(u"codecs").toString(), QStringLiteral("avc1.640028,mp4a.40.2"));
        QCOMPARE(v[0].metadata.value(u"audioCodec").toString(), QStringLiteral("AAC"));
        QCOMPARE(v[2].metadata.value(u"audioCodec").toString(), QStringLiteral("E-AC3"));
        QCOMPARE(v[3].metadata.keys(), (QStringList{"bandwidth"}));
        // Lower-case attribute names are not HLS attributes.
        QVERIFY(!v[4].metadata.contains(u"bandwidth"));
        QVERIFY(!v[5].metadata.contains(u"audioCodec"));
    }

    void hlsMasterWithoutRenditions()
    {
        const QUrl base(QStringLiteral("http://h/m.m3u8"));
        QVERIFY(parseHlsMasterVariants(QStringLiteral("#EXTM3U\n#EXTINF:6,\nseg1.ts\n"), base, {}).isEmpty());
        // A STREAM-INF line with no address after it describes nothing and gives no variant.
        QVERIFY(parseHlsMasterVariants(QStringLiteral("#EXT-X-STREAM-INF:BANDWIDTH=1\n"), base, {}).isEmpty());
        // The tag counts even without a colon and attributes. The variant then has the numbered
        // label and no metadata.
        const auto one = parseHlsMasterVariants(QStringLiteral("#EXT-X-STREAM-INF\na.m3u8\n"), base, {});
        QCOMPARE(one.size(), 1);
        QCOMPARE(one[0].label, QStringLiteral("Variant 1"));
        QVERIFY(one[0].metadata.isEmpty());
    }

    void hlsAudioOnlyRenditions()
    {
        // Two variants must go: radio.m3u8 names an audio codec alone and has no resolution, and
        // audio/en.m3u8 is the address of the audio rendition above it. v480.m3u8 has no
        // resolution either but stays, because avc1 is a video codec.
        const QString text =
            QStringLiteral("#EXTM3U\n"
                           "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"en\",DEFAULT=YES,URI=\"audio/en.m3u8\"\n"
                           "#EXT-X-STREAM-INF:BANDWIDTH=64000,CODECS=\"mp4a.40.5\"\n"
                           "radio.m3u8\n"
                           "#EXT-X-STREAM-INF:BANDWIDTH=96000\n"
                           "audio/en.m3u8\n"
                           "#EXT-X-STREAM-INF:BANDWIDTH=2000000,RESOLUTION=1280x720,CODECS=\"vp09.00.40.08,opus\"\n"
                           "v720.m3u8\n"
                           "#EXT-X-STREAM-INF:BANDWIDTH=900000,CODECS=\"avc1.4d401e,mp4a.40.2\"\n"
                           "v480.m3u8\n");
        const auto v = parseHlsMasterVariants(text, QUrl(QStringLiteral("http://cdn.example/ch/master.m3u8")), {});
        QCOMPARE(v.size(), 2);
        QCOMPARE(v[0].url, QStringLiteral("http://cdn.example/ch/v720.m3u8"));
        // Numbering and the choice of the default come after the dropping, so the third variant of
        // the text becomes number 0 and the default.
        QCOMPARE(v[0].id, QStringLiteral("hls_master_0"));
        QVERIFY(v[0].isDefault);
        QCOMPARE(orNull(v[0].codecLabel), QStringLiteral("VP9"));
        QCOMPARE(v[1].url, QStringLiteral("http://cdn.example/ch/v480.m3u8"));
        QVERIFY(!v[1].isDefault);
    }

    // Many audio groups and variants: the look-ups stay linear (a quadratic scan takes seconds).
    void largeMasterStaysCorrect()
    {
        QString text = QStringLiteral("#EXTM3U\n");
        for (int i = 0; i < 3000; ++i)
            text += QStringLiteral("#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"g%1\",NAME=\"a\",URI=\"a%1.m3u8\"\n").arg(i);
        for (int i = 0; i < 3000; ++i)
            text += QStringLiteral("#EXT-X-STREAM-INF:BANDWIDTH=%1,RESOLUTION=640x360\nv%1.m3u8\n").arg(i);
        // There are 3,000 groups with their own audio playlists, but no variant refers to one yet.
        // The line added below names the last group, and that alone turns the answer to true.
        QVERIFY(!hlsMasterNeedsSeparateAudio(text));
        QCOMPARE(parseHlsMasterVariants(text, QUrl(QStringLiteral("http://h/m.m3u8")), {}).size(), 3000);
        text += QStringLiteral("#EXT-X-STREAM-INF:BANDWIDTH=1,AUDIO=\"g2999\"\nlast.m3u8\n");
        QVERIFY(hlsMasterNeedsSeparateAudio(text));
        QString attributes;
        // One arg() fills both places marked %1. The attribute that matters follows these 4,000,
        // and X-A5 then comes a second time, so a repeated key must not disturb the RESOLUTION
        // beside it.
        for (int i = 0; i < 4000; ++i)
            attributes += QStringLiteral("X-A%1=\"%1\",").arg(i);
        const auto one = parseHlsMasterVariants(QStringLiteral("#EXT-X-STREAM-INF:") + attributes
                                                    + QStringLiteral("RESOLUTION=1920x1080,X-A5=\"z\"\nv.m3u8\n"),
                                                QUrl(QStringLiteral("http://h/m.m3u8")), {});
        QCOMPARE(one.size(), 1);
        QCOMPARE(orNull(one[0].qualityLabel), QStringLiteral("FHD"));
    }

    void separateAudio_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("needs");
        // Separate audio is needed when a variant names an audio group whose renditions have their
        // own URI. The rows below each take away one part of that.
        QTest::newRow("audio group with its own playlist")
            << "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aac\",NAME=\"en\",URI=\"audio/en.m3u8\"\n"
               "#EXT-X-STREAM-INF:BANDWIDTH=1,AUDIO=\"aac\"\nv1.m3u8\n"
            << true;
        // A rendition without a URI is contained in the variant's own stream, so nothing further
        // has to be loaded.
        QTest::newRow("audio group muxed in the variants")
            << "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aac\",NAME=\"en\",DEFAULT=YES\n"
               "#EXT-X-STREAM-INF:BANDWIDTH=1,AUDIO=\"aac\"\nv1.m3u8\n"
            << false;
        // One rendition inside the stream is enough for the group to have sound, even though the
        // French one has its own playlist.
        QTest::newRow("group with one rendition muxed")
            << "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aac\",NAME=\"en\",DEFAULT=YES\n"
               "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aac\",NAME=\"fr\",URI=\"audio/fr.m3u8\"\n"
               "#EXT-X-STREAM-INF:BANDWIDTH=1,AUDIO=\"aac\"\nv1.m3u8\n"
            << false;
        // The answer covers the whole master: group "a" needs nothing, but the variant with group
        // "b" makes it true.
        QTest::newRow("one of two groups separate")
            << "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"en\"\n"
               "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"b\",NAME=\"en\",URI=\"b.m3u8\"\n"
               "#EXT-X-STREAM-INF:BANDWIDTH=1,AUDIO=\"a\"\nv1.m3u8\n"
               "#EXT-X-STREAM-INF:BANDWIDTH=2,AUDIO=\"b\"\nv2.m3u8\n"
            << true;
        // The group exists but the variant names another one, so its playlist does not count.
        QTest::newRow("group not referenced") << "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aac\",URI=\"a.m3u8\"\n"
                                                 "#EXT-X-STREAM-INF:BANDWIDTH=1,AUDIO=\"other\"\nv1.m3u8\n"
                                              << false;
        QTest::newRow("subtitles only") << "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"s\",URI=\"s.m3u8\"\n"
                                           "#EXT-X-STREAM-INF:BANDWIDTH=1,SUBTITLES=\"s\"\nv1.m3u8\n"
                                        << false;
        QTest::newRow("plain master") << "#EXT-X-STREAM-INF:BANDWIDTH=1\nv1.m3u8\n" << false;
    }
    void separateAudio()
    {
        QFETCH(QString, text);
        QFETCH(bool, needs);
        QCOMPARE(hlsMasterNeedsSeparateAudio(text), needs);
    }

    void decodeBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("text");
        QTest::newRow("no content type") << QByteArray("caf\xc3\xa9") << "" << QStringLiteral("café");
        QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9") << "audio/x-mpegurl; charset=UTF-8"
                               << QStringLiteral("café");
        QTest::newRow("ISO-8859-1 any case")
            << QByteArray("caf\xe9") << "text/plain; Charset=ISO-8859-1" << QStringLiteral("café");
        // The blanks around the value are cut off, and the parameter after the ';' is not taken
        // for part of it.
        QTest::newRow("latin1 with parameter after")
            << QByteArray("caf\xe9") << "text/plain;charset= latin1 ;x=y" << QStringLiteral("café");
        // Read as the first charset, UTF-8, the byte \xe9 would come out as U+FFFD.
        QTest::newRow("last charset counts")
            << QByteArray("caf\xe9") << "text/plain;charset=utf-8;charset=latin1" << QStringLiteral("café");
        QTest::newRow("windows-1252 declared")
            << QByteArray("caf\xe9 \x80") << "text/plain; charset=windows-1252" << QStringLiteral("café €");
        // The literal is written in two parts because 'b' is a hexadecimal digit and would
        // otherwise belong to the escape before it. A declared UTF-8 does not fall back to
        // Windows-1252.
        QTest::newRow("declared UTF-8 keeps replacement characters")
            << QByteArray("a\xff"
                          "b")
            << "text/plain; charset=utf-8" << QStringLiteral("a\uFFFDb");
        QTest::newRow("undeclared, not UTF-8: Windows-1252")
            << QByteArray("Caf\xe9 \x93Sport\x94 \x80") << "application/vnd.apple.mpegurl"
            << QStringLiteral("Café “Sport” €");
        // An unknown name is treated like a missing one: UTF-8 is tried, and bytes that do not fit
        // lead to Windows-1252.
        QTest::newRow("unknown charset, not UTF-8: Windows-1252")
            << QByteArray("caf\xe9") << "text/plain; charset=x-unknown" << QStringLiteral("café");
        QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xef\xbb\xbf"
                                                             "caf\xc3\xa9")
                                               << "" << QStringLiteral("café");
        // The length is given because the bytes hold zeros, at which a plain literal would end.
        // The byte-order mark wins over the declared utf-8.
        QTest::newRow("UTF-16LE with BOM")
            << QByteArray("\xff\xfe#\0E\0\xe9\0\x2c\x04", 10) << "text/plain; charset=utf-8" << QStringLiteral("#EéЬ");
        QTest::newRow("UTF-16BE with BOM")
            << QByteArray("\xfe\xff\0#\0E\0\xe9\x04\x2c", 10) << "" << QStringLiteral("#EéЬ");
    }
    void decodeBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, contentType);
        QFETCH(QString, text);
        QCOMPARE(decodePlaylistBytes(bytes, contentType), text);
    }

    void slugs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("slug");
        QTest::newRow("plain") << "News HD"
                               << "news-hd";
        // Runs of other characters shrink to one '-', and none is left at either end.
        QTest::newRow("edges") << "  --Sport & Fun!! "
                               << "sport-fun";
        // The "é" and the blank after it form one separator, so "caf" and "cr" are joined by a
        // single '-'.
        QTest::newRow("accents are separators") << "Café Crème"
                                                << "caf-cr-me";
        // A name without an ASCII letter or digit leaves nothing, and the text passed as the
        // second argument is returned.
        QTest::newRow("other script") << "Новости"
                                      << "fallback";
        QTest::newRow("empty") << ""
                               << "fallback";
    }
    void slugs()
    {
        QFETCH(QString, text);
        QFETCH(QString, slug);
        QCOMPARE(slugifyM3uText(text, u"fallback"), slug);
    }

    // Names sort as QString::toLower() lower-cases them: letters of every script, U+0130 (whose
    // lower case is two code points), letters past U+FFFF (two code units).
    void namesSortByTheirLowerCase()
    {
        QList<QString> names;
        // Each code point is followed by an 'x', so a name has something left when its first
        // character is a blank that gets trimmed. Capital and small forms of a letter give equal
        // keys and thus ties.
        const auto addRange = [&names](char32_t first, char32_t last) {
            for (char32_t c = first; c <= last; ++c)
                names << QString::fromUcs4(&c, 1) + QStringLiteral("x");
        };
        addRange(0x80, 0x2FFF);
        addRange(0xA640, 0xA7FF);
        addRange(0xFF00, 0xFFEF);
        addRange(0x10400, 0x104FF);
        addRange(0x1E900, 0x1E95F);
        names << QStringLiteral("ia") << QStringLiteral("i\u0307a") << QStringLiteral("\u0130b");
        QString text = QStringLiteral("#EXTM3U\n");
        for (qsizetype i = 0; i < names.size(); ++i)
            text += QStringLiteral("#EXTINF:-1,") + names[i] + QStringLiteral("\nhttp://s/%1.ts\n").arg(i + 1);
        QList<qsizetype> expected(names.size());
        std::iota(expected.begin(), expected.end(), qsizetype(0));
        // The numbers of the entries are sorted and not the names. The sort is stable, so ties
        // stay in file order as the parser must keep them. Both sides are trimmed first because
        // the parser trims titles.
        std::stable_sort(expected.begin(), expected.end(), [&names](qsizetype a, qsizetype b) {
            return trimText(names[a]).toLower() < trimText(names[b]).toLower();
        });
        const LiveCatalog catalog = parse(text);
        QCOMPARE(catalog.channels.size(), names.size());
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString url = catalog.channels[i].streamUrl();
            const qsizetype number = QStringView(url).sliced(9).chopped(3).toInt();
            if (number - 1 != expected[i])
                QFAIL(qPrintable(
                    QStringLiteral("place %1: entry %2, expected %3").arg(i).arg(number).arg(expected[i] + 1)));
        }
    }

    // A channel's id carries the slug of its name as slugifyM3uText() makes it from the whole
    // decoded name, for names holding every printable ASCII character, runs of separators at
    // either end, nothing but separators (the fallback), and every code point past ASCII (each
    // between two letters).
    void idSlugsForEveryCodePoint()
    {
        QString text = QStringLiteral("#EXTM3U\n");
        QList<QString> names;
        QString name;
        // Runs from '!' to '~'. Commas and quotes may be among them, because the title begins
        // after the first comma of the line and is taken as it stands.
        for (char c = ' ' + 1; c < 0x7F; ++c)
            name += QLatin1Char(c);
        // The name is stored before its URL is written, so names.size() is already its number
        // counted from 1. The next name then starts with 'x', so the first code point added to it
        // has a letter on its left.
        const auto flush = [&] {
            names << name;
            text += QStringLiteral("#EXTINF:-1,") + name + QStringLiteral("\nhttp://s/%1.ts\n").arg(names.size());
            name = QStringLiteral("x");
        };
        flush();
        // Here each name is set as a whole and replaces the 'x' that flush() left. After the last
        // one the 'x' is back for the loop below.
        for (const char *ascii : {"--Sky  UK--", "a-b_c.d", "!!!", "Z", "9 - 9"}) {
            name = QLatin1String(ascii);
            flush();
        }
        for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
            // Surrogates stand for no character on their own, so the range from U+D800 to U+DFFF
            // is left out.
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            name += QString::fromUcs4(&c, 1) + u'x';
            // Names are cut after about 3,000 units, so the 1.1 million code points fit in roughly
            // 1,100 entries.
            if (name.size() > 3000)
                flush();
        }
        // Writes the last name, which did not reach the limit.
        flush();
        const LiveCatalog catalog = parse(text);
        QCOMPARE(catalog.channels.size(), names.size());
        for (const LiveChannel &channel : catalog.channels) {
            const QString url = channel.streamUrl();
            // The channels come back sorted, so the number in the URL leads to the name that was
            // written. It counts from 1, hence the index number - 1.
            const qsizetype number = QStringView(url).sliced(9).chopped(3).toInt();
            const QString expected =
                QStringLiteral("m3u:%1:").arg(number) + slugifyM3uText(names[number - 1], u"channel");
            // The ids are thousands of characters long, so a failure shows their first 200.
            if (channel.id() != expected)
                QFAIL(qPrintable(QStringLiteral("entry %1: %2").arg(number).arg(QString(channel.id()).left(200))));
        }
    }
};

// Makes a main function with a core application and no windows. Its event loop is what the timer
// and the waits on coroutines run on.
QTEST_GUILESS_MAIN(TestM3uPlaylistParser)
#include "tst_m3u_playlist_parser.moc"
