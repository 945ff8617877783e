#pragma once

#include "platform/state/shared_list_model.h"

#include <QList>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace diff_list_detail {

// Row of each key of one list, in one flat table (lists of 100,000 titles are diffed on the UI
// thread): no allocation per key.
class KeyRows {
public:
    explicit KeyRows(qsizetype count)
    {
        qsizetype capacity = 16;
        while (capacity < count * 2)
            capacity *= 2;
        m_mask = std::uint64_t(capacity - 1);
        m_slots.assign(size_t(capacity), Slot{});
    }

    // False when the key is there already.
    bool insert(qint64 key, qsizetype row)
    {
        for (std::uint64_t i = hash(key) & m_mask;; i = (i + 1) & m_mask) {
            Slot &slot = m_slots[size_t(i)];
            if (slot.row < 0) {
                slot = Slot{key, row};
                return true;
            }
            if (slot.key == key)
                return false;
        }
    }

    // -1 when absent.
    [[nodiscard]] qsizetype find(qint64 key) const
    {
        for (std::uint64_t i = hash(key) & m_mask;; i = (i + 1) & m_mask) {
            const Slot &slot = m_slots[size_t(i)];
            if (slot.row < 0 || slot.key == key)
                return slot.row;
        }
    }

private:
    struct Slot {
        qint64 key = 0;
        qsizetype row = -1;
    };

    static std::uint64_t hash(qint64 key)
    {
        auto x = std::uint64_t(key);
        x ^= x >> 30;
        x *= 0xbf58476d1ce4e5b9ULL;
        x ^= x >> 27;
        x *= 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    }

    std::vector<Slot> m_slots;
    std::uint64_t m_mask = 0;
};

} // namespace diff_list_detail

// A list model over an implicitly shared QList<T> that follows a new list by removing,
// inserting and changing rows rather than resetting, so views keep their place (a favourite
// removed, a title added). A new list that reorders kept rows, holds one key twice, or differs
// in so many separate places that following it run by run would cost more than a reset (a
// search over a big catalogue narrowed by one letter), resets the model. Subclasses give
// roleNames(), data(), key() and sameContent().
template <typename T>
class DiffListModel : public SharedListModelBase {
public:
    using SharedListModelBase::SharedListModelBase;

    void setItems(const QList<T> &next)
    {
        if (next.size() == m_items.size() && (next.isEmpty() || next.constData() == m_items.constData()))
            return;
        const auto before = m_items.size();
        if (!applyDiff(next)) {
            beginResetModel();
            m_items = next;
            endResetModel();
        }
        if (before != m_items.size())
            emit countChanged();
    }

    [[nodiscard]] const QList<T> &items() const { return m_items; }
    [[nodiscard]] const T &itemAt(int row) const { return m_items.at(row); }

protected:
    [[nodiscard]] int itemCount() const override { return int(m_items.size()); }
    [[nodiscard]] virtual qint64 key(const T &item) const = 0;
    [[nodiscard]] virtual bool sameContent(const T &a, const T &b) const = 0;

private:
    // At most this many runs of removed or inserted rows, each shifting at most the whole list,
    // together at most kMaxShiftedRows rows; beyond that a reset is cheaper.
    static constexpr qsizetype kMaxRuns = 64;
    static constexpr qsizetype kMaxShiftedRows = qsizetype(1) << 20;

    // False when the change is not a pure removal, insertion and change of rows.
    bool applyDiff(const QList<T> &next)
    {
        if (m_items.isEmpty() || next.isEmpty()) {
            if (m_items.isEmpty() && next.isEmpty())
                return true;
            if (m_items.isEmpty()) {
                beginInsertRows({}, 0, int(next.size()) - 1);
                m_items = next;
                endInsertRows();
            } else {
                beginRemoveRows({}, 0, int(m_items.size()) - 1);
                m_items = next;
                endRemoveRows();
            }
            return true;
        }
        diff_list_detail::KeyRows oldRows(m_items.size());
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (!oldRows.insert(key(m_items.at(i)), i))
                return false;
        }
        // Kept rows must stay in the same order (a key twice in `next` maps to one old row).
        std::vector<bool> kept(size_t(m_items.size()), false);
        std::vector<bool> inserted(size_t(next.size()), false);
        std::vector<qint64> insertedKeys;
        qsizetype runs = 0;
        qsizetype lastOld = -1;
        for (qsizetype i = 0; i < next.size(); ++i) {
            const qsizetype old = oldRows.find(key(next.at(i)));
            if (old < 0) {
                runs += i == 0 || !inserted[size_t(i - 1)];
                inserted[size_t(i)] = true;
                insertedKeys.push_back(key(next.at(i)));
                continue;
            }
            if (old <= lastOld)
                return false;
            lastOld = old;
            kept[size_t(old)] = true;
        }
        std::sort(insertedKeys.begin(), insertedKeys.end());
        if (std::adjacent_find(insertedKeys.begin(), insertedKeys.end()) != insertedKeys.end())
            return false;
        for (qsizetype i = 0; i < m_items.size(); ++i)
            runs += !kept[size_t(i)] && (i == 0 || kept[size_t(i - 1)]);
        if (runs > kMaxRuns || runs * std::max(m_items.size(), next.size()) > kMaxShiftedRows)
            return false;

        // Removals, back to front, in contiguous runs.
        for (qsizetype i = m_items.size() - 1; i >= 0;) {
            if (kept[size_t(i)]) {
                --i;
                continue;
            }
            qsizetype first = i;
            while (first > 0 && !kept[size_t(first - 1)])
                --first;
            beginRemoveRows({}, int(first), int(i));
            m_items.remove(first, i - first + 1);
            endRemoveRows();
            i = first - 1;
        }
        // Insertions front to back, in contiguous runs; changed rows collected on the way.
        std::vector<int> changed;
        for (qsizetype i = 0; i < next.size();) {
            if (!inserted[size_t(i)]) {
                if (!sameContent(m_items.at(i), next.at(i))) {
                    m_items[i] = next.at(i);
                    changed.push_back(int(i));
                }
                ++i;
                continue;
            }
            qsizetype last = i;
            while (last + 1 < next.size() && inserted[size_t(last + 1)])
                ++last;
            beginInsertRows({}, int(i), int(last));
            m_items.insert(i, last - i + 1, T());
            for (qsizetype j = i; j <= last; ++j)
                m_items[j] = next.at(j);
            endInsertRows();
            i = last + 1;
        }
        for (const int row : changed)
            emit dataChanged(index(row), index(row));
        // Share the caller's list from now on, so the same list again costs nothing.
        m_items = next;
        return true;
    }

    QList<T> m_items;
};
