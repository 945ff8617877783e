#pragma once

#include <QList>

#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

// Some titles of a shared list, named by their rows in it, or a whole list. Copying one copies
// neither titles nor rows: a search result over 100,000 titles is the catalogue list plus the
// rows that matched. Read-only; "the same" means the same list object and the same rows object.
template <typename Item>
class TitleRows {
public:
    using Rows = std::vector<qsizetype>;

    TitleRows() = default;
    // Every title of `items`, in order.
    TitleRows(QList<Item> items) // NOLINT(google-explicit-constructor): a whole list is its rows
        : m_source(std::move(items))
    {}
    // The titles of `source` at `rows` (each a valid row), in that order.
    TitleRows(QList<Item> source, std::shared_ptr<const Rows> rows)
        : m_source(std::move(source))
        , m_rows(std::move(rows))
    {}
    // The same over `source` followed by `tail`: a row from source.size() on is a row of `tail`.
    TitleRows(QList<Item> source, QList<Item> tail, std::shared_ptr<const Rows> rows)
        : m_source(std::move(source))
        , m_tail(std::move(tail))
        , m_rows(std::move(rows))
    {}

    [[nodiscard]] qsizetype size() const { return m_rows ? qsizetype(m_rows->size()) : m_source.size(); }
    [[nodiscard]] bool isEmpty() const { return size() == 0; }
    [[nodiscard]] const Item &at(qsizetype i) const
    {
        if (!m_rows)
            return m_source.at(i);
        const qsizetype row = (*m_rows)[std::size_t(i)];
        return row < m_source.size() ? m_source.at(row) : m_tail.at(row - m_source.size());
    }
    [[nodiscard]] const Item &first() const { return at(0); }
    // The row in the source list (then the tail) of title `i`.
    [[nodiscard]] qsizetype sourceRow(qsizetype i) const { return m_rows ? (*m_rows)[std::size_t(i)] : i; }
    [[nodiscard]] const QList<Item> &source() const { return m_source; }
    [[nodiscard]] const QList<Item> &tail() const { return m_tail; }
    [[nodiscard]] const std::shared_ptr<const Rows> &rows() const { return m_rows; }
    // True when every title of the source is here, in order (no rows of its own).
    [[nodiscard]] bool isWholeSource() const { return !m_rows; }
    // The same rows object, or both whole lists of the same source object: the titles are the
    // same rows of lists that may have changed since.
    [[nodiscard]] const void *identity() const
    {
        return m_rows ? static_cast<const void *>(m_rows.get()) : static_cast<const void *>(m_source.constData());
    }

    // The titles as a list of their own (the source itself when it is whole).
    [[nodiscard]] QList<Item> toList() const
    {
        if (!m_rows)
            return m_source;
        QList<Item> out;
        out.reserve(size());
        for (qsizetype i = 0; i < size(); ++i)
            out.append(at(i));
        return out;
    }

    // Same source object and same rows object (or both empty).
    [[nodiscard]] bool isSameAs(const TitleRows &other) const
    {
        if (isEmpty() && other.isEmpty())
            return true;
        return m_rows == other.m_rows && m_source.size() == other.m_source.size()
               && m_source.constData() == other.m_source.constData() && m_tail.size() == other.m_tail.size()
               && (m_tail.isEmpty() || m_tail.constData() == other.m_tail.constData());
    }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Item;
        using difference_type = qsizetype;
        using pointer = const Item *;
        using reference = const Item &;
        const_iterator() = default;
        const_iterator(const TitleRows *rows, qsizetype i)
            : m_owner(rows)
            , m_i(i)
        {}
        reference operator*() const { return m_owner->at(m_i); }
        pointer operator->() const { return &m_owner->at(m_i); }
        const_iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_i;
            return before;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_i == b.m_i; }

    private:
        const TitleRows *m_owner = nullptr;
        qsizetype m_i = 0;
    };
    [[nodiscard]] const_iterator begin() const { return {this, 0}; }
    [[nodiscard]] const_iterator end() const { return {this, size()}; }

private:
    QList<Item> m_source;
    QList<Item> m_tail;
    std::shared_ptr<const Rows> m_rows;
};
