#include "presentation/live_tv/services/xtream_live_service.h"

#include "core/errors/app_exception.h"
#include "core/network/xtream_http_client.h"
#include "core/utils/parsing_utils.h"
#include "core/utils/text_utils.h"
#include "data/utils/stream_url_utils.h"
#include "data/utils/xtream_account_check.h"
#include "domain/entities/auth_credentials.h"
#include "platform/async/yield_to_event_loop.h"
#include "platform/json/json_document.h"
#include "presentation/live_tv/services/m3u_playlist_parser.h"

#include <QSet>
#include <QUrl>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace {

constexpr int kCategoryYieldEvery = 200;
constexpr int kStreamYieldEvery = 120;
constexpr int kMaxSeedDepth = 7;

using simdjson::dom::element_type;

// ---- JSON helpers ----------------------------------------------------------------------------

std::optional<JsonValue> member(const simdjson::dom::object &object, std::string_view key)
{
    JsonValue value;
    if (object[key].get(value) != simdjson::SUCCESS)
        return std::nullopt;
    return value;
}

QString toQString(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A direct-source payload after normalisation: a JSON value, or a trimmed text.
struct Payload {
    std::optional<JsonValue> value;
    std::optional<QString> text;
    // Keeps a value decoded from a text alive.
    JsonDocument document;
};

// Texts are trimmed; empty or "null" gives nothing; "{" or "[" texts are decoded as JSON
// (a text that does not decode stays text). Other values are kept as they are.
std::optional<Payload> normalizeDynamicPayload(const JsonValue &value)
{
    Payload out;
    if (!value.is_string()) {
        out.value = value;
        return out;
    }
    const QString trimmed = trimText(toQString(std::string_view(value.get_string().value_unsafe())));
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    if (trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('['))) {
        try {
            out.document = JsonDocument::parse(trimmed.toUtf8());
            out.value = out.document.root();
            return out;
        } catch (const JsonParseException &) {
            // not JSON after all: the text itself
        }
    }
    out.text = trimmed;
    return out;
}

bool looksLikePlayableUrl(const QString &text)
{
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("rtmp")
           || scheme == QLatin1String("rtsp");
}

// An object's members under lower-cased keys; of two keys that lower-case alike the later wins.
using LoweredMembers = std::vector<std::pair<QString, JsonValue>>;

LoweredMembers lowerKeys(const simdjson::dom::object &object)
{
    LoweredMembers out;
    for (const auto field : object) {
        const QString key = toQString(field.key).toLower();
        auto it = std::find_if(out.begin(), out.end(), [&](const auto &e) { return e.first == key; });
        if (it != out.end())
            it->second = field.value;
        else
            out.emplace_back(key, field.value);
    }
    return out;
}

const JsonValue *find(const LoweredMembers &members, QLatin1StringView key)
{
    for (const auto &e : members) {
        if (e.first == key)
            return &e.second;
    }
    return nullptr;
}

// The first value present, not null, whose trimmed text form is neither empty nor "null".
std::optional<QString> firstNonEmptyText(const LoweredMembers &members, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const JsonValue *value = find(members, QLatin1StringView(key));
        if (!value || value->is_null())
            continue;
        const QString text = trimText(jsonTextForm(*value));
        if (text.isEmpty() || text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
            continue;
        return text;
    }
    return std::nullopt;
}

// Header values from a server's JSON reach the request as one line each.
QString headerValue(QString value)
{
    value.remove(QLatin1Char('\r'));
    value.remove(QLatin1Char('\n'));
    return value;
}

LiveHeaders extractHttpHeadersFromMap(const LoweredMembers &members)
{
    LiveHeaders headers;
    if (auto ua = firstNonEmptyText(members, {"user-agent", "user_agent", "ua"}))
        headers.insert(QStringLiteral("User-Agent"), headerValue(*ua));
    if (auto referer = firstNonEmptyText(members, {"referer", "referrer", "http-referrer", "http_referrer"}))
        headers.insert(QStringLiteral("Referer"), headerValue(*referer));
    return headers;
}

struct VariantSeed {
    QString url;
    std::optional<QString> label;
    std::optional<QString> qualityLabel;
    std::optional<QString> codecLabel;
    LiveHeaders headers;
    LiveMetadata metadata;
};

void collectVariantSeeds(const JsonValue &node, int depth, std::vector<VariantSeed> &out);

std::optional<QString> firstUrlFromMap(const LoweredMembers &members)
{
    static constexpr std::array<const char *, 9> keys = {"url", "link", "stream_url", "m3u8",        "manifest",
                                                         "src", "file", "play_url",   "playback_url"};
    for (const char *key : keys) {
        const JsonValue *value = find(members, QLatin1StringView(key));
        if (!value)
            continue;
        const std::optional<Payload> payload = normalizeDynamicPayload(*value);
        if (payload && payload->text && looksLikePlayableUrl(*payload->text))
            return payload->text;
    }
    return std::nullopt;
}

void collectFromObject(const simdjson::dom::object &object, int depth, std::vector<VariantSeed> &out)
{
    const LoweredMembers members = lowerKeys(object);
    if (const auto url = firstUrlFromMap(members)) {
        VariantSeed seed;
        seed.url = *url;
        seed.label = firstNonEmptyText(members, {"label", "name", "title", "quality", "resolution"});
        seed.qualityLabel = firstNonEmptyText(members, {"quality", "resolution", "res"});
        seed.codecLabel = firstNonEmptyText(members, {"codec", "video_codec", "vcodec"});
        seed.headers = extractHttpHeadersFromMap(members);
        if (find(members, QLatin1StringView("bitrate"))) {
            const auto bitrate = firstNonEmptyText(members, {"bitrate"});
            seed.metadata.insert(QStringLiteral("bitrate"), bitrate ? QVariant(*bitrate) : QVariant());
        }
        if (const auto audio = firstNonEmptyText(members, {"audio_codec", "audio-codec", "acodec"}))
            seed.metadata.insert(QStringLiteral("audioCodec"), *audio);
        if (const auto codecs = firstNonEmptyText(members, {"codecs"}))
            seed.metadata.insert(QStringLiteral("codecs"), *codecs);
        out.push_back(std::move(seed));
    }
    static constexpr std::array<const char *, 8> nested = {"sources", "variants", "urls",   "links",
                                                           "streams", "data",     "result", "payload"};
    for (const char *key : nested) {
        if (const JsonValue *value = find(members, QLatin1StringView(key)))
            collectVariantSeeds(*value, depth + 1, out);
    }
}

void collectVariantSeeds(const JsonValue &node, int depth, std::vector<VariantSeed> &out)
{
    if (node.is_null() || depth >= kMaxSeedDepth)
        return;
    switch (node.type()) {
    case element_type::ARRAY:
        for (const JsonValue item : simdjson::dom::array(node.get_array().value_unsafe()))
            collectVariantSeeds(item, depth + 1, out);
        return;
    case element_type::OBJECT: collectFromObject(node.get_object().value_unsafe(), depth, out); return;
    default: {
        // Texts inside the payload are not decoded as JSON again.
        const QString text = trimText(jsonTextForm(node));
        if (looksLikePlayableUrl(text)) {
            VariantSeed seed;
            seed.url = text;
            out.push_back(std::move(seed));
        }
        return;
    }
    }
}

// ---- variants --------------------------------------------------------------------------------

QList<LiveStreamVariant> mergeVariants(const QList<LiveStreamVariant> &list)
{
    QList<LiveStreamVariant> kept;
    kept.reserve(list.size());
    QSet<QString> seen;
    for (const LiveStreamVariant &variant : list) {
        const QString key = trimText(variant.url);
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        const bool shouldBeDefault = kept.isEmpty();
        kept.append(variant.isDefault == shouldBeDefault ? variant : variant.copyWith(shouldBeDefault));
    }
    return kept;
}

const LiveMetadata &hlsPathMetadata()
{
    static const LiveMetadata m{{QStringLiteral("strategy"), QStringLiteral("xtream_path")},
                                {QStringLiteral("extension"), QStringLiteral("m3u8")}};
    return m;
}

const LiveMetadata &tsPathMetadata()
{
    static const LiveMetadata m{{QStringLiteral("strategy"), QStringLiteral("xtream_path")},
                                {QStringLiteral("extension"), QStringLiteral("ts")}};
    return m;
}

const LiveMetadata &directSourceMetadata()
{
    static const LiveMetadata m{{QStringLiteral("strategy"), QStringLiteral("direct_source")}};
    return m;
}

// Everything of a load that is the same for all its streams.
struct LoadContext {
    AuthCredentials credentials;
    LiveHeaders headers;
    // "<server>/live/<user>/<pass>/": the stream URLs differ only in "<id>.<extension>".
    QString livePrefix;
};

QString pathUrl(const LoadContext &context, qint64 streamId, const char *extension)
{
    if (context.livePrefix.isEmpty())
        return buildLiveStreamUrl(context.credentials, streamId, QString::fromLatin1(extension));
    QString url;
    url.reserve(context.livePrefix.size() + 24);
    url.append(context.livePrefix);
    url.append(QString::number(streamId));
    url.append(QLatin1Char('.'));
    url.append(QLatin1StringView(extension));
    return url;
}

LoadContext makeContext(const XtreamLiveSourceConfig &config)
{
    LoadContext context;
    context.credentials = AuthCredentials{config.baseUrl, config.username, config.password}.normalized();
    context.headers =
        LiveHeaders{{QStringLiteral("User-Agent"), QStringLiteral("Mozilla/5.0 (Android TV; Orvane Live)")},
                    {QStringLiteral("Accept"), QStringLiteral("*/*")}}
            .overlaidWith(config.headers);
    const QString probe = buildLiveStreamUrl(context.credentials, 0, QStringLiteral("ts"));
    if (probe.endsWith(QLatin1String("/0.ts")))
        context.livePrefix = probe.left(probe.size() - 4);
    return context;
}

QList<LiveStreamVariant> buildXtreamPathVariants(const LoadContext &context, qint64 streamId, const QString &name)
{
    LiveStreamVariant hls;
    hls.id = QStringLiteral("xtream_%1_hls").arg(streamId);
    hls.url = pathUrl(context, streamId, "m3u8");
    hls.label = QStringLiteral("Auto");
    hls.qualityLabel = detectPlainQualityLabel(name, hls.url);
    hls.codecLabel = detectM3uCodecLabel(name, hls.url);
    hls.formatHint = LiveStreamFormatHint::hls;
    hls.headers = context.headers;
    hls.isDefault = true;
    hls.metadata = hlsPathMetadata();

    LiveStreamVariant ts;
    ts.id = QStringLiteral("xtream_%1_ts").arg(streamId);
    ts.url = pathUrl(context, streamId, "ts");
    ts.label = QStringLiteral("TS Fallback");
    ts.qualityLabel = detectPlainQualityLabel(name, ts.url);
    ts.codecLabel = detectM3uCodecLabel(name, ts.url);
    ts.formatHint = LiveStreamFormatHint::other;
    ts.headers = context.headers;
    ts.isFallback = true;
    ts.metadata = tsPathMetadata();
    return {hls, ts};
}

std::optional<Payload> pickFirstSourcePayload(const simdjson::dom::object &stream)
{
    static constexpr std::array<std::string_view, 8> keys = {"direct_source", "stream_source", "stream_url", "source",
                                                             "sources",       "links",         "m3u8",       "url"};
    for (const std::string_view key : keys) {
        const auto value = member(stream, key);
        if (!value || value->is_null())
            continue;
        if (auto payload = normalizeDynamicPayload(*value))
            return payload;
    }
    return std::nullopt;
}

QString categoryIdOf(const simdjson::dom::object &object)
{
    const QString id = trimText(parseString(object["category_id"], QString()));
    return id.isEmpty() ? QStringLiteral("uncategorized") : id;
}

QCoro::Task<XtreamResponseBody> request(std::shared_ptr<XtreamHttpClient> client, AuthCredentials credentials,
                                        QString action, HttpCancelToken cancel)
{
    const AuthCredentials normalized = credentials.normalized();
    XtreamQueryParams params;
    params.append({QStringLiteral("username"), normalized.username});
    params.append({QStringLiteral("password"), normalized.password});
    params.append({QStringLiteral("action"), action});
    auto call = client->get(normalized.baseUrl + QStringLiteral("/player_api.php"), params, cancel);
    XtreamResponseBody body = co_await std::move(call);
    // A refused login or a dead account is a failure, not an empty catalogue.
    if (const auto value = body.value(); value && value->is_object())
        throwIfXtreamAuthInvalid(*value);
    co_return body;
}

AuthCredentials credentialsOf(const XtreamLiveSourceConfig &config)
{
    return AuthCredentials{config.baseUrl, config.username, config.password};
}

} // namespace

QList<LiveStreamVariant> parseXtreamDirectSourceVariants(const simdjson::dom::element &streamValue,
                                                         const LiveHeaders &headers)
{
    simdjson::dom::object stream;
    if (streamValue.get_object().get(stream) != simdjson::SUCCESS)
        return {};
    const std::optional<Payload> payload = pickFirstSourcePayload(stream);
    if (!payload)
        return {};
    std::vector<VariantSeed> seeds;
    if (payload->value) {
        collectVariantSeeds(*payload->value, 0, seeds);
    } else if (payload->text && looksLikePlayableUrl(*payload->text)) {
        VariantSeed seed;
        seed.url = *payload->text;
        seeds.push_back(std::move(seed));
    }
    const qint64 streamId = parseInt(stream["stream_id"]);
    QList<LiveStreamVariant> variants;
    for (size_t i = 0; i < seeds.size(); ++i) {
        const VariantSeed &seed = seeds[i];
        const QString url = trimText(seed.url);
        if (url.isEmpty())
            continue;
        const QString seedLabel = seed.label.value_or(QString());
        LiveStreamVariant v;
        v.id = QStringLiteral("direct_%1_%2").arg(streamId).arg(i);
        v.url = url;
        v.label = seed.label ? *seed.label : QStringLiteral("Direct Source %1").arg(i + 1);
        const QString quality = seed.qualityLabel ? trimText(*seed.qualityLabel) : QString();
        v.qualityLabel = quality.isEmpty() ? detectPlainQualityLabel(seedLabel, url) : std::optional<QString>(quality);
        const QString codec = seed.codecLabel ? trimText(*seed.codecLabel) : QString();
        v.codecLabel = codec.isEmpty() ? detectM3uCodecLabel(seedLabel, url) : std::optional<QString>(codec);
        v.formatHint = inferLiveStreamFormatHint(url);
        v.headers = headers.overlaidWith(seed.headers);
        v.isDefault = i == 0;
        v.isFallback = false;
        v.metadata = directSourceMetadata().overlaidWith(seed.metadata);
        variants.append(std::move(v));
    }
    return mergeVariants(variants);
}

XtreamLiveService::XtreamLiveService(std::shared_ptr<XtreamHttpClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<QList<LiveCategory>> XtreamLiveService::fetchCategories(XtreamLiveSourceConfig config,
                                                                    HttpCancelToken cancel)
{
    auto call = request(m_client, credentialsOf(config), QStringLiteral("get_live_categories"), cancel);
    const XtreamResponseBody body = co_await std::move(call);
    QList<LiveCategory> categories;
    const std::optional<JsonValue> value = body.value();
    // No JSON at all (an HTML page, an empty body): a failure, so that the playlist is tried.
    if (!value)
        throw ParsingException();
    simdjson::dom::array items;
    if (value->get_array().get(items) != simdjson::SUCCESS)
        co_return categories;
    QSet<QString> seen;
    int read = 0;
    for (const JsonValue item : items) {
        simdjson::dom::object object;
        if (item.get_object().get(object) != simdjson::SUCCESS)
            continue;
        LiveCategory category;
        category.id = categoryIdOf(object);
        category.name = trimText(parseString(object["category_name"], QStringLiteral("Uncategorized")));
        if (!seen.contains(category.id)) {
            seen.insert(category.id);
            categories.append(std::move(category));
        }
        if (++read % kCategoryYieldEvery == 0)
            co_await yieldToEventLoop();
    }
    co_return categories;
}

QCoro::Task<QList<LiveChannel>> XtreamLiveService::fetchChannels(XtreamLiveSourceConfig config,
                                                                 QHash<QString, QString> categoryNames,
                                                                 HttpCancelToken cancel)
{
    auto call = request(m_client, credentialsOf(config), QStringLiteral("get_live_streams"), cancel);
    const XtreamResponseBody body = co_await std::move(call);
    std::vector<LiveChannel> channels;
    const std::optional<JsonValue> value = body.value();
    if (!value)
        throw ParsingException();
    simdjson::dom::array items;
    if (value->get_array().get(items) != simdjson::SUCCESS)
        co_return QList<LiveChannel>();

    const LoadContext context = makeContext(config);
    static const QString uncategorized = QStringLiteral("Uncategorized");
    channels.reserve(items.size());
    int read = 0;
    for (const JsonValue item : items) {
        simdjson::dom::object object;
        if (item.get_object().get(object) != simdjson::SUCCESS)
            continue;
        const qint64 streamId = parseInt(object["stream_id"]);
        if (streamId > 0) {
            LiveChannel channel;
            channel.categoryId = categoryIdOf(object);
            const QString known = trimText(categoryNames.value(channel.categoryId));
            channel.categoryName = known.isEmpty() ? uncategorized : known;
            const QString name = parseString(object["name"], QStringLiteral("Channel %1").arg(streamId));

            const QList<LiveStreamVariant> variants =
                mergeVariants(parseXtreamDirectSourceVariants(item, context.headers)
                              + buildXtreamPathVariants(context, streamId, name));

            channel.id = QStringLiteral("xtream:%1").arg(streamId);
            channel.streamId = streamId;
            channel.name = trimText(name);
            channel.logo = trimText(parseString(object["stream_icon"]));
            for (const LiveStreamVariant &v : variants) {
                if (v.isDefault) {
                    channel.streamUrl = v.url;
                    break;
                }
            }
            channel.sourceType = LiveSourceType::xtream;
            const QString epg = trimText(parseString(object["epg_channel_id"]));
            if (!epg.isEmpty())
                channel.epgChannelId = epg;
            channel.headers = context.headers;
            channel.streamVariants = variants;
            channel.metadata = LiveMetadata{
                {QStringLiteral("streamId"), QVariant(streamId)},
                {QStringLiteral("containerExtension"), trimText(parseString(object["container_extension"]))},
                {QStringLiteral("tvArchive"), parseInt(object["tv_archive"]) == 1},
                {QStringLiteral("isAdult"), parseInt(object["is_adult"]) == 1},
            };
            if (member(object, "stream_type"))
                channel.metadata.insert(QStringLiteral("streamType"), trimText(parseString(object["stream_type"])));
            channels.push_back(std::move(channel));
        }
        if (++read % kStreamYieldEvery == 0)
            co_await yieldToEventLoop();
    }

    // Stable: channels of equal names keep the server's order.
    std::vector<std::pair<QString, size_t>> keys;
    keys.reserve(channels.size());
    for (size_t i = 0; i < channels.size(); ++i)
        keys.emplace_back(channels[i].name.toLower(), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) {
        return QStringView(a.first).compare(QStringView(b.first)) < 0;
    });
    QList<LiveChannel> sorted;
    sorted.reserve(qsizetype(channels.size()));
    for (const auto &key : keys)
        sorted.append(std::move(channels[key.second]));
    co_return sorted;
}

QCoro::Task<LiveCatalog> XtreamLiveService::loadCatalog(XtreamLiveSourceConfig config, HttpCancelToken cancel)
{
    auto categoriesCall = fetchCategories(config, cancel);
    const QList<LiveCategory> fetched = co_await std::move(categoriesCall);
    QHash<QString, QString> names;
    for (const LiveCategory &category : fetched)
        names.insert(category.id, category.name);
    auto channelsCall = fetchChannels(config, names, cancel);
    const QList<LiveChannel> channels = co_await std::move(channelsCall);

    QHash<QString, int> counts;
    for (const LiveChannel &channel : channels)
        ++counts[channel.categoryId];

    LiveCatalog catalog;
    catalog.sourceType = LiveSourceType::xtream;
    catalog.sourceName = config.sourceName;
    catalog.categories.reserve(fetched.size() + 1);
    catalog.categories.append(LiveCategory{QStringLiteral("all"), QStringLiteral("All Channels"), 0, true});
    QSet<QString> present;
    for (const LiveCategory &category : fetched) {
        present.insert(category.id);
        catalog.categories.append(category.copyWith(counts.value(category.id, 0)));
    }
    for (const LiveChannel &channel : channels) {
        if (present.contains(channel.categoryId))
            continue;
        present.insert(channel.categoryId);
        catalog.categories.append(
            LiveCategory{channel.categoryId, channel.categoryName, counts.value(channel.categoryId, 0), false});
    }
    catalog.channels = channels;
    co_return catalog;
}
