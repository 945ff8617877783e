#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

// The lower-cased texts of one list (one text per row) in one UTF-8 pool, made once per list and
// then searched on every keystroke without touching the items again. Immutable; safe to share
// between threads once built.
class FoldedTextIndex {
public:
    FoldedTextIndex() = default;

    // `textOf(item)` gives the row's text. Call on any thread; reads the items only.
    template <typename Item, typename TextOf>
    [[nodiscard]] static FoldedTextIndex build(const QList<Item> &items, TextOf textOf)
    {
        FoldedTextIndex index;
        index.m_rowStarts.reserve(size_t(items.size()) + 1);
        for (const Item &item : items)
            index.append(textOf(item));
        index.m_rowStarts.push_back(quint32(index.m_pool.size()));
        return index;
    }

    [[nodiscard]] qsizetype rowCount() const { return m_rowStarts.empty() ? 0 : qsizetype(m_rowStarts.size()) - 1; }

    // Rows whose folded text contains `foldedNeedle` (already lower-cased), ascending.
    [[nodiscard]] std::vector<qsizetype> rowsContaining(const QString &foldedNeedle) const;
    // Marks in `hits` (one flag per row) the rows whose text contains the needle.
    void markRowsContaining(const QString &foldedNeedle, std::vector<bool> &hits) const;

    // Lists of this many rows or more are folded on a worker thread.
    static constexpr qsizetype kWorkerThreshold = 5000;

private:
    void append(const QString &text);
    template <typename F>
    void forEachHit(const QByteArray &needle, F &&onRow) const;

    QByteArray m_pool;                // each row's folded UTF-8 text followed by '\n'
    std::vector<quint32> m_rowStarts; // pool offset of each row, then the pool's size
};

// Lower-cased for search: locale-free, by the Unicode default case mapping.
[[nodiscard]] QString foldForSearch(const QString &text);
