/*
 * Keeps each text as a heap block: a small header, then the UTF-8 bytes, then an optional pointer
 * to a prefix block that other texts may share. Constructors and factories make a block with its
 * first reference already counted; copies add to that count and release() frees the block at zero,
 * then drops its hold on the prefix. together() packs many blocks behind one header with one
 * common count, so retain(), addCount() and release() first ask which kind they hold. Reading
 * joins prefix and own bytes. The copier buys references in bulk, and the optional type uses a
 * special empty block to tell "" from none.
 */
#include "domain/entities/compact_text.h"

#include "platform/text/stored_utf8.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

CompactText::Block *CompactText::allocate(std::string_view utf8, Block *prefix)
{
    // The top bit of `size` marks group parts, so a length has to fit in the 31 bits below it.
    if (utf8.size() >= kGroupPart)
        throw std::length_error("text too long");
    void *memory = ::operator new(sizeof(Block) + utf8.size());
    auto *block = new (memory) Block;
    block->size = std::uint32_t(utf8.size());
    block->prefix = prefix;
    // The new block owns a reference to its prefix, which release() drops when the block goes.
    if (prefix)
        retain(prefix);
    // An empty view may carry a null pointer, which memcpy must not be given.
    if (!utf8.empty())
        std::memcpy(block->bytes(), utf8.data(), utf8.size());
    return block;
}

// Made once, on first use. Its pointer is not null though its length is 0, and that difference is
// what has_value() reads.
CompactText::Block *CompactText::emptyBlock()
{
    // Never freed: its count starts far from zero.
    static Block *const block = [] {
        auto *b = new Block;
        b->ref.store(1 << 30, std::memory_order_relaxed);
        return b;
    }();
    return block;
}

// One count covers all parts and their copies. `parts` tells release() how many blocks to walk,
// since their offsets are not listed anywhere.
struct CompactText::GroupHeader {
    std::atomic<int> ref{0};
    std::uint32_t parts = 0;
};

namespace {

constexpr size_t kGroupAlign = alignof(void *);

// Works because the alignment is a power of two: with 8-byte pointers 21 becomes 24, and 24 stays
// 24.
constexpr size_t roundUp(size_t n) { return (n + kGroupAlign - 1) & ~(kGroupAlign - 1); }

} // namespace

void CompactText::retain(Block *block)
{
    if (!block)
        return;
    if (block->inGroup()) {
        // In a group, `ref` is the block's distance from the header and does not change after
        // together() sets it, so stepping back by it finds the shared count.
        auto *header = reinterpret_cast<GroupHeader *>(reinterpret_cast<char *>(block)
                                                       - block->ref.load(std::memory_order_relaxed));
        header->ref.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // Relaxed is enough: the caller already holds a reference, so the block cannot go away
    // meanwhile.
    block->ref.fetch_add(1, std::memory_order_relaxed);
}

// Frees nothing, so a negative delta must leave at least one reference for a later release() to
// find.
void CompactText::addCount(Block *block, int delta)
{
    if (!block || delta == 0)
        return;
    if (block->inGroup()) {
        auto *header = reinterpret_cast<GroupHeader *>(reinterpret_cast<char *>(block)
                                                       - block->ref.load(std::memory_order_relaxed));
        header->ref.fetch_add(delta, std::memory_order_acq_rel);
        return;
    }
    block->ref.fetch_add(delta, std::memory_order_acq_rel);
}

// Follows an ordinary block to its prefix by looping; parts of a group call release() again for
// their prefixes.
void CompactText::release(Block *block)
{
    while (block) {
        if (block->inGroup()) {
            char *const base = reinterpret_cast<char *>(block) - block->ref.load(std::memory_order_relaxed);
            auto *header = reinterpret_cast<GroupHeader *>(base);
            // fetch_sub returns the count before the subtraction, so 1 means this was the last
            // reference to any part.
            if (header->ref.fetch_sub(1, std::memory_order_acq_rel) != 1)
                return;
            // Every part's prefix is outside the group.
            size_t offset = roundUp(sizeof(GroupHeader));
            // Repeats the layout steps of together(); a change to the rounding or order there has
            // to be made here too.
            for (std::uint32_t i = 0; i < header->parts; ++i) {
                auto *part = reinterpret_cast<Block *>(base + offset);
                // Length and prefix are read before the part is destroyed.
                offset += roundUp(sizeof(Block) + part->length());
                Block *prefix = part->prefix;
                part->~Block();
                release(prefix);
            }
            header->~GroupHeader();
            ::operator delete(base);
            return;
        }
        if (block->ref.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        // Saved before the block is freed; the next turn of the loop drops the reference it held.
        Block *prefix = block->prefix;
        block->~Block();
        ::operator delete(block);
        block = prefix;
    }
}

// Two passes: the first checks and measures, the second builds. Both must skip the same parts, or
// the offsets and the count go wrong. A text given as `takePrefix` is emptied on use, so it must
// not serve another part of the same call.
void CompactText::together(const Part *parts, CompactText *out, size_t count)
{
    const auto prefixOf = [](const Part &part) -> Block * {
        const CompactText *prefix = part.takePrefix ? part.takePrefix : part.prefix;
        // An empty prefix counts as none, so no block points to one.
        return prefix && prefix->m_block && prefix->m_block->length() != 0 ? prefix->m_block : nullptr;
    };
    size_t bytes = roundUp(sizeof(GroupHeader));
    std::uint32_t used = 0;
    for (size_t i = 0; i < count; ++i) {
        if (parts[i].tailUtf8.size() >= kGroupPart)
            throw std::length_error("text too long");
        if (prefixOf(parts[i]) || !parts[i].tailUtf8.empty()) {
            // With 8-byte pointers the group header takes 8 bytes and a block 16. Tails of 5 and 8
            // bytes each round to 24, giving 56 in all, with blocks at offsets 8 and 32.
            bytes += roundUp(sizeof(Block) + parts[i].tailUtf8.size());
            ++used;
        }
    }
    if (used == 0) {
        for (size_t i = 0; i < count; ++i)
            out[i] = CompactText();
        return;
    }
    char *const base = static_cast<char *>(::operator new(bytes));
    auto *header = new (base) GroupHeader;
    header->parts = used;
    // One reference for each non-empty text about to be written to `out`.
    header->ref.store(int(used), std::memory_order_relaxed);
    size_t offset = roundUp(sizeof(GroupHeader));
    for (size_t i = 0; i < count; ++i) {
        Block *const prefix = prefixOf(parts[i]);
        const std::string_view tail = parts[i].tailUtf8;
        if (!prefix && tail.empty()) {
            out[i] = CompactText();
            continue;
        }
        auto *block = new (base + offset) Block;
        block->ref.store(int(offset), std::memory_order_relaxed);
        block->size = std::uint32_t(tail.size()) | kGroupPart;
        block->prefix = prefix;
        // Taking moves the source's reference into the block with the count unchanged, so the
        // source is set to null; a plain prefix gets a new reference.
        if (prefix && parts[i].takePrefix)
            parts[i].takePrefix->m_block = nullptr;
        else if (prefix)
            retain(prefix);
        if (!tail.empty())
            std::memcpy(block->bytes(), tail.data(), tail.size());
        offset += roundUp(sizeof(Block) + tail.size());
        // This constructor adopts the block without counting again, and the assignment releases
        // whatever `out[i]` held before.
        out[i] = CompactText(block);
    }
}

CompactText::CompactText(const QString &text)
{
    if (text.isEmpty())
        return;
    // ASCII text (most of a catalogue) is narrowed straight into its block: one allocation.
    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    bool ascii = true;
    for (qsizetype i = 0; i < n && ascii; ++i)
        ascii = units[i] < 0x80;
    if (ascii) {
        // Same layout as allocate() makes, filled directly from the UTF-16 units.
        void *memory = ::operator new(sizeof(Block) + size_t(n));
        auto *block = new (memory) Block;
        block->size = std::uint32_t(n);
        for (qsizetype i = 0; i < n; ++i)
            block->bytes()[i] = char(units[i]);
        m_block = block;
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    m_block = allocate(std::string_view(utf8.constData(), size_t(utf8.size())), nullptr);
}

bool CompactText::equalsText(QStringView text) const
{
    const qsizetype n = text.size();
    const Block *prefix = m_block ? m_block->prefix : nullptr;
    const qsizetype prefixSize = prefix ? qsizetype(prefix->length()) : 0;
    const qsizetype total = m_block ? prefixSize + qsizetype(m_block->length()) : 0;
    // A UTF-8 text is at least as long in bytes as in UTF-16 units.
    if (total < n)
        return false;
    // Reads prefix and own bytes as one run: after a 3-byte prefix, index 3 is the block's own
    // byte 0.
    const auto byteAt = [&](qsizetype i) {
        return uchar(i < prefixSize ? prefix->bytes()[i] : m_block->bytes()[i - prefixSize]);
    };
    // Equal counts suggest ASCII on both sides. The first differing ASCII pair settles it; a
    // non-ASCII byte or unit leaves the answer to the full decoding below.
    if (total == n) {
        qsizetype i = 0;
        for (; i < n; ++i) {
            const uchar b = byteAt(i);
            if (b >= 0x80 || text[i].unicode() >= 0x80)
                break;
            if (b != text[i].unicode())
                return false;
        }
        if (i == n)
            return true;
    }
    return toString() == text;
}

CompactText::CompactText(const CompactText &other) noexcept
    : m_block(other.m_block)
{
    retain(m_block);
}

CompactText &CompactText::operator=(const CompactText &other) noexcept
{
    // Texts that share a block need no change to the count.
    if (this == &other || m_block == other.m_block)
        return *this;
    retain(other.m_block);
    release(std::exchange(m_block, other.m_block));
    return *this;
}

CompactText CompactText::fromUtf8(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    return CompactText(allocate(utf8, nullptr));
}

CompactText CompactText::withPrefix(const CompactText &prefix, std::string_view tailUtf8)
{
    // Without a real prefix the result is an ordinary single block, so contiguousUtf8() can still
    // return it.
    if (!prefix.m_block || prefix.m_block->length() == 0)
        return fromUtf8(tailUtf8);
    return CompactText(allocate(tailUtf8, prefix.m_block));
}

QString CompactText::toString() const
{
    if (!m_block)
        return {};
    const Block *prefix = m_block->prefix;
    if (!prefix)
        return storedUtf8Text(std::string_view(m_block->bytes(), m_block->length()));
    // Joined before decoding, so a character whose bytes are split between prefix and tail is
    // still read whole.
    const std::string utf8 = toUtf8();
    return storedUtf8Text(utf8);
}

std::string CompactText::toUtf8() const
{
    std::string out;
    if (!m_block)
        return out;
    const Block *prefix = m_block->prefix;
    out.reserve((prefix ? prefix->length() : 0) + m_block->length());
    if (prefix)
        out.append(prefix->bytes(), prefix->length());
    out.append(m_block->bytes(), m_block->length());
    return out;
}

// Counts bytes, not characters: a 20-byte prefix and a 7-byte tail give 27.
qsizetype CompactText::utf8Size() const
{
    if (!m_block)
        return 0;
    return qsizetype(m_block->length()) + (m_block->prefix ? qsizetype(m_block->prefix->length()) : 0);
}

bool CompactText::isEmpty() const { return utf8Size() == 0; }

bool CompactText::equals(const CompactText &other) const
{
    if (m_block == other.m_block)
        return true;
    if (utf8Size() != other.utf8Size())
        return false;
    // Equal totals and the same prefix (or none on both) mean equal own lengths, so one length
    // serves both sides.
    if (m_block && other.m_block && m_block->prefix == other.m_block->prefix)
        return std::memcmp(m_block->bytes(), other.m_block->bytes(), m_block->length()) == 0;
    // Reached when the same text may be split differently, such as "ab" + "c" against "abc".
    return toUtf8() == other.toUtf8();
}

size_t CompactText::blockBytes(size_t utf8Size) { return sizeof(Block) + utf8Size; }

// The unused references travel with the text; zeroing the source keeps its destructor from giving
// them back a second time.
CompactTextCopier::CompactTextCopier(CompactTextCopier &&other) noexcept
    : m_text(std::move(other.m_text))
    , m_spare(std::exchange(other.m_spare, 0))
{}

CompactTextCopier &CompactTextCopier::operator=(CompactTextCopier &&other) noexcept
{
    if (this != &other) {
        // Must come before m_text changes, because the spare references belong to the old block.
        giveBack();
        m_text = std::move(other.m_text);
        m_spare = std::exchange(other.m_spare, 0);
    }
    return *this;
}

// After 100 copies from a step of 4096, 3996 are subtracted. The spare is zeroed as it is read, so
// a second call changes nothing.
void CompactTextCopier::giveBack()
{
    // The copier's own reference keeps the count above zero.
    CompactText::addCount(m_text.m_block, -std::exchange(m_spare, 0));
}

// Overwrites the spare, so it may run only when none is left, as copy() ensures. One atomic
// addition then pays for 4096 copies.
void CompactTextCopier::refill()
{
    constexpr int kStep = 4096;
    CompactText::addCount(m_text.m_block, kStep);
    m_spare = kStep;
}

CompactOptionalText::CompactOptionalText(const QString &text)
    : CompactText(text)
{
    // An empty QString leaves the base null, which would read as none.
    if (!m_block)
        m_block = emptyBlock();
}

// No value leaves the pointer null; a present "" goes through the QString constructor and stays
// present.
CompactOptionalText::CompactOptionalText(const std::optional<QString> &text)
{
    if (text)
        *this = CompactOptionalText(*text);
}

// A CompactText cannot say "none", so an empty one becomes a present empty text.
CompactOptionalText::CompactOptionalText(const CompactText &text)
    : CompactText(text)
{
    if (!m_block)
        m_block = emptyBlock();
}

// Takes over the source's reference, leaving the count alone.
CompactOptionalText::CompactOptionalText(CompactText &&text) noexcept
    : CompactText(std::move(text))
{
    if (!m_block)
        m_block = emptyBlock();
}
