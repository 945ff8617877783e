/*
 * Turns key presses on a row of section tiles into activate, move or ignore decisions, and picks
 * tile sizes from the page height. The free functions hold the rules and keep no state; the QML
 * object stores the current rules and layout, passes each key through them and flattens the result
 * into a map. Setters signal only on a real change, so bindings are not re-evaluated needlessly.
 */
#include "presentation/screens/startup/section_tile_rules.h"

#include <QColor>

#include <algorithm>

bool isSectionActivationKey(TvLogicalKey key)
{
    switch (key) {
    case TvLogicalKey::Select:
    case TvLogicalKey::Enter:
    case TvLogicalKey::NumpadEnter:
    case TvLogicalKey::Space:
    case TvLogicalKey::GameButtonA: return true;
    default: return false;
    }
}

std::optional<int> resolveNextSectionFocusIndex(TvLogicalKey key, int index, int count, bool rightToLeft)
{
    if (key != TvLogicalKey::ArrowLeft && key != TvLogicalKey::ArrowRight)
        return std::nullopt;
    // The inequality acts as an exclusive or: Left in left-to-right text and Right in
    // right-to-left text both step back. From index 2, Right gives 3 normally and 1 when mirrored.
    const bool previous = (key == TvLogicalKey::ArrowLeft) != rightToLeft;
    const int target = previous ? index - 1 : index + 1;
    if (target < 0)
        return 0;
    // With four tiles, Right on index 3 computes 4 and comes back as 3. A count of 0 yields -1
    // here, which decideSectionKey rejects.
    if (target > count - 1)
        return count - 1;
    return target;
}

SectionKeyDecision decideSectionKey(const TvKeyEvent &event, int index, SectionKeyRules rules)
{
    SectionKeyDecision decision;
    if (event.kind != TvKeyKind::Down)
        return decision;
    if (isSectionActivationKey(event.logicalKey)) {
        decision.handled = true;
        // The key is consumed even while not ready, so it does nothing here and is not passed on
        // either.
        decision.activate = rules.ready;
        return decision;
    }
    const std::optional<int> target =
        resolveNextSectionFocusIndex(event.logicalKey, index, rules.count, rules.rightToLeft);
    // The range test matters for an empty row, where clamping can still return 0 or -1. Arrows
    // pressed before ready stay unhandled, unlike the activation keys.
    if (!target || !rules.ready || *target < 0 || *target >= rules.count)
        return decision;
    decision.handled = true;
    // At either end the clamped target equals the index: the arrow is still consumed, but no focus
    // move is reported.
    if (*target != index)
        decision.focusIndex = target;
    return decision;
}

OrvaneLauncherTileLayout OrvaneLauncherTileLayout::fromViewport(qreal height)
{
    // Bounds are exclusive: 759 takes the smallest set, 760 the middle one and 860 the largest.
    // The values fill the struct in declaration order, so reordering its fields would silently
    // swap sizes.
    if (height < 760)
        return {136, 108, 6, 6, 14, 10, 10, 10, 12};
    if (height < 860)
        return {148, 116, 8, 8, 18, 14, 14, 14, 16};
    return {168, 126, 8, 8, 22, 14, 14, 14, 16};
}

SectionTiles::SectionTiles(QObject *parent)
    : QObject(parent)
{}

QVariantList SectionTiles::actions()
{
    struct Row {
        const char *key;
        const char *label;
        const char *icon;
        QRgb accent;
        const char *glyph;
    };
    static const Row rows[] = {
        {"live_tv", "Live TV", "qrc:/Orvane/assets/images/icons/tv.png", 0xFF27D6F7u, "tv"},
        {"movies", "Movies", "qrc:/Orvane/assets/images/icons/movies.png", 0xFF2C7DFFu, "movies"},
        {"series", "Series", "qrc:/Orvane/assets/images/icons/series.png", 0xFFFF4FA3u, "series"},
        {"settings", "Settings", "qrc:/Orvane/assets/images/icons/settings.png", 0xFF9C5CFFu, "settings"},
    };
    QVariantList list;
    int index = 0;
    for (const Row &row : rows) {
        // The index follows the row order, so moving a row also changes the index its section is
        // known by.
        list.append(QVariantMap{{QStringLiteral("index"), index++},
                                {QStringLiteral("key"), QString::fromLatin1(row.key)},
                                {QStringLiteral("label"), QString::fromLatin1(row.label)},
                                {QStringLiteral("icon"), QString::fromLatin1(row.icon)},
                                {QStringLiteral("accent"), QColor::fromRgba(row.accent)},
                                {QStringLiteral("glyph"), QString::fromLatin1(row.glyph)}});
    }
    return list;
}

void SectionTiles::setRightToLeft(bool rightToLeft)
{
    if (m_rules.rightToLeft == rightToLeft)
        return;
    m_rules.rightToLeft = rightToLeft;
    emit rulesChanged();
}

void SectionTiles::setReady(bool ready)
{
    if (m_rules.ready == ready)
        return;
    m_rules.ready = ready;
    emit rulesChanged();
}

void SectionTiles::setViewportHeight(qreal height)
{
    if (qFuzzyCompare(m_viewportHeight, height))
        return;
    m_viewportHeight = height;
    // The layout is replaced before the signal, so bindings that re-read the metrics see the new
    // set.
    m_layout = OrvaneLauncherTileLayout::fromViewport(height);
    emit layoutChanged();
}

QVariantMap SectionTiles::decide(int key, int modifiers, bool autoRepeat, quint32 nativeScanCode, const QString &text,
                                 int index) const
{
    QVariantMap result{
        {QStringLiteral("handled"), false}, {QStringLiteral("activate"), false}, {QStringLiteral("focusIndex"), -1}};
    const std::optional<TvKeyEvent> event =
        TvKeyEvent::fromQt(true, key, Qt::KeyboardModifiers(modifiers), autoRepeat, nativeScanCode, text);
    if (!event)
        return result;
    const SectionKeyDecision decision = decideSectionKey(*event, index, m_rules);
    result[QStringLiteral("handled")] = decision.handled;
    result[QStringLiteral("activate")] = decision.activate;
    // The map carries a plain int, so -1 stands for staying put; 0 would be a real tile.
    result[QStringLiteral("focusIndex")] = decision.focusIndex.value_or(-1);
    return result;
}

int SectionTiles::columnsFor(qreal width) const
{
    const qreal step = m_layout.tileWidth + m_layout.tileSpacing;
    // A row of n tiles has n-1 gaps, so one spacing is added to the width before dividing. With
    // 168-wide tiles and 22 spacing, 738 gives 760 / 190 = 4, while 737 truncates to 3.
    const int fit = int((width + m_layout.tileSpacing) / step);
    // Narrow widths still get one column, and wide ones never more than there are tiles.
    return std::clamp(fit, 1, m_rules.count);
}

#include "moc_section_tile_rules.cpp"
