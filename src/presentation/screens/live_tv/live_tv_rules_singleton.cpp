/*
 * Forwards QML calls to the calculations and constants in LiveTvLayout and repacks the answers
 * into types a binding can read. Structs become QVariantMaps, whose string keys QML reads as
 * properties, and enums become plain ints. No object state is involved, so an answer depends on
 * the arguments alone.
 */
#include "presentation/screens/live_tv/live_tv_rules_singleton.h"

#include "presentation/screens/live_tv/live_tv_layout_rules.h"

namespace {

// Category and channel rows share this conversion, so both maps carry the same keys. QML looks the
// keys up by name at run time: a renamed key gives undefined there instead of a build error, so
// the bindings must change with it.
QVariantMap rowMap(const LiveTvLayout::TvRowMetrics &m)
{
    return {{QStringLiteral("radius"), m.radius},
            {QStringLiteral("horizontalPadding"), m.horizontalPadding},
            {QStringLiteral("verticalPadding"), m.verticalPadding},
            {QStringLiteral("iconSize"), m.iconSize},
            {QStringLiteral("nameTextSize"), m.nameTextSize},
            {QStringLiteral("countTextSize"), m.countTextSize},
            {QStringLiteral("heartButton"), m.heartButton},
            {QStringLiteral("heartIcon"), m.heartIcon}};
}

} // namespace

QVariantMap LiveTvRulesSingleton::columnWidths(double width) const
{
    const auto widths = LiveTvLayout::TvColumnWidths::resolve(width);
    // rowWidth is computed from the same resolved pair that is returned beside it, so the three
    // values belong together for one width.
    return {{QStringLiteral("categoryWidth"), widths.categoryWidth},
            {QStringLiteral("channelWidth"), widths.channelWidth},
            {QStringLiteral("rowWidth"), LiveTvLayout::tvColumnsRowWidth(width, widths)}};
}

double LiveTvRulesSingleton::mobilePlayerHeight(double bodyWidth) const
{
    return LiveTvLayout::mobilePlayerHeight(bodyWidth);
}

double LiveTvRulesSingleton::headerTextSize(double itemExtent) const
{
    return LiveTvLayout::tvHeaderTextSize(itemExtent);
}

double LiveTvRulesSingleton::centeredListInset(double availableHeight, double itemExtent) const
{
    return LiveTvLayout::centeredListInset(availableHeight, itemExtent);
}

QVariantMap LiveTvRulesSingleton::categoryRowMetrics(double itemExtent) const
{
    return rowMap(LiveTvLayout::tvCategoryRowMetrics(itemExtent));
}

QVariantMap LiveTvRulesSingleton::channelRowMetrics(double itemExtent) const
{
    return rowMap(LiveTvLayout::tvChannelRowMetrics(itemExtent));
}

int LiveTvRulesSingleton::rowLook(bool isSelected, bool isCursor, bool panelHasFocus) const
{
    // The cast exposes the enumerator's numeric value. QML compares it with the numbers listed in
    // the header, so reordering the enum changes what the bindings mean.
    return int(LiveTvLayout::tvRowLook(isSelected, isCursor, panelHasFocus));
}

bool LiveTvRulesSingleton::marqueeScrolls(bool active, double textWidth, double availableWidth) const
{
    return LiveTvLayout::marqueeScrolls(active, textWidth, availableWidth);
}

int LiveTvRulesSingleton::marqueeCycleMs(double textWidth) const { return LiveTvLayout::marqueeCycleMs(textWidth); }

int LiveTvRulesSingleton::marqueePauseMs() const { return LiveTvLayout::marqueePauseMs; }

QVariantMap LiveTvRulesSingleton::logoMetrics(double size) const
{
    const auto m = LiveTvLayout::channelLogoMetrics(size);
    return {
        {QStringLiteral("spinner"), m.spinner}, {QStringLiteral("radius"), m.radius}, {QStringLiteral("icon"), m.icon}};
}

QString LiveTvRulesSingleton::chipLabel(const QString &name, int channelCount) const
{
    // The rule takes a whole aggregate, so a temporary one is filled in: name and count come from
    // the caller, the other two fields are fixed.
    return LiveTvLayout::chipLabel({QString(), name, channelCount, false});
}

int LiveTvRulesSingleton::scrollMotion(double distance) const
{
    // Numeric like rowLook(): the enum's order is part of the contract with QML.
    return int(LiveTvLayout::mobileScrollMotion(distance));
}

double LiveTvRulesSingleton::mobileRowExtent() const { return LiveTvLayout::mobileChannelRowExtent; }

double LiveTvRulesSingleton::mobileScrollTarget(int row, double originY, double contentHeight, double viewHeight) const
{
    return LiveTvLayout::mobileScrollTarget(row, originY, contentHeight, viewHeight);
}

#include "moc_live_tv_rules_singleton.cpp"
