/*
 * Keeps a live channel's texts in one compact shared block and works out its stream variants and
 * metadata on request. LiveLoadParts splits a URL into a folder number and a tail,
 * LiveChannelTextBlock::make() writes the tails, from a LiveTextArena if given one, and
 * LiveChannel::text() joins the two again through the channel's load. Copies share blocks, loads
 * and extras, so a setter builds a replacement and leaves the old one untouched. A derived channel
 * reads its load without a check, so the load has to be set before the entry data.
 */
#include "presentation/live_tv/models/live_tv_models.h"

#include "core/utils/text_utils.h"
#include "platform/text/ascii_bytes.h"
#include "platform/text/stored_utf8.h"
#include "presentation/live_tv/services/m3u_playlist_parser.h"

#include <array>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace {

inline char16_t foldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Separate bits, so that one pass can note several needles and the caller decides which of them
// wins.
enum FormatNeedle : unsigned { fM3u8 = 1, fMpd = 2, fIsm = 4, fManifest = 8, fOther = 16 };

// One pass over a lower-case (or ASCII, folded here) text for every needle at once.
unsigned scanFormatNeedles(QStringView text)
{
    unsigned found = 0;
    const qsizetype n = text.size();
    // Needles must be lower-case ASCII, because only the text is folded. The length test keeps the
    // comparison inside the text near its end.
    auto has = [&](qsizetype p, const char *needle) {
        const qsizetype len = qsizetype(std::char_traits<char>::length(needle));
        if (p + len > n)
            return false;
        for (qsizetype k = 0; k < len; ++k) {
            if (foldAscii(text[p + k].unicode()) != char16_t(uchar(needle[k])))
                return false;
        }
        return true;
    };
    for (qsizetype p = 0; p < n; ++p) {
        const char16_t c = foldAscii(text[p].unicode());
        if (c == u'.') {
            // No two of these needles can match at the same dot, so the order of the chain does
            // not affect the result.
            if (has(p, ".m3u8"))
                found |= fM3u8;
            else if (has(p, ".mpd"))
                found |= fMpd;
            else if (has(p, ".ism"))
                found |= fIsm;
            else if (has(p, ".ts") || has(p, ".mp4") || has(p, ".mkv") || has(p, ".mov"))
                found |= fOther;
        } else if (c == u'm' && has(p, "manifest")) {
            found |= fManifest;
        }
    }
    return found;
}

constexpr std::string_view kByteOrderMark("\xEF\xBB\xBF");

// `bytes` as QString::fromUtf8 reads them, in UTF-8: themselves when ASCII or well-formed, else
// written to `scratch`. After a folder (ASCII) the text is not at the start of its whole text,
// where alone a byte-order mark is dropped.
std::string_view storedUtf8(std::string_view bytes, bool afterFolder, QByteArray &scratch)
{
    // The result is a view of either `bytes` or `scratch`, so both must stay alive and unchanged
    // while it is used.
    if (isAsciiBytes(bytes))
        return bytes;
    // Bytes with a leading mark may be well-formed and still cannot be returned as they are, since
    // decoding drops the mark.
    const bool leadingMark = !afterFolder && bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark;
    if (!leadingMark && isValidUtf8Bytes(bytes))
        return bytes;
    if (afterFolder) {
        // Decoded after an ASCII byte, as in the whole text; the byte is dropped again.
        QByteArray withLead;
        // With the slash in front, a mark at the start of the tail is no longer at the start of
        // the text, so decoding keeps it.
        withLead.reserve(qsizetype(bytes.size() + 1));
        withLead.append('/');
        withLead.append(bytes.data(), qsizetype(bytes.size()));
        scratch = QString::fromUtf8(withLead).toUtf8().sliced(1);
    } else {
        scratch = QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toUtf8();
    }
    return std::string_view(scratch.constData(), size_t(scratch.size()));
}

} // namespace

LiveStreamFormatHint inferLiveStreamFormatHint(QStringView url)
{
    // ASCII text is folded on the fly; other text is lower-cased first so that letters outside
    // ASCII whose lower case is ASCII (the Kelvin sign) still count.
    QString lowered;
    // `lowered` is declared outside this branch because `url` goes on pointing into it during the
    // scan.
    if (!isAscii(url)) {
        lowered = url.toString().toLower();
        url = lowered;
    }
    const unsigned found = scanFormatNeedles(url);
    // The order of the tests is the precedence. A URL ending in "manifest.mpd" sets both fMpd and
    // fManifest and comes out as dash; an ".m3u8" anywhere beats all the others.
    if (found & fM3u8)
        return LiveStreamFormatHint::hls;
    if (found & fMpd)
        return LiveStreamFormatHint::dash;
    if (found & (fIsm | fManifest))
        return LiveStreamFormatHint::ss;
    if (found & fOther)
        return LiveStreamFormatHint::other;
    return LiveStreamFormatHint::unknown;
}

QString liveStreamFormatHintName(LiveStreamFormatHint hint)
{
    switch (hint) {
    case LiveStreamFormatHint::hls: return QStringLiteral("hls");
    case LiveStreamFormatHint::dash: return QStringLiteral("dash");
    case LiveStreamFormatHint::ss: return QStringLiteral("ss");
    case LiveStreamFormatHint::other: return QStringLiteral("other");
    case LiveStreamFormatHint::unknown: break;
    }
    return QStringLiteral("unknown");
}

// ---- texts -----------------------------------------------------------------------------------

QString LiveText::toString() const
{
    // QString::fromUtf8 drops a mark at the start of its input, so a tail that begins with one has
    // to take the longer way below.
    if (m_prefix.empty() && m_tail.substr(0, kByteOrderMark.size()) != kByteOrderMark)
        return QString::fromUtf8(m_tail.data(), qsizetype(m_tail.size()));
    const bool ascii = isAsciiBytes(m_tail);
    QString out;
    // The byte count is an upper bound for the UTF-16 units, so appending needs no further
    // allocation.
    out.reserve(qsizetype(m_prefix.size() + m_tail.size()));
    // Folder prefixes are ASCII.
    out.append(QLatin1StringView(m_prefix.data(), qsizetype(m_prefix.size())));
    if (ascii)
        out.append(QLatin1StringView(m_tail.data(), qsizetype(m_tail.size())));
    else
        appendStoredUtf8(out, m_tail);
    return out;
}

std::string LiveText::toUtf8() const
{
    std::string out;
    out.reserve(m_prefix.size() + m_tail.size());
    out.append(m_prefix);
    out.append(m_tail);
    return out;
}

bool LiveText::equals(LiveText other) const
{
    // Comparing sizes first is cheap and also guarantees that the byte loop below stays inside
    // both texts.
    if (utf8Size() != other.utf8Size())
        return false;
    // Equal texts may be split at different places, for example one with a folder and one stored
    // whole. Tails can be compared directly only when the prefixes match; otherwise both are read
    // byte by byte as if joined.
    if (m_prefix == other.m_prefix)
        return m_tail == other.m_tail;
    const size_t n = size_t(utf8Size());
    const auto at = [](LiveText t, size_t i) {
        return i < t.m_prefix.size() ? t.m_prefix[i] : t.m_tail[i - t.m_prefix.size()];
    };
    for (size_t i = 0; i < n; ++i) {
        if (at(*this, i) != at(other, i))
            return false;
    }
    return true;
}

bool LiveText::equals(QStringView text) const
{
    // A UTF-8 text is at least as long in bytes as in UTF-16 units.
    if (utf8Size() < text.size())
        return false;
    const qsizetype p = qsizetype(m_prefix.size());
    if (p > text.size())
        return false;
    // One prefix byte stands for one UTF-16 unit here, which holds because folder prefixes are
    // ASCII.
    for (qsizetype i = 0; i < p; ++i) {
        if (char16_t(uchar(m_prefix[size_t(i)])) != text[i].unicode())
            return false;
    }
    const QStringView rest = text.sliced(p);
    // Equal counts allow a unit-by-unit comparison as long as both sides are ASCII. The first
    // character outside ASCII stops it and leaves the decision to the decoding comparison below.
    if (qsizetype(m_tail.size()) == rest.size()) {
        qsizetype i = 0;
        for (; i < rest.size(); ++i) {
            const uchar b = uchar(m_tail[size_t(i)]);
            if (b >= 0x80 || rest[i].unicode() >= 0x80)
                break;
            if (b != rest[i].unicode())
                return false;
        }
        if (i == rest.size())
            return true;
    }
    return QAnyStringView::equal(QUtf8StringView(m_tail.data(), qsizetype(m_tail.size())), rest);
}

// ---- load parts ------------------------------------------------------------------------------

quint16 LiveLoadParts::intern(const QString &text)
{
    // A linear search, so it suits a load with few distinct values. The returned index is what
    // channels store, so entries must keep their places.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (texts.at(i) == text)
            return quint16(i);
    }
    // A server that sends thousands of distinct values gets the rest as the empty text.
    if (texts.size() >= 0xFFFF)
        return 0;
    texts.append(text);
    // The size check above keeps the index at 0xFFFE or below, so the cast loses nothing.
    return quint16(texts.size() - 1);
}

namespace {

// A hash of a text, eight bytes at a time.
quint64 folderHash(std::string_view text)
{
    constexpr quint64 kMultiplier = 0x9E3779B97F4A7C15ULL;
    // Starting from the length tells apart short texts that look the same once padded with zero
    // bytes.
    quint64 h = text.size();
    const auto mix = [&h](const char *p) {
        quint64 word;
        // memcpy reads the word from any address; a direct load could be misaligned.
        std::memcpy(&word, p, sizeof word);
        h = (h ^ word) * kMultiplier;
        h ^= h >> 29;
    };
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8)
        mix(text.data() + i);
    // The last word overlaps the one before it instead of being padded: 20 bytes are read at 0, at
    // 8 and then at 12.
    if (i < text.size() && text.size() >= 8) {
        mix(text.data() + text.size() - 8);
    } else if (i < text.size()) {
        // Fewer than eight bytes are copied into a zeroed word, as reading eight from the text
        // would run past its end.
        char tail[8] = {};
        std::memcpy(tail, text.data(), text.size());
        mix(tail);
    }
    return h;
}

} // namespace

quint8 LiveLoadParts::folderOf(std::string_view asciiFolder)
{
    // The two folders found last come first: a list's entries alternate between the folder of
    // their stream URLs and that of their logos.
    for (size_t k = 0; k < m_recentFolders.size(); ++k) {
        const size_t i = m_recentFolders[k];
        // The bound check covers remembered positions that have no folder yet. The return value is
        // the position plus one, which leaves 0 to mean no folder.
        if (i < folders.size() && folders[i] == asciiFolder) {
            if (k > 0)
                std::swap(m_recentFolders[0], m_recentFolders[k]);
            return quint8(i + 1);
        }
    }
    constexpr size_t kSlotMask = std::tuple_size_v<decltype(m_folderSlots)> - 1;
    // Masking replaces a modulo only for a table whose size is a power of two.
    static_assert((kSlotMask & (kSlotMask + 1)) == 0);
    size_t slot = size_t(folderHash(asciiFolder) >> 32) & kSlotMask;
    // Linear probing: slots hold folder numbers counted from 1, and 0 marks a free slot. The loop
    // ends at a match or a free slot, so the table must be larger than kMaxFolders.
    while (m_folderSlots[slot] != 0 && folders[m_folderSlots[slot] - 1u] != asciiFolder)
        slot = (slot + 1) & kSlotMask;
    if (m_folderSlots[slot] == 0) {
        // A load with many folders keeps only the first ones.
        if (folders.size() >= kMaxFolders)
            return 0;
        folders.emplace_back(asciiFolder);
        // Taken after the append, so the first folder gets number 1. Numbers are stored in a byte,
        // which limits kMaxFolders to 255.
        m_folderSlots[slot] = quint8(folders.size());
    }
    const size_t found = m_folderSlots[slot] - 1u;
    m_recentFolders[1] = m_recentFolders[0];
    m_recentFolders[0] = found;
    return quint8(found + 1);
}

quint8 LiveLoadParts::addFolder(std::string_view folder)
{
    // Returns 0 for an empty folder or one outside ASCII. Unlike folded(), it takes a folder of
    // any other length, even below kMinFolder.
    for (const char c : folder) {
        if (uchar(c) >= 0x80)
            return 0;
    }
    return folder.empty() ? 0 : folderOf(folder);
}

namespace {

// A short folder saves less than the byte that names it costs to look up.
constexpr size_t kMinFolder = 12;

} // namespace

LiveTextInput LiveLoadParts::folded(QStringView text)
{
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    if (slash + 1 < qsizetype(kMinFolder))
        return LiveTextInput(text);
    // The folder is narrowed into this buffer for the lookup; a longer one is not worth an
    // allocation and the text stays whole.
    char ascii[256];
    if (slash + 1 > qsizetype(sizeof ascii))
        return LiveTextInput(text);
    for (qsizetype i = 0; i <= slash; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80)
            return LiveTextInput(text);
        ascii[i] = char(c);
    }
    LiveTextInput in(text.sliced(slash + 1));
    in.folder = folderOf(std::string_view(ascii, size_t(slash + 1)));
    // The folder table is full, so the whole text has to be stored: the tail alone could not be
    // completed later.
    if (in.folder == 0)
        return LiveTextInput(text);
    return in;
}

LiveTextInput LiveLoadParts::foldedUtf8(std::string_view text, bool wellFormed)
{
    // Passes on whether the bytes may be stored as they are or still have to go through
    // storedUtf8().
    const auto input = [wellFormed](std::string_view bytes, quint8 folder = 0) {
        return wellFormed ? LiveTextInput::fromWellFormedUtf8(bytes, folder) : LiveTextInput::fromUtf8(bytes, folder);
    };
    // Searching raw bytes is sound because in UTF-8 the byte of '/' does not occur inside a longer
    // sequence. For the same reason the tail of a well-formed text is itself well-formed.
    const size_t slash = lastIndexOfByte(text, '/');
    if (slash == std::string_view::npos || slash + 1 < kMinFolder)
        return input(text);
    if (!isAsciiBytes(text.substr(0, slash + 1)))
        return input(text);
    const quint8 folder = folderOf(text.substr(0, slash + 1));
    if (folder == 0)
        return input(text);
    return input(text.substr(slash + 1), folder);
}

// ---- the channel's text block ----------------------------------------------------------------

// One allocation: a count of the channels that share it, the folder of each text, then each
// text as its length (7 bits a byte, low first) and its UTF-8 bytes.
class LiveChannelTextBlock {
public:
    static constexpr size_t kFields = 6;

    // A new block counts its maker as the first holder.
    std::atomic<int> ref{1};
    // Numbers counted from 1 into the folders of the channel's load; 0 stands for no folder. The
    // block does not know its load, so it can be read in full only together with it.
    std::array<quint8, kFields> folders{};
    // The block's distance from the arena chunk it was cut from; 0: a block of its own.
    quint32 chunkOffset = 0;

    // The texts follow the object directly in the same allocation, so a block must come from
    // make() and cannot be copied as a plain object.
    [[nodiscard]] const char *bytes() const { return reinterpret_cast<const char *>(this + 1); }
    [[nodiscard]] char *bytes() { return reinterpret_cast<char *>(this + 1); }

    // The text of field `index` (its tail after its folder).
    [[nodiscard]] std::string_view tail(size_t index) const
    {
        // Fields have no offsets, so the earlier ones are stepped over by their lengths. A length
        // of 300 is stored as 0xAC 0x02: 44 from the first byte plus 2 shifted left by 7. `index`
        // must be below kFields, or the walk leaves the block.
        const char *p = bytes();
        for (size_t i = 0;; ++i) {
            size_t length = 0;
            int shift = 0;
            for (;;) {
                const uchar b = uchar(*p++);
                length |= size_t(b & 0x7F) << shift;
                if (b < 0x80)
                    break;
                shift += 7;
            }
            if (i == index)
                return std::string_view(p, length);
            p += length;
        }
    }

    static void retain(LiveChannelTextBlock *block)
    {
        // Relaxed order is enough, since whoever copies already holds a reference that keeps the
        // block alive.
        if (block)
            block->ref.fetch_add(1, std::memory_order_relaxed);
    }
    static void release(LiveChannelTextBlock *block)
    {
        // The last holder must see everything the others did before it frees the memory, hence
        // acquire and release together.
        if (block && block->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // Read before the destructor runs, because the field is gone afterwards.
            const quint32 offset = block->chunkOffset;
            block->~LiveChannelTextBlock();
            // A block with memory of its own is deleted directly. One cut from an arena finds its
            // chunk by going back its offset and gives up one count there; the chunk's memory goes
            // when the last count does.
            if (offset == 0)
                ::operator delete(block);
            else
                LiveTextArena::releaseChunk(
                    reinterpret_cast<LiveTextArena::Chunk *>(reinterpret_cast<char *>(block) - offset), 1);
        }
    }

    // A block of `inputs` (each with its folder), cut from `arena` when there is one; UTF-16
    // inputs are written as UTF-8.
    static LiveChannelTextBlock *make(const std::array<LiveTextInput, kFields> &inputs, LiveTextArena *arena = nullptr)
    {
        // The texts are measured first and written afterwards, so that one allocation of the right
        // size is enough. This array owns converted bytes that the views in `utf8` may point to,
        // so it must last until the writing is done.
        std::array<QByteArray, kFields> converted;
        std::array<std::string_view, kFields> utf8;
        std::array<size_t, kFields> sizes{};
        size_t total = 0;
        for (size_t i = 0; i < kFields; ++i) {
            const LiveTextInput &in = inputs[i];
            if (in.isUtf8) {
                // Verbatim bytes are already in stored form. Others are normalised, with the
                // folder deciding whether a leading mark is dropped or kept.
                utf8[i] = in.verbatim ? in.utf8 : storedUtf8(in.utf8, in.folder != 0, converted[i]);
                sizes[i] = utf8[i].size();
            } else {
                // ASCII needs no converted copy: its size equals the number of units, and the
                // units are narrowed one by one when written.
                bool ascii = true;
                for (const QChar c : in.utf16) {
                    if (c.unicode() >= 0x80) {
                        ascii = false;
                        break;
                    }
                }
                if (!ascii)
                    converted[i] = in.utf16.toUtf8();
                sizes[i] = ascii ? size_t(in.utf16.size()) : size_t(converted[i].size());
            }
            total += sizes[i] + lengthBytes(sizes[i]);
        }
        const size_t size = sizeof(LiveChannelTextBlock) + total;
        quint32 offset = 0;
        // Rounding up to a multiple of four, 61 to 64 for example, keeps the next cut aligned for
        // a block's header. The offset stays 0 when the arena declines, which marks the memory
        // allocated below as the block's own.
        void *memory = arena ? arena->cut((size + 3) & ~size_t(3), offset) : nullptr;
        if (!memory)
            memory = ::operator new(size);
        auto *block = new (memory) LiveChannelTextBlock;
        block->chunkOffset = offset;
        char *p = block->bytes();
        for (size_t i = 0; i < kFields; ++i) {
            const LiveTextInput &in = inputs[i];
            block->folders[i] = in.folder;
            size_t length = sizes[i];
            // The high bit says that another byte follows. The loop runs at least once, so an
            // empty text still takes one zero byte and the fields after it can be found.
            do {
                const uchar low = uchar(length & 0x7F);
                length >>= 7;
                *p++ = char(length ? (low | 0x80) : low);
            } while (length);
            if (in.isUtf8) {
                if (sizes[i])
                    std::memcpy(p, utf8[i].data(), sizes[i]);
            } else if (!converted[i].isEmpty()) {
                std::memcpy(p, converted[i].constData(), sizes[i]);
            } else {
                // Reaching this point means the input is ASCII or empty, as any other text has at
                // least one converted byte.
                const QChar *units = in.utf16.data();
                for (size_t k = 0; k < sizes[i]; ++k)
                    p[k] = char(units[k].unicode());
            }
            p += sizes[i];
        }
        return block;
    }

    [[nodiscard]] size_t byteSize() const
    {
        // Measured up to the end of the last text, so padding added by an arena is not counted.
        const std::string_view last = tail(kFields - 1);
        return sizeof(LiveChannelTextBlock) + size_t(last.data() + last.size() - bytes());
    }

private:
    static size_t lengthBytes(size_t n)
    {
        // Must agree with the writing loop in make(), or the block would be too small: 127 takes
        // one byte, 128 takes two and 16384 takes three.
        size_t bytes = 1;
        while (n >= 0x80) {
            n >>= 7;
            ++bytes;
        }
        return bytes;
    }
};

// ---- text arenas ---------------------------------------------------------------------------

// A chunk counts its blocks that live, plus kArenaHold while its arena cuts from it (the arena
// gives back what it has not cut when it moves on): blocks released before that never bring
// the count to zero.
struct LiveTextArena::Chunk {
    std::atomic<int> live;
};

namespace {

// Far above the number of blocks a chunk has room for, so releases during cutting cannot bring the
// count near zero.
constexpr int kArenaHold = 1 << 30;
// Chunks grow from the first to the last size, so that an arena that cuts a few blocks keeps
// little room unused.
constexpr size_t kFirstChunk = 8 * 1024;
constexpr size_t kLastChunk = 64 * 1024;
// A block larger than this is allocated on its own.
constexpr size_t kLargestCut = 2 * 1024;

} // namespace

// Blocks may outlive their arena: retiring drops the arena's hold and leaves the chunk to the
// blocks still in use.
LiveTextArena::~LiveTextArena() { retire(); }

void LiveTextArena::releaseChunk(Chunk *chunk, int count)
{
    // fetch_sub returns the count before the subtraction, so equality means that it has just
    // reached zero and no one else can use the chunk.
    if (chunk->live.fetch_sub(count, std::memory_order_acq_rel) == count) {
        chunk->~Chunk();
        ::operator delete(chunk);
    }
}

void LiveTextArena::retire()
{
    if (!m_chunk)
        return;
    // Turns the hold into the number of blocks still alive. With 100 cut and 30 already released
    // the count is kArenaHold - 30, and subtracting kArenaHold - 100 leaves 70. If all were
    // released it reaches zero and the chunk is freed here.
    releaseChunk(std::exchange(m_chunk, nullptr), kArenaHold - m_cut);
    m_cut = 0;
}

void *LiveTextArena::cut(size_t bytes, quint32 &offset)
{
    // Declined without touching the chunk; make() then allocates the block by itself.
    if (bytes > kLargestCut)
        return nullptr;
    // A chunk is given up when its remaining room is too small, or before the number of cuts could
    // use up the whole hold.
    if (!m_chunk || m_size - m_used < bytes || m_cut == kArenaHold - 1) {
        retire();
        // The size outlives the chunk, so successive chunks take 8, 16, 32 and then 64 KiB. Even
        // the first has room for the largest cut.
        m_size = m_size == 0 ? kFirstChunk : std::min(m_size * 2, kLastChunk);
        m_chunk = new (::operator new(m_size)) Chunk{{kArenaHold}};
        // Blocks start past the count, aligned as a block is.
        m_used = (sizeof(Chunk) + alignof(LiveChannelTextBlock) - 1) & ~(alignof(LiveChannelTextBlock) - 1);
    }
    // Past the chunk's count, and therefore not 0, the value that marks a block with its own
    // memory.
    offset = quint32(m_used);
    m_used += bytes;
    ++m_cut;
    return reinterpret_cast<char *>(m_chunk) + offset;
}

LiveTextArenaShelf::Lease::Lease(LiveTextArenaShelf &shelf)
    : m_shelf(shelf)
{
    {
        // The lock covers only the shelf's list. While leased, an arena is off the list and
        // belongs to one lease, so cutting needs no lock of its own.
        const std::lock_guard lock(shelf.m_mutex);
        if (!shelf.m_free.empty()) {
            m_arena = std::move(shelf.m_free.back());
            shelf.m_free.pop_back();
        }
    }
    if (!m_arena)
        m_arena = std::make_unique<LiveTextArena>();
}

LiveTextArenaShelf::Lease::~Lease()
{
    // The arena goes back without being retired, so the next lease goes on filling the same chunk.
    // The shelf must outlive its leases.
    const std::lock_guard lock(m_shelf.m_mutex);
    m_shelf.m_free.push_back(std::move(m_arena));
}

LiveChannel::TextsRef::TextsRef(const TextsRef &other) noexcept
    : m_block(other.m_block)
{
    LiveChannelTextBlock::retain(m_block);
}

LiveChannel::TextsRef::~TextsRef() { LiveChannelTextBlock::release(m_block); }

// A copy shares the text block, the load and the extras. Setters put a new object in place of a
// shared one, so the other copies keep what they had.
LiveChannel::LiveChannel(const LiveChannel &other) noexcept = default;
LiveChannel::LiveChannel(LiveChannel &&other) noexcept = default;
LiveChannel &LiveChannel::operator=(const LiveChannel &other) noexcept = default;
LiveChannel &LiveChannel::operator=(LiveChannel &&other) noexcept = default;
LiveChannel::~LiveChannel() = default;

bool LiveChannel::sharesDataWith(const LiveChannel &other) const
{
    // Compares identity for the shared parts and values for the small fields. False therefore does
    // not mean different contents: equal texts in two separate blocks also give false.
    return m_texts.operator->() == other.m_texts.operator->() && m_load == other.m_load && m_extras == other.m_extras
           && m_categoryId.isSharedWith(other.m_categoryId) && m_categoryName.isSharedWith(other.m_categoryName)
           && m_streamId == other.m_streamId && m_m3uNumber == other.m_m3uNumber && m_streamType == other.m_streamType
           && m_containerExtension == other.m_containerExtension && m_sourceType == other.m_sourceType
           && m_derived == other.m_derived && m_hasStreamId == other.m_hasStreamId && m_hasEpg == other.m_hasEpg
           && m_tvArchive == other.m_tvArchive && m_isAdult == other.m_isAdult && m_m3uHasTvgId == other.m_m3uHasTvgId
           && m_m3uHasRawName == other.m_m3uHasRawName && m_m3uOwnTvgName == other.m_m3uOwnTvgName
           && m_xtreamDirectUrl == other.m_xtreamDirectUrl;
}

LiveText LiveChannel::text(Field field) const
{
    if (!m_texts)
        return {};
    // The folder number is resolved in this channel's load; without a load, or with a number
    // outside its list, the text is the tail alone. The views returned last only as long as the
    // block and the load.
    const quint8 folder = m_texts->folders[field];
    const std::string_view prefix = folder && m_load && folder <= m_load->folders.size()
                                        ? std::string_view(m_load->folders[folder - 1])
                                        : std::string_view();
    return LiveText(prefix, m_texts->tail(field));
}

LiveText LiveChannel::id() const & { return text(fId); }
LiveText LiveChannel::name() const & { return text(fName); }
LiveText LiveChannel::logo() const & { return text(fLogo); }
LiveText LiveChannel::streamUrl() const & { return text(fStreamUrl); }
LiveOptionalText LiveChannel::epgChannelId() const &
{
    // The flag tells a channel without a guide id from one whose id is empty, since both are
    // stored as an empty text.
    return m_hasEpg ? LiveOptionalText(text(fEpg)) : LiveOptionalText();
}

size_t LiveChannel::ownTextBytes() const { return m_texts ? m_texts->byteSize() : 0; }

// Folder numbers in `texts` must come from this same `load`, because text() looks them up there.
// The load is replaced together with the block for that reason.
void LiveChannel::setTexts(std::shared_ptr<const LiveLoadParts> load, const LiveChannelTexts &texts,
                           LiveTextArena *arena)
{
    std::array<LiveTextInput, LiveChannelTextBlock::kFields> inputs;
    inputs[fId] = texts.id;
    inputs[fName] = texts.name;
    inputs[fLogo] = texts.logo;
    inputs[fStreamUrl] = texts.streamUrl;
    if (texts.epgChannelId)
        inputs[fEpg] = *texts.epgChannelId;
    inputs[fTvgName] = texts.guideName;
    m_texts = TextsRef(LiveChannelTextBlock::make(inputs, arena));
    m_hasEpg = texts.epgChannelId.has_value();
    // The guide name may already be in the block, but it does not count until setM3uEntry() has
    // compared it with the raw name.
    m_m3uOwnTvgName = false;
    m_load = std::move(load);
}

void LiveChannel::rewriteText(Field field, const LiveTextInput &value)
{
    // The other texts stay as they are, each after its own folder.
    std::array<LiveTextInput, LiveChannelTextBlock::kFields> inputs;
    for (size_t i = 0; m_texts && i < inputs.size(); ++i) {
        // Stored bytes are passed on unchanged with their folder numbers, which stay valid because
        // the load does not change here.
        inputs[i] = LiveTextInput::fromWellFormedUtf8(m_texts->tail(i), m_texts->folders[i]);
    }
    inputs[field] = value;
    LiveChannelTextBlock *block = LiveChannelTextBlock::make(inputs);
    // The old block is let go only now: the inputs above are views into it and make() had to copy
    // them first.
    m_texts = TextsRef(block);
}

// Each of these setters builds a whole new block outside any arena, so for several texts at once
// setTexts() is cheaper.
void LiveChannel::setId(const QString &id) { rewriteText(fId, LiveTextInput(id)); }
void LiveChannel::setName(const QString &name) { rewriteText(fName, LiveTextInput(name)); }
void LiveChannel::setLogo(const QString &logo) { rewriteText(fLogo, LiveTextInput(logo)); }
void LiveChannel::setStreamUrl(const QString &url)
{
    // A direct variant made from the stream URL keeps the URL it had.
    if (m_xtreamDirectUrl)
        materialise();
    rewriteText(fStreamUrl, LiveTextInput(url));
}
void LiveChannel::setEpgChannelId(const std::optional<QString> &epgChannelId)
{
    rewriteText(fEpg, epgChannelId ? LiveTextInput(*epgChannelId) : LiveTextInput());
    m_hasEpg = epgChannelId.has_value();
}

// A channel's own headers come before those of its load. The separate flag lets an empty set of
// own headers hide the load's.
const LiveHeaders &LiveChannel::headers() const
{
    static const LiveHeaders none;
    if (m_extras && m_extras->ownHeaders)
        return m_extras->headers;
    return m_load ? m_load->headers : none;
}

// Extras are shared and constant, so each setter changes a copy and then swaps it in.
LiveChannel::Extras LiveChannel::extrasCopy() const { return m_extras ? *m_extras : Extras(); }

void LiveChannel::setHeaders(LiveHeaders headers)
{
    Extras out = extrasCopy();
    out.headers = std::move(headers);
    out.ownHeaders = true;
    m_extras = QExplicitlySharedDataPointer<const Extras>(new Extras(std::move(out)));
}

const QList<LiveStreamVariant> &LiveChannel::explicitVariants() const
{
    static const QList<LiveStreamVariant> none;
    return m_extras ? m_extras->variants : none;
}

const LiveMetadata &LiveChannel::explicitMetadata() const
{
    static const LiveMetadata none;
    return m_extras ? m_extras->metadata : none;
}

void LiveChannel::materialise()
{
    if (m_derived == Derived::none)
        return;
    Extras out = extrasCopy();
    // Both are worked out while the channel still counts as derived; clearing m_derived earlier
    // would return the stored values instead.
    out.variants = streamVariants();
    out.metadata = metadata();
    m_extras = QExplicitlySharedDataPointer<const Extras>(new Extras(std::move(out)));
    m_derived = Derived::none;
    m_xtreamDirectUrl = false;
}

void LiveChannel::setStreamVariants(QList<LiveStreamVariant> variants)
{
    // The metadata stays as it was.
    materialise();
    Extras out = extrasCopy();
    out.variants = std::move(variants);
    m_extras = QExplicitlySharedDataPointer<const Extras>(new Extras(std::move(out)));
}

void LiveChannel::setMetadata(LiveMetadata metadata)
{
    // Stores the derived variants first, since they would be lost once the channel stops being
    // derived. The copy below must be taken afterwards to include them.
    materialise();
    Extras out = extrasCopy();
    out.metadata = std::move(metadata);
    m_extras = QExplicitlySharedDataPointer<const Extras>(new Extras(std::move(out)));
}

void LiveChannel::setXtreamStream(QList<LiveStreamVariant> directVariants, quint16 containerExtension, int streamType,
                                  bool tvArchive, bool isAdult, bool directUrl)
{
    // Deriving needs the load's prefix, headers and texts. Without a load the channel is not
    // marked as derived, and the methods that use m_load unchecked rely on this, so setTexts() has
    // to come first.
    m_derived = m_load ? Derived::xtream : Derived::none;
    // Given variants take precedence; the one made from the stream URL stands in only when there
    // are none.
    m_xtreamDirectUrl = directUrl && directVariants.isEmpty();
    if (directVariants.isEmpty()) {
        // The extras are replaced or dropped as a whole, own headers included, so setHeaders()
        // belongs after this call.
        m_extras.reset();
    } else {
        Extras out;
        out.variants = std::move(directVariants);
        m_extras = QExplicitlySharedDataPointer<const Extras>(new Extras(std::move(out)));
    }
    m_containerExtension = containerExtension;
    // Any negative type becomes -1, for which metadata() leaves out the stream type.
    m_streamType = qint16(streamType < 0 ? -1 : streamType);
    m_tvArchive = tvArchive;
    m_isAdult = isAdult;
}

void LiveChannel::setM3uEntry(qint64 entryNumber, bool hasTvgId, const QString &tvgName, const QString &rawName)
{
    m_derived = m_load ? Derived::m3u : Derived::none;
    m_m3uNumber = quint32(entryNumber);
    m_m3uHasTvgId = hasTvgId;
    // Only the presence of a raw name is kept. metadata() reads it back from name(), so a raw name
    // that is given must be the channel's name.
    m_m3uHasRawName = !rawName.isEmpty();
    // A guide name equal to the raw name can be derived again and is not stored; without a guide
    // id metadata() uses the channel's guide text.
    const bool ownTvgName = hasTvgId && tvgName != rawName;
    // If setTexts() has already put this guide name into the block, building another block is
    // avoided.
    if (ownTvgName && !(m_texts && text(fTvgName).equals(QStringView(tvgName))))
        rewriteText(fTvgName, LiveTextInput(tvgName));
    m_m3uOwnTvgName = ownTvgName;
}

void LiveChannel::setM3uEntry(qint64 entryNumber, bool hasTvgId, std::string_view tvgNameUtf8,
                              std::string_view rawNameUtf8, bool wellFormed)
{
    // Declared before the views below because they may point into these buffers.
    QByteArray tvgScratch;
    QByteArray rawScratch;
    const std::string_view tvgName = wellFormed ? tvgNameUtf8 : storedUtf8(tvgNameUtf8, false, tvgScratch);
    const std::string_view rawName = wellFormed ? rawNameUtf8 : storedUtf8(rawNameUtf8, false, rawScratch);
    m_derived = m_load ? Derived::m3u : Derived::none;
    m_m3uNumber = quint32(entryNumber);
    m_m3uHasTvgId = hasTvgId;
    m_m3uHasRawName = !rawName.empty();
    const bool ownTvgName = hasTvgId && tvgName != rawName;
    // Compared in stored form, so bytes that needed repair still match a text that was repaired
    // when its block was made.
    if (ownTvgName && !(m_texts && text(fTvgName) == LiveText({}, tvgName)))
        rewriteText(fTvgName, LiveTextInput::fromWellFormedUtf8(tvgName));
    m_m3uOwnTvgName = ownTvgName;
}

void LiveChannel::setPlaylistEntry(std::shared_ptr<const LiveLoadParts> load, const LivePlaylistEntry &entry)
{
    QByteArray tvgScratch;
    QByteArray rawScratch;
    const std::string_view tvgName = storedUtf8(entry.tvgName, false, tvgScratch);
    const std::string_view rawName = storedUtf8(entry.rawName, false, rawScratch);
    // The same rule as in setM3uEntry(), but decided before the block is made, so that one block
    // holds everything and no rewrite follows.
    const bool ownTvgName = entry.hasTvgId && tvgName != rawName;
    std::array<LiveTextInput, LiveChannelTextBlock::kFields> inputs;
    inputs[fId] = entry.id;
    inputs[fName] = entry.name;
    inputs[fLogo] = entry.logo;
    inputs[fStreamUrl] = entry.streamUrl;
    if (entry.epgChannelId)
        inputs[fEpg] = *entry.epgChannelId;
    if (ownTvgName)
        inputs[fTvgName] = LiveTextInput::fromWellFormedUtf8(tvgName);
    m_texts = TextsRef(LiveChannelTextBlock::make(inputs));
    m_hasEpg = entry.epgChannelId.has_value();
    m_load = std::move(load);
    m_categoryId = entry.categoryId;
    m_categoryName = entry.categoryName;
    m_sourceType = LiveSourceType::m3u;
    // An entry without headers gets none of its own here, so that headers() can go on to those of
    // the load.
    if (!entry.headers.isEmpty())
        setHeaders(entry.headers);
    m_derived = m_load ? Derived::m3u : Derived::none;
    m_m3uNumber = quint32(entry.number);
    m_m3uHasTvgId = entry.hasTvgId;
    m_m3uHasRawName = !rawName.empty();
    m_m3uOwnTvgName = ownTvgName;
}

QList<LiveStreamVariant> LiveChannel::xtreamPathVariants() const
{
    const qint64 stream = m_streamId;
    const QString number = QString::number(stream);
    const QString title = name().toString();
    // Static strings and maps are built once; the variants of all channels then share them.
    static const QString autoLabel = QStringLiteral("Auto");
    static const QString tsLabel = QStringLiteral("TS Fallback");
    static const LiveMetadata hlsMetadata{{QStringLiteral("strategy"), QStringLiteral("xtream_path")},
                                          {QStringLiteral("extension"), QStringLiteral("m3u8")}};
    static const LiveMetadata tsMetadata{{QStringLiteral("strategy"), QStringLiteral("xtream_path")},
                                         {QStringLiteral("extension"), QStringLiteral("ts")}};

    const auto pathVariant = [&](QLatin1StringView kind, const QString &extension, const QString &label,
                                 LiveStreamFormatHint hint, const LiveMetadata &metadata) {
        LiveStreamVariant v;
        // Stream 42 gives the ids "xtream_42_hls" and "xtream_42_ts".
        v.id = QLatin1StringView("xtream_") + number + kind;
        v.url = m_load->prefix.url(stream, extension);
        v.label = label;
        v.qualityLabel = detectPlainQualityLabel(title, v.url);
        v.codecLabel = detectM3uCodecLabel(title, v.url);
        v.formatHint = hint;
        v.headers = m_load->headers;
        v.metadata = metadata;
        return v;
    };
    static const QString m3u8 = QStringLiteral("m3u8");
    static const QString ts = QStringLiteral("ts");
    LiveStreamVariant hls =
        pathVariant(QLatin1StringView("_hls"), m3u8, autoLabel, LiveStreamFormatHint::hls, hlsMetadata);
    hls.isDefault = true;
    LiveStreamVariant tsVariant =
        pathVariant(QLatin1StringView("_ts"), ts, tsLabel, LiveStreamFormatHint::other, tsMetadata);
    tsVariant.isFallback = true;
    return {std::move(hls), std::move(tsVariant)};
}

LiveStreamVariant LiveChannel::xtreamDirectUrlVariant() const
{
    static const QString label = QStringLiteral("Direct Source 1");
    static const LiveMetadata metadata{{QStringLiteral("strategy"), QStringLiteral("direct_source")}};
    const QString url = streamUrl().toString();
    LiveStreamVariant v;
    v.id = QLatin1StringView("direct_") + QString::number(m_streamId) + QLatin1StringView("_0");
    v.url = url;
    v.label = label;
    // The empty title means that both labels are judged by the URL alone, unlike those of the path
    // variants.
    v.qualityLabel = detectPlainQualityLabel(QString(), url);
    v.codecLabel = detectM3uCodecLabel(QString(), url);
    v.formatHint = inferLiveStreamFormatHint(url);
    v.headers = m_load->headers;
    v.isDefault = true;
    v.isFallback = false;
    v.metadata = metadata;
    return v;
}

LiveStreamVariant LiveChannel::m3uAutoVariant() const
{
    static const QString autoLabel = QStringLiteral("Auto");
    const QString title = name().toString();
    LiveStreamVariant v;
    v.id = QLatin1StringView("m3u_") + QString::number(m_m3uNumber) + QLatin1StringView("_auto");
    v.url = streamUrl().toString();
    v.label = autoLabel;
    v.qualityLabel = detectM3uQualityLabel(title, v.url);
    v.codecLabel = detectM3uCodecLabel(title, v.url);
    v.formatHint = inferLiveStreamFormatHint(v.url);
    // Goes through headers(), so that an entry's own headers replace those of the load.
    v.headers = headers();
    v.isDefault = true;
    v.isFallback = false;
    return v;
}

QList<LiveStreamVariant> mergeLiveStreamVariants(const QList<LiveStreamVariant> &list)
{
    QList<LiveStreamVariant> kept;
    kept.reserve(list.size());
    QList<QString> seen;
    seen.reserve(list.size());
    for (const LiveStreamVariant &variant : list) {
        // Variants are compared by trimmed URL, and those without one are dropped. For the URLs "
        // a ", "b" and "a" the first two are kept, " a " with its spaces.
        const QString key = trimText(variant.url);
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.append(key);
        // The first variant kept becomes the default and the others lose the flag; a copy with a
        // changed flag is made only where it differs.
        const bool shouldBeDefault = kept.isEmpty();
        kept.append(variant.isDefault == shouldBeDefault ? variant : variant.copyWith(shouldBeDefault));
    }
    return kept;
}

QList<LiveStreamVariant> LiveChannel::streamVariants() const
{
    switch (m_derived) {
    case Derived::none: return explicitVariants();
    case Derived::m3u: return {m3uAutoVariant()};
    case Derived::xtream: break;
    }
    // The direct variant goes first because merging makes the first one kept the default.
    if (m_xtreamDirectUrl)
        return mergeLiveStreamVariants(QList<LiveStreamVariant>{xtreamDirectUrlVariant()} + xtreamPathVariants());
    // The pair already has one default and needs no merging.
    if (explicitVariants().isEmpty())
        return xtreamPathVariants();
    return mergeLiveStreamVariants(explicitVariants() + xtreamPathVariants());
}

qsizetype LiveChannel::streamVariantCount() const
{
    switch (m_derived) {
    case Derived::none: return explicitVariants().size();
    case Derived::m3u: return 1;
    case Derived::xtream: break;
    }
    // A shortcut that must match streamVariants(): the path variants are a pair. In the other
    // cases merging may drop duplicates, so the list has to be built to be counted.
    if (explicitVariants().isEmpty() && !m_xtreamDirectUrl)
        return 2;
    return streamVariants().size();
}

LiveMetadata LiveChannel::metadata() const
{
    if (m_derived == Derived::m3u) {
        static const QString keySource = QStringLiteral("source");
        static const QString keyTvgId = QStringLiteral("tvgId");
        static const QString keyTvgName = QStringLiteral("tvgName");
        static const QString keyRawName = QStringLiteral("rawName");
        const QString guide = epgChannelId().value_or(QString());
        const QString rawName = m_m3uHasRawName ? name().toString() : QString();
        // Without a guide id the name is the guide text, empty if there is none. With one it is
        // the stored name if that differed from the raw name, and otherwise the raw name.
        const QString tvgName = !m_m3uHasTvgId ? guide : (m_m3uOwnTvgName ? text(fTvgName).toString() : rawName);
        return LiveMetadata{
            {keySource, QVariant(m_load->m3uSource)},
            {keyTvgId, QVariant(m_m3uHasTvgId ? guide : QString())},
            {keyTvgName, QVariant(tvgName)},
            {keyRawName, QVariant(rawName)},
        };
    }
    if (m_derived == Derived::none)
        return explicitMetadata();
    static const QString keyStreamId = QStringLiteral("streamId");
    static const QString keyExtension = QStringLiteral("containerExtension");
    static const QString keyArchive = QStringLiteral("tvArchive");
    static const QString keyAdult = QStringLiteral("isAdult");
    static const QString keyType = QStringLiteral("streamType");
    const QList<QString> &texts = m_load->texts;
    LiveMetadata out{
        {keyStreamId, QVariant(m_hasStreamId ? m_streamId : 0)},
        {keyExtension, QVariant(texts.value(m_containerExtension))},
        {keyArchive, QVariant(m_tvArchive)},
        {keyAdult, QVariant(m_isAdult)},
    };
    // The key is left out when no type was given, so a reader can tell that from an empty type.
    if (m_streamType >= 0)
        out.insert(keyType, texts.value(m_streamType));
    return out;
}

LiveChannel LiveChannel::copyWith(std::optional<QString> newStreamUrl,
                                  std::optional<QList<LiveStreamVariant>> newStreamVariants) const
{
    LiveChannel out = *this;
    if (newStreamUrl) {
        // A playlist entry's variant is of its own URL: it keeps the one it had.
        if (out.m_derived == Derived::m3u)
            out.materialise();
        // Path variants come from the stream id and so do not change with the URL.
        out.setStreamUrl(*newStreamUrl);
    }
    // Comes after the URL, so that a given list replaces whatever was materialised for it.
    if (newStreamVariants)
        out.setStreamVariants(*newStreamVariants);
    return out;
}

QList<LiveStreamVariant> LiveChannel::playbackVariants() const
{
    QList<LiveStreamVariant> variants = streamVariants();
    // The result has at least one entry: a channel without variants gets a default made from its
    // stream URL, even if that is empty.
    if (!variants.isEmpty())
        return variants;
    const QString url = streamUrl().toString();
    LiveStreamVariant v;
    v.id = id().toString() + QStringLiteral("_default");
    v.url = url;
    v.label = QStringLiteral("Auto");
    v.formatHint = inferLiveStreamFormatHint(url);
    v.headers = headers();
    v.isDefault = true;
    v.isFallback = false;
    return {v};
}
