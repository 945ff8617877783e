#include "domain/entities/compact_text.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>

CompactText::Block *CompactText::allocate(std::string_view utf8, Block *prefix)
{
    void *memory = ::operator new(sizeof(Block) + utf8.size());
    auto *block = new (memory) Block;
    block->size = std::uint32_t(utf8.size());
    block->prefix = prefix;
    if (prefix)
        retain(prefix);
    if (!utf8.empty())
        std::memcpy(block->bytes(), utf8.data(), utf8.size());
    return block;
}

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

void CompactText::retain(Block *block)
{
    if (block)
        block->ref.fetch_add(1, std::memory_order_relaxed);
}

void CompactText::release(Block *block)
{
    while (block && block->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        Block *prefix = block->prefix;
        block->~Block();
        ::operator delete(block);
        block = prefix;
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
    const qsizetype prefixSize = prefix ? qsizetype(prefix->size) : 0;
    const qsizetype total = m_block ? prefixSize + qsizetype(m_block->size) : 0;
    // A UTF-8 text is at least as long in bytes as in UTF-16 units.
    if (total < n)
        return false;
    const auto byteAt = [&](qsizetype i) {
        return uchar(i < prefixSize ? prefix->bytes()[i] : m_block->bytes()[i - prefixSize]);
    };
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

CompactText::CompactText(CompactText &&other) noexcept
    : m_block(std::exchange(other.m_block, nullptr))
{}

CompactText &CompactText::operator=(const CompactText &other) noexcept
{
    if (this == &other || m_block == other.m_block)
        return *this;
    retain(other.m_block);
    release(std::exchange(m_block, other.m_block));
    return *this;
}

CompactText &CompactText::operator=(CompactText &&other) noexcept
{
    if (this != &other)
        release(std::exchange(m_block, std::exchange(other.m_block, nullptr)));
    return *this;
}

CompactText::~CompactText() { release(m_block); }

CompactText CompactText::fromUtf8(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    return CompactText(allocate(utf8, nullptr));
}

CompactText CompactText::withPrefix(const CompactText &prefix, std::string_view tailUtf8)
{
    if (!prefix.m_block || prefix.m_block->size == 0)
        return fromUtf8(tailUtf8);
    return CompactText(allocate(tailUtf8, prefix.m_block));
}

QString CompactText::toString() const
{
    if (!m_block)
        return {};
    const Block *prefix = m_block->prefix;
    if (!prefix)
        return QString::fromUtf8(m_block->bytes(), qsizetype(m_block->size));
    const std::string utf8 = toUtf8();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string CompactText::toUtf8() const
{
    std::string out;
    if (!m_block)
        return out;
    const Block *prefix = m_block->prefix;
    out.reserve((prefix ? prefix->size : 0) + m_block->size);
    if (prefix)
        out.append(prefix->bytes(), prefix->size);
    out.append(m_block->bytes(), m_block->size);
    return out;
}

qsizetype CompactText::utf8Size() const
{
    if (!m_block)
        return 0;
    return qsizetype(m_block->size) + (m_block->prefix ? qsizetype(m_block->prefix->size) : 0);
}

bool CompactText::isEmpty() const { return utf8Size() == 0; }

bool CompactText::equals(const CompactText &other) const
{
    if (m_block == other.m_block)
        return true;
    if (utf8Size() != other.utf8Size())
        return false;
    if (m_block && other.m_block && m_block->prefix == other.m_block->prefix)
        return std::memcmp(m_block->bytes(), other.m_block->bytes(), m_block->size) == 0;
    return toUtf8() == other.toUtf8();
}

size_t CompactText::blockBytes(size_t utf8Size) { return sizeof(Block) + utf8Size; }

CompactOptionalText::CompactOptionalText(const QString &text)
    : CompactText(text)
{
    if (!m_block)
        m_block = emptyBlock();
}

CompactOptionalText::CompactOptionalText(const std::optional<QString> &text)
{
    if (text)
        *this = CompactOptionalText(*text);
}

CompactOptionalText::CompactOptionalText(const CompactText &text)
    : CompactText(text)
{
    if (!m_block)
        m_block = emptyBlock();
}
