#pragma once

#include "platform/state/shared_list_model.h"
#include "presentation/controllers/live_channel_index.h"
#include "presentation/live_tv/models/live_category_column.h"
#include "presentation/live_tv/models/live_tv_models.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// Lists of at least this many channels are freed on a worker when they are replaced.
inline constexpr qsizetype kReleaseOffThreadFrom = 1000;

// The channels of a view state for QML. Handing it the same list object (or the same rows of
// the same lists) costs nothing; a list with the same ids in the same order (a channel replaced after a switch or an enrichment) only
// updates the rows that differ, so list views keep their position and delegates; any other list
// resets the model.
class LiveChannelListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the live TV controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        LogoRole,
        CategoryIdRole,
        CategoryNameRole,
        StreamIdRole,
        StreamUrlRole,
        VariantCountRole,
    };

    explicit LiveChannelListModel(QObject *parent = nullptr);

    [[nodiscard]] int count() const { return int(m_items.size()); }
    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // True when the model was reset.
    bool setChannels(const LiveChannelRows &channels);
    // The same when `channels` is the list whose identity() was `patchedFrom` with row
    // `patchedRow` replaced: the model holding that list only updates the row.
    bool setChannels(const LiveChannelRows &channels, const void *patchedFrom, qsizetype patchedRow);
    [[nodiscard]] const LiveChannelRows &channels() const { return m_items; }

signals:
    void countChanged();

private:
    LiveChannelRows m_items;
};

// The categories of a view state for QML, as a column: a few leading rows and a shared list,
// never copied. Resets only for other rows (another list object or changed leading rows).
class LiveCategoryListModel : public SharedListModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the live TV controller")
    // Again here: QML's tools do not see the base's.
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, ChannelCountRole, IsSyntheticRole };

    explicit LiveCategoryListModel(QObject *parent = nullptr)
        : SharedListModelBase(parent)
    {}
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // True when the model was reset.
    bool setColumn(const LiveCategoryColumn &column);
    bool setItems(const QList<LiveCategory> &items) { return setColumn(LiveCategoryColumn(items)); }
    [[nodiscard]] const LiveCategoryColumn &column() const { return m_column; }
    [[nodiscard]] const LiveCategory &itemAt(int row) const { return m_column.at(row); }

protected:
    [[nodiscard]] int itemCount() const override { return int(m_column.size()); }

private:
    LiveCategoryColumn m_column;
};
