#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The geometry of the series player's episode panel. Rows are 82 high and 8 apart, so row i
// starts at i * 90 of the list's content; the content keeps (H - 82) / 2 free above the first and
// below the last row (none when H is below 82), and the fixed frame is centred in the list area,
// where a row lies when the list is scrolled to i * 90. Offsets count from the top of the content,
// its free space included.
namespace SeriesEpisodePanelGeometry {

inline constexpr double rowHeight = 82;
inline constexpr double rowSpacing = 8;
inline constexpr double rowStride = rowHeight + rowSpacing;
inline constexpr double sideInset = 10;
inline constexpr double tvPanelWidth = 360;
inline constexpr double panelWidth = 280;

// The free space above the first row and below the last, for a list area `listHeight` high.
[[nodiscard]] double edgeSpace(double listHeight);
// The height of the content: the rows and the free space around them.
[[nodiscard]] double contentHeight(int count, double listHeight);
// The offset that puts the middle of row `index` (clamped into the list) in the middle of a
// viewport `viewportHeight` high, clamped into the scroll range; none when the list is empty or
// the list is already less than 1 away from it.
[[nodiscard]] std::optional<double> scrollTarget(int index, int count, double viewportHeight, double currentOffset);

} // namespace SeriesEpisodePanelGeometry

// The geometry above for the panel's QML.
class SeriesEpisodePanelRules : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(EpisodePanelRules)
    QML_SINGLETON

    Q_PROPERTY(double rowHeight READ rowHeight CONSTANT)
    Q_PROPERTY(double rowSpacing READ rowSpacing CONSTANT)
    Q_PROPERTY(double sideInset READ sideInset CONSTANT)

public:
    explicit SeriesEpisodePanelRules(QObject *parent = nullptr);

    [[nodiscard]] static double rowHeight() { return SeriesEpisodePanelGeometry::rowHeight; }
    [[nodiscard]] static double rowSpacing() { return SeriesEpisodePanelGeometry::rowSpacing; }
    [[nodiscard]] static double sideInset() { return SeriesEpisodePanelGeometry::sideInset; }

    Q_INVOKABLE double edgeSpace(double listHeight) const;
    // The offset to scroll to, or undefined when no scroll is due.
    Q_INVOKABLE QVariant scrollTarget(int index, int count, double viewportHeight, double currentOffset) const;
    // 360 in the TV interface, 280 otherwise.
    Q_INVOKABLE double panelWidth(bool tv) const;
};
