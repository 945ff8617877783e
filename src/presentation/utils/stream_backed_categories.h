#pragma once

#include "domain/entities/media_category.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

// A usable category name: trimmed; none for empty, "null", "unknown", "n/a" and digits only.
[[nodiscard]] std::optional<QString> normalizeCategoryName(const std::optional<QString> &name);

// The server's categories reconciled with the categories the titles refer to: server rows whose
// id no title carries are dropped, a title's category name wins over the server's, ids known only
// from titles follow at the end in first-seen order. A server id listed twice is one row, at its
// first place. When no title carries a category id (>= 1), the server list is kept as it is
// (apart from repeated ids).
template <typename Item, typename IdOf, typename NameOf>
[[nodiscard]] QList<MediaCategory> mergeStreamBackedCategories(const QList<MediaCategory> &serverCategories,
                                                               const QList<Item> &items, IdOf categoryIdOf,
                                                               NameOf categoryNameOf)
{
    QList<qint64> itemIds;
    QHash<qint64, QString> itemNames;
    for (const Item &item : items) {
        const std::optional<qint64> id = categoryIdOf(item);
        if (!id || *id < 1)
            continue;
        auto it = itemNames.find(*id);
        if (it == itemNames.end()) {
            itemIds.append(*id);
            it = itemNames.insert(*id, QString());
        }
        if (it->isEmpty()) {
            if (const auto name = normalizeCategoryName(categoryNameOf(item)))
                *it = *name;
        }
    }

    const auto fallbackName = [](qint64 id) { return QStringLiteral("Category %1").arg(id); };
    QList<MediaCategory> result;
    QHash<qint64, qsizetype> rowOfServerId;
    QSet<qint64> namedByFallback;
    if (itemIds.isEmpty()) {
        for (const MediaCategory &category : serverCategories) {
            if (rowOfServerId.contains(category.id))
                continue;
            rowOfServerId.insert(category.id, result.size());
            result.append(category);
        }
        if (result.size() == serverCategories.size())
            return serverCategories;
        return result;
    }

    for (const MediaCategory &category : serverCategories) {
        const auto known = itemNames.constFind(category.id);
        if (known == itemNames.constEnd()) {
            rowOfServerId.insert(category.id, -1);
            continue;
        }
        const std::optional<QString> serverName = normalizeCategoryName(category.name);
        if (const auto row = rowOfServerId.constFind(category.id); row != rowOfServerId.constEnd()) {
            // A repeated server row only lends its name when neither the titles nor an earlier
            // row had one.
            if (*row >= 0 && serverName && namedByFallback.remove(category.id))
                result[*row].name = *serverName;
            continue;
        }
        QString name = !known->isEmpty() ? *known : serverName.value_or(QString());
        if (name.isEmpty()) {
            name = fallbackName(category.id);
            namedByFallback.insert(category.id);
        }
        rowOfServerId.insert(category.id, result.size());
        result.append(MediaCategory{category.id, std::move(name)});
    }
    for (const qint64 id : std::as_const(itemIds)) {
        if (rowOfServerId.contains(id))
            continue;
        const QString &name = itemNames.value(id);
        result.append(MediaCategory{id, name.isEmpty() ? fallbackName(id) : name});
    }
    return result;
}
