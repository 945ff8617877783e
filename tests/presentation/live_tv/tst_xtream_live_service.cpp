/*
 * Tests how the replies of an Xtream player API become a catalogue of live channels with their
 * stream variants. Whole loads go through XtreamLiveService and a scripted server that answers the
 * category and the stream request separately; narrower tests hand JSON straight to the parsing
 * functions. Long lists are checked by reading the same data in two ways and comparing text
 * digests, so that the slice-by-slice or sorted result must equal the plain one. The JSON is
 * mostly written with single quotes, which liveJson turns into double ones before a server sends
 * it or a parser reads it.
 */
#include <QTest>

#include "core/errors/app_exception.h"
#include "core/network/xtream_http_client.h"
#include "platform/json/json_document.h"
#include "presentation/live_tv/services/xtream_live_service.h"
#include "presentation/live_tv/wait_or_throw.h"
#include "support/scripted_http_server.h"

#include "core/utils/text_utils.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace std::chrono_literals;
using LiveTvTest::waitOrThrow;

namespace {

// JSON written with single quotes, so that tests need no escaped or raw literals.
// Every field of each variant, one line each.
QStringList variantTexts(const QList<LiveStreamVariant> &variants)
{
    QStringList out;
    for (const LiveStreamVariant &v : variants) {
        // An absent label is written as "-", so that it differs from an empty one in the text.
        QStringList fields{v.id,
                           v.url,
                           v.label,
                           v.qualityLabel.value_or(QStringLiteral("-")),
                           v.codecLabel.value_or(QStringLiteral("-")),
                           liveStreamFormatHintName(v.formatHint),
                           QString::number(v.isDefault),
                           QString::number(v.isFallback)};
        // Headers and metadata are appended in the order the maps give them, so two variants with
        // the same entries in another order do not compare equal.
        for (const auto &header : v.headers)
            fields << header.first + QLatin1Char('=') + header.second;
        for (const auto &entry : v.metadata)
            fields << entry.first + QLatin1Char('=') + entry.second.toString();
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

QByteArray liveJson(const char *text)
{
    // The quotes are swapped blindly, so these texts cannot hold an apostrophe. JSON inside a JSON
    // string is written with \\' in the C++ source: that is \' in memory, becomes \" here, and is
    // read as an escaped quote.
    QByteArray out(text);
    out.replace('\'', '"');
    return out;
}

QString liveHeaderText(const LiveHeaders &headers)
{
    QStringList parts;
    for (const auto &entry : headers)
        parts << entry.first + QLatin1Char('=') + entry.second;
    return parts.join(QLatin1Char('|'));
}

// An absent value and an empty one compare equal after this. Where the difference matters, the
// tests look at the optional itself.
QString liveOrNull(const std::optional<QString> &value) { return value ? *value : QString(); }

// Points into the catalogue's own list, so it holds only while the catalogue lives and its list
// stays unchanged. Null means there is no such channel, which tests use to report one that was
// lost.
const LiveChannel *channelById(const LiveCatalog &catalog, const QString &id)
{
    for (const LiveChannel &c : catalog.channels) {
        if (c.id() == id)
            return &c;
    }
    return nullptr;
}

// Every field of every channel, in list order, one line each (variants on lines of their own).
QStringList channelDigest(const QList<LiveChannel> &channels)
{
    QStringList out;
    for (const LiveChannel &c : channels) {
        QStringList metadata;
        for (const auto &entry : c.metadata())
            metadata << entry.first + QLatin1Char('=') + entry.second.toString();
        // The stored variant count is written beside the fields and the variants follow on their
        // own lines, so a count that disagrees with the list shows up as well.
        out << QStringList{c.id(),
                           c.streamId() ? QString::number(*c.streamId()) : QStringLiteral("-"),
                           c.name(),
                           c.categoryId(),
                           c.categoryName(),
                           c.logo(),
                           c.streamUrl(),
                           c.epgChannelId() ? *c.epgChannelId() : QStringLiteral("-"),
                           QString::number(int(c.sourceType())),
                           liveHeaderText(c.headers()),
                           metadata.join(QLatin1Char('|')),
                           QString::number(c.streamVariantCount())}
                   .join(QLatin1Char(' '));
        out << variantTexts(c.streamVariants());
    }
    return out;
}

// A stream list of `count` entries with what a server mixes into one: entries that are no
// channel, names that repeat in any letter case, share long starts or are no text, texts outside ASCII, ids
// as numbers and texts, unknown categories, logos in more folders than a load keeps, and every
// kind of direct source.
QByteArray mixedStreams(int count)
{
    static const char *const names[] = {"News",
                                        "news",
                                        "NEWS 24",
                                        "Sport Arena Extra Long Name 1",
                                        "Sport Arena Extra Long Name 2",
                                        "\\u00c9cole",
                                        "ecole",
                                        "Kino \\ud83c\\udfac",
                                        " Padded ",
                                        "\\uff21 wide",
                                        "Zeta"};
    // Ids as text, as number, padded, empty and null. "1" and "2" are in kCategories, while 3, 4,
    // 10, 99 and x7 are not.
    static const char *const categories[] = {"'1'", "2", "' 3 '", "'4'", "''", "null", "'99'", "'x7'", "'10'"};
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        // The comma is written ahead of the junk branch, so that entries that are no objects are
        // separated like the others.
        if (i)
            out += ',';
        const QByteArray n = QByteArray::number(i);
        const QByteArray id = QByteArray::number(1000 + i);
        // Entry 5 is the text 'junk', entry 22 is null, entry 39 is 'junk' again: the remainder
        // picks the places and the parity the kind.
        if (i % 17 == 5) {
            out += i % 2 ? "'junk'" : "null";
            continue;
        }
        out += "{'num':" + n;
        // Entry 3 has the id 0 and entry 11 the id 'abc', both of which give no channel; entry 7
        // has the text '1007', which does.
        switch (i % 13) {
        case 3: out += ",'stream_id':0"; break;
        case 7: out += ",'stream_id':'" + id + "'"; break;
        case 11: out += ",'stream_id':'abc'"; break;
        default: out += ",'stream_id':" + id; break;
        }
        // Entry 4 has no name key at all, entry 8 a null name, entry 12 an object and entry 49 the
        // number 4.5. The others take the next name from the list of eleven, so names repeat many
        // times in a long list.
        if (i % 19 != 4) {
            if (i % 29 == 8)
                out += ",'name':null";
            else if (i % 37 == 12)
                out += i % 2 ? ",'name':4.5" : ",'name':{'text':'Object'}";
            else
                out += ",'name':'" + QByteArray(names[i % std::size(names)]) + "'";
        }
        // 7 and 9 have no common factor, so the steps visit all nine categories in a shuffled
        // order: entries 0, 1 and 2 take '1', 'x7' and null.
        out += ",'category_id':" + QByteArray(categories[(i * 7) % std::size(categories)]);
        // Entries with remainder 2 spread over 41 hosts, while those with remainder 0 or 4 share
        // seven addresses in one folder. Both many logo folders and many repeats of one folder
        // occur.
        if (i % 5 == 1)
            out += ",'stream_icon':null";
        else if (i % 5 == 2)
            out += ",'stream_icon':'http://logos" + QByteArray::number(i % 41) + ".example/img/" + n + ".png'";
        else if (i % 5 == 3)
            out += ",'stream_icon':' http://l\\u00f6gos.example/" + n + ".png '";
        else
            out += ",'stream_icon':'http://logo.example/shared/" + QByteArray::number(i % 7) + ".png'";
        out += i % 3 ? ",'epg_channel_id':'ch" + n + ".tv'" : ",'epg_channel_id':null";
        static const char *const extensions[] = {"'ts'", "'m3u8'", "' mp4 '", "null", "5"};
        out += ",'container_extension':" + QByteArray(extensions[i % std::size(extensions)]);
        if (i % 4)
            out += i % 4 == 1 ? ",'stream_type':'live'" : ",'stream_type':'radio_streams'";
        // The archive flag comes as the text '1', the number 1 or the number 0, and the adult flag
        // as a text, since both forms have to be read as a truth value.
        out += ",'tv_archive':" + QByteArray(i % 6 == 0 ? "'1'" : i % 6 == 1 ? "1" : "0");
        out += ",'is_adult':" + QByteArray(i % 9 == 0 ? "'1'" : "'0'");
        // The first matching branch wins. Entry 2 gets a plain address, entry 6 a JSON list
        // written as text, entry 40 a nested object, and entry 10 the word 'null' with an address
        // under another key. Entry 9 also fits the nested case but is taken by the first branch.
        if (i % 7 == 2)
            out += ",'direct_source':'http://cdn" + QByteArray::number(i % 3) + ".example/live/" + id + ".m3u8'";
        else if (i % 23 == 6)
            out += ",'direct_source':'[{\\'url\\':\\'http://a.example/" + n
                   + ".m3u8\\',\\'label\\':\\'Main\\',\\'user-agent\\':\\'UA\\'},\\'rtmp://b.example/live\\']'";
        else if (i % 31 == 9)
            out += ",'stream_source':{'data':{'sources':[{'file':'https://n.example/" + n
                   + ".mpd','codec':'hevc','bitrate':'900'}]}}";
        else if (i % 11 == 10)
            out += ",'direct_source':'null','url':'http://never.example/x.m3u8'";
        else
            out += ",'direct_source':''";
        out += '}';
    }
    out += ']';
    // Swaps the quotes once for the finished list, including the escaped ones inside the direct
    // sources.
    return liveJson(out.constData());
}

// Answers the player API by its "action" parameter.
void serveActions(ScriptedHttpServer &server, QByteArray categories, QByteArray streams)
{
    // The handler holds its own copies of both bodies, so it may outlive the arguments. It gives
    // nullopt for another path or action, which leaves such a request without a scripted reply.
    server.setHandler([categories, streams](const RecordedRequest &request) -> std::optional<ScriptedResponse> {
        if (request.path != QLatin1String("/player_api.php"))
            return std::nullopt;
        const QString action = request.query.queryItemValue(QStringLiteral("action"));
        if (action == QLatin1String("get_live_categories"))
            return ScriptedResponse::json(categories);
        if (action == QLatin1String("get_live_streams"))
            return ScriptedResponse::json(streams);
        return std::nullopt;
    });
}

// One entry for each irregularity: a numeric id, a repeated id, an empty id, a text that is no
// object, and names that are missing, null or blank. messyCatalog lists what must become of each
// of them.
const QByteArray kCategories = liveJson(
    "[ {'category_id':'1','category_name':'News'}, {'category_id':2,'category_name':' Sports '}, "
    "{'category_id':'1','category_name':'Duplicate'}, {'category_id':'','category_name':'Blank id'}, 'junk', "
    "{'category_id':'5'}, {'category_id':'6','category_name':null}, {'category_id':'7','category_name':' '} ]");

} // namespace

class TestXtreamLiveService : public QObject {
    Q_OBJECT
private:
    XtreamLiveSourceConfig configFor(const ScriptedHttpServer &server, const QString &password = QStringLiteral("pw"))
    {
        // Written as a user types it: no scheme, a trailing slash, blanks around the values.
        return XtreamLiveSourceConfig{QStringLiteral("Xtream Codes"),
                                      QStringLiteral("127.0.0.1:%1/").arg(server.port()),
                                      QStringLiteral(" user "),
                                      password,
                                      {}};
    }

private Q_SLOTS:
    void messyCatalog()
    {
        ScriptedHttpServer server;
        // Needed before the reply is written, because stream 110 names this very address as its
        // direct source and the port is known only once the server runs.
        const QString hlsPath110 = server.baseUrl() + QStringLiteral("/live/user/pw/110.m3u8");
        const QByteArray streams =
            (liveJson(
                "[ {'stream_id':'101','name':'BBC One HD','category_id':'1','stream_icon':' http://img/bbc.png ', "
                "'epg_channel_id':' bbc1.uk "
                "','container_extension':'ts','tv_archive':1,'is_adult':'0','stream_type':'live'}, "
                "{'stream_id':102.9,'name':'alpha','category_id':2}, {'stream_id':0,'name':'zero'}, "
                "{'stream_id':-5,'name':'negative'}, {'stream_id':'abc','name':'text id'}, {'name':'missing id'}, "
                "{'stream_id':103,'category_id':'99'}, {'stream_id':104,'name':' ','category_id':'','epg_channel_id':' "
                "'}, "
                "{'stream_id':105,'name':'Direct','category_id':'1','direct_source':'http://cdn.example/direct/"
                "105.m3u8'}, {'stream_id':106,'name':'Json sources','category_id':'1', "
                "'direct_source':'[{\\'url\\':\\'http://a.example/"
                "1.m3u8\\',\\'label\\':\\'Main\\',\\'user-agent\\':\\'UA-1\\'},{\\'URL\\':\\'rtmp://b.example/"
                "live\\',\\'quality\\':\\'4K\\',\\'Referer\\':\\'http://r/\\\\r\\\\nX-Evil: 1\\'}]'}, "
                "{'stream_id':107,'name':'Nested','category_id':'1', "
                "'stream_source':{'data':{'sources':[{'file':'https://n.example/x.mpd','codec':'hevc','bitrate':' "
                "','audio_codec':'aac','codecs':'hvc1'}]}}}, "
                "{'stream_id':108,'name':'Relative','direct_source':'/live/relative.ts'}, {'stream_id':109,'name':'Bad "
                "scheme','direct_source':'file:///etc/passwd','url':'http://never.example/x.m3u8'}, "
                "{'stream_id':110,'name':'Same as path','direct_source':' "))
            + hlsPath110.toUtf8() + liveJson(" '}, 'junk', 7, null ]");
        serveActions(server, kCategories, streams);
        XtreamLiveService service(std::make_shared<XtreamHttpClient>());
        const LiveCatalog catalog = waitOrThrow(service.loadCatalog(configFor(server)));

        // Requests: the normalised server URL and trimmed user name, in this order.
        QCOMPARE(server.requestCount(), 2);
        // Recorded requests are in order of arrival: the categories are asked for first. The
        // values show the blanks around the user name gone.
        const RecordedRequest first = server.requests().at(0);
        QCOMPARE(first.query.queryItemValue(QStringLiteral("username")), QStringLiteral("user"));
        QCOMPARE(first.query.queryItemValue(QStringLiteral("action")), QStringLiteral("get_live_categories"));
        QVERIFY(first.target.startsWith("/player_api.php?username=user&password=pw&action="));

        QCOMPARE(catalog.sourceType, LiveSourceType::xtream);
        QCOMPARE(catalog.sourceName, QStringLiteral("Xtream Codes"));
        // Names alone show both which entries became channels and how they are sorted.
        QStringList names;
        for (const LiveChannel &c : catalog.channels)
            names << c.name();
        // The entries with id 0, -5, 'abc' or none are gone, as are the three that are no objects.
        // The empty name is stream 104, whose name was a blank; stream 103 had no name key and is
        // called after its id. Lower-casing puts "Bad scheme" before "BBC One HD".
        QCOMPARE(names, (QStringList{"", "alpha", "Bad scheme", "BBC One HD", "Channel 103", "Direct", "Json sources",
                                     "Nested", "Relative", "Same as path"}));

        // Each category becomes id:name:count, with a star for a synthetic one.
        QStringList categories;
        for (const LiveCategory &c : catalog.categories)
            categories
                << QStringLiteral("%1:%2:%3%4").arg(c.id, c.name).arg(c.channelCount).arg(c.isSynthetic ? "*" : "");
        // The first entry for id 1 wins over its duplicate. The empty id becomes "uncategorized"
        // and keeps its name, "Blank id"; it collects streams 104, 108, 109 and 110. A missing or
        // null name reads "Uncategorized", while a blank one stays empty. Category 99 is not in
        // the reply and is appended for stream 103.
        QCOMPARE(categories, (QStringList{"all:All Channels:0*", "1:News:4", "2:Sports:1", "uncategorized:Blank id:4",
                                          "5:Uncategorized:0", "6:Uncategorized:0", "7::0", "99:Uncategorized:1"}));

        const QString base = server.baseUrl() + QStringLiteral("/live/user/pw/");
        const LiveChannel *bbc = channelById(catalog, QStringLiteral("xtream:101"));
        QVERIFY(bbc);
        // The id came as the text '101' and is a number from here on.
        QCOMPARE(bbc->streamId().value_or(0), 101);
        QCOMPARE(bbc->logo(), QStringLiteral("http://img/bbc.png"));
        QCOMPARE(liveOrNull(bbc->epgChannelId()), QStringLiteral("bbc1.uk"));
        QCOMPARE(bbc->categoryName(), QStringLiteral("News"));
        QCOMPARE(bbc->sourceType(), LiveSourceType::xtream);
        QCOMPARE(liveHeaderText(bbc->headers()),
                 QStringLiteral("User-Agent=Mozilla/5.0 (Android TV; Orvane Live)|Accept=*/*"));
        // The keys are compared in order. The tvArchive value was sent as the number 1 and isAdult
        // as the text '0'; both must read as booleans.
        QCOMPARE(bbc->metadata().keys(),
                 (QStringList{"streamId", "containerExtension", "tvArchive", "isAdult", "streamType"}));
        QCOMPARE(bbc->metadata().value(u"streamId").toLongLong(), 101);
        QCOMPARE(bbc->metadata().value(u"tvArchive").toBool(), true);
        QCOMPARE(bbc->metadata().value(u"isAdult").toBool(), false);
        QCOMPARE(bbc->metadata().value(u"streamType").toString(), QStringLiteral("live"));
        // Without a direct source a channel has two variants built from the server address, the
        // credentials and the id: HLS first, as default, and TS as fallback.
        QCOMPARE(bbc->streamVariants().size(), 2);
        const LiveStreamVariant hls = bbc->streamVariants()[0];
        const LiveStreamVariant ts = bbc->streamVariants()[1];
        QCOMPARE(hls.id, QStringLiteral("xtream_101_hls"));
        QCOMPARE(hls.url, base + QStringLiteral("101.m3u8"));
        QCOMPARE(bbc->streamUrl(), hls.url);
        QCOMPARE(hls.label, QStringLiteral("Auto"));
        // The quality comes from the "HD" in the channel's name.
        QCOMPARE(liveOrNull(hls.qualityLabel), QStringLiteral("HD"));
        QCOMPARE(hls.formatHint, LiveStreamFormatHint::hls);
        QVERIFY(hls.isDefault && !hls.isFallback);
        QCOMPARE(hls.metadata.value(u"strategy").toString(), QStringLiteral("xtream_path"));
        QCOMPARE(hls.metadata.value(u"extension").toString(), QStringLiteral("m3u8"));
        QCOMPARE(ts.id, QStringLiteral("xtream_101_ts"));
        QCOMPARE(ts.url, base + QStringLiteral("101.ts"));
        QCOMPARE(ts.label, QStringLiteral("TS Fallback"));
        QCOMPARE(ts.formatHint, LiveStreamFormatHint::other);
        QVERIFY(!ts.isDefault && ts.isFallback);
        QCOMPARE(ts.metadata.value(u"extension").toString(), QStringLiteral("ts"));
        // One header map per load, shared by every channel and path variant.
        QVERIFY(hls.headers.isSharedWith(bbc->headers()));

        // The id was sent as 102.9 and loses its fraction, and the category id was the number 2.
        // The entry had no stream_type, so that metadata key is absent, not empty.
        const LiveChannel *alpha = channelById(catalog, QStringLiteral("xtream:102"));
        QVERIFY(alpha);
        QCOMPARE(alpha->categoryId(), QStringLiteral("2"));
        QCOMPARE(alpha->categoryName(), QStringLiteral("Sports"));
        QVERIFY(!alpha->metadata().contains(u"streamType"));
        QVERIFY(!alpha->epgChannelId());
        QVERIFY(alpha->headers().isSharedWith(bbc->headers()));

        const LiveChannel *unnamed = channelById(catalog, QStringLiteral("xtream:103"));
        QCOMPARE(unnamed->name(), QStringLiteral("Channel 103"));
        QCOMPARE(unnamed->categoryName(), QStringLiteral("Uncategorized"));
        // Blank texts count as missing for the category and the guide id.
        const LiveChannel *blank = channelById(catalog, QStringLiteral("xtream:104"));
        QCOMPARE(blank->categoryId(), QStringLiteral("uncategorized"));
        QCOMPARE(blank->categoryName(), QStringLiteral("Blank id"));
        QVERIFY(!blank->epgChannelId());

        const LiveChannel *direct = channelById(catalog, QStringLiteral("xtream:105"));
        // One direct source comes ahead of the two path variants. It takes the default flag, so
        // the HLS path variant is no longer the default. Its id counts from 0 and its label from
        // 1.
        QCOMPARE(direct->streamVariants().size(), 3);
        QCOMPARE(direct->streamVariants()[0].id, QStringLiteral("direct_105_0"));
        QCOMPARE(direct->streamVariants()[0].label, QStringLiteral("Direct Source 1"));
        QCOMPARE(direct->streamVariants()[0].metadata.value(u"strategy").toString(), QStringLiteral("direct_source"));
        QVERIFY(direct->streamVariants()[0].isDefault);
        QVERIFY(!direct->streamVariants()[1].isDefault);
        QCOMPARE(direct->streamVariants()[1].id, QStringLiteral("xtream_105_hls"));
        QCOMPARE(direct->streamUrl(), QStringLiteral("http://cdn.example/direct/105.m3u8"));

        const LiveChannel *json = channelById(catalog, QStringLiteral("xtream:106"));
        // Two sources from the JSON text and two path variants.
        QCOMPARE(json->streamVariants().size(), 4);
        const LiveStreamVariant main = json->streamVariants()[0];
        QCOMPARE(main.id, QStringLiteral("direct_106_0"));
        QCOMPARE(main.label, QStringLiteral("Main"));
        // The entry's own user agent replaces the usual one, while the other header of the load
        // stays.
        QCOMPARE(liveHeaderText(main.headers), QStringLiteral("User-Agent=UA-1|Accept=*/*"));
        // This entry spells its keys 'URL' and 'Referer', has no label and is labelled by its
        // quality. The referrer's line break is escaped twice in the source because it passes
        // through two JSON readings: first the outer text, then the list inside it. It is a real
        // line break only after the second.
        const LiveStreamVariant rtmp = json->streamVariants()[1];
        QCOMPARE(rtmp.id, QStringLiteral("direct_106_1"));
        QCOMPARE(rtmp.url, QStringLiteral("rtmp://b.example/live"));
        QCOMPARE(rtmp.label, QStringLiteral("4K"));
        QCOMPARE(liveOrNull(rtmp.qualityLabel), QStringLiteral("4K"));
        // Line breaks from the server's JSON never reach a request header.
        QCOMPARE(rtmp.headers.value(u"Referer"), QStringLiteral("http://r/X-Evil: 1"));
        QVERIFY(!rtmp.isDefault);

        const LiveChannel *nested = channelById(catalog, QStringLiteral("xtream:107"));
        QCOMPARE(nested->streamVariants().size(), 3);
        const LiveStreamVariant dash = nested->streamVariants()[0];
        // Found three levels down, under data, sources and file.
        QCOMPARE(dash.url, QStringLiteral("https://n.example/x.mpd"));
        QCOMPARE(dash.formatHint, LiveStreamFormatHint::dash);
        QCOMPARE(liveOrNull(dash.codecLabel), QStringLiteral("hevc"));
        QCOMPARE(dash.metadata.keys(), (QStringList{"strategy", "bitrate", "audioCodec", "codecs"}));
        // The key stays although the value was just a blank: it is null, not left out.
        QVERIFY(dash.metadata.value(u"bitrate").isNull());
        QCOMPARE(dash.metadata.value(u"audioCodec").toString(), QStringLiteral("aac"));

        // Stream 108 has a relative address and stream 109 a file URL, so both fall back to the
        // path variants. For 109 the usable 'url' key is not consulted, because direct_source
        // already holds a text.
        for (const char *id : {"xtream:108", "xtream:109"}) {
            const LiveChannel *c = channelById(catalog, QString::fromLatin1(id));
            QCOMPARE(c->streamVariants().size(), 2);
            QVERIFY(c->streamVariants()[0].id.endsWith(QLatin1String("_hls")));
        }
        // The direct source and the HLS path variant have the same address, so they merge into
        // one. The earlier entry keeps its place and id, which leaves two variants, not three.
        const LiveChannel *same = channelById(catalog, QStringLiteral("xtream:110"));
        QCOMPARE(same->streamVariants().size(), 2);
        QCOMPARE(same->streamVariants()[0].id, QStringLiteral("direct_110_0"));
        QCOMPARE(same->streamVariants()[0].url, hlsPath110);
        QCOMPARE(same->streamVariants()[1].id, QStringLiteral("xtream_110_ts"));
    }

    void directSourcePayloads_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QStringList>("urls");
        QTest::newRow("plain URL") << (liveJson("{'stream_id':1,'direct_source':' https://x/a.m3u8 '}"))
                                   << QStringList{"https://x/a.m3u8"};
        QTest::newRow("relative path") << (liveJson("{'stream_id':1,'direct_source':'live/a.ts'}")) << QStringList{};
        // 'NULL' is taken as no value whatever its letter case, so the search goes on to the next
        // key.
        QTest::newRow("null text is nothing, next key counts")
            << (liveJson("{'stream_id':1,'direct_source':'NULL','stream_url':'rtsp://c/s'}"))
            << QStringList{"rtsp://c/s"};
        QTest::newRow("only the first payload is searched")
            << (liveJson("{'stream_id':1,'direct_source':'not a url','url':'http://later/x'}")) << QStringList{};
        // The object's own link comes first, then its variants in list order, whether they are
        // plain texts or objects.
        QTest::newRow("JSON object text")
            << (liveJson("{'stream_id':1,'direct_source':'{\\'link\\':\\'http://o/1\\',\\'variants\\':[\\'http://o/"
                         "2\\',{\\'src\\':\\'http://o/3\\'}]}'}"))
            << QStringList{"http://o/1", "http://o/2", "http://o/3"};
        QTest::newRow("broken JSON text is a text")
            << (liveJson("{'stream_id':1,'direct_source':'[http://o/1'}")) << QStringList{};
        // The payload key is written first, yet the address under data leads: the order is that of
        // the parser's keys, not of the document.
        QTest::newRow("nested keys in fixed order")
            << (liveJson("{'stream_id':1,'sources':{'payload':[{'url':'http://p/2'}],'data':[{'url':'http://p/1'}]}}"))
            << QStringList{"http://p/1", "http://p/2"};
        QTest::newRow("upper-case keys inside the payload")
            << (liveJson("{'stream_id':1,'links':[{'URL':'http://u/1','Label':'One'}]}")) << QStringList{"http://u/1"};
        QTest::newRow("texts inside are not decoded again")
            << (liveJson("{'stream_id':1,'sources':['[\\'http://t/1\\']','http://t/2']}")) << QStringList{"http://t/2"};
        // The second one differs by a leading blank, so duplicates are recognised after trimming.
        QTest::newRow("duplicates kept once")
            << (liveJson("{'stream_id':1,'sources':['http://d/1',' http://d/1']}")) << QStringList{"http://d/1"};
        QTest::newRow("other schemes refused") << (liveJson(
            "{'stream_id':1,'sources':['javascript:alert(1)','file:///x','udp://239.0.0.1:1234','rtmp://ok/live']}"))
                                               << QStringList{"rtmp://ok/live"};
        // The first address lies inside seven nested lists and is given up; the second lies inside
        // six and is still found.
        QTest::newRow("too deep") << (liveJson(
            "{'stream_id':1,'sources':[[[[[[['http://deep/7']]]]]],[[[[['http://deep/6']]]]]]}"))
                                  << QStringList{"http://deep/6"};
        QTest::newRow("number payload") << (liveJson("{'stream_id':1,'direct_source':42}")) << QStringList{};
        // The address comes back letter for letter: the upper-case scheme and host, the percent
        // escape and the fragment are not normalised.
        QTest::newRow("URL of every plain part")
            << (liveJson("{'stream_id':1,'direct_source':'HTTP://Cdn-1.Example:8080/a%20b/c.m3u8?x=1&y=(2)#f?g'}"))
            << QStringList{"HTTP://Cdn-1.Example:8080/a%20b/c.m3u8?x=1&y=(2)#f?g"};
        QTest::newRow("space in the path") << (liveJson("{'stream_id':1,'direct_source':'http://x.example/a b.ts'}"))
                                           << QStringList{"http://x.example/a b.ts"};
        QTest::newRow("host outside ASCII") << (liveJson("{'stream_id':1,'direct_source':'http://ex\u00e4mple.tv/x'}"))
                                            << QStringList{"http://ex\u00e4mple.tv/x"};
        // 70000 exceeds the highest port, 65535, so the whole address is refused.
        QTest::newRow("port out of range")
            << (liveJson("{'stream_id':1,'direct_source':'http://x.example:70000/y'}")) << QStringList{};
        QTest::newRow("user info") << (liveJson("{'stream_id':1,'stream_source':'rtsp://u:p@cam.example/s'}"))
                                   << QStringList{"rtsp://u:p@cam.example/s"};
        // The two slashes are not required for an address to be accepted.
        QTest::newRow("no authority") << (liveJson("{'stream_id':1,'direct_source':'http:x.example/y'}"))
                                      << QStringList{"http:x.example/y"};
        // The mark before the address and the no-break space after it count as blanks and are
        // trimmed.
        QTest::newRow("byte-order mark") << (liveJson(
            "{'stream_id':1,'direct_source':'\ufeffhttp://b.example/x.ts\u00a0'}"))
                                         << QStringList{"http://b.example/x.ts"};
    }
    void directSourcePayloads()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QStringList, urls);
        // Kept in a variable of its own because the root is a view into the parsed document and
        // must not outlive it.
        const JsonDocument document = JsonDocument::parse(stream);
        const QList<LiveStreamVariant> variants = parseXtreamDirectSourceVariants(document.root(), LiveHeaders());
        QStringList actual;
        for (const LiveStreamVariant &v : variants)
            actual << v.url;
        QCOMPARE(actual, urls);
        // Whatever order the payload had, the first variant found is the default and the others
        // are not.
        for (qsizetype i = 0; i < variants.size(); ++i)
            QCOMPARE(variants[i].isDefault, i == 0);

        // The stream as a channel: its direct variants, then its path variants, merged; its
        // stream URL the first variant's.
        const JsonDocument list = JsonDocument::parse("[" + stream + "]");
        // The same stream id without any direct source. Its channel supplies the two path variants
        // and the headers that the expected list is built from.
        const JsonDocument pathOnly = JsonDocument::parse(liveJson("[{'stream_id':1}]"));
        const QList<LiveChannel> channels = xtreamLiveChannelsFromJson(list.root(), XtreamLiveSourceConfig(), {});
        const QList<LiveChannel> plain = xtreamLiveChannelsFromJson(pathOnly.root(), XtreamLiveSourceConfig(), {});
        QCOMPARE(channels.size(), 1);
        // Parsed again, this time with the headers the channel uses: the variants above were made
        // with none, and the digests include headers.
        const QList<LiveStreamVariant> direct =
            parseXtreamDirectSourceVariants(document.root(), plain.first().headers());
        // Direct sources go first, so that they win when an address occurs twice. The list is not
        // empty even for a refused source, since the path variants remain.
        const QList<LiveStreamVariant> expected = mergeLiveStreamVariants(direct + plain.first().streamVariants());
        QCOMPARE(variantTexts(channels.first().streamVariants()), variantTexts(expected));
        QCOMPARE(channels.first().streamVariantCount(), expected.size());
        QCOMPARE(channels.first().streamUrl().toString(), expected.first().url);
        // A new stream URL leaves the variants as they were.
        const LiveChannel moved = channels.first().copyWith(QStringLiteral("http://moved.example/x.ts"));
        // Shows that the variants belong to the channel and are not worked out again from its
        // stream URL.
        QCOMPARE(variantTexts(moved.streamVariants()), variantTexts(expected));
    }

    void qualityFromNameNotPassword_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("quality");
        // The user name, password and stream id of the URL never name a quality.
        QTest::newRow("password holding hd") << "News"
                                             << "x.hd" << QString();
        // The password is a part of the stream address, as in /live/user/1080/7.m3u8. A search
        // through the whole address would find a quality there.
        QTest::newRow("password holding 1080") << "News"
                                               << "1080" << QString();
        QTest::newRow("earlier test in the name wins") << "News 4K"
                                                       << "xhdx"
                                                       << "4K";
        // The name is searched for the letters alone, without regard to word limits: "Wisdom"
        // contains "sd".
        QTest::newRow("sd inside a word counts") << "Wisdom"
                                                 << "pw"
                                                 << "SD";
        QTest::newRow("nothing") << "News"
                                 << "pw" << QString();
    }
    void qualityFromNameNotPassword()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, quality);
        ScriptedHttpServer server;
        // An empty category list is valid, and the name is filled in after the quotes are swapped.
        serveActions(server, "[]", QString::fromLatin1(liveJson("[{'stream_id':7,'name':'%1'}]")).arg(name).toUtf8());
        XtreamLiveService service(std::make_shared<XtreamHttpClient>());
        const LiveCatalog catalog = waitOrThrow(service.loadCatalog(configFor(server, password)));
        QCOMPARE(catalog.channels.size(), 1);
        // Holds for the HLS and the TS variant alike. A variant without a quality gives a null
        // text, equal to the empty one expected.
        for (const LiveStreamVariant &v : catalog.channels[0].streamVariants())
            QCOMPARE(liveOrNull(v.qualityLabel), quality);
        QCOMPARE(catalog.categories.size(), 2); // "all" and the appended "uncategorized"
    }

    // Names, logos, guide ids and category ids are trimmed as every text is: Unicode spaces and
    // byte-order marks go from either end; letters outside ASCII stay, wherever they are.
    void textsTrimmedAsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii blanks") << QStringLiteral(" \t News \r\n");
        QTest::newRow("no-break and ideographic spaces") << QStringLiteral("\u00A0News\u3000");
        QTest::newRow("byte-order mark and line separator") << QStringLiteral("\uFEFF News \u2028");
        QTest::newRow("next line and em space") << QStringLiteral("\u0085\u2003News\u0085");
        QTest::newRow("letters outside ascii at the edges") << QStringLiteral("\u00E9t\u00E9 \u00E9");
        QTest::newRow("four-byte at the edges") << QStringLiteral("\U0001F3AC Films \U0001F3AC");
        QTest::newRow("space then four-byte") << QStringLiteral("\u3000\U0001F3AC\u3000");
        // Nothing is left after trimming, so this row covers the fallbacks: an empty name and
        // logo, no guide id, and the category "uncategorized".
        QTest::newRow("only spaces") << QStringLiteral("\u2003\u00A0 \uFEFF");
    }
    void textsTrimmedAsText()
    {
        QFETCH(QString, text);
        // One text in four fields, to show that they are trimmed by the same rule.
        QJsonObject stream{{QStringLiteral("stream_id"), 1},
                           {QStringLiteral("name"), text},
                           {QStringLiteral("stream_icon"), text},
                           {QStringLiteral("epg_channel_id"), text},
                           {QStringLiteral("category_id"), text}};
        // Written by Qt's JSON classes and not by hand, so control characters are escaped
        // correctly on the way in.
        const JsonDocument document = JsonDocument::parse(QJsonDocument(QJsonArray{stream}).toJson());
        simdjson::dom::array items;
        QVERIFY(document.root().get_array().get(items) == simdjson::SUCCESS);
        const QList<LiveChannel> channels = xtreamLiveChannelsFromJson(
            items, XtreamLiveSourceConfig{QStringLiteral("X"), QStringLiteral("http://h.example"), {}, {}, {}}, {});
        QCOMPARE(channels.size(), 1);
        // The application's own trimText is the measure, so the parser cannot drift from how texts
        // are trimmed elsewhere.
        const QString trimmed = trimText(text);
        QCOMPARE(channels[0].name().toString(), trimmed);
        QCOMPARE(channels[0].logo().toString(), trimmed);
        // Compared as optionals, because an empty guide id must be absent and not just empty.
        QCOMPARE(channels[0].epgChannelId().toOptional(),
                 trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
        QCOMPARE(channels[0].categoryId().toString(), trimmed.isEmpty() ? QStringLiteral("uncategorized") : trimmed);
    }

    // Channels come in the order of their lower-cased names by UTF-16 units, equal names in
    // reply order, however long the part the names share; a long list (read in ranges on
    // several threads, each name in every range) as a short one.
    void channelsInNameOrder_data()
    {
        QTest::addColumn<int>("copies");
        // With 15 names the rows hold 15, 3000 and 10500 entries.
        QTest::newRow("short list") << 1;
        QTest::newRow("long list") << 200;
        QTest::newRow("list of several ranges") << 700;
    }
    void channelsInNameOrder()
    {
        QFETCH(int, copies);
        // The shared start defeats a comparison that looks at the first letters alone. "one 10"
        // sorts before "one 2" because '1' is below '2'. The film symbol starts with the unit D83C
        // and so sorts before the wide letter, although its code point is higher. One name occurs
        // three times in different case, to test that equal names keep their order.
        const QStringList names{
            QStringLiteral("Channel Number One 2"),
            QStringLiteral("channel number one 10"),
            QStringLiteral("Channel Number One"),
            QStringLiteral("CHANNEL NUMBER ONE 10"),
            QStringLiteral("Channel Number One\u00E9"),
            QStringLiteral("Channel Number One\U0001F3AC"),
            QStringLiteral("Channel Number One\uFF21"),
            QStringLiteral("Channel Number"),
            QStringLiteral("Channel Numbe"),
            QStringLiteral("Channel Number One 1 extra long tail a"),
            QStringLiteral("Channel Number One 1 extra long tail B"),
            QStringLiteral("channel number one 10"),
            QStringLiteral("Channel Number One 1"),
            QStringLiteral("\u00C9cole"),
            QStringLiteral("ecole"),
        };
        const qsizetype count = names.size() * copies;
        QJsonArray streams;
        for (qsizetype i = 0; i < count; ++i) {
            // Ids count from 1 because 0 is not accepted as a stream id. They also record the
            // place in the reply, which the comparison at the end relies on.
            streams.append(QJsonObject{{QStringLiteral("stream_id"), int(i + 1)},
                                       {QStringLiteral("name"), names[i % names.size()]}});
        }
        const JsonDocument document = JsonDocument::parse(QJsonDocument(streams).toJson());
        simdjson::dom::array items;
        QVERIFY(document.root().get_array().get(items) == simdjson::SUCCESS);
        const QList<LiveChannel> channels = xtreamLiveChannelsFromJson(
            items, XtreamLiveSourceConfig{QStringLiteral("X"), QStringLiteral("http://h.example"), {}, {}, {}}, {});

        QList<qsizetype> expected;
        for (qsizetype i = 0; i < count; ++i)
            expected.append(i);
        // Sorts positions rather than names, with a stable sort, so equal names stay in reply
        // order. QString's < compares UTF-16 units, which is the order wanted.
        std::stable_sort(expected.begin(), expected.end(), [&](qsizetype a, qsizetype b) {
            return lowerText(names[a % names.size()]) < lowerText(names[b % names.size()]);
        });
        QStringList want;
        for (const qsizetype i : expected)
            want << QStringLiteral("xtream:%1").arg(i + 1);
        QStringList got;
        for (const LiveChannel &c : channels)
            got << c.id().toString();
        QCOMPARE(got, want);
    }

    // A long list of mixed streams over HTTP: the channels are those the list gives, and the
    // catalogue's counts and its unknown categories (in channel order) are those of the channels.
    void longListCatalogue()
    {
        ScriptedHttpServer server;
        // Long enough for names, categories and direct sources to occur in many combinations;
        // entry i has the id 1000 + i.
        const QByteArray streams = mixedStreams(12000);
        serveActions(server, kCategories, streams);
        XtreamLiveService service(std::make_shared<XtreamHttpClient>());
        const LiveCatalog catalog = waitOrThrow(service.loadCatalog(configFor(server)));

        const JsonDocument document = JsonDocument::parse(streams);
        simdjson::dom::array items;
        QVERIFY(document.root().get_array().get(items) == simdjson::SUCCESS);
        // The ids that kCategories gives, in order and without the duplicate; the empty one has
        // become "uncategorized".
        const QStringList fetched{"1", "2", "uncategorized", "5", "6", "7"};
        // Just the fetched categories are passed on. The unknown ones were added by the load
        // itself, and the direct parse has to name their channels without help.
        QHash<QString, QString> names;
        for (const LiveCategory &category : catalog.categories) {
            if (fetched.contains(category.id))
                names.insert(category.id, category.name);
        }
        // The same configuration is used for both, so that the stream addresses in the two digests
        // agree.
        const QList<LiveChannel> direct = xtreamLiveChannelsFromJson(items, configFor(server), names);
        QCOMPARE(channelDigest(catalog.channels), channelDigest(direct));
        for (qsizetype i = 1; i < catalog.channels.size(); ++i) {
            const LiveChannel &a = catalog.channels[i - 1];
            const LiveChannel &b = catalog.channels[i];
            const QString x = lowerText(a.name().toString());
            const QString y = lowerText(b.name().toString());
            // A strict order: ids grow with the place in the reply, so for equal names the smaller
            // id has to come first.
            QVERIFY2(x < y || (x == y && *a.streamId() < *b.streamId()), qPrintable(x + QStringLiteral(" / ") + y));
        }

        // Counts anew from the channels and notes the order in which categories first appear,
        // since that is the order in which unknown ones must be appended.
        QHash<QString, int> counts;
        QStringList firstSeen;
        for (const LiveChannel &c : catalog.channels) {
            const QString id = c.categoryId().toString();
            if (!counts.contains(id))
                firstSeen << id;
            ++counts[id];
        }
        QStringList unknown;
        for (const QString &id : firstSeen) {
            if (!fetched.contains(id))
                unknown << id;
        }
        QStringList listed;
        qsizetype total = 0;
        for (const LiveCategory &category : catalog.categories) {
            // "all" holds no count of its own and would disturb both the sum and the list of ids.
            if (category.isSynthetic)
                continue;
            // A fetched category without channels is expected to stay in the list with 0, which is
            // what value() gives for a missing key.
            QCOMPARE(category.channelCount, counts.value(category.id));
            total += category.channelCount;
            listed << category.id;
        }
        QCOMPARE(listed, fetched + unknown);
        QCOMPARE(total, catalog.channels.size());
    }

    // A long reply is read slice by slice on several threads into the channels the whole parse
    // gives: cut only between items, whatever blanks or byte-order mark it has and however many
    // nested objects look like items; a reply that does not read in slices gives none.
    void longReplyReadInSlices_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("readsInSlices");
        const QByteArray mixed = mixedStreams(3000);
        QByteArray spaced = mixed;
        // Puts a blank, a comma, a line break and a tab between neighbouring items, so a cut
        // cannot rely on them touching.
        spaced.replace("},{", "} ,\r\n\t{");
        // The sources inside an item start with 'num' just as the items do. A cut made by the look
        // of the text alone would land inside an item.
        QByteArray nested = "[";
        for (int i = 0; i < 1500; ++i) {
            const QByteArray n = QByteArray::number(i);
            nested += (i ? "," : "") + liveJson(("{'num':" + n + ",'stream_id':" + QByteArray::number(i + 1)
                                                 + ",'name':'Nested " + n
                                                 + "','stream_source':[{'num':1,'url':'http://a.example/" + n
                                                 + ".m3u8'},{'num':2,'url':'http://b.example/" + n + ".m3u8'}]}")
                                                    .constData());
        }
        nested += "]";
        QTest::newRow("mixed streams") << mixed << true;
        // The mark and the blanks come before the opening bracket, so the list does not start at
        // the first byte.
        QTest::newRow("blanks between items, byte-order mark") << ("\xEF\xBB\xBF \n" + spaced + "\n") << true;
        QTest::newRow("nested objects that start like items") << nested << true;
        QTest::newRow("bytes after the list") << (mixed + " x") << false;
        QByteArray broken = mixed;
        // The index points at "},{" and 2 is added to get past the comma, so the text becomes
        // "},{{", which is no JSON. The damage sits in one slice in the middle, yet the reply as a
        // whole must give nothing.
        broken.insert(broken.indexOf("},{", broken.size() / 2) + 2, "{");
        QTest::newRow("broken in the middle") << broken << false;
        // The name alone has 9000 bytes, more than the 4096 used below, so no cut fits. mid(1)
        // takes off the opening bracket of the mixed list, which is already written.
        QTest::newRow("an item larger than a slice")
            << ("[{\"stream_id\":1,\"name\":\"" + QByteArray(9000, 'n') + "\"}," + mixed.mid(1)) << false;
        QTest::newRow("an object") << liveJson("{'1':{'stream_id':1}}") << false;
    }
    void longReplyReadInSlices()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, readsInSlices);
        const XtreamLiveSourceConfig config{QStringLiteral("X"), QStringLiteral("http://h.example:8080"),
                                            QStringLiteral("u"), QStringLiteral("p"), {}};
        const QHash<QString, QString> names{{QStringLiteral("1"), QStringLiteral("News")},
                                            {QStringLiteral("4"), QStringLiteral(" Four ")}};
        // 4096 is the slice size, small enough that these replies are cut many times.
        const std::optional<QList<LiveChannel>> sliced = xtreamLiveChannelsFromReply(reply, config, names, 4096);
        QCOMPARE(sliced.has_value(), readsInSlices);
        // For these rows the missing result is the outcome wanted, and there is nothing to
        // compare.
        if (!sliced)
            return;
        // The whole parse is given the text without the byte-order mark, while the sliced reading
        // had to cope with it.
        const JsonDocument document = JsonDocument::parse(reply.startsWith("\xEF\xBB\xBF") ? reply.mid(3) : reply);
        simdjson::dom::array items;
        QVERIFY(document.root().get_array().get(items) == simdjson::SUCCESS);
        const QList<LiveChannel> whole = xtreamLiveChannelsFromJson(items, config, names);
        // Keeps two empty lists from passing as equal.
        QVERIFY(whole.size() > 1000);
        QCOMPARE(channelDigest(*sliced), channelDigest(whole));
    }

    // A long reply that does not read in slices is parsed whole: one item larger than a slice
    // still loads, bytes after the list still fail.
    void longReplyNotInSlices()
    {
        const QByteArray mixed = mixedStreams(3000);
        // The test cannot set the slice size through the service, so the item is far larger than
        // the 9000 bytes used above. Its id 1 lies outside those of the mixed list, which start at
        // 1000.
        const QByteArray large = "[{\"stream_id\":1,\"name\":\"" + QByteArray(70000, 'n') + "\"}," + mixed.mid(1);
        ScriptedHttpServer server;
        serveActions(server, kCategories, large);
        XtreamLiveService service(std::make_shared<XtreamHttpClient>());
        const LiveCatalog catalog = waitOrThrow(service.loadCatalog(configFor(server)));
        QVERIFY(catalog.channels.size() > 1000);
        // The large item itself must have arrived, not just the streams around it.
        QVERIFY(channelById(catalog, QStringLiteral("xtream:1")));

        // The same service is used with another server, since the address comes with each call.
        // Falling back to the whole parse must not hide the bytes after the list.
        ScriptedHttpServer trailing;
        serveActions(trailing, kCategories, mixed + " x");
        QVERIFY_THROWS_EXCEPTION(ParsingException, waitOrThrow(service.loadCatalog(configFor(trailing))));
    }

    // An HTML page is a failure (so that the live repository tries the playlist); valid JSON
    // that is no list is an empty catalogue.
    void notAListFails()
    {
        ScriptedHttpServer server;
        // Registered for the path whatever the action, so the category request, which comes first,
        // already gets the page.
        server.on("GET", "/player_api.php", ScriptedResponse::bytes("<html>maintenance</html>", "text/html"));
        XtreamLiveService service(std::make_shared<XtreamHttpClient>());
        QVERIFY_THROWS_EXCEPTION(ParsingException, waitOrThrow(service.loadCatalog(configFor(server))));

        // An empty object is no list either: the load fails, so that a playlist can stand in.
        ScriptedHttpServer jsonServer;
        jsonServer.on("GET", "/player_api.php", ScriptedResponse::json("{}"));
        QVERIFY_THROWS_EXCEPTION(ParsingException, waitOrThrow(service.loadCatalog(configFor(jsonServer))));
    }

    // A refused login or a dead account fails the load, so that a playlist can stand in.
    void rejectedAccounts_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<bool>("onStreams");
        QTest::newRow("auth 0 on categories") << (liveJson("{'user_info':{'auth':0}}")) << false << false;
        // An accepted login with a dead status is an expired account, and auth may come as a text
        // or as a number. A banned account in the next row is reported in the same way.
        QTest::newRow("expired on categories")
            << (liveJson("{'user_info':{'auth':'1','status':'Expired'}}")) << true << false;
        QTest::newRow("banned on streams") << (liveJson("{'user_info':{'auth':1,'status':'Banned'}}")) << true << true;
        // The status looks healthy, but without an auth value the login counts as refused.
        QTest::newRow("auth missing on streams") << (liveJson("{'user_info':{'status':'Active'}}")) << false << true;
    }
    void rejectedAccounts()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, expired);
        QFETCH(bool, onStreams);
        ScriptedHttpServer server;
        // For a rejection on streams the categories answer with a valid empty list, so that the
        // load gets as far as the second request. In the other rows both requests get the
        // rejection.
        serveActions(server, onStreams ? QByteArray("[]") : reply, reply);
        XtreamLiveService service(std::make_shared<XtreamHttpClient>());
        if (expired)
            QVERIFY_THROWS_EXCEPTION(ExpiredAccountException, waitOrThrow(service.loadCatalog(configFor(server))));
        else
            QVERIFY_THROWS_EXCEPTION(InvalidCredentialsException, waitOrThrow(service.loadCatalog(configFor(server))));
    }

    void serverErrorIsNetworkException()
    {
        ScriptedHttpServer server;
        server.on("GET", "/player_api.php", ScriptedResponse::text("boom", 500));
        XtreamLiveService service(std::make_shared<XtreamHttpClient>());
        QVERIFY_THROWS_EXCEPTION(NetworkException, waitOrThrow(service.loadCatalog(configFor(server))));
        // The failure of the category request ends the load: it is not tried again, and the
        // streams are not asked for.
        QCOMPARE(server.requestCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestXtreamLiveService)
#include "tst_xtream_live_service.moc"
