#pragma once

#include "data/utils/stream_url_utils.h"
#include "domain/entities/compact_text.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// Value types of the live catalogue. Every record is immutable once built: a change is a new
// copy. Lists and maps are implicitly shared, so records built from one load may share them.

enum class LiveSourceType { xtream, m3u };

enum class LiveStreamFormatHint { hls, dash, ss, other, unknown };

// A small insertion-ordered map. Header and metadata maps hold a handful of entries and their
// order is kept (headers reach the player in this order), so a shared list beats a hash map.
template <typename V>
class LiveOrderedMap {
public:
    using Entry = std::pair<QString, V>;

    LiveOrderedMap() = default;
    LiveOrderedMap(std::initializer_list<Entry> entries)
    {
        m_entries.reserve(qsizetype(entries.size()));
        for (const Entry &e : entries)
            insert(e.first, e.second);
    }

    [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }
    [[nodiscard]] qsizetype size() const { return m_entries.size(); }
    [[nodiscard]] const QList<Entry> &entries() const { return m_entries; }
    [[nodiscard]] auto begin() const { return m_entries.cbegin(); }
    [[nodiscard]] auto end() const { return m_entries.cend(); }

    [[nodiscard]] const V *find(QStringView key) const
    {
        for (const Entry &e : m_entries) {
            if (e.first == key)
                return &e.second;
        }
        return nullptr;
    }
    [[nodiscard]] bool contains(QStringView key) const { return find(key) != nullptr; }
    [[nodiscard]] V value(QStringView key, const V &fallback = V()) const
    {
        const V *v = find(key);
        return v ? *v : fallback;
    }
    [[nodiscard]] QList<QString> keys() const
    {
        QList<QString> out;
        out.reserve(m_entries.size());
        for (const Entry &e : m_entries)
            out.append(e.first);
        return out;
    }

    // Replaces the value of an existing key in place, else appends.
    void insert(const QString &key, const V &value)
    {
        for (Entry &e : m_entries) {
            if (e.first == key) {
                e.second = value;
                return;
            }
        }
        m_entries.append(Entry(key, value));
    }
    void remove(QStringView key)
    {
        m_entries.removeIf([key](const Entry &e) { return e.first == key; });
    }

    // This map with every entry of `over` laid over it (the entries of `over` win).
    [[nodiscard]] LiveOrderedMap overlaidWith(const LiveOrderedMap &over) const
    {
        if (over.isEmpty())
            return *this;
        if (isEmpty())
            return over;
        LiveOrderedMap out = *this;
        for (const Entry &e : over.m_entries)
            out.insert(e.first, e.second);
        return out;
    }

    [[nodiscard]] bool isSharedWith(const LiveOrderedMap &other) const
    {
        return m_entries.constData() == other.m_entries.constData();
    }

    friend bool operator==(const LiveOrderedMap &a, const LiveOrderedMap &b) { return a.m_entries == b.m_entries; }
    friend bool operator!=(const LiveOrderedMap &a, const LiveOrderedMap &b) { return !(a == b); }

private:
    QList<Entry> m_entries;
};

using LiveHeaders = LiveOrderedMap<QString>;
// Values are texts, integers, booleans or a null QVariant (none).
using LiveMetadata = LiveOrderedMap<QVariant>;

// One playable URL of a channel.
struct LiveStreamVariant {
    QString id;
    QString url;
    QString label;
    std::optional<QString> qualityLabel;
    std::optional<QString> codecLabel;
    LiveStreamFormatHint formatHint = LiveStreamFormatHint::unknown;
    LiveHeaders headers;
    bool isDefault = false;
    bool isFallback = false;
    LiveMetadata metadata;

    [[nodiscard]] LiveStreamVariant copyWith(std::optional<bool> defaultFlag) const
    {
        LiveStreamVariant out = *this;
        if (defaultFlag)
            out.isDefault = *defaultFlag;
        return out;
    }
};

// What every Xtream channel of one load shares. A channel of such a load keeps a pointer to it
// and makes its path variants and its metadata from it when asked, so that a catalogue of
// tens of thousands of channels stores only what differs between them.
struct XtreamLiveLoadParts {
    // "<server>/live/<user>/<pass>/": the path URLs differ only in "<id>.<extension>".
    StreamUrlPrefix prefix;
    LiveHeaders headers;
    // Texts that repeat from stream to stream (container extensions, stream types), each once;
    // index 0 is the empty text.
    QList<QString> texts{QString()};

    // The index of `text` in `texts`, appended when new. Only while the load builds its parts.
    quint16 intern(const QString &text);
};

// Texts of one load that share a folder (stream URLs of one server, logos of one image folder)
// keep that folder once. Used by one thread while a load builds its channels.
class LiveTextFolders {
public:
    // `text` as a compact text, continuing the shared folder part (up to its last '/').
    [[nodiscard]] CompactText text(const QString &text);

private:
    struct Folder {
        QString folder;
        CompactText shared;
    };
    std::vector<Folder> m_folders;
    size_t m_last = 0;
};

// A channel's texts are compact UTF-8 (a QString on reading): categories, stream URL and logo
// prefixes of one load are stored once, and a catalogue of 100,000 channels keeps only what
// differs between them. Variants and metadata a load can derive are made when asked.
struct LiveChannel {
    CompactText id;
    std::optional<qint64> streamId;
    CompactText name;
    CompactText categoryId;
    CompactText categoryName;
    CompactText logo;
    CompactText streamUrl;
    LiveSourceType sourceType = LiveSourceType::m3u;
    CompactOptionalText epgChannelId;
    LiveHeaders headers;

    // Playable variants, default first; may be empty. Made on each call for an Xtream or
    // playlist entry, so take it once per use.
    [[nodiscard]] QList<LiveStreamVariant> streamVariants() const;
    [[nodiscard]] qsizetype streamVariantCount() const;
    void setStreamVariants(QList<LiveStreamVariant> variants);

    // Free facts about the channel (Xtream: streamId, containerExtension, tvArchive, isAdult,
    // streamType; M3U: source, tvgId, tvgName, rawName).
    [[nodiscard]] LiveMetadata metadata() const;
    void setMetadata(LiveMetadata metadata);

    // An Xtream stream of the load `parts`: its variants are `directVariants` (already merged)
    // followed by the two path variants of `streamId`, merged; its metadata comes from the
    // stream's fields. `streamType` is an index into `parts->texts`, or -1 when the stream
    // object has no "stream_type".
    void setXtreamStream(std::shared_ptr<const XtreamLiveLoadParts> parts, QList<LiveStreamVariant> directVariants,
                         quint16 containerExtension, int streamType, bool tvArchive, bool isAdult);

    // The playlist entry numbered `entryNumber` of the list at `source`, once its public fields
    // are set: its one variant is "Auto" of `streamUrl` (id "m3u_<n>_auto", labels from name
    // and URL, the channel's headers). Its metadata: "source"; "tvgId", the guide id when the
    // entry had a tvg-id, else ""; "tvgName", `tvgName` when it had a tvg-id, else the guide id
    // (which is then the tvg-name); "rawName", `rawName` (the name, or "" for a made-up one).
    void setM3uEntry(CompactText source, qint64 entryNumber, bool hasTvgId, const QString &tvgName,
                     const QString &rawName);

    [[nodiscard]] LiveChannel copyWith(std::optional<QString> newStreamUrl = std::nullopt,
                                       std::optional<QList<LiveStreamVariant>> newStreamVariants = std::nullopt) const;

    // The variants to play, rank or enrich: `streamVariants`, or one "Auto" variant of
    // `streamUrl` when the channel has none.
    [[nodiscard]] QList<LiveStreamVariant> playbackVariants() const;

private:
    enum class Derived : quint8 { none, xtream, m3u };
    struct Explicit {
        QList<LiveStreamVariant> variants;
        LiveMetadata metadata;
    };

    [[nodiscard]] QList<LiveStreamVariant> xtreamPathVariants() const;
    [[nodiscard]] LiveStreamVariant m3uAutoVariant() const;
    [[nodiscard]] const QList<LiveStreamVariant> &explicitVariants() const;
    [[nodiscard]] const LiveMetadata &explicitMetadata() const;
    // Turns made-on-demand parts into explicit ones.
    void materialise();

    // Explicit variants and metadata, or for an Xtream stream its direct-source variants.
    std::shared_ptr<const Explicit> m_explicit;
    // Set for an Xtream stream whose path variants and metadata are made on demand.
    std::shared_ptr<const XtreamLiveLoadParts> m_xtream;
    // A playlist entry's list location and its guide name when it differs from the raw name.
    CompactText m_m3uSource;
    CompactText m_m3uTvgName;
    qint64 m_m3uNumber = 0;
    qint16 m_streamType = -1;
    quint16 m_containerExtension = 0;
    Derived m_derived = Derived::none;
    bool m_tvArchive = false;
    bool m_isAdult = false;
    bool m_m3uHasTvgId = false;
    bool m_m3uHasRawName = false;
    bool m_m3uOwnTvgName = false;
};

struct LiveCategory {
    QString id;
    QString name;
    int channelCount = 0;
    bool isSynthetic = false;

    [[nodiscard]] LiveCategory copyWith(std::optional<int> newChannelCount = std::nullopt,
                                        std::optional<QString> newName = std::nullopt) const
    {
        LiveCategory out = *this;
        if (newChannelCount)
            out.channelCount = *newChannelCount;
        if (newName)
            out.name = *newName;
        return out;
    }
};

struct LiveCatalog {
    LiveSourceType sourceType = LiveSourceType::m3u;
    QString sourceName;
    QList<LiveCategory> categories;
    QList<LiveChannel> channels;
};

struct LiveCatalogLoadResult {
    LiveCatalog catalog;
    std::optional<QString> infoMessage;
};

struct XtreamLiveSourceConfig {
    QString sourceName;
    QString baseUrl;
    QString username;
    QString password;
    LiveHeaders headers;
};

struct M3uLiveSourceConfig {
    QString sourceName;
    QString playlistLocation;
    LiveHeaders headers;
};

// The format of a stream guessed from substrings of its URL, in any letter case.
[[nodiscard]] LiveStreamFormatHint inferLiveStreamFormatHint(QStringView url);

[[nodiscard]] QString liveStreamFormatHintName(LiveStreamFormatHint hint);

// The list without variants whose trimmed URL is empty or came before; the first kept one is
// the default, every other one is not.
[[nodiscard]] QList<LiveStreamVariant> mergeLiveStreamVariants(const QList<LiveStreamVariant> &list);

static_assert(std::is_nothrow_move_constructible_v<LiveChannel>);
static_assert(std::is_nothrow_move_constructible_v<LiveStreamVariant>);
