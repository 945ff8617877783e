/*
 * Presents two lists and a set of left-out indices as one read-only sequence of categories. A row
 * number counts through the head first; what remains is mapped to a body index by stepping over
 * the left-out rows. at() does this mapping, the iterator goes through at(), and indexOf() does
 * the reverse, so they agree on the row of a category. No method changes the lists, and sameRows()
 * recognises an unchanged body by the address of its storage.
 */
#pragma once

#include "presentation/live_tv/models/live_tv_models.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

// A list of categories as a few leading rows (the synthetic entries) followed by a shared list,
// usually the catalogue's own, less a few of its rows: showing a catalogue of many categories
// copies none of them.
class LiveCategoryColumn {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = LiveCategory;
        using difference_type = std::ptrdiff_t;
        using pointer = const LiveCategory *;
        using reference = const LiveCategory &;

        const_iterator() = default;
        const_iterator(const LiveCategoryColumn *column, qsizetype row)
            : m_column(column)
            , m_row(row)
        {}
        // The reference points into the column's lists, so the column must outlive the iterator.
        reference operator*() const { return m_column->at(m_row); }
        pointer operator->() const { return &m_column->at(m_row); }
        const_iterator &operator++()
        {
            ++m_row;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_row;
            return before;
        }
        // Compares the rows alone, so both iterators must belong to the same column.
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_row == b.m_row; }

    private:
        const LiveCategoryColumn *m_column = nullptr;
        qsizetype m_row = 0;
    };

    LiveCategoryColumn() = default;
    // Every row in one list.
    LiveCategoryColumn(QList<LiveCategory> rows)
        : m_body(std::move(rows))
    {}
    // `skipped`: rows of `body` left out, ascending.
    LiveCategoryColumn(QList<LiveCategory> head, QList<LiveCategory> body, std::vector<qsizetype> skipped = {})
        : m_head(std::move(head))
        , m_body(std::move(body))
        , m_skipped(std::move(skipped))
    {}

    // Counts on the skipped rows being distinct and inside the body; a repeated one would be
    // subtracted twice.
    [[nodiscard]] qsizetype size() const { return m_head.size() + m_body.size() - qsizetype(m_skipped.size()); }
    [[nodiscard]] bool isEmpty() const { return size() == 0; }
    [[nodiscard]] const LiveCategory &at(qsizetype row) const
    {
        if (row < m_head.size())
            return m_head.at(row);
        qsizetype bodyRow = row - m_head.size();
        // Every skipped row at or before the current position pushes it on by one, which is why
        // the list must ascend. With two head rows and body rows 1 and 3 skipped, row 4 starts at
        // body row 2, moves to 3 and then to 4.
        for (const qsizetype skipped : m_skipped) {
            if (skipped > bodyRow)
                break;
            ++bodyRow;
        }
        return m_body.at(bodyRow);
    }
    [[nodiscard]] const LiveCategory &first() const { return at(0); }
    [[nodiscard]] const_iterator begin() const { return {this, 0}; }
    [[nodiscard]] const_iterator end() const { return {this, size()}; }
    // The row of the first category with this id, or -1.
    [[nodiscard]] qsizetype indexOf(const QString &id) const
    {
        for (qsizetype i = 0; i < m_head.size(); ++i) {
            if (m_head.at(i).id == id)
                return i;
        }
        // Walks along with i, so its distance from the start is the number of rows skipped so far;
        // that is taken off the result to give a visible row.
        auto skipped = m_skipped.cbegin();
        for (qsizetype i = 0; i < m_body.size(); ++i) {
            if (skipped != m_skipped.cend() && *skipped == i) {
                ++skipped;
                continue;
            }
            if (m_body.at(i).id == id)
                return m_head.size() + i - qsizetype(skipped - m_skipped.cbegin());
        }
        return -1;
    }
    [[nodiscard]] const QList<LiveCategory> &head() const { return m_head; }
    [[nodiscard]] const QList<LiveCategory> &body() const { return m_body; }
    // The same rows from the same shared list: nothing for a view to redo.
    [[nodiscard]] bool sameRows(const LiveCategoryColumn &other) const
    {
        // Tests for one shared storage, not equal contents: an equal list built separately counts
        // as different. Empty lists match whatever their pointers are.
        const auto sameList = [](const QList<LiveCategory> &a, const QList<LiveCategory> &b) {
            return a.size() == b.size() && (a.isEmpty() || a.constData() == b.constData());
        };
        if (!sameList(m_body, other.m_body) || m_skipped != other.m_skipped || m_head.size() != other.m_head.size())
            return false;
        for (qsizetype i = 0; i < m_head.size(); ++i) {
            const LiveCategory &a = m_head.at(i);
            const LiveCategory &b = other.m_head.at(i);
            if (a.id != b.id || a.name != b.name || a.channelCount != b.channelCount || a.isSynthetic != b.isSynthetic)
                return false;
        }
        return true;
    }

private:
    QList<LiveCategory> m_head;
    QList<LiveCategory> m_body;
    std::vector<qsizetype> m_skipped;
};
