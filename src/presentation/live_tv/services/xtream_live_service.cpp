#include "presentation/live_tv/services/xtream_live_service.h"

#include "core/errors/app_exception.h"
#include "core/network/xtream_http_client.h"
#include "core/utils/parsing_utils.h"
#include "core/utils/text_utils.h"
#include "data/utils/stream_url_utils.h"
#include "data/utils/xtream_account_check.h"
#include "domain/entities/auth_credentials.h"
#include "platform/async/work_team.h"
#include "platform/async/yield_to_event_loop.h"
#include "platform/json/json_document.h"
#include "platform/json/json_list_slices.h"
#include "presentation/live_tv/services/m3u_playlist_parser.h"

#include <QCoroFuture>
#include <QFuture>
#include <QSet>
#include <QStringConverter>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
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
    // The members a direct source is looked for under, in the order they are tried.
    std::array<std::optional<JsonValue>, 8> sources;
};

void take(std::optional<JsonValue> &slot, const JsonValue &value)
{
    if (!slot)
        slot = value;
}

// Indices into StreamFields::sources.
enum SourceKey : quint8 { sDirectSource, sStreamSource, sStreamUrl, sSource, sSources, sLinks, sM3u8, sUrl };

// `key`, of the literal's length, equals the literal: compared in words, without a call.
template <size_t N>
bool keyIs(std::string_view key, const char (&literal)[N])
{
    constexpr size_t n = N - 1;
    const char *p = key.data();
    if constexpr (n >= 8) {
        const auto word = [](const char *q) {
            quint64 w;
            std::memcpy(&w, q, 8);
            return w;
        };
        for (size_t i = 0; i + 8 <= n; i += 8) {
            if (word(p + i) != word(literal + i))
                return false;
        }
        return n % 8 == 0 || word(p + n - 8) == word(literal + n - 8);
    } else if constexpr (n >= 4) {
        const auto word = [](const char *q) {
            quint32 w;
            std::memcpy(&w, q, 4);
            return w;
        };
        return word(p) == word(literal) && word(p + n - 4) == word(literal + n - 4);
    } else {
        for (size_t i = 0; i < n; ++i) {
            if (p[i] != literal[i])
                return false;
        }
        return true;
    }
}

StreamFields readFields(const simdjson::dom::object &object)
{
    StreamFields f;
    for (const auto field : object) {
        const std::string_view key = field.key;
        switch (key.size()) {
        case 3:
            if (keyIs(key, "url"))
                take(f.sources[sUrl], field.value);
            break;
        case 4:
            if (keyIs(key, "name"))
                take(f.name, field.value);
            else if (keyIs(key, "m3u8"))
                take(f.sources[sM3u8], field.value);
            break;
        case 5:
            if (keyIs(key, "links"))
                take(f.sources[sLinks], field.value);
            break;
        case 6:
            if (keyIs(key, "source"))
                take(f.sources[sSource], field.value);
            break;
        case 7:
            if (keyIs(key, "sources"))
                take(f.sources[sSources], field.value);
            break;
        case 8:
            if (keyIs(key, "is_adult"))
                take(f.adult, field.value);
            break;
        case 9:
            if (keyIs(key, "stream_id"))
                take(f.streamId, field.value);
            break;
        case 10:
            if (keyIs(key, "tv_archive"))
                take(f.archive, field.value);
            else if (keyIs(key, "stream_url"))
                take(f.sources[sStreamUrl], field.value);
            break;
        case 11:
            if (keyIs(key, "category_id"))
                take(f.categoryId, field.value);
            else if (keyIs(key, "stream_icon"))
                take(f.icon, field.value);
            else if (keyIs(key, "stream_type"))
                take(f.streamType, field.value);
            break;
        case 13:
            if (keyIs(key, "direct_source"))
                take(f.sources[sDirectSource], field.value);
            else if (keyIs(key, "stream_source"))
                take(f.sources[sStreamSource], field.value);
            break;
        case 14:
            if (keyIs(key, "epg_channel_id"))
                take(f.epg, field.value);
            break;
        case 19:
            if (keyIs(key, "container_extension"))
                take(f.extension, field.value);
            break;
        default: break;
        }
    }
    return f;
}

// The code point of well-formed UTF-8 that starts at `p`, and its length in bytes.
char32_t codePointAt(const char *p, size_t &length)
{
    const uchar b = uchar(p[0]);
    if (b < 0xE0) {
        length = 2;
        return char32_t(b & 0x1F) << 6 | char32_t(uchar(p[1]) & 0x3F);
    }
    if (b < 0xF0) {
        length = 3;
        return char32_t(b & 0x0F) << 12 | char32_t(uchar(p[1]) & 0x3F) << 6 | char32_t(uchar(p[2]) & 0x3F);
    }
    length = 4;
    return char32_t(b & 0x07) << 18 | char32_t(uchar(p[1]) & 0x3F) << 12 | char32_t(uchar(p[2]) & 0x3F) << 6
           | char32_t(uchar(p[3]) & 0x3F);
}

// As trimText sees a UTF-16 unit: a code point beyond U+FFFF is two surrogates, never space.
bool isTrimmableCodePoint(char32_t c) { return c < 0x10000 && (QChar(char16_t(c)).isSpace() || c == 0xFEFF); }

// `s` (well-formed UTF-8, as the parser hands it) trimmed as trimText trims its UTF-16 form.
std::string_view trimmedBytes(std::string_view s)
{
    while (!s.empty()) {
        if (uchar(s.front()) < 0x80) {
            if (!isAsciiBlank(s.front()))
                break;
            s.remove_prefix(1);
            continue;
        }
        size_t length = 0;
        if (!isTrimmableCodePoint(codePointAt(s.data(), length)) || length > s.size())
            break;
        s.remove_prefix(length);
    }
    while (!s.empty()) {
        if (uchar(s.back()) < 0x80) {
            if (!isAsciiBlank(s.back()))
                break;
            s.remove_suffix(1);
            continue;
        }
        size_t start = s.size() - 1;
        while (start > 0 && (uchar(s[start]) & 0xC0) == 0x80)
            --start;
        size_t length = 0;
        if ((uchar(s[start]) & 0xC0) != 0xC0 || !isTrimmableCodePoint(codePointAt(s.data() + start, length))
            || start + length != s.size())
            break;
        s.remove_suffix(length);
    }
    return s;
}

// The text trimmedText() makes of a member, as UTF-8 (in `scratch` where it had to be made).
std::string_view trimmedTextBytes(const std::optional<JsonValue> &value, std::string &scratch,
                                  std::string_view fallback = {})
{
    if (!value)
        return fallback;
    // A null reads as the text "null": the fallback.
    if (value->is_null())
        return trimmedBytes(fallback);
    std::string_view s;
    if (value->get_string().get(s) == simdjson::SUCCESS) {
        if (s == "null")
            return trimmedBytes(fallback);
        return trimmedBytes(s);
    }
    const QByteArray utf8 = trimText(parseString(*value, toQString(fallback))).toUtf8();
    scratch.assign(utf8.constData(), size_t(utf8.size()));
    return scratch;
}

bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool equalsLowered(std::string_view s, std::string_view lower)
{
    if (s.size() != lower.size())
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i] >= 'A' && s[i] <= 'Z' ? char(s[i] + 32) : s[i];
        if (c != lower[i])
            return false;
    }
    return true;
}

// looksLikePlayableUrl() of a text of a plain shape, read from its bytes: "<scheme>://<host>
// [:<port>]" then path, query and fragment of characters a URL holds as they are. None for any
// other text (QUrl decides those).
std::optional<bool> plainPlayableUrl(std::string_view s)
{
    const size_t colon = s.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view scheme = s.substr(0, colon);
    if (!equalsLowered(scheme, "http") && !equalsLowered(scheme, "https") && !equalsLowered(scheme, "rtmp")
        && !equalsLowered(scheme, "rtsp")) {
        // Whatever QUrl makes of it, its scheme is none of these.
        bool schemeChars = !scheme.empty();
        for (const char c : scheme)
            schemeChars = schemeChars && (isAsciiAlnum(c) || c == '+' || c == '-' || c == '.');
        if (schemeChars)
            return false;
        return std::nullopt;
    }
    std::string_view rest = s.substr(colon + 1);
    if (rest.substr(0, 2) != "//")
        return std::nullopt;
    rest.remove_prefix(2);
    size_t end = 0;
    while (end < rest.size() && rest[end] != '/' && rest[end] != '?' && rest[end] != '#')
        ++end;
    std::string_view host = rest.substr(0, end);
    const size_t portColon = host.find(':');
    if (portColon != std::string_view::npos) {
        const std::string_view port = host.substr(portColon + 1);
        if (port.empty() || port.size() > 5)
            return std::nullopt;
        int value = 0;
        for (const char c : port) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        if (value > 65535)
            return std::nullopt;
        host = host.substr(0, portColon);
    }
    // Labels of letters, digits and inner hyphens.
    if (host.empty())
        return std::nullopt;
    size_t labelStart = 0;
    for (size_t i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '.') {
            if (i == labelStart || host[labelStart] == '-' || host[i - 1] == '-')
                return std::nullopt;
            labelStart = i + 1;
            continue;
        }
        if (!isAsciiAlnum(host[i]) && host[i] != '-')
            return std::nullopt;
    }
    bool inFragment = false;
    for (size_t i = end; i < rest.size(); ++i) {
        const char c = rest[i];
        if (isAsciiAlnum(c))
            continue;
        switch (c) {
        case '-':
        case '.':
        case '_':
        case '~':
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
        case ':':
        case '@':
        case '/':
        case '?': continue;
        case '%':
            if (i + 2 >= rest.size() || !isHexDigit(rest[i + 1]) || !isHexDigit(rest[i + 2]))
                return std::nullopt;
            i += 2;
            continue;
        case '#':
            if (inFragment)
                return std::nullopt;
            inFragment = true;
            continue;
        default: return std::nullopt;
        }
    }
    return true;
}

// How a stream's direct-source members read: none (or a text that gives no URL), one URL text
// (its variant is made on demand from the stream URL), or anything else (read in full).
struct DirectSource {
    enum Kind : quint8 { none, urlText, other } kind = none;
    std::string_view url;
};

DirectSource directSourceOf(const StreamFields &f)
{
    for (const std::optional<JsonValue> &value : f.sources) {
        if (!value || value->is_null())
            continue;
        std::string_view s;
        if (value->get_string().get(s) != simdjson::SUCCESS)
            return {DirectSource::other, {}};
        const std::string_view text = trimmedBytes(s);
        if (text.empty() || equalsLowered(text, "null"))
            continue;
        if (text.front() == '{' || text.front() == '[')
            return {DirectSource::other, {}};
        // The first payload decides, playable or not.
        std::optional<bool> playable = plainPlayableUrl(text);
        if (!playable)
            playable = looksLikePlayableUrl(toQString(text));
        return *playable ? DirectSource{DirectSource::urlText, text} : DirectSource{};
    }
    return {};
}

// Indices by the bytes of a member's text as the reply has them, the last one found tried
// first. The bytes are kept here: a reply read slice by slice loses each slice's strings.
template <typename Index>
struct BytesIndex {
    std::deque<std::string> stored;
    std::unordered_map<std::string_view, Index> byBytes;
    std::string_view lastBytes;
    Index lastIndex{};
    bool hasLast = false;

    const Index *find(std::string_view s)
    {
        if (hasLast && s == lastBytes)
            return &lastIndex;
        const auto it = byBytes.find(s);
        if (it == byBytes.end())
            return nullptr;
        remember(it->first, it->second);
        return &lastIndex;
    }

    void insert(std::string_view s, Index index)
    {
        const std::string &key = stored.emplace_back(s);
        byBytes.emplace(key, index);
        remember(key, index);
    }

private:
    void remember(std::string_view key, Index index)
    {
        lastBytes = key;
        lastIndex = index;
        hasLast = true;
    }
};

// One entry per distinct text of a repeated member.
struct TextTable {
    BytesIndex<quint16> byBytes;

    quint16 indexOf(LiveLoadParts &parts, const std::optional<JsonValue> &value)
    {
        std::string_view s;
        if (value && value->get_string().get(s) == simdjson::SUCCESS && s != "null") {
            if (const quint16 *found = byBytes.find(s))
                return *found;
            const quint16 index = parts.intern(trimmedUtf8(s));
            byBytes.insert(s, index);
            return index;
        }
        return parts.intern(trimmedText(value));
    }
};

struct CategoryEntry {
    QString id;
    QString name;
    // The texts every channel of the category shares.
    CompactTextCopier compactId;
    CompactTextCopier compactName;
    // Its place among the load's known categories; -1: the category list lacks it.
    qint32 known = -1;
};

// The categories the category list names, made once for every range of a load and found by
// the UTF-8 of their ids.
struct KnownCategories {
    struct Entry {
        QString id;
        QString name;
        CompactText compactId;
        CompactText compactName;
    };
    std::vector<Entry> entries;
    std::vector<std::string> utf8Ids;
    std::unordered_map<std::string_view, quint32> byUtf8;

    explicit KnownCategories(const QHash<QString, QString> &names)
    {
        static const QString uncategorized = QStringLiteral("Uncategorized");
        entries.reserve(size_t(names.size()));
        utf8Ids.reserve(size_t(names.size()));
        for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
            const QString name = trimText(it.value());
            Entry entry{it.key(), name.isEmpty() ? uncategorized : name, {}, {}};
            entry.compactId = CompactText(entry.id);
            entry.compactName = CompactText(entry.name);
            entries.push_back(std::move(entry));
            const QByteArray utf8 = it.key().toUtf8();
            utf8Ids.emplace_back(utf8.constData(), size_t(utf8.size()));
        }
        for (size_t i = 0; i < utf8Ids.size(); ++i)
            byUtf8.emplace(utf8Ids[i], quint32(i));
    }
};

// The categories of one range's channels: those of the category list taken from the load's
// known ones, the others made here.
struct CategoryTable {
    const KnownCategories &known;
    BytesIndex<quint32> byBytes;
    std::vector<qint32> entryOfKnown;
    QHash<QString, quint32> byUnknownId;
    std::vector<CategoryEntry> entries;

    // The entry of the trimmed id `utf8` (whose text is `text` when the caller has it).
    quint32 indexOfId(std::string_view utf8, const QString *text = nullptr)
    {
        if (const auto found = known.byUtf8.find(utf8); found != known.byUtf8.end()) {
            if (entryOfKnown.empty())
                entryOfKnown.assign(known.entries.size(), -1);
            qint32 &index = entryOfKnown[found->second];
            if (index < 0) {
                const KnownCategories::Entry &k = known.entries[found->second];
                CategoryEntry entry;
                entry.id = k.id;
                entry.name = k.name;
                entry.compactId = CompactTextCopier(k.compactId);
                entry.compactName = CompactTextCopier(k.compactName);
                entry.known = qint32(found->second);
                entries.push_back(std::move(entry));
                index = qint32(entries.size() - 1);
            }
            return quint32(index);
        }
        const QString id = text ? *text : toQString(utf8);
        const auto it = byUnknownId.constFind(id);
        if (it != byUnknownId.constEnd())
            return *it;
        static const QString uncategorized = QStringLiteral("Uncategorized");
        CategoryEntry entry;
        entry.id = id;
        entry.name = uncategorized;
        entry.compactId = CompactTextCopier(CompactText(entry.id));
        entry.compactName = CompactTextCopier(CompactText(entry.name));
        entries.push_back(std::move(entry));
        byUnknownId.insert(id, quint32(entries.size() - 1));
        return quint32(entries.size() - 1);
    }

    quint32 indexOf(const std::optional<JsonValue> &value)
    {
        static constexpr std::string_view fallbackId = "uncategorized";
        std::string_view s;
        if (value && value->get_string().get(s) == simdjson::SUCCESS) {
            if (const quint32 *found = byBytes.find(s))
                return *found;
            const std::string_view id = s == "null" ? std::string_view() : trimmedBytes(s);
            const quint32 index = indexOfId(id.empty() ? fallbackId : id);
            byBytes.insert(s, index);
            return index;
        }
        QString id = trimText(value ? parseString(*value) : QString());
        if (id.isEmpty())
            id = toQString(fallbackId);
        const QByteArray utf8 = id.toUtf8();
        return indexOfId(std::string_view(utf8.constData(), size_t(utf8.size())), &id);
    }
};

// A name's sort key: lower-cased UTF-8 whose byte order is the order of the lower-cased name's
// UTF-16 code units, in the pool of the range that read it; the first sixteen bytes packed so
// that most comparisons never touch the pool. Equal names keep reply order: range, then index.
struct StreamSortKey {
    quint64 head = 0;
    quint64 next = 0;
    quint32 offset = 0;
    quint32 length = 0;
    quint32 index = 0;
    quint32 range = 0;
};

void appendSortKey(std::vector<StreamSortKey> &keys, std::string &pool, QString &scratch, std::string_view name,
                   quint32 index, quint32 range)
{
    StreamSortKey key;
    key.offset = quint32(pool.size());
    key.index = index;
    key.range = range;
    bool ascii = true;
    for (const char c : name) {
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        for (const char c : name)
            pool.push_back(c >= 'A' && c <= 'Z' ? char(c + 32) : c);
    } else {
        // lowerText() of the name, in one text kept from name to name.
        scratch.resize(qsizetype(name.size()));
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QChar *end = decoder.appendToBuffer(scratch.data(), QByteArrayView(name.data(), qsizetype(name.size())));
        scratch.truncate(end - scratch.constData());
        scratch = std::move(scratch).toLower();
        const size_t at = pool.size();
        pool.resize(at + size_t(scratch.size()) * 3);
        QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        char *const first = pool.data() + at;
        char *const last = encoder.appendToBuffer(first, scratch);
        pool.resize(size_t(last - pool.data()));
        for (char *p = first; p != last; ++p) {
            // UTF-16 puts U+E000..U+FFFF after the characters beyond U+FFFF (its surrogates come
            // first): their lead bytes move above those of the four-byte forms.
            const uchar b = uchar(*p);
            *p = b == 0xEE ? char(0xF5) : b == 0xEF ? char(0xF6) : *p;
        }
    }
    key.length = quint32(pool.size() - key.offset);
    for (quint32 i = 0; i < 16; ++i) {
        const quint64 byte = i < key.length ? quint64(uchar(pool[key.offset + i])) : 0;
        (i < 8 ? key.head : key.next) |= byte << (56 - 8 * (i % 8));
    }
    keys.push_back(key);
}

// Name order of keys whose bytes are in the pool poolOf(range) gives; stable.
template <typename PoolOf>
struct SortKeyLess {
    PoolOf poolOf;

    bool operator()(const StreamSortKey &a, const StreamSortKey &b) const
    {
        if (a.head != b.head)
            return a.head < b.head;
        if (a.next != b.next)
            return a.next < b.next;
        // The first sixteen bytes (those both have) are equal.
        const quint32 skip = std::min({a.length, b.length, quint32(16)});
        const std::string_view x(poolOf(a.range) + a.offset + skip, a.length - skip);
        const std::string_view y(poolOf(b.range) + b.offset + skip, b.length - skip);
        const int order = x.compare(y);
        if (order != 0)
            return order < 0;
        return a.range != b.range ? a.range < b.range : a.index < b.index;
    }
};

// Calls fn(item, fields, stream id, its digits) for each of the first `count` items from
// `from` (up to `end`) that is a channel (an object with a positive stream id), in reply order.
template <typename Fn>
void forEachChannelStream(simdjson::dom::array::iterator from, simdjson::dom::array::iterator end, size_t count,
                          Fn &&fn)
{
    for (; count > 0 && from != end; ++from, --count) {
        const JsonValue item = *from;
        simdjson::dom::object object;
        if (item.get_object().get(object) != simdjson::SUCCESS)
            continue;
        const StreamFields f = readFields(object);
        const qint64 streamId = f.streamId ? parseInt(*f.streamId) : 0;
        if (streamId <= 0)
            continue;
        char number[24];
        const auto written = std::to_chars(number, number + sizeof number, streamId);
        fn(item, f, streamId, std::string_view(number, size_t(written.ptr - number)));
    }
}

// A channel's name: the member trimmed, or "Channel <id>" (in the reader's own buffers).
struct ChannelNameReader {
    std::string scratch;
    char fallback[40] = "Channel ";

    std::string_view read(const StreamFields &f, std::string_view digits)
    {
        std::memcpy(fallback + 8, digits.data(), digits.size());
        const std::string_view name(fallback, 8 + digits.size());
        return f.name ? trimmedTextBytes(f.name, scratch, name) : name;
    }
};

// One range of the list read into channels in reply order, with tables of its own so that
// ranges are read at once on several threads: its load parts, repeated texts, categories, and
// its names' sort keys (sorted once the range is read).
class ChannelRange {
public:
    ChannelRange(const StreamUrlPrefix &prefix, const LiveHeaders &headers, const KnownCategories &knownCategories,
                 quint32 number)
        : categories{knownCategories, {}, {}, {}, {}}
        , m_parts(std::make_shared<LiveLoadParts>())
        , m_number(number)
    {
        m_parts->prefix = prefix;
        m_parts->headers = headers;
        // The path URL is "<prefix><id>.m3u8": the prefix kept once as a folder of the load.
        m_prefixBytes = prefix.prefix().toUtf8();
        m_prefixFolder = m_parts->addFolder(prefixView());
        m_shared = m_parts;
    }

    // Starts a read of about `expected` channels, their texts cut from `arena`.
    void begin(size_t expected, LiveTextArena &arena)
    {
        m_arena = &arena;
        channels.reserve(qsizetype(expected));
        categoryOf.reserve(expected);
        keys.reserve(expected);
        pool.reserve(expected * 20);
    }

    // The first `count` items from `from` (up to `end`), after those read before.
    void append(simdjson::dom::array::iterator from, simdjson::dom::array::iterator end, size_t count)
    {
        const auto make = [this](const JsonValue &item, const StreamFields &f, qint64 streamId,
                                 std::string_view digits) { makeChannel(item, f, streamId, digits); };
        forEachChannelStream(from, end, count, make);
    }

    // Ends the read: the keys sorted.
    void finish()
    {
        m_arena = nullptr;
        const auto poolOf = [this](quint32) { return pool.data(); };
        std::sort(keys.begin(), keys.end(), SortKeyLess<decltype(poolOf)>{poolOf});
    }

    // The first `expected` items from `from` (up to `end`), the texts cut from `arena`.
    void read(simdjson::dom::array::iterator from, simdjson::dom::array::iterator end, size_t expected,
              LiveTextArena &arena)
    {
        begin(expected, arena);
        append(from, end, expected);
        finish();
    }

    QList<LiveChannel> channels;
    // The category of each channel, in `categories`.
    std::vector<quint32> categoryOf;
    CategoryTable categories;
    std::vector<StreamSortKey> keys;
    std::string pool;

private:
    [[nodiscard]] std::string_view prefixView() const
    {
        return std::string_view(m_prefixBytes.constData(), size_t(m_prefixBytes.size()));
    }

    void makeChannel(const JsonValue &item, const StreamFields &f, qint64 streamId, std::string_view digits)
    {
        char idText[32] = "xtream:";
        std::memcpy(idText + 7, digits.data(), digits.size());

        const std::string_view name = m_names.read(f, digits);
        appendSortKey(keys, pool, m_lowerScratch, name, quint32(channels.size()), m_number);
        const std::string_view logo = trimmedTextBytes(f.icon, m_logoScratch);
        const std::string_view epg = trimmedTextBytes(f.epg, m_epgScratch);
        const DirectSource direct = directSourceOf(f);
        QList<LiveStreamVariant> variants;
        LiveTextInput url;
        if (direct.kind == DirectSource::other)
            variants = parseXtreamDirectSourceVariants(item, m_parts->headers);
        if (direct.kind == DirectSource::urlText) {
            url = m_parts->foldedUtf8(direct.url, true);
        } else if (!variants.isEmpty()) {
            const QByteArray bytes = variants.first().url.toUtf8();
            m_urlBytes.assign(bytes.constData(), size_t(bytes.size()));
            url = m_parts->foldedUtf8(m_urlBytes, true);
        } else {
            m_urlBytes.assign(digits);
            m_urlBytes += ".m3u8";
            if (m_prefixFolder != 0) {
                url = LiveTextInput::fromWellFormedUtf8(m_urlBytes, m_prefixFolder);
            } else {
                m_urlBytes.insert(0, prefixView());
                url = LiveTextInput::fromWellFormedUtf8(m_urlBytes);
            }
        }

        LiveChannelTexts channelTexts;
        channelTexts.id = LiveTextInput::fromWellFormedUtf8(std::string_view(idText, 7 + digits.size()));
        channelTexts.name = LiveTextInput::fromWellFormedUtf8(name);
        channelTexts.logo = m_parts->foldedUtf8(logo, true);
        channelTexts.streamUrl = url;
        if (!epg.empty())
            channelTexts.epgChannelId = LiveTextInput::fromWellFormedUtf8(epg);

        const quint32 category = categories.indexOf(f.categoryId);
        CategoryEntry &entry = categories.entries[category];
        LiveChannel &channel = channels.emplace_back();
        channel.setTexts(m_shared, channelTexts, m_arena);
        channel.setStreamId(streamId);
        channel.setCategoryId(entry.compactId.copy());
        channel.setCategoryName(entry.compactName.copy());
        channel.setSourceType(LiveSourceType::xtream);
        const quint16 extension = m_texts.indexOf(*m_parts, f.extension);
        const int streamType = f.streamType ? int(m_texts.indexOf(*m_parts, f.streamType)) : -1;
        const bool archive = f.archive && parseInt(*f.archive) == 1;
        const bool adult = f.adult && parseInt(*f.adult) == 1;
        channel.setXtreamStream(std::move(variants), extension, streamType, archive, adult,
                                direct.kind == DirectSource::urlText);
        categoryOf.push_back(category);
    }

    std::shared_ptr<LiveLoadParts> m_parts;
    std::shared_ptr<const LiveLoadParts> m_shared;
    LiveTextArena *m_arena = nullptr;
    QByteArray m_prefixBytes;
    quint8 m_prefixFolder = 0;
    quint32 m_number = 0;
    TextTable m_texts;
    ChannelNameReader m_names;
    QString m_lowerScratch;
    std::string m_logoScratch;
    std::string m_epgScratch;
    std::string m_urlBytes;
};

// A list is read in ranges of about this many items, on several threads when it has more than one.
constexpr size_t kRangeItems = 2048;

// Every category of the load once: the known ones in their load-wide order, then those the
// category list lacks, merged by id; and each range's entries among them.
struct LoadCategories {
    struct Category {
        QString id;
        QString name;
        bool known = false;
    };
    std::vector<Category> all;
    std::vector<std::vector<quint32>> ofEntry;

    LoadCategories(const KnownCategories &known, const std::vector<std::unique_ptr<ChannelRange>> &ranges)
        : ofEntry(ranges.size())
    {
        for (const KnownCategories::Entry &entry : known.entries)
            all.push_back(Category{entry.id, entry.name, true});
        QHash<QString, quint32> unknownById;
        for (size_t r = 0; r < ranges.size(); ++r) {
            for (const CategoryEntry &entry : ranges[r]->categories.entries) {
                if (entry.known >= 0) {
                    ofEntry[r].push_back(quint32(entry.known));
                    continue;
                }
                const auto found = unknownById.constFind(entry.id);
                if (found != unknownById.constEnd()) {
                    ofEntry[r].push_back(*found);
                    continue;
                }
                all.push_back(Category{entry.id, entry.name, false});
                unknownById.insert(entry.id, quint32(all.size() - 1));
                ofEntry[r].push_back(quint32(all.size() - 1));
            }
        }
    }
};

// One part of the name order: the keys of each range from its start to its end there.
struct MergePart {
    std::vector<size_t> from;
    std::vector<size_t> to;
    size_t offset = 0;
    // Per category: channels, and the first place in the list of one (kNoPlace: none).
    std::vector<qsizetype> counts;
    std::vector<size_t> firstAt;
};

constexpr size_t kNoPlace = std::numeric_limits<size_t>::max();

// What every range of one load reads with, and the ranges.
struct ChannelLoad {
    StreamUrlPrefix prefix;
    LiveHeaders headers;
    KnownCategories knownCategories;
    QThreadPool &helpers = WorkTeam::helperPool();
    // The threads a load runs on: the helpers and the thread that asks.
    size_t threads = size_t(helpers.maxThreadCount()) + 1;
    std::vector<std::unique_ptr<ChannelRange>> ranges;
    LiveTextArenaShelf arenas;

    ChannelLoad(const XtreamLiveSourceConfig &config, const QHash<QString, QString> &categoryNames)
        : prefix(StreamUrlPrefix::live(credentialsOf(config).normalized()))
        , headers(LiveHeaders{{QStringLiteral("User-Agent"), QStringLiteral("Mozilla/5.0 (Android TV; Orvane Live)")},
                              {QStringLiteral("Accept"), QStringLiteral("*/*")}}
                      .overlaidWith(config.headers))
        , knownCategories(categoryNames)
    {}

    void makeRanges(size_t count)
    {
        ranges.reserve(count);
        for (size_t r = 0; r < count; ++r)
            ranges.push_back(std::make_unique<ChannelRange>(prefix, headers, knownCategories, quint32(r)));
    }
};

XtreamLiveChannels mergeRanges(ChannelLoad &load, WorkTeam &team);

XtreamLiveChannels channelsFromJson(const simdjson::dom::array &items, const XtreamLiveSourceConfig &config,
                                    const QHash<QString, QString> &categoryNames)
{
    ChannelLoad load(config, categoryNames);
    const size_t rangeCount = std::clamp<size_t>(items.size() / kRangeItems, 1, load.threads * 2);
    const size_t perRange = (items.size() + rangeCount - 1) / rangeCount;
    load.makeRanges(rangeCount);
    std::vector<std::unique_ptr<ChannelRange>> &ranges = load.ranges;
    WorkTeam team(load.helpers, rangeCount > 1 ? load.helpers.maxThreadCount() : 0);
    LiveTextArenaShelf &arenas = load.arenas;

    // Each range reads its channels and sorts its keys. The first item of each is found by one
    // walk over the list (task 0 of several), and a range starts once its own is known; every
    // range is taken after the walk, which waits for nothing.
    std::vector<simdjson::dom::array::iterator> starts(rangeCount, items.end());
    starts[0] = items.begin();
    std::atomic<size_t> startsKnown{1};
    const bool walked = rangeCount > 1;
    const auto walk = [&] {
        size_t next = 1;
        size_t at = 0;
        for (auto it = items.begin(); it != items.end() && next < rangeCount; ++it, ++at) {
            if (at == next * perRange) {
                starts[next] = it;
                startsKnown.store(++next, std::memory_order_release);
            }
        }
        // A list shorter than its count: the ranges left start at its end.
        startsKnown.store(rangeCount, std::memory_order_release);
    };
    const auto readTask = [&](int task) {
        if (walked && task == 0) {
            walk();
            return;
        }
        const size_t r = size_t(task) - (walked ? 1 : 0);
        while (startsKnown.load(std::memory_order_acquire) <= r)
            std::this_thread::yield();
        const LiveTextArenaShelf::Lease arena(arenas);
        ranges[r]->read(starts[r], items.end(), perRange, *arena);
    };
    team.forEach(int(rangeCount + (walked ? 1 : 0)), readTask);
    return mergeRanges(load, team);
}

// A list reply of this many bytes or more is read slice by slice.
constexpr size_t kSliceBytes = size_t(64) << 10;
constexpr qsizetype kSlicedReplyBytes = qsizetype(kSliceBytes) * 2;
// A sliced reply is read in runs of about this many slices, on several threads when it has more
// than one.
constexpr size_t kRunSlices = 8;

// The channels of a list reply read slice by slice (JsonListSlices), a range per run, the runs
// across the team; none when the reply does not read that way (the caller parses it whole).
std::optional<XtreamLiveChannels> channelsFromSlices(const QByteArray &bytes, const XtreamLiveSourceConfig &config,
                                                     const QHash<QString, QString> &categoryNames, size_t sliceBytes)
{
    const std::string_view data(bytes.constData(), size_t(bytes.size()));
    const std::optional<JsonListSlices> slices = JsonListSlices::of(data);
    if (!slices)
        return std::nullopt;
    ChannelLoad load(config, categoryNames);
    const size_t wanted = std::clamp<size_t>(data.size() / (sliceBytes * kRunSlices), 1, load.threads * 2);
    const std::vector<size_t> bounds = slices->runBounds(wanted, sliceBytes);
    const size_t runCount = bounds.size() - 1;
    load.makeRanges(runCount);
    WorkTeam team(load.helpers, runCount > 1 ? load.helpers.maxThreadCount() : 0);
    std::vector<char> failed(runCount, 0);
    const auto readRange = [&](int r) {
        ChannelRange &range = *load.ranges[size_t(r)];
        const LiveTextArenaShelf::Lease arena(load.arenas);
        // Room for channels of a short object each; the merge keeps exactly the channels.
        range.begin((bounds[size_t(r) + 1] - bounds[size_t(r)]) / 256, *arena);
        const auto slice = [&range](const simdjson::dom::array &items) {
            range.append(items.begin(), items.end(), std::numeric_limits<size_t>::max());
        };
        failed[size_t(r)] = slices->readRun(bounds[size_t(r)], bounds[size_t(r) + 1], sliceBytes, slice) ? 0 : 1;
        range.finish();
    };
    team.forEach(int(runCount), readRange);
    if (std::find(failed.begin(), failed.end(), 1) != failed.end())
        return std::nullopt;
    return mergeRanges(load, team);
}

// The ranges' channels in one list by name, with the counts of their categories.
XtreamLiveChannels mergeRanges(ChannelLoad &load, WorkTeam &team)
{
    std::vector<std::unique_ptr<ChannelRange>> &ranges = load.ranges;
    const size_t rangeCount = ranges.size();
    const size_t threads = load.threads;
    const LoadCategories categories(load.knownCategories, ranges);
    const auto poolOf = [&ranges](quint32 r) { return ranges[r]->pool.data(); };
    const SortKeyLess<decltype(poolOf)> less{poolOf};

    // The name order in parts cut at keys picked from every range, merged at once: each part
    // moves its channels to their places and counts their categories.
    const size_t partCount = rangeCount > 1 ? threads : 1;
    std::vector<StreamSortKey> cuts;
    for (const auto &range : ranges) {
        for (size_t j = 1; j < partCount && !range->keys.empty(); ++j)
            cuts.push_back(range->keys[j * range->keys.size() / partCount]);
    }
    std::sort(cuts.begin(), cuts.end(), less);
    std::vector<MergePart> parts(partCount);
    size_t total = 0;
    for (size_t p = 0; p < partCount; ++p) {
        MergePart &part = parts[p];
        part.offset = total;
        for (size_t r = 0; r < rangeCount; ++r) {
            const std::vector<StreamSortKey> &keys = ranges[r]->keys;
            const size_t from = p == 0 ? 0 : parts[p - 1].to[r];
            size_t to = keys.size();
            if (p + 1 < partCount && !cuts.empty()) {
                const StreamSortKey &cut = cuts[(p + 1) * cuts.size() / partCount];
                to = size_t(std::lower_bound(keys.begin() + qsizetype(from), keys.end(), cut, less) - keys.begin());
            }
            part.from.push_back(from);
            part.to.push_back(to);
            total += to - from;
        }
    }
    XtreamLiveChannels out;
    // Room for exactly the channels: a resize alone leaves room to grow.
    out.channels.reserve(qsizetype(total));
    out.channels.resize(qsizetype(total));
    const auto mergePart = [&](int p) {
        MergePart &part = parts[size_t(p)];
        part.counts.assign(categories.all.size(), 0);
        part.firstAt.assign(categories.all.size(), kNoPlace);
        // A heap of the ranges' next keys, the least on top.
        struct Run {
            const StreamSortKey *at;
            const StreamSortKey *end;
        };
        std::vector<Run> heap;
        for (size_t r = 0; r < rangeCount; ++r) {
            if (part.from[r] < part.to[r]) {
                const StreamSortKey *keys = ranges[r]->keys.data();
                heap.push_back(Run{keys + part.from[r], keys + part.to[r]});
            }
        }
        const auto later = [&less](const Run &a, const Run &b) { return less(*b.at, *a.at); };
        std::make_heap(heap.begin(), heap.end(), later);
        LiveChannel *place = out.channels.data() + part.offset;
        while (!heap.empty()) {
            Run &top = heap.front();
            const StreamSortKey &key = *top.at;
            ChannelRange &range = *ranges[key.range];
            *place = std::move(range.channels[qsizetype(key.index)]);
            const quint32 category = categories.ofEntry[key.range][range.categoryOf[key.index]];
            if (part.counts[category]++ == 0)
                part.firstAt[category] = size_t(place - out.channels.data());
            ++place;
            if (++top.at == top.end) {
                std::pop_heap(heap.begin(), heap.end(), later);
                heap.pop_back();
                continue;
            }
            std::pop_heap(heap.begin(), heap.end(), later);
            std::push_heap(heap.begin(), heap.end(), later);
        }
    };
    team.forEach(int(partCount), mergePart);
    // The ranges' moved-from channels and tables are freed across the team too.
    const auto freeRange = [&ranges](int r) { ranges[size_t(r)].reset(); };
    team.forEach(int(rangeCount), freeRange);

    // The counts, and the categories the category list lacks in the order their first
    // channels come.
    std::vector<std::pair<size_t, quint32>> unknown;
    out.counts.reserve(qsizetype(categories.all.size()));
    for (quint32 c = 0; c < quint32(categories.all.size()); ++c) {
        qsizetype count = 0;
        size_t first = kNoPlace;
        for (const MergePart &part : parts) {
            count += part.counts[c];
            first = std::min(first, part.firstAt[c]);
        }
        if (count == 0)
            continue;
        const LoadCategories::Category &category = categories.all[c];
        out.counts.insert(category.id, int(count));
        if (!category.known)
            unknown.emplace_back(first, c);
    }
    std::sort(unknown.begin(), unknown.end());
    for (const auto &[first, c] : unknown) {
        const LoadCategories::Category &category = categories.all[c];
        out.unknownCategories.append(LiveCategory{category.id, category.name, out.counts.value(category.id), false});
    }
    return out;
}

// The reply as channels, by the rules of request(). The decoded document is freed on the
// calling thread when this returns.
XtreamLiveChannels decodeChannels(HttpResponse response, const XtreamLiveSourceConfig &config,
                                  const QHash<QString, QString> &categoryNames)
{
    // A long list is read slice by slice: never the parse buffers of the whole reply, and the
    // parse shared out with the channels.
    if (response.body.size() >= kSlicedReplyBytes) {
        if (std::optional<XtreamLiveChannels> channels =
                channelsFromSlices(response.body, config, categoryNames, kSliceBytes))
            return std::move(*channels);
    }
    XtreamResponseBody body = XtreamHttpClient::decodeResponse(std::move(response));
    const std::optional<simdjson::dom::array> items = xtreamReplyItems(body);
    // `null`, `{}` or any other JSON that is no list: no catalogue, so that a playlist is tried
    // (an empty list is an empty catalogue).
    if (!items)
        throw ParsingException();
    return channelsFromJson(*items, config, categoryNames);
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

std::optional<QList<LiveChannel>> xtreamLiveChannelsFromReply(const QByteArray &bytes,
                                                              const XtreamLiveSourceConfig &config,
                                                              const QHash<QString, QString> &categoryNames,
                                                              size_t sliceBytes)
{
    std::optional<XtreamLiveChannels> loaded = channelsFromSlices(bytes, config, categoryNames, sliceBytes);
    if (!loaded)
        return std::nullopt;
    return std::move(loaded->channels);
}

XtreamLiveService::XtreamLiveService(std::shared_ptr<XtreamHttpClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<QList<LiveCategory>> XtreamLiveService::fetchCategories(XtreamLiveSourceConfig config,
                                                                    HttpCancelToken cancel)
{
    auto call = request(m_client, credentialsOf(config), QStringLiteral("get_live_categories"), cancel);
    XtreamResponseBody body = co_await std::move(call);
    QList<LiveCategory> categories;
    unwrapXtreamNumberedList(body);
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
