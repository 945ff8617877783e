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

#include <QCoroFuture>
#include <QFuture>
#include <QSet>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kCategoryYieldEvery = 200;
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

const LiveMetadata &directSourceMetadata()
{
    static const LiveMetadata m{{QStringLiteral("strategy"), QStringLiteral("direct_source")}};
    return m;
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

// ---- channels --------------------------------------------------------------------------------

// The sorted channels of one "get_live_streams" reply with what the catalogue needs of them.
struct XtreamLiveChannels {
    QList<LiveChannel> channels;
    QHash<QString, int> counts;
    // Categories of channels whose id the category list lacks, in channel order.
    QList<LiveCategory> unknownCategories;
};

bool isAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A text that may need trimming: white space, or anything outside ASCII (a Unicode space or a
// byte-order mark), at either end.
bool mayNeedTrim(std::string_view s)
{
    if (s.empty())
        return false;
    const auto edge = [](char c) { return isAsciiBlank(c) || (uchar(c) & 0x80) != 0; };
    return edge(s.front()) || edge(s.back());
}

QString trimmedUtf8(std::string_view s)
{
    const QString text = toQString(s);
    return mayNeedTrim(s) ? trimText(text) : text;
}

// parseString of a member, trimmed: a text read straight from the reply's bytes.
QString trimmedText(const std::optional<JsonValue> &value, const QString &fallback = QString())
{
    if (!value)
        return fallback;
    std::string_view s;
    if (value->get_string().get(s) == simdjson::SUCCESS) {
        if (s == "null")
            return trimText(fallback);
        return trimmedUtf8(s);
    }
    return trimText(parseString(*value, fallback));
}

// The members of a stream object that the channel reads, each its first occurrence (as a
// lookup by key finds it).
struct StreamFields {
    std::optional<JsonValue> streamId;
    std::optional<JsonValue> name;
    std::optional<JsonValue> categoryId;
    std::optional<JsonValue> icon;
    std::optional<JsonValue> epg;
    std::optional<JsonValue> extension;
    std::optional<JsonValue> archive;
    std::optional<JsonValue> adult;
    std::optional<JsonValue> streamType;
    // One of the keys a direct source is looked for under holds something worth reading.
    bool maySource = false;
};

void take(std::optional<JsonValue> &slot, const JsonValue &value)
{
    if (!slot)
        slot = value;
}

// True unless the value is null or a text that trims to nothing.
bool mayBePayload(const JsonValue &value)
{
    if (value.is_null())
        return false;
    std::string_view s;
    if (value.get_string().get(s) != simdjson::SUCCESS)
        return true;
    for (const char c : s) {
        if (!isAsciiBlank(c))
            return true;
    }
    return false;
}

StreamFields readFields(const simdjson::dom::object &object)
{
    StreamFields f;
    for (const auto field : object) {
        const std::string_view key = field.key;
        switch (key.size()) {
        case 3:
            if (key == "url")
                f.maySource = f.maySource || mayBePayload(field.value);
            break;
        case 4:
            if (key == "name")
                take(f.name, field.value);
            else if (key == "m3u8")
                f.maySource = f.maySource || mayBePayload(field.value);
            break;
        case 5:
            if (key == "links")
                f.maySource = f.maySource || mayBePayload(field.value);
            break;
        case 6:
            if (key == "source")
                f.maySource = f.maySource || mayBePayload(field.value);
            break;
        case 7:
            if (key == "sources")
                f.maySource = f.maySource || mayBePayload(field.value);
            break;
        case 8:
            if (key == "is_adult")
                take(f.adult, field.value);
            break;
        case 9:
            if (key == "stream_id")
                take(f.streamId, field.value);
            break;
        case 10:
            if (key == "tv_archive")
                take(f.archive, field.value);
            else if (key == "stream_url")
                f.maySource = f.maySource || mayBePayload(field.value);
            break;
        case 11:
            if (key == "category_id")
                take(f.categoryId, field.value);
            else if (key == "stream_icon")
                take(f.icon, field.value);
            else if (key == "stream_type")
                take(f.streamType, field.value);
            break;
        case 13:
            if (key == "direct_source" || key == "stream_source")
                f.maySource = f.maySource || mayBePayload(field.value);
            break;
        case 14:
            if (key == "epg_channel_id")
                take(f.epg, field.value);
            break;
        case 19:
            if (key == "container_extension")
                take(f.extension, field.value);
            break;
        default: break;
        }
    }
    return f;
}

// One entry per distinct text of a repeated member, keyed by the reply's own bytes.
struct TextTable {
    std::unordered_map<std::string_view, quint16> byBytes;

    quint16 indexOf(LiveLoadParts &parts, const std::optional<JsonValue> &value)
    {
        std::string_view s;
        if (value && value->get_string().get(s) == simdjson::SUCCESS && s != "null") {
            const auto it = byBytes.find(s);
            if (it != byBytes.end())
                return it->second;
            const quint16 index = parts.intern(trimmedUtf8(s));
            byBytes.emplace(s, index);
            return index;
        }
        return parts.intern(trimmedText(value));
    }
};

struct CategoryEntry {
    QString id;
    QString name;
    // The texts every channel of the category shares.
    CompactText compactId;
    CompactText compactName;
    qsizetype count = 0;
    bool known = false;
    bool listed = false;
};

struct CategoryTable {
    const QHash<QString, QString> &names;
    std::unordered_map<std::string_view, qsizetype> byBytes;
    QHash<QString, qsizetype> byId;
    std::vector<CategoryEntry> entries;

    qsizetype indexOfId(const QString &id)
    {
        const auto it = byId.constFind(id);
        if (it != byId.constEnd())
            return *it;
        static const QString uncategorized = QStringLiteral("Uncategorized");
        CategoryEntry entry;
        entry.id = id;
        const auto known = names.constFind(id);
        entry.known = known != names.constEnd();
        const QString name = entry.known ? trimText(*known) : QString();
        entry.name = name.isEmpty() ? uncategorized : name;
        entry.compactId = CompactText(entry.id);
        entry.compactName = CompactText(entry.name);
        entries.push_back(std::move(entry));
        byId.insert(id, qsizetype(entries.size()) - 1);
        return qsizetype(entries.size()) - 1;
    }

    qsizetype indexOf(const std::optional<JsonValue> &value)
    {
        static const QString fallbackId = QStringLiteral("uncategorized");
        std::string_view s;
        if (value && value->get_string().get(s) == simdjson::SUCCESS) {
            const auto it = byBytes.find(s);
            if (it != byBytes.end())
                return it->second;
            QString id = s == "null" ? QString() : trimmedUtf8(s);
            const qsizetype index = indexOfId(id.isEmpty() ? fallbackId : id);
            byBytes.emplace(s, index);
            return index;
        }
        const QString id = trimText(value ? parseString(*value) : QString());
        return indexOfId(id.isEmpty() ? fallbackId : id);
    }
};

// Lower-case sort keys of all names in one buffer; the first four code units packed so that
// most comparisons never touch the buffer.
struct SortKey {
    quint64 head = 0;
    quint32 offset = 0;
    quint32 length = 0;
    quint32 index = 0;
};

void appendSortKey(std::vector<SortKey> &keys, std::u16string &pool, const QString &name, quint32 index)
{
    SortKey key;
    key.offset = quint32(pool.size());
    key.index = index;
    bool ascii = true;
    for (const QChar c : name) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        for (const QChar c : name) {
            const char16_t u = c.unicode();
            pool.push_back(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
        }
    } else {
        const QString lowered = lowerText(name);
        pool.append(reinterpret_cast<const char16_t *>(lowered.constData()), size_t(lowered.size()));
    }
    key.length = quint32(pool.size() - key.offset);
    for (quint32 i = 0; i < 4; ++i) {
        const quint64 unit = i < key.length ? quint64(pool[key.offset + i]) : 0;
        key.head |= unit << (48 - 16 * i);
    }
    keys.push_back(key);
}

// Stable order by lower-cased name, compared code unit by code unit.
std::vector<SortKey> sortedKeys(std::vector<SortKey> keys, const std::u16string &pool)
{
    std::sort(keys.begin(), keys.end(), [&pool](const SortKey &a, const SortKey &b) {
        if (a.head != b.head)
            return a.head < b.head;
        const std::u16string_view x(pool.data() + a.offset, a.length);
        const std::u16string_view y(pool.data() + b.offset, b.length);
        const int order = x.compare(y);
        if (order != 0)
            return order < 0;
        return a.index < b.index;
    });
    return keys;
}

XtreamLiveChannels channelsFromJson(const simdjson::dom::array &items, const XtreamLiveSourceConfig &config,
                                    const QHash<QString, QString> &categoryNames)
{
    auto parts = std::make_shared<LiveLoadParts>();
    const AuthCredentials credentials = credentialsOf(config).normalized();
    parts->prefix = StreamUrlPrefix::live(credentials);
    parts->headers =
        LiveHeaders{{QStringLiteral("User-Agent"), QStringLiteral("Mozilla/5.0 (Android TV; Orvane Live)")},
                    {QStringLiteral("Accept"), QStringLiteral("*/*")}}
            .overlaidWith(config.headers);
    static const QString m3u8 = QStringLiteral("m3u8");

    TextTable texts;
    CategoryTable categories{categoryNames, {}, {}, {}};

    // First every stream's own texts in reply order, with the sort keys of the names; then each
    // channel is made once, in sorted order, straight into the list.
    struct Pending {
        QString name;
        QString logo;
        QString epg;
        QString url;
        QList<LiveStreamVariant> direct;
        qint64 streamId = 0;
        qsizetype category = 0;
        int streamType = -1;
        quint16 extension = 0;
        bool archive = false;
        bool adult = false;
    };
    std::vector<Pending> pending;
    std::vector<SortKey> keys;
    pending.reserve(items.size());
    keys.reserve(items.size());
    std::u16string pool;
    pool.reserve(items.size() * 24);
    for (const JsonValue item : items) {
        simdjson::dom::object object;
        if (item.get_object().get(object) != simdjson::SUCCESS)
            continue;
        const StreamFields f = readFields(object);
        const qint64 streamId = f.streamId ? parseInt(*f.streamId) : 0;
        if (streamId <= 0)
            continue;
        Pending &p = pending.emplace_back();
        p.streamId = streamId;
        p.name = f.name ? trimmedText(f.name, QLatin1StringView("Channel ") + QString::number(streamId))
                        : QLatin1StringView("Channel ") + QString::number(streamId);
        p.category = categories.indexOf(f.categoryId);
        p.logo = trimmedText(f.icon);
        p.epg = trimmedText(f.epg);
        if (f.maySource)
            p.direct = parseXtreamDirectSourceVariants(item, parts->headers);
        p.url = p.direct.isEmpty() ? parts->prefix.url(streamId, m3u8) : p.direct.first().url;
        p.extension = texts.indexOf(*parts, f.extension);
        p.streamType = f.streamType ? int(texts.indexOf(*parts, f.streamType)) : -1;
        p.archive = f.archive && parseInt(*f.archive) == 1;
        p.adult = f.adult && parseInt(*f.adult) == 1;
        appendSortKey(keys, pool, p.name, quint32(pending.size() - 1));
    }

    XtreamLiveChannels out;
    out.channels.reserve(qsizetype(pending.size()));
    const std::vector<SortKey> order = sortedKeys(std::move(keys), pool);
    for (size_t i = 0; i < order.size(); ++i) {
        // Sorted order reads the records at random: fetch the next ones ahead.
        if (i + 8 < order.size()) {
            const char *ahead = reinterpret_cast<const char *>(&pending[order[i + 8].index]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
            __builtin_prefetch(ahead + 128);
        }
        Pending &p = pending[order[i].index];
        CategoryEntry &entry = categories.entries[size_t(p.category)];
        ++entry.count;
        if (!entry.known && !entry.listed) {
            entry.listed = true;
            out.unknownCategories.append(LiveCategory{entry.id, entry.name, 0, false});
        }
        LiveChannel &channel = out.channels.emplace_back();
        const QString id = QLatin1StringView("xtream:") + QString::number(p.streamId);
        LiveChannelTexts texts;
        texts.id = id;
        texts.name = p.name;
        texts.logo = parts->folded(p.logo);
        texts.streamUrl = parts->folded(p.url);
        if (!p.epg.isEmpty())
            texts.epgChannelId = LiveTextInput(p.epg);
        channel.setTexts(parts, texts);
        channel.setStreamId(p.streamId);
        channel.setCategoryId(entry.compactId);
        channel.setCategoryName(entry.compactName);
        channel.setSourceType(LiveSourceType::xtream);
        channel.setXtreamStream(std::move(p.direct), p.extension, p.streamType, p.archive, p.adult);
    }
    out.counts.reserve(qsizetype(categories.entries.size()));
    for (const CategoryEntry &entry : categories.entries)
        out.counts.insert(entry.id, int(entry.count));
    for (LiveCategory &category : out.unknownCategories)
        category.channelCount = out.counts.value(category.id, 0);
    return out;
}

// The reply as channels, by the rules of request(). The decoded document is freed on the
// calling thread when this returns.
XtreamLiveChannels decodeChannels(HttpResponse response, const XtreamLiveSourceConfig &config,
                                  const QHash<QString, QString> &categoryNames)
{
    const XtreamResponseBody body = XtreamHttpClient::decodeResponse(std::move(response));
    const std::optional<simdjson::dom::array> items = xtreamReplyItems(body);
    return items ? channelsFromJson(*items, config, categoryNames) : XtreamLiveChannels();
}

struct ChannelsOutcome {
    XtreamLiveChannels loaded;
    std::exception_ptr error;
};

QCoro::Task<XtreamLiveChannels> loadChannels(std::shared_ptr<XtreamHttpClient> client, XtreamLiveSourceConfig config,
                                             QHash<QString, QString> categoryNames, HttpCancelToken cancel)
{
    const AuthCredentials normalized = credentialsOf(config).normalized();
    XtreamQueryParams params;
    params.append({QStringLiteral("username"), normalized.username});
    params.append({QStringLiteral("password"), normalized.password});
    params.append({QStringLiteral("action"), QStringLiteral("get_live_streams")});
    auto sending = client->getResponse(normalized.baseUrl + QStringLiteral("/player_api.php"), params, cancel);
    HttpResponse response = co_await std::move(sending);
    if (response.body.size() < JsonDocument::kWorkerThreshold)
        co_return decodeChannels(std::move(response), config, categoryNames);

    // Worker thread: owns the reply bytes; the document is parsed, read and freed there, and
    // only the finished, sorted list comes back. Failures are thrown again on this thread.
    auto work = [response = std::move(response), config = std::move(config),
                 names = std::move(categoryNames)]() mutable {
        auto outcome = std::make_shared<ChannelsOutcome>();
        try {
            outcome->loaded = decodeChannels(std::move(response), config, names);
        } catch (...) {
            outcome->error = std::current_exception();
        }
        return outcome;
    };
    QFuture<std::shared_ptr<ChannelsOutcome>> future = QtConcurrent::run(std::move(work));
    const std::shared_ptr<ChannelsOutcome> outcome = co_await future;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    // Moved out, so that the future's own copy of the result holds no reference to the list.
    XtreamLiveChannels loaded = std::move(outcome->loaded);
    co_return loaded;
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
    return mergeLiveStreamVariants(variants);
}

QList<LiveChannel> xtreamLiveChannelsFromJson(const simdjson::dom::array &items, const XtreamLiveSourceConfig &config,
                                              const QHash<QString, QString> &categoryNames)
{
    return channelsFromJson(items, config, categoryNames).channels;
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
    auto loading = loadChannels(m_client, std::move(config), std::move(categoryNames), std::move(cancel));
    XtreamLiveChannels loaded = co_await std::move(loading);
    co_return std::move(loaded.channels);
}

QCoro::Task<LiveCatalog> XtreamLiveService::loadCatalog(XtreamLiveSourceConfig config, HttpCancelToken cancel)
{
    auto categoriesCall = fetchCategories(config, cancel);
    QList<LiveCategory> fetched = co_await std::move(categoriesCall);
    QHash<QString, QString> names;
    names.reserve(fetched.size());
    for (const LiveCategory &category : fetched)
        names.insert(category.id, category.name);
    const QString sourceName = config.sourceName;
    auto channelsCall = loadChannels(m_client, std::move(config), names, std::move(cancel));
    XtreamLiveChannels loaded = co_await std::move(channelsCall);

    LiveCatalog catalog;
    catalog.sourceType = LiveSourceType::xtream;
    catalog.sourceName = sourceName;
    catalog.categories.reserve(fetched.size() + loaded.unknownCategories.size() + 1);
    catalog.categories.append(LiveCategory{QStringLiteral("all"), QStringLiteral("All Channels"), 0, true});
    for (const LiveCategory &category : fetched)
        catalog.categories.append(category.copyWith(loaded.counts.value(category.id, 0)));
    catalog.categories.append(loaded.unknownCategories);
    catalog.channels = std::move(loaded.channels);
    co_return catalog;
}
