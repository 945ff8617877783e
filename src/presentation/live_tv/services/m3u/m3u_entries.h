#pragma once

// Entries and URLs: the lines of one piece of UTF-8 bytes read into entry records, sort keys and
// categories, and each record built into its channel once the pieces before it are counted.

#include "presentation/live_tv/models/live_tv_models.h"
#include "presentation/live_tv/services/m3u/m3u_text.h"

#include <QString>
#include <QUrl>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace m3u_detail {

struct CategoryInfo {
    QString id;
    QString name;
    QString lowerName;
};

// A channel's place in the sort: its category and its lower-cased name, kept in its piece's
// one text of sort names.
struct SortKey {
    int category = 0;
    quint32 offset = 0;
    quint32 size = 0;
    // The channel's place in the catalogue, once sorted.
    quint32 place = 0;
};

// Compares two texts code unit by code unit.
inline int compareUnits(const char16_t *a, qsizetype na, const char16_t *b, qsizetype nb)
{
    const qsizetype n = std::min(na, nb);
    for (qsizetype i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

// An entry whose URL line has not come yet. Its texts are views of the piece's bytes.
struct PendingEntry {
    Bytes name;
    bool unnamed = false;
    bool madeUp = false;
    // The group; empty when none. While `inherits`, the group in force where the piece starts
    // (not known until the pieces before it are read) comes first, and this is the "#EXTGRP:"
    // group met after the entry opened.
    Bytes group;
    bool inherits = false;
    std::optional<Bytes> tvgId;
    std::optional<Bytes> tvgName;
    std::optional<Bytes> tvgLogo;
    LiveHeaders headers;
};

// A text of an entry: bytes of the playlist, or (`owned`) one of its piece's own texts.
struct EntryText {
    quint32 offset = 0;
    quint32 size = 0;
    quint8 folder = 0;
    bool owned = false;
};

// A channel read from a piece, built once the URL lines before its piece are counted. Kept
// small: a large playlist has a hundred thousand of them at once.
struct EntryRecord {
    EntryText name;
    EntryText tvgId;
    EntryText tvgName;
    EntryText lateGroup;
    EntryText logo;
    EntryText url;
    // URL lines of the piece up to and including this entry's.
    quint32 number = 0;
    // -1 while the group is inherited.
    int category = -1;
    int headers = -1;
    bool hasTvgId = false;
    bool unnamed = false;
    bool madeUp = false;
};

// Where a piece starts: the whole text, or right after a stream URL line (so no entry is
// waiting and no header option is pending there).
struct PieceStart {
    bool atTextStart = true;
    // Whether the text's first line with content is an M3U header; known up front.
    bool hasHeader = false;
};

// Reads the lines of one piece of UTF-8 bytes into entry records; the channels are built from
// them once every piece is read.
class PieceParser {
public:
    PieceParser(const std::optional<QUrl> &base, bool remote, const QString &location, const PieceStart &start)
        : m_base(base)
        , m_load(std::make_shared<LiveLoadParts>())
        , m_remote(remote)
        , m_hasHeader(start.hasHeader)
        , m_groupKnown(start.atTextStart)
    {
        m_load->m3uSource = location;
    }

    // Reads the lines of [b, e); false when a line is not valid UTF-8 and `checkUtf8` is set.
    bool read(const char *data, size_t b, size_t e, bool checkUtf8);

    [[nodiscard]] bool hasHeader() const { return m_hasHeader; }
    [[nodiscard]] bool isHls() const { return m_isHls; }
    // Lines that cannot be stream locations, counted while the text has no M3U header.
    [[nodiscard]] qint64 junkLines() const { return m_junkLines; }
    // Lines of markup ("<html>", "<body>", ...), header or not.
    [[nodiscard]] qint64 markupLines() const { return m_markupLines; }
    [[nodiscard]] qint64 urlLines() const { return m_urlCount; }
    // The last "#EXTGRP:" group of the piece (none for a blank one or none at all), and whether
    // the piece had one.
    [[nodiscard]] bool hadGroupLine() const { return m_sawGroupLine; }
    [[nodiscard]] std::optional<Bytes> lastGroup() const { return m_currentGroup; }
    [[nodiscard]] const std::vector<EntryRecord> &records() const { return m_records; }
    [[nodiscard]] const std::vector<SortKey> &keys() const { return m_keys; }
    [[nodiscard]] const char16_t *sortName(const SortKey &key) const { return m_sortNames.data() + key.offset; }
    [[nodiscard]] const std::vector<CategoryInfo> &categories() const { return m_categories; }
    // The piece's channels in each of its categories.
    [[nodiscard]] const std::vector<std::size_t> &categoryCounts() const { return m_categoryCounts; }

    // Once the pieces before this one are read: the number of URL lines before it and the group
    // in force where it starts settle the inherited groups and the made-up names.
    void settle(qint64 urlLinesBefore, std::optional<Bytes> groupAtStart);

    // The parts the piece's channels share, for build(): each thread building channels gives
    // them a count of its own (its own handle to the same parts), so that threads do not fight
    // over one count.
    [[nodiscard]] std::shared_ptr<const LiveLoadParts> loadHandle() const
    {
        const auto handle = std::make_shared<std::shared_ptr<const LiveLoadParts>>(m_load);
        return std::shared_ptr<const LiveLoadParts>(handle, m_load.get());
    }

    // Where the channel of record `index` goes in the catalogue; each record's is set by one
    // thread, while other threads may read the names of the keys.
    void setPlace(size_t index, std::size_t place) { m_keys[index].place = quint32(place); }

    // Makes `channel` (a new one) that of record `index`, sharing `load` (from loadHandle())
    // and the texts of its category, its texts cut from `arena` (the calling thread's); safe to
    // call from several threads at once once settled.
    void build(size_t index, const std::shared_ptr<const LiveLoadParts> &load, const CompactText &categoryId,
               const CompactText &categoryName, std::string &id, std::string &madeUpName, LiveTextArena &arena,
               LiveChannel &channel) const;

private:
    [[nodiscard]] EntryText spanOf(Bytes text) const;
    [[nodiscard]] Bytes bytesOf(const EntryText &text) const { return Bytes(m_data + text.offset, text.size); }
    [[nodiscard]] EntryText spanOf(const LiveTextInput &in) const;
    [[nodiscard]] LiveTextInput inputOf(const EntryText &text) const;

    static void appendNumber(std::string &out, qint64 n);

    void handleLine(Bytes line);

    void takeCurrentGroup(PendingEntry &entry) const;

    void openEntry(Bytes line);

    int categoryFor(Bytes group);

    void addChannel(Bytes line);

    std::optional<QUrl> m_base;
    std::shared_ptr<LiveLoadParts> m_load;
    // The whole text the piece is part of: records keep offsets into it.
    const char *m_data = nullptr;
    bool m_remote = false;
    bool m_hasHeader = false;
    bool m_isHls = false;
    // Whether the group in force is known: from the text's start, or since an "#EXTGRP:" line.
    bool m_groupKnown = false;
    bool m_sawGroupLine = false;
    qint64 m_junkLines = 0;
    qint64 m_markupLines = 0;
    std::optional<PendingEntry> m_entry;
    LiveHeaders m_pendingHeaders;
    std::optional<Bytes> m_currentGroup;
    qint64 m_urlCount = 0;
    qint64 m_urlLinesBefore = 0;

    std::vector<CategoryInfo> m_categories;
    std::vector<std::size_t> m_categoryCounts;
    // Whether settle() has records to change: inherited groups or made-up names.
    bool m_unsettled = false;
    std::vector<Bytes> m_categoryKeys;
    std::unordered_map<Bytes, int> m_categoryByName;
    int m_lastCategory = -1;
    std::vector<EntryRecord> m_records;
    std::vector<SortKey> m_keys;
    std::vector<char16_t> m_sortNames;
    std::vector<LiveHeaders> m_headers;
    // Texts the records view that are not in the bytes (URLs written in canonical form).
    std::deque<QString> m_ownedTexts;
};

} // namespace m3u_detail
