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
    CompactText(CompactText &&other) noexcept;
    CompactText &operator=(const CompactText &other) noexcept;
    CompactText &operator=(CompactText &&other) noexcept;
    ~CompactText();

    [[nodiscard]] static CompactText fromUtf8(std::string_view utf8);
    // `prefix` followed by `tailUtf8`; the prefix is shared, not copied.
    [[nodiscard]] static CompactText withPrefix(const CompactText &prefix, std::string_view tailUtf8);

    [[nodiscard]] QString toString() const;
    // NOLINTNEXTLINE(google-explicit-constructor)
    operator QString() const { return toString(); }
    [[nodiscard]] std::string toUtf8() const;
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
    struct Block {
        std::atomic<int> ref{1};
        std::uint32_t size = 0;
        Block *prefix = nullptr;
        [[nodiscard]] char *bytes() { return reinterpret_cast<char *>(this + 1); }
        [[nodiscard]] const char *bytes() const { return reinterpret_cast<const char *>(this + 1); }
    };

    explicit CompactText(Block *block)
        : m_block(block)
    {}
    static Block *allocate(std::string_view utf8, Block *prefix);
    static void retain(Block *block);
    static void release(Block *block);
    [[nodiscard]] bool equals(const CompactText &other) const;
    // Compared with UTF-16 text without making a QString (ASCII on both sides), else by value.
    [[nodiscard]] bool equalsText(QStringView text) const;
    [[nodiscard]] bool isNullBlock() const { return m_block == nullptr; }
    // A present, empty text (for optional texts that hold "").
    static Block *emptyBlock();

    Block *m_block = nullptr;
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
