#pragma once

#include "platform/state/shared_list_model.h"

#include <QHash>
#include <QList>

#include <vector>

// A list model over an implicitly shared QList<T> that follows a new list by removing,
// inserting and changing rows rather than resetting, so views keep their place (a search text
// that grows one letter removes rows). A new list that reorders kept rows, or holds one key
// twice, resets the model. Subclasses give roleNames(), data(), key() and sameContent().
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
    bool uniqueKeys(const QList<T> &list, QHash<qint64, qsizetype> &rows) const
    {
        rows.reserve(list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (rows.contains(key(list.at(i))))
                return false;
            rows.insert(key(list.at(i)), i);
        }
        return true;
    }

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
        QHash<qint64, qsizetype> oldRows;
        QHash<qint64, qsizetype> newRows;
        if (!uniqueKeys(m_items, oldRows) || !uniqueKeys(next, newRows))
            return false;
        // Kept rows must stay in the same order.
        qsizetype lastOld = -1;
        for (const T &item : next) {
            const auto it = oldRows.constFind(key(item));
            if (it == oldRows.constEnd())
                continue;
            if (*it < lastOld)
                return false;
            lastOld = *it;
        }
        // Removals, back to front, in contiguous runs.
        for (qsizetype i = m_items.size() - 1; i >= 0;) {
            if (newRows.contains(key(m_items.at(i)))) {
                --i;
                continue;
            }
            qsizetype first = i;
            while (first > 0 && !newRows.contains(key(m_items.at(first - 1))))
                --first;
            beginRemoveRows({}, int(first), int(i));
            m_items.remove(first, i - first + 1);
            endRemoveRows();
            i = first - 1;
        }
        // Insertions front to back, in contiguous runs; changed rows collected on the way.
        std::vector<int> changed;
        for (qsizetype i = 0; i < next.size();) {
            if (i < m_items.size() && key(m_items.at(i)) == key(next.at(i))) {
                if (!sameContent(m_items.at(i), next.at(i))) {
                    m_items[i] = next.at(i);
                    changed.push_back(int(i));
                }
                ++i;
                continue;
            }
            qsizetype last = i;
            while (last + 1 < next.size() && !oldRows.contains(key(next.at(last + 1))))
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
