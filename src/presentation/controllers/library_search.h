#pragma once

#include "presentation/utils/folded_text_index.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

// A list of titles with its folded search texts, made once per list and shared.
template <typename Item>
struct SearchableList {
    QList<Item> items;
    FoldedTextIndex titles;
    FoldedTextIndex plots; // empty unless the library searches plots too

    [[nodiscard]] bool isEmpty() const { return items.isEmpty(); }

    // Items whose folded title contains `foldedKey`, in list order.
    [[nodiscard]] QList<Item> matchingTitles(const QString &foldedKey) const
    {
        const std::vector<qsizetype> rows = titles.rowsContaining(foldedKey);
        QList<Item> out;
        out.reserve(qsizetype(rows.size()));
        for (const qsizetype row : rows)
            out.append(items.at(row));
        return out;
    }
    // Items whose folded title or else plot contains `foldedKey`, in list order.
    [[nodiscard]] QList<Item> matchingTitlesOrPlots(const QString &foldedKey) const
    {
        std::vector<bool> hits;
        titles.markRowsContaining(foldedKey, hits);
        plots.markRowsContaining(foldedKey, hits);
        QList<Item> out;
        out.reserve(qsizetype(std::count(hits.begin(), hits.end(), true)));
        for (qsizetype row = 0; row < items.size(); ++row) {
            if (hits[size_t(row)])
                out.append(items.at(row));
        }
        return out;
    }
};

// The results of recent queries, most recently used first; the oldest go beyond `capacity`.
template <typename Item>
class SearchResultCache {
public:
    static constexpr int capacity = 32;

    [[nodiscard]] const QList<Item> *find(const QString &key)
    {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (m_entries.at(i).first == key) {
                if (i > 0)
                    m_entries.move(i, 0);
                return &m_entries.first().second;
            }
        }
        return nullptr;
    }
    void insert(const QString &key, QList<Item> results)
    {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (m_entries.at(i).first == key) {
                m_entries.removeAt(i);
                break;
            }
        }
        m_entries.prepend({key, std::move(results)});
        if (m_entries.size() > capacity)
            m_entries.resize(capacity);
    }
    void clear() { m_entries.clear(); }
    [[nodiscard]] qsizetype size() const { return m_entries.size(); }

private:
    QList<std::pair<QString, QList<Item>>> m_entries;
};
