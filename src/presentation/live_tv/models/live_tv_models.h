#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>
#include <type_traits>
#include <utility>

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

struct LiveChannel {
    QString id;
    std::optional<qint64> streamId;
    QString name;
    QString categoryId;
    QString categoryName;
    QString logo;
    QString streamUrl;
    LiveSourceType sourceType = LiveSourceType::m3u;
    std::optional<QString> epgChannelId;
    LiveHeaders headers;
    QList<LiveStreamVariant> streamVariants;
    LiveMetadata metadata;

    [[nodiscard]] LiveChannel copyWith(std::optional<QString> newStreamUrl = std::nullopt,
                                       std::optional<QList<LiveStreamVariant>> newStreamVariants = std::nullopt) const;

    // The variants to play, rank or enrich: `streamVariants`, or one "Auto" variant of
    // `streamUrl` when the channel has none.
    [[nodiscard]] QList<LiveStreamVariant> playbackVariants() const;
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

static_assert(std::is_nothrow_move_constructible_v<LiveChannel>);
static_assert(std::is_nothrow_move_constructible_v<LiveStreamVariant>);
