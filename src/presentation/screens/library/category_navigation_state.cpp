/*
 * Turns category lists, selections, key presses and view sizes into scroll and focus requests for
 * the category views. A tap or key choice only emits selectionRequested; the selection itself
 * changes when the screen answers through setSelectedId. Between the two, m_pendingFocusId
 * remembers the panel row that should get the focus and m_chosenChipId the chip that should not
 * cause a scroll. Scroll requests are held back until the view has reported a size above zero, and
 * viewReady repeats them after layout.
 */
#include "presentation/screens/library/category_navigation_state.h"

#include "presentation/utils/screen_layout.h"

#include <algorithm>

QHash<int, QByteArray> LibraryCategoryRowsModel::roleNames() const
{
    return {{CategoryIdRole, "categoryId"}, {NameRole, "name"}, {FocusNameRole, "focusName"}};
}

QVariant LibraryCategoryRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const MediaCategory &category = itemAt(index.row());
    switch (role) {
    case CategoryIdRole: return category.id;
    case NameRole: return category.name;
    case FocusNameRole: return m_prefix + QString::number(category.id);
    default: return {};
    }
}

// Linear search by id; -1 means the category is not in the list, which callers take as nothing to
// scroll to or focus.
int LibraryCategoryRowsModel::rowOfId(qint64 id) const
{
    const QList<MediaCategory> &all = items();
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all.at(i).id == id)
            return int(i);
    return -1;
}

CategoryNavigationState::CategoryNavigationState(QString focusLabelPrefix, QObject *parent)
    : QObject(parent)
    , m_rows(std::move(focusLabelPrefix))
{}

CategoryNavigationState::~CategoryNavigationState() = default;

CategoryNavigationState::PanelMetrics CategoryNavigationState::panelMetrics(double itemExtent)
{
    // All sizes follow one scale relative to a 50 pixel row: an extent of 50 gives 1, 75 gives
    // 1.5.
    const double s = itemExtent / 50;
    PanelMetrics m;
    m.radius = scaleFromReference(12, 16, 10, s);
    m.iconSize = scaleFromReference(16, 19, 14, s);
    m.paddingH = scaleFromReference(10, 14, 8, s);
    m.paddingV = scaleFromReference(7, 9, 6, s);
    m.outerH = scaleFromReference(8, 10, 7, s);
    m.outerV = scaleFromReference(2, 3, 1.5, s);
    m.fontSize = scaleFromReference(11, 13.5, 10.5, s);
    return m;
}

double CategoryNavigationState::centreTarget(int index, double itemExtent, double viewportHeight, double contentHeight)
{
    // With 50 pixel rows, a 400 viewport and 1000 of content, row 10 gives 500 - 175 = 325, while
    // row 1 gives -125 and is clamped to 0.
    const double target = index * itemExtent - (viewportHeight - itemExtent) / 2;
    return std::clamp(target, 0.0, std::max(0.0, contentHeight - viewportHeight));
}

double CategoryNavigationState::chipTarget(int index, double viewportWidth, double contentWidth)
{
    // Chip 3 aims at 300, but with 500 of content in a 300 wide view the limit is 200. Content
    // narrower than the view gives 0.
    return std::clamp(index * 100.0, 0.0, std::max(0.0, contentWidth - viewportWidth));
}

bool CategoryNavigationState::setCategories(const QList<MediaCategory> &categories)
{
    const bool hadFocus = m_focusedId.has_value();
    // Copied before the rows are replaced, because m_focusedId can be cleared below or by a
    // rowFocusChanged call during the rebuild.
    const std::optional<qint64> focused = m_focusedId;
    if (!m_rows.setItems(categories))
        return false;
    if (m_focusedId && m_rows.rowOfId(*m_focusedId) < 0) {
        m_focusedId.reset();
        emit focusedIdChanged();
    }
    // The id is the same, but selectedRow shares this signal and the category may now sit in
    // another row.
    emit selectedIdChanged();
    centreSelected();
    scrollChipsToSelected();
    // The row that had the focus gets it back in the rebuilt list.
    if (hadFocus && focused && m_rows.rowOfId(*focused) >= 0)
        emit rowFocusRequested(m_rows.rowOfId(*focused));
    return true;
}

void CategoryNavigationState::setSelectedId(qint64 id)
{
    if (m_selectedId == id)
        return;
    m_selectedId = id;
    emit selectedIdChanged();
    centreSelected();
    restorePendingFocus();
    // A selection that answers a chip tap leaves the chip row where it is; one from elsewhere
    // drops the remembered chip and scrolls. Either way the memory lasts for one change only.
    if (m_chosenChipId && *m_chosenChipId == id)
        m_chosenChipId.reset();
    else {
        m_chosenChipId.reset();
        scrollChipsToSelected();
    }
}

void CategoryNavigationState::setItemExtent(double extent)
{
    if (qFuzzyCompare(m_itemExtent, extent))
        return;
    m_itemExtent = extent;
    emit geometryChanged();
    // The panel sizes derive from the row height alone, so the other geometry setters don't emit
    // this.
    emit panelMetricsChanged();
}

void CategoryNavigationState::setViewportHeight(double height)
{
    if (qFuzzyCompare(m_viewportHeight, height))
        return;
    m_viewportHeight = height;
    emit geometryChanged();
}

void CategoryNavigationState::setContentHeight(double height)
{
    if (qFuzzyCompare(m_contentHeight, height))
        return;
    m_contentHeight = height;
    emit geometryChanged();
}

void CategoryNavigationState::setViewportWidth(double width)
{
    if (qFuzzyCompare(m_viewportWidth, width))
        return;
    m_viewportWidth = width;
    emit geometryChanged();
}

void CategoryNavigationState::setContentWidth(double width)
{
    if (qFuzzyCompare(m_contentWidth, width))
        return;
    m_contentWidth = width;
    emit geometryChanged();
}

void CategoryNavigationState::selectRow(qint64 id)
{
    const int row = m_rows.rowOfId(id);
    if (row < 0)
        return;
    // Set before selectionRequested, since the screen may answer within that signal and
    // setSelectedId then looks for it.
    m_pendingFocusId = id;
    if (m_focusedId != id) {
        m_focusedId = id;
        emit focusedIdChanged();
    }
    emit rowFocusRequested(row);
    if (m_viewportHeight > 0)
        emit panelScrollRequested(centreTarget(row, m_itemExtent, m_viewportHeight, m_contentHeight));
    emit selectionRequested(id);
}

void CategoryNavigationState::chooseChip(qint64 id)
{
    // Remembered before the signal for the same reason: an answer given inside it must already
    // find the chip, or the row would scroll.
    m_chosenChipId = id;
    emit selectionRequested(id);
    // A choice the screen did not turn into a new selection is forgotten.
    if (m_chosenChipId == m_selectedId)
        m_chosenChipId.reset();
}

// With five rows, Down from row 3 gives 4 and from row 4 gives -1.
int CategoryNavigationState::rowForKey(int row, int key) const
{
    if (row < 0 || row >= m_rows.rowCount())
        return -1;
    if (key == Qt::Key_Up)
        return row > 0 ? row - 1 : -1;
    if (key == Qt::Key_Down)
        return row + 1 < m_rows.rowCount() ? row + 1 : -1;
    return -1;
}

void CategoryNavigationState::rowFocusChanged(qint64 id, bool focused)
{
    if (focused) {
        if (m_focusedId == id)
            return;
        m_focusedId = id;
        emit focusedIdChanged();
    } else if (m_focusedId == id) {
        m_focusedId.reset();
        emit focusedIdChanged();
    }
}

void CategoryNavigationState::viewReady()
{
    centreSelected();
    scrollChipsToSelected();
}

void CategoryNavigationState::centreSelected()
{
    const int row = selectedRow();
    // Before layout the viewport height is 0 and no centre can be worked out; viewReady asks again
    // later.
    if (row < 0 || m_viewportHeight <= 0)
        return;
    emit panelScrollRequested(centreTarget(row, m_itemExtent, m_viewportHeight, m_contentHeight));
}

void CategoryNavigationState::scrollChipsToSelected()
{
    const int row = selectedRow();
    if (row < 0 || m_viewportWidth <= 0)
        return;
    emit chipScrollRequested(chipTarget(row, m_viewportWidth, m_contentWidth));
}

void CategoryNavigationState::restorePendingFocus()
{
    // The focus waits for the selection it belongs to, so another id arriving first leaves it
    // pending.
    if (!m_pendingFocusId || *m_pendingFocusId != m_selectedId)
        return;
    const int row = m_rows.rowOfId(*m_pendingFocusId);
    // Cleared before the signal and even when the row is gone, so one choice restores the focus at
    // most once.
    m_pendingFocusId.reset();
    if (row >= 0)
        emit rowFocusRequested(row);
}

#include "moc_category_navigation_state.cpp"
