/*
 * Feeds channel and category rows to QML while disturbing the views as little as possible.
 * setChannels() looks first for the same rows, then for the same ids in the same order, and resets
 * the model only when both fail; its patched form goes straight to one row when the caller names
 * the list it started from. New rows are swapped in before a view is told to read them, and large
 * old lists go to a worker to be freed.
 */
#include "presentation/controllers/live_channel_list_model.h"

#include "platform/async/off_thread.h"

namespace {

// Covers what data() shows apart from the id, which the callers have settled already. A field
// shown through a new role must be compared here too, or its change would not reach the views.
bool sameRows(const LiveChannel &a, const LiveChannel &b)
{
    if (a.sharesDataWith(b))
        return true;
    return a.name() == b.name() && a.logo() == b.logo() && a.categoryId() == b.categoryId()
           && a.categoryName() == b.categoryName() && a.streamId() == b.streamId() && a.streamUrl() == b.streamUrl()
           && a.streamVariantCount() == b.streamVariantCount();
}

} // namespace

LiveChannelListModel::LiveChannelListModel(QObject *parent)
    : QAbstractListModel(parent)
{}

int LiveChannelListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant LiveChannelListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= m_items.size())
        return {};
    const LiveChannel &c = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return c.name().toString();
    case IdRole: return c.id().toString();
    case LogoRole: return c.logo().toString();
    case CategoryIdRole: return c.categoryId().toString();
    case CategoryNameRole: return c.categoryName().toString();
    // A missing stream id becomes an invalid QVariant, which QML sees as undefined and not as 0.
    case StreamIdRole: return c.streamId() ? QVariant(*c.streamId()) : QVariant();
    case StreamUrlRole: return c.streamUrl().toString();
    case VariantCountRole: return int(c.playbackVariants().size());
    default: return {};
    }
}

QHash<int, QByteArray> LiveChannelListModel::roleNames() const
{
    // QML delegates look roles up by these strings, so a rename here breaks them at run time
    // without a compile error.
    return {{IdRole, "channelId"},
            {NameRole, "name"},
            {LogoRole, "logo"},
            {CategoryIdRole, "categoryId"},
            {CategoryNameRole, "categoryName"},
            {StreamIdRole, "streamId"},
            {StreamUrlRole, "streamUrl"},
            {VariantCountRole, "variantCount"}};
}

bool LiveChannelListModel::setChannels(const LiveChannelRows &channels)
{
    if (channels.isSameAs(m_items))
        return false;
    if (channels.size() == m_items.size()) {
        bool sameIds = true;
        for (qsizetype i = 0; i < channels.size() && sameIds; ++i)
            sameIds = channels.at(i).sharesDataWith(m_items.at(i)) || channels.at(i).id() == m_items.at(i).id();
        if (sameIds) {
            // The swap comes before the signals, because views answer dataChanged by calling
            // data() and must get the new values. The old rows are kept for the comparison.
            LiveChannelRows previous = std::exchange(m_items, channels);
            for (qsizetype i = 0; i < m_items.size(); ++i) {
                if (!sameRows(previous.at(i), m_items.at(i)))
                    emit dataChanged(index(int(i)), index(int(i)));
            }
            // Counts the lists that are held, not the rows shown: a search result of 3 rows over
            // 5000 channels still keeps all 5000 alive.
            if (previous.source().size() + previous.tail().size() >= kReleaseOffThreadFrom)
                releaseOffThread(std::move(previous));
            return false;
        }
    }
    const auto before = m_items.size();
    beginResetModel();
    LiveChannelRows previous = std::exchange(m_items, channels);
    endResetModel();
    if (before != m_items.size())
        emit countChanged();
    // A big list whose last holder is this model is freed on a worker.
    if (previous.source().size() + previous.tail().size() >= kReleaseOffThreadFrom)
        releaseOffThread(std::move(previous));
    return true;
}

bool LiveChannelListModel::setChannels(const LiveChannelRows &channels, const void *patchedFrom,
                                       qsizetype patchedRow)
{
    // The shortcut holds only while this model shows the very rows the patch was made from; a
    // stale identity, another size or a row out of range falls back to the full comparison.
    if (!patchedFrom || patchedFrom != m_items.identity() || channels.size() != m_items.size() || patchedRow < 0
        || patchedRow >= channels.size() || m_items.isEmpty())
        return setChannels(channels);
    LiveChannelRows previous = std::exchange(m_items, channels);
    // The other rows are taken as unchanged on the caller's word.
    if (!sameRows(previous.at(patchedRow), m_items.at(patchedRow)))
        emit dataChanged(index(int(patchedRow)), index(int(patchedRow)));
    if (previous.source().size() + previous.tail().size() >= kReleaseOffThreadFrom)
        releaseOffThread(std::move(previous));
    return false;
}

QVariant LiveCategoryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= itemCount())
        return {};
    const LiveCategory &c = m_column.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return c.name;
    case IdRole: return c.id;
    case ChannelCountRole: return c.channelCount;
    case IsSyntheticRole: return c.isSynthetic;
    default: return {};
    }
}

// There is no update in place here: once sameRows() finds a difference, the whole model is reset.
bool LiveCategoryListModel::setColumn(const LiveCategoryColumn &column)
{
    if (column.sameRows(m_column))
        return false;
    const auto before = m_column.size();
    beginResetModel();
    LiveCategoryColumn previous = std::exchange(m_column, column);
    endResetModel();
    if (before != m_column.size())
        emit countChanged();
    // A big list whose last holder is this model is freed on a worker.
    if (previous.body().size() >= kReleaseListOffThreadFrom)
        releaseOffThread(std::move(previous));
    return true;
}

QHash<int, QByteArray> LiveCategoryListModel::roleNames() const
{
    return {{IdRole, "categoryId"},
            {NameRole, "name"},
            {ChannelCountRole, "channelCount"},
            {IsSyntheticRole, "isSynthetic"}};
}

#include "moc_live_channel_list_model.cpp"
