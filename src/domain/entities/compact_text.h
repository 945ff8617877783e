#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

// An immutable text kept as UTF-8 behind one pointer, shared by its copies (atomic count, so
// copies may live on any thread). A text may continue a shared prefix: the stream URLs of one
// account, or posters of one image folder, keep that prefix once. QString is made on demand.
class CompactText {
public:
    CompactText() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): stands in for the QString it replaced
    CompactText(const QString &text);
    // NOLINTNEXTLINE(google-explicit-constructor): UTF-8, as QString reads it
    CompactText(const char *utf8)
        : CompactText(fromUtf8(utf8 ? std::string_view(utf8) : std::string_view()))
    {}
    CompactText(const CompactText &other) noexcept;
    CompactText(CompactText &&other) noexcept
        : m_block(other.m_block)
    {
        other.m_block = nullptr;
    }
    CompactText &operator=(const CompactText &other) noexcept;
    CompactText &operator=(CompactText &&other) noexcept
    {
        if (this != &other) {
            Block *old = m_block;
            m_block = other.m_block;
            other.m_block = nullptr;
            if (old)
                release(old);
        }
        return *this;
    }
    // Inline, so that the many empty and moved-from texts of a list cost no call.
    ~CompactText()
    {
        if (m_block)
            release(m_block);
    }

    [[nodiscard]] static CompactText fromUtf8(std::string_view utf8);
    // `prefix` followed by `tailUtf8`; the prefix is shared, not copied.
    [[nodiscard]] static CompactText withPrefix(const CompactText &prefix, std::string_view tailUtf8);

    // One text of a group made by together(): an optional shared prefix and its own bytes.
    // With `takePrefix` instead of `prefix`, that text's reference moves into the group.
    struct Part {
        const CompactText *prefix = nullptr;
        std::string_view tailUtf8;
        CompactText *takePrefix = nullptr;
    };
    // The texts of `parts` in one allocation, freed when the last of them (or of their copies)
    // goes; written to `out[0..count)`. Parts that come out empty take no room.
    static void together(const Part *parts, CompactText *out, size_t count);

    [[nodiscard]] QString toString() const;
    // NOLINTNEXTLINE(google-explicit-constructor)
    operator QString() const { return toString(); }
    [[nodiscard]] std::string toUtf8() const;
    // The stored bytes when they are one run (no shared prefix), valid while this text lives.
    [[nodiscard]] std::optional<std::string_view> contiguousUtf8() const
    {
        if (!m_block)
            return std::string_view();
        if (m_block->prefix)
            return std::nullopt;
        return std::string_view(m_block->bytes(), m_block->length());
    }
    [[nodiscard]] bool isEmpty() const;
    [[nodiscard]] qsizetype utf8Size() const;
    // The same stored text (not only an equal one).
    [[nodiscard]] bool isSharedWith(const CompactText &other) const { return m_block == other.m_block; }

    friend bool operator==(const CompactText &a, const CompactText &b) { return a.equals(b); }
    friend bool operator!=(const CompactText &a, const CompactText &b) { return !a.equals(b); }
    friend bool operator==(const CompactText &a, const QString &b) { return a.equalsText(b); }
    friend bool operator!=(const CompactText &a, const QString &b) { return !a.equalsText(b); }
    friend bool operator==(const QString &a, const CompactText &b) { return b.equalsText(a); }
    friend bool operator!=(const QString &a, const CompactText &b) { return !b.equalsText(a); }
    friend bool operator==(const CompactText &a, const char *b) { return a.equals(CompactText(b)); }
    friend bool operator!=(const CompactText &a, const char *b) { return !a.equals(CompactText(b)); }

    // Heap bytes one more text of `utf8Size` bytes takes (for budgets and tests).
    [[nodiscard]] static size_t blockBytes(size_t utf8Size);

protected:
    friend class CompactTextCopier;
    // A block of a group counts its copies in the group's header: its `ref` holds its distance
    // from that header instead.
    static constexpr std::uint32_t kGroupPart = std::uint32_t(1) << 31;
    struct Block {
        std::atomic<int> ref{1};
        std::uint32_t size = 0; // bytes, with kGroupPart
        Block *prefix = nullptr;
        [[nodiscard]] std::uint32_t length() const { return size & ~kGroupPart; }
        [[nodiscard]] bool inGroup() const { return (size & kGroupPart) != 0; }
        [[nodiscard]] char *bytes() { return reinterpret_cast<char *>(this + 1); }
        [[nodiscard]] const char *bytes() const { return reinterpret_cast<const char *>(this + 1); }
    };
    struct GroupHeader;

    explicit CompactText(Block *block)
        : m_block(block)
    {}
    static Block *allocate(std::string_view utf8, Block *prefix);
    static void retain(Block *block);
    // Adds `delta` to the count of `block`'s copies; never to zero.
    static void addCount(Block *block, int delta);
    static void release(Block *block);
    [[nodiscard]] bool equals(const CompactText &other) const;
    // Compared with UTF-16 text without making a QString (ASCII on both sides), else by value.
    [[nodiscard]] bool equalsText(QStringView text) const;
    [[nodiscard]] bool isNullBlock() const { return m_block == nullptr; }
    // A present, empty text (for optional texts that hold "").
    static Block *emptyBlock();

    Block *m_block = nullptr;
};

// Hands out many copies of one text (a list's shared duration, genre, ...) without an atomic
// count per copy: the count is raised ahead in steps, and what is left unused is given back
// when the copier goes. Copies are ordinary texts and may outlive it. One thread at a time.
class CompactTextCopier {
public:
    CompactTextCopier() = default;
    explicit CompactTextCopier(CompactText text)
        : m_text(std::move(text))
    {}
    CompactTextCopier(CompactTextCopier &&other) noexcept;
    CompactTextCopier &operator=(CompactTextCopier &&other) noexcept;
    CompactTextCopier(const CompactTextCopier &) = delete;
    CompactTextCopier &operator=(const CompactTextCopier &) = delete;
    ~CompactTextCopier() { giveBack(); }

    [[nodiscard]] const CompactText &text() const { return m_text; }
    [[nodiscard]] CompactText copy()
    {
        if (!m_text.m_block)
            return {};
        if (m_spare == 0)
            refill();
        --m_spare;
        return CompactText(m_text.m_block);
    }

private:
    void giveBack();
    void refill();

    CompactText m_text;
    int m_spare = 0;
};

// An optional text in one pointer: none, or a CompactText (possibly empty). Reads like the
// std::optional<QString> it replaced.
class CompactOptionalText : private CompactText {
public:
    CompactOptionalText() = default;
    // NOLINTNEXTLINE(google-explicit-constructor)
    CompactOptionalText(std::nullopt_t) {}
    // NOLINTNEXTLINE(google-explicit-constructor)
    CompactOptionalText(const QString &text);
    // NOLINTNEXTLINE(google-explicit-constructor)
    CompactOptionalText(const char *utf8)
        : CompactOptionalText(CompactText(utf8))
    {}
    // NOLINTNEXTLINE(google-explicit-constructor)
    CompactOptionalText(const std::optional<QString> &text);
    // NOLINTNEXTLINE(google-explicit-constructor)
    CompactOptionalText(const CompactText &text);
    // NOLINTNEXTLINE(google-explicit-constructor)
    CompactOptionalText(CompactText &&text) noexcept;

    [[nodiscard]] bool has_value() const { return !isNullBlock(); }
    explicit operator bool() const { return has_value(); }
    [[nodiscard]] QString operator*() const { return CompactText::toString(); }
    [[nodiscard]] QString value() const { return CompactText::toString(); }
    [[nodiscard]] QString value_or(const QString &fallback) const
    {
        return has_value() ? CompactText::toString() : fallback;
    }
    [[nodiscard]] std::optional<QString> toOptional() const
    {
        return has_value() ? std::optional<QString>(CompactText::toString()) : std::nullopt;
    }
    // NOLINTNEXTLINE(google-explicit-constructor)
    operator std::optional<QString>() const { return toOptional(); }
    // As CompactText's; empty for none.
    using CompactText::contiguousUtf8;
    void reset() { *this = CompactOptionalText(); }

    friend bool operator==(const CompactOptionalText &a, const CompactOptionalText &b)
    {
        return a.has_value() == b.has_value() && (!a.has_value() || a.equals(b));
    }
    friend bool operator!=(const CompactOptionalText &a, const CompactOptionalText &b) { return !(a == b); }
    friend bool operator==(const CompactOptionalText &a, const std::optional<QString> &b)
    {
        return a.toOptional() == b;
    }
    friend bool operator!=(const CompactOptionalText &a, const std::optional<QString> &b) { return !(a == b); }
    friend bool operator==(const CompactOptionalText &a, const QString &b) { return a.has_value() && a.equalsText(b); }
    friend bool operator!=(const CompactOptionalText &a, const QString &b) { return !(a == b); }
    friend bool operator==(const CompactOptionalText &a, const char *b) { return a == CompactOptionalText(b); }
    friend bool operator!=(const CompactOptionalText &a, const char *b) { return !(a == CompactOptionalText(b)); }
    friend bool operator==(const CompactOptionalText &a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator!=(const CompactOptionalText &a, std::nullopt_t) { return a.has_value(); }
};
