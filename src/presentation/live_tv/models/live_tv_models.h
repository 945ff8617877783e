#pragma once

#include "data/utils/stream_url_utils.h"
#include "domain/entities/compact_text.h"

#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QSharedData>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <string>
#include <string_view>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// Value types of the live catalogue. Every record is immutable once built: a change is a new
// copy. Lists and maps are implicitly shared, so records built from one load may share them.

enum class LiveSourceType : quint8 { xtream, m3u };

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

// A view of a channel's text: UTF-8 bytes after an optional shared folder prefix (ASCII).
// Valid while the channel it came from lives; read it into a QString to keep it.
class LiveText {
public:
    constexpr LiveText() = default;
    constexpr LiveText(std::string_view prefix, std::string_view tail)
        : m_prefix(prefix)
        , m_tail(tail)
    {}

    [[nodiscard]] QString toString() const;
    // NOLINTNEXTLINE(google-explicit-constructor): reads like the QString it stands for
    operator QString() const { return toString(); }
    [[nodiscard]] std::string toUtf8() const;
    [[nodiscard]] bool isEmpty() const { return m_prefix.empty() && m_tail.empty(); }
    [[nodiscard]] qsizetype utf8Size() const { return qsizetype(m_prefix.size() + m_tail.size()); }
    [[nodiscard]] std::string_view prefix() const { return m_prefix; }
    [[nodiscard]] std::string_view tail() const { return m_tail; }

    [[nodiscard]] bool equals(LiveText other) const;
    // Compared with UTF-16 text without making a QString.
    [[nodiscard]] bool equals(QStringView text) const;

    friend bool operator==(LiveText a, LiveText b) { return a.equals(b); }
    friend bool operator!=(LiveText a, LiveText b) { return !a.equals(b); }
    friend bool operator==(LiveText a, const QString &b) { return a.equals(QStringView(b)); }
    friend bool operator!=(LiveText a, const QString &b) { return !a.equals(QStringView(b)); }
    friend bool operator==(const QString &a, LiveText b) { return b.equals(QStringView(a)); }
    friend bool operator!=(const QString &a, LiveText b) { return !b.equals(QStringView(a)); }
    friend bool operator==(LiveText a, QStringView b) { return a.equals(b); }
    friend bool operator!=(LiveText a, QStringView b) { return !a.equals(b); }
    friend bool operator==(LiveText a, const char *b) { return a.equals(LiveText({}, b ? b : "")); }
    friend bool operator!=(LiveText a, const char *b) { return !(a == b); }
    friend bool operator==(LiveText a, const CompactText &b) { return a == b.toString(); }
    friend bool operator!=(LiveText a, const CompactText &b) { return !(a == b); }

private:
    std::string_view m_prefix;
    std::string_view m_tail;
};

// An optional text of a channel (none, or a possibly empty text), read like std::optional<QString>.
class LiveOptionalText {
public:
    constexpr LiveOptionalText() = default;
    constexpr explicit LiveOptionalText(LiveText text)
        : m_text(text)
        , m_has(true)
    {}

    [[nodiscard]] bool has_value() const { return m_has; }
    explicit operator bool() const { return m_has; }
    [[nodiscard]] QString operator*() const { return m_text.toString(); }
    [[nodiscard]] QString value() const { return m_text.toString(); }
    [[nodiscard]] QString value_or(const QString &fallback) const { return m_has ? m_text.toString() : fallback; }
    [[nodiscard]] LiveText text() const { return m_text; }
    [[nodiscard]] std::optional<QString> toOptional() const
    {
        return m_has ? std::optional<QString>(m_text.toString()) : std::nullopt;
    }
    // NOLINTNEXTLINE(google-explicit-constructor)
    operator std::optional<QString>() const { return toOptional(); }

    friend bool operator==(LiveOptionalText a, LiveOptionalText b)
    {
        return a.m_has == b.m_has && (!a.m_has || a.m_text == b.m_text);
    }
    friend bool operator!=(LiveOptionalText a, LiveOptionalText b) { return !(a == b); }
    friend bool operator==(LiveOptionalText a, const std::optional<QString> &b)
    {
        return a.m_has == b.has_value() && (!a.m_has || a.m_text == *b);
    }
    friend bool operator!=(LiveOptionalText a, const std::optional<QString> &b) { return !(a == b); }
    friend bool operator==(LiveOptionalText a, const QString &b) { return a.m_has && a.m_text == b; }
    friend bool operator!=(LiveOptionalText a, const QString &b) { return !(a == b); }
    friend bool operator==(LiveOptionalText a, const char *b) { return a.m_has && a.m_text == b; }
    friend bool operator!=(LiveOptionalText a, const char *b) { return !(a == b); }
    friend bool operator==(LiveOptionalText a, std::nullopt_t) { return !a.m_has; }
    friend bool operator!=(LiveOptionalText a, std::nullopt_t) { return a.m_has; }

private:
    LiveText m_text;
    bool m_has = false;
};

// A text to store in a channel: UTF-16 or UTF-8, after folder `folder` of the channel's load
// (0: none). Views only; the channel copies the bytes. UTF-8 is stored as QString::fromUtf8
// reads it (a malformed sequence as U+FFFD, a leading byte-order mark of a whole text dropped),
// so a text reads the same whichever way it came in; ASCII and well-formed bytes are copied.
struct LiveTextInput {
    QStringView utf16;
    std::string_view utf8;
    bool isUtf8 = false;
    // The bytes are known to be stored as they are (a JSON parser's strings, a block's own).
    bool verbatim = false;
    quint8 folder = 0;

    LiveTextInput() = default;
    // NOLINTNEXTLINE(google-explicit-constructor)
    LiveTextInput(QStringView text)
        : utf16(text)
    {}
    // NOLINTNEXTLINE(google-explicit-constructor)
    LiveTextInput(const QString &text)
        : utf16(text)
    {}
    // A view of a temporary would dangle.
    LiveTextInput(QString &&) = delete;
    [[nodiscard]] static LiveTextInput fromUtf8(std::string_view text, quint8 folder = 0)
    {
        LiveTextInput in;
        in.utf8 = text;
        in.isUtf8 = true;
        in.folder = folder;
        return in;
    }
    // Well-formed UTF-8 that a whole-text decode keeps as it is (no leading byte-order mark
    // unless after a folder): copied without a check.
    [[nodiscard]] static LiveTextInput fromWellFormedUtf8(std::string_view text, quint8 folder = 0)
    {
        LiveTextInput in = fromUtf8(text, folder);
        in.verbatim = true;
        return in;
    }
};

// What every channel of one load shares: the folders of its stream URLs and logos, and for an
// Xtream load what its path variants and metadata are made from, so that a catalogue of tens of
// thousands of channels stores only what differs between them. Built by one thread while its
// load runs; read-only once the channels are handed out.
struct LiveLoadParts {
    static constexpr size_t kMaxFolders = 32;

    LiveLoadParts() { folders.reserve(kMaxFolders); }

    // Text folders (ASCII, each ending in '/'); a channel names one by its number (1-based).
    std::vector<std::string> folders;
    // Xtream: "<server>/live/<user>/<pass>/" (the path URLs differ only in "<id>.<extension>")
    // and the load's request headers.
    StreamUrlPrefix prefix;
    LiveHeaders headers;
    // Xtream: texts that repeat from stream to stream (container extensions, stream types), each
    // once; index 0 is the empty text.
    QList<QString> texts{QString()};
    // Playlist: the list's location.
    QString m3uSource;

    // The index of `text` in `texts`, appended when new.
    quint16 intern(const QString &text);
    // `text` as a tail after its folder (up to its last '/'), the folder kept once per load.
    [[nodiscard]] LiveTextInput folded(QStringView text);
    // With `wellFormed`, the text's bytes are stored as they are (LiveTextInput::fromWellFormedUtf8).
    [[nodiscard]] LiveTextInput foldedUtf8(std::string_view text, bool wellFormed = false);
    // The number of `folder` among the folders, added when new; 0 when it is not ASCII or the
    // load has no room for it.
    [[nodiscard]] quint8 addFolder(std::string_view folder);

private:
    [[nodiscard]] quint8 folderOf(std::string_view asciiFolder);
    // Indices into `folders` of the two found last, the last first.
    std::array<size_t, 2> m_recentFolders{0, 0};
    // The folders by a hash of their text, open addressed: each slot the number of a folder, or
    // 0. Twice as many slots as folders, so that a text no folder has is told apart at once.
    std::array<quint8, 2 * kMaxFolders> m_folderSlots{};
};

// The texts of a channel set at once.
struct LiveChannelTexts {
    LiveTextInput id;
    LiveTextInput name;
    LiveTextInput logo;
    LiveTextInput streamUrl;
    std::optional<LiveTextInput> epgChannelId;
    // A playlist entry's guide name when it differs from its raw name.
    LiveTextInput guideName;
};

// A playlist entry as its parser reads it, set at once with LiveChannel::setPlaylistEntry():
// texts are views (LiveTextInput::fromUtf8, LiveLoadParts::foldedUtf8) valid for the call.
struct LivePlaylistEntry {
    // Its number among the list's entries, from 1.
    qint64 number = 0;
    LiveTextInput id;
    // The shown name: the entry's title, or a made-up one.
    LiveTextInput name;
    LiveTextInput logo;
    LiveTextInput streamUrl;
    std::optional<LiveTextInput> epgChannelId;
    bool hasTvgId = false;
    // The entry's tvg-name and its title as written (empty for a made-up name), UTF-8.
    std::string_view tvgName;
    std::string_view rawName;
    CompactText categoryId;
    CompactText categoryName;
    // The entry's own request headers; none: the load's.
    LiveHeaders headers;
};

class LiveChannelTextBlock;

// Memory for the text blocks of the channels one thread builds: blocks are cut from chunks
// rather than allocated one by one, which spares a long load one heap call per channel and
// keeps threads that build at once off each other's heap locks. A chunk is freed with the last
// block cut from it, once the arena has moved past it or is gone. One thread uses an arena;
// its blocks are released from any thread.
class LiveTextArena {
public:
    LiveTextArena() = default;
    ~LiveTextArena();
    LiveTextArena(const LiveTextArena &) = delete;
    LiveTextArena &operator=(const LiveTextArena &) = delete;

private:
    friend class LiveChannelTextBlock;
    struct Chunk;

    // Room for `bytes` (a multiple of 4) in the current chunk, or nullptr for a block too large
    // to cut; `offset` is its distance from its chunk.
    [[nodiscard]] void *cut(size_t bytes, quint32 &offset);
    void retire();
    static void releaseChunk(Chunk *chunk, int count);

    Chunk *m_chunk = nullptr;
    size_t m_used = 0;
    size_t m_size = 0;
    int m_cut = 0;
};

// Arenas for the tasks of a parallel loop, each task holding one while it runs: only as many
// arenas as tasks run at once, so that little room is left unused in their last chunks.
class LiveTextArenaShelf {
public:
    class Lease {
    public:
        explicit Lease(LiveTextArenaShelf &shelf);
        ~Lease();
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        LiveTextArena &operator*() const { return *m_arena; }
        LiveTextArena *operator->() const { return m_arena.get(); }

    private:
        LiveTextArenaShelf &m_shelf;
        std::unique_ptr<LiveTextArena> m_arena;
    };

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<LiveTextArena>> m_free;
};

// A channel of the live catalogue. Its own texts are kept in one block of UTF-8 (read through
// views, as QString on demand); what a load shares (category texts, URL and logo folders,
// Xtream path parts) is kept once per load; variants and metadata a load can derive are made
// when asked. The text readers are for channels that live on: a temporary has none.
class LiveChannel {
public:
    LiveChannel() = default;
    LiveChannel(const LiveChannel &other) noexcept;
    LiveChannel(LiveChannel &&other) noexcept;
    LiveChannel &operator=(const LiveChannel &other) noexcept;
    LiveChannel &operator=(LiveChannel &&other) noexcept;
    ~LiveChannel();

    [[nodiscard]] LiveText id() const &;
    [[nodiscard]] LiveText name() const &;
    [[nodiscard]] LiveText logo() const &;
    [[nodiscard]] LiveText streamUrl() const &;
    [[nodiscard]] LiveOptionalText epgChannelId() const &;
    LiveText id() const && = delete;
    LiveText name() const && = delete;
    LiveText logo() const && = delete;
    LiveText streamUrl() const && = delete;
    LiveOptionalText epgChannelId() const && = delete;
    [[nodiscard]] const CompactText &categoryId() const { return m_categoryId; }
    [[nodiscard]] const CompactText &categoryName() const { return m_categoryName; }
    [[nodiscard]] std::optional<qint64> streamId() const
    {
        return m_hasStreamId ? std::optional<qint64>(m_streamId) : std::nullopt;
    }
    [[nodiscard]] LiveSourceType sourceType() const { return m_sourceType; }
    [[nodiscard]] const LiveHeaders &headers() const;

    // Each setter of a text writes the channel's text block again: build a channel with
    // setTexts() where many are made.
    // With `arena`, the block is cut from it (see LiveTextArena).
    void setTexts(std::shared_ptr<const LiveLoadParts> load, const LiveChannelTexts &texts,
                  LiveTextArena *arena = nullptr);
    void setId(const QString &id);
    void setName(const QString &name);
    void setLogo(const QString &logo);
    void setStreamUrl(const QString &url);
    void setEpgChannelId(const std::optional<QString> &epgChannelId);
    void setCategoryId(CompactText id) { m_categoryId = std::move(id); }
    void setCategoryName(CompactText name) { m_categoryName = std::move(name); }
    void setStreamId(std::optional<qint64> streamId)
    {
        m_streamId = streamId.value_or(0);
        m_hasStreamId = streamId.has_value();
    }
    void setSourceType(LiveSourceType type) { m_sourceType = type; }
    void setHeaders(LiveHeaders headers);

    // Playable variants, default first; may be empty. Made on each call for an Xtream or
    // playlist entry, so take it once per use.
    [[nodiscard]] QList<LiveStreamVariant> streamVariants() const;
    [[nodiscard]] qsizetype streamVariantCount() const;
    void setStreamVariants(QList<LiveStreamVariant> variants);

    // Free facts about the channel (Xtream: streamId, containerExtension, tvArchive, isAdult,
    // streamType; M3U: source, tvgId, tvgName, rawName).
    [[nodiscard]] LiveMetadata metadata() const;
    void setMetadata(LiveMetadata metadata);

    // An Xtream stream of the load whose texts were set with setTexts(): its variants are
    // `directVariants` (already merged) followed by the two path variants of `streamId`,
    // merged; its metadata comes from the stream's fields. `streamType` is an index into the
    // load's texts, or -1 when the stream object has no "stream_type". With `directUrl`, the
    // stream's direct source is its URL text, which is the channel's stream URL: its one direct
    // variant is made from that when asked.
    void setXtreamStream(QList<LiveStreamVariant> directVariants, quint16 containerExtension, int streamType,
                         bool tvArchive, bool isAdult, bool directUrl = false);

    // The playlist entry numbered `entryNumber` of the load (its list location) whose texts were
    // set with setTexts(): its one variant is "Auto" of `streamUrl` (id "m3u_<n>_auto", labels
    // from name and URL, the channel's headers). Its metadata: "source"; "tvgId", the guide id
    // when the entry had a tvg-id, else ""; "tvgName", `tvgName` when it had a tvg-id, else the
    // guide id (which is then the tvg-name); "rawName", `rawName` (the name, or "" for a made-up
    // one).
    void setM3uEntry(qint64 entryNumber, bool hasTvgId, const QString &tvgName, const QString &rawName);
    // The same with UTF-8 texts (valid for the call); the text block is written again only when
    // the guide name is its own and not yet stored. With `wellFormed`, the texts are taken as
    // they are (as LiveTextInput::fromWellFormedUtf8 takes them).
    void setM3uEntry(qint64 entryNumber, bool hasTvgId, std::string_view tvgNameUtf8, std::string_view rawNameUtf8,
                     bool wellFormed = false);

    // A playlist entry of `load` in one go: its texts in one block (the guide name among them
    // when it is its own), its category, its headers and its derived variant and metadata, as
    // setTexts(), setCategoryId(), setCategoryName(), setSourceType(m3u), setHeaders() (when it
    // has its own) and setM3uEntry() would make it.
    void setPlaylistEntry(std::shared_ptr<const LiveLoadParts> load, const LivePlaylistEntry &entry);

    [[nodiscard]] LiveChannel copyWith(std::optional<QString> newStreamUrl = std::nullopt,
                                       std::optional<QList<LiveStreamVariant>> newStreamVariants = std::nullopt) const;

    // The variants to play, rank or enrich: `streamVariants`, or one "Auto" variant of
    // `streamUrl` when the channel has none.
    [[nodiscard]] QList<LiveStreamVariant> playbackVariants() const;

    // Heap bytes of the channel's own text block (for budgets and tests).
    [[nodiscard]] size_t ownTextBytes() const;

    // A copy of the same channel: the same text block, load parts and extras, and the same
    // facts. Cheap; false does not mean the channels differ.
    [[nodiscard]] bool sharesDataWith(const LiveChannel &other) const;

private:
    enum class Derived : quint8 { none, xtream, m3u };
    enum Field : quint8 { fId, fName, fLogo, fStreamUrl, fEpg, fTvgName, fieldCount };
    struct Extras : QSharedData {
        QList<LiveStreamVariant> variants;
        LiveMetadata metadata;
        LiveHeaders headers;
        bool ownHeaders = false;
    };

    [[nodiscard]] LiveText text(Field field) const;
    void rewriteText(Field field, const LiveTextInput &value);
    [[nodiscard]] QList<LiveStreamVariant> xtreamPathVariants() const;
    [[nodiscard]] LiveStreamVariant m3uAutoVariant() const;
    [[nodiscard]] LiveStreamVariant xtreamDirectUrlVariant() const;
    [[nodiscard]] const QList<LiveStreamVariant> &explicitVariants() const;
    [[nodiscard]] const LiveMetadata &explicitMetadata() const;
    [[nodiscard]] Extras extrasCopy() const;
    // Turns made-on-demand parts into explicit ones.
    void materialise();

    // Holds one count of a channel's text block.
    class TextsRef {
    public:
        TextsRef() = default;
        // Takes over the count `block` was made with.
        explicit TextsRef(LiveChannelTextBlock *block)
            : m_block(block)
        {}
        TextsRef(const TextsRef &other) noexcept;
        TextsRef(TextsRef &&other) noexcept
            : m_block(std::exchange(other.m_block, nullptr))
        {}
        TextsRef &operator=(TextsRef other) noexcept
        {
            std::swap(m_block, other.m_block);
            return *this;
        }
        ~TextsRef();

        LiveChannelTextBlock *operator->() const { return m_block; }
        explicit operator bool() const { return m_block != nullptr; }

    private:
        LiveChannelTextBlock *m_block = nullptr;
    };

    TextsRef m_texts;
    // The load's shared parts: text folders, and for an Xtream stream its path parts.
    std::shared_ptr<const LiveLoadParts> m_load;
    // Explicit variants, metadata and headers, or for an Xtream stream its direct-source variants.
    QExplicitlySharedDataPointer<const Extras> m_extras;
    CompactText m_categoryId;
    CompactText m_categoryName;
    qint64 m_streamId = 0;
    // Entry numbers of one playlist fit 32 bits; the fields below are packed, as every
    // channel of a catalogue keeps them.
    quint32 m_m3uNumber = 0;
    qint16 m_streamType = -1;
    quint16 m_containerExtension = 0;
    LiveSourceType m_sourceType = LiveSourceType::m3u;
    Derived m_derived = Derived::none;
    bool m_hasStreamId : 1 = false;
    bool m_hasEpg : 1 = false;
    bool m_tvArchive : 1 = false;
    bool m_isAdult : 1 = false;
    bool m_m3uHasTvgId : 1 = false;
    bool m_m3uHasRawName : 1 = false;
    bool m_m3uOwnTvgName : 1 = false;
    bool m_xtreamDirectUrl : 1 = false;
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
