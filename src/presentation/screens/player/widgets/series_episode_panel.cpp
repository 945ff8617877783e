/*
 * Computes where the episode list must scroll so that a chosen row sits in the middle of the
 * panel. The namespace functions do the arithmetic on plain numbers, and SeriesEpisodePanelRules
 * passes them on to QML.
 */
#include "presentation/screens/player/widgets/series_episode_panel.h"

#include <algorithm>
#include <cmath>

namespace SeriesEpisodePanelGeometry {

double edgeSpace(double listHeight) { return std::max(0.0, (listHeight - rowHeight) / 2); }

double contentHeight(int count, double listHeight)
{
    // The last row has no spacing after it: three rows take 3 * 90 - 8 = 262.
    const double rows = count > 0 ? count * rowStride - rowSpacing : 0;
    return 2 * edgeSpace(listHeight) + rows;
}

std::optional<double> scrollTarget(int index, int count, double viewportHeight, double currentOffset)
{
    if (count <= 0)
        return std::nullopt;
    const int row = std::clamp(index, 0, count - 1);
    const double maxOffset = std::max(0.0, contentHeight(count, viewportHeight) - viewportHeight);
    // For a viewport of 400 the edge space is 159, so row 2 gives 159 + 180 + 41 - 200 = 180,
    // which is 2 * 90.
    const double centred = edgeSpace(viewportHeight) + row * rowStride + rowHeight / 2 - viewportHeight / 2;
    const double target = std::clamp(centred, 0.0, maxOffset);
    if (std::abs(target - currentOffset) < 1)
        return std::nullopt;
    return target;
}

} // namespace SeriesEpisodePanelGeometry

SeriesEpisodePanelRules::SeriesEpisodePanelRules(QObject *parent)
    : QObject(parent)
{}

double SeriesEpisodePanelRules::edgeSpace(double listHeight) const
{
    return SeriesEpisodePanelGeometry::edgeSpace(listHeight);
}

QVariant SeriesEpisodePanelRules::scrollTarget(int index, int count, double viewportHeight, double currentOffset) const
{
    const std::optional<double> target =
        SeriesEpisodePanelGeometry::scrollTarget(index, count, viewportHeight, currentOffset);
    // An invalid QVariant is what QML sees as undefined.
    return target ? QVariant(*target) : QVariant();
}

double SeriesEpisodePanelRules::panelWidth(bool tv) const
{
    return tv ? SeriesEpisodePanelGeometry::tvPanelWidth : SeriesEpisodePanelGeometry::panelWidth;
}

#include "moc_series_episode_panel.cpp"
