#pragma once

#include "presentation/models/title_rows.h"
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

    // Items whose folded title contains `foldedKey`, in list order: rows of `items`.
    [[nodiscard]] TitleRows<Item> matchingTitles(const QString &foldedKey) const
    {
        return {items, std::make_shared<const std::vector<qsizetype>>(titles.rowsContaining(foldedKey))};
    }
    // Items whose folded title or else plot contains `foldedKey`, in list order: rows of `items`.
    [[nodiscard]] TitleRows<Item> matchingTitlesOrPlots(const QString &foldedKey) const
    {
        std::vector<bool> hits;
        titles.markRowsContaining(foldedKey, hits);
        plots.markRowsContaining(foldedKey, hits);
        std::vector<qsizetype> rows;
        rows.reserve(size_t(std::count(hits.begin(), hits.end(), true)));
        for (qsizetype row = 0; row < items.size(); ++row) {
            if (hits[size_t(row)])
                rows.push_back(row);
        }
        return {items, std::make_shared<const std::vector<qsizetype>>(std::move(rows))};
    }
};

// The results of recent queries, most recently used first; the oldest go beyond `capacity`.
template <typename Item>
class SearchResultCache {
public:
    static constexpr int capacity = 32;
    // Titles held by all entries together: a result holds a row per title (or, from the
    // server, the titles themselves), so 32 broad queries over a large catalogue would otherwise
    // hold millions. A result longer than this is not kept (it is made again when asked for again).
    static constexpr qsizetype titleBudget = 20000;

    [[nodiscard]] const TitleRows<Item> *find(const QString &key)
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
    void insert(const QString &key, TitleRows<Item> results)
    {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (m_entries.at(i).first == key) {
                m_titles -= m_entries.at(i).second.size();
                m_entries.removeAt(i);
                break;
            }
        }
        if (results.size() > titleBudget)
            return;
        m_titles += results.size();
        m_entries.prepend({key, std::move(results)});
        while (m_entries.size() > capacity || m_titles > titleBudget) {
            m_titles -= m_entries.last().second.size();
            m_entries.removeLast();
        }
    }
    void clear()
    {
        m_entries.clear();
        m_titles = 0;
    }
    [[nodiscard]] qsizetype size() const { return m_entries.size(); }
    [[nodiscard]] qsizetype titleCount() const { return m_titles; }

private:
    QList<std::pair<QString, TitleRows<Item>>> m_entries;
    qsizetype m_titles = 0;
};
