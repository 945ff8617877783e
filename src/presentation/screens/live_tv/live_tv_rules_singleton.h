#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The Live TV layout rules for QML bindings: `LiveTvRules.columnWidths(width).categoryWidth`.
// Stateless; every answer comes from live_tv_layout_rules.h.
class LiveTvRulesSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LiveTvRules)
    QML_SINGLETON

public:
    explicit LiveTvRulesSingleton(QObject *parent = nullptr)
        : QObject(parent)
    {}

    // {categoryWidth, channelWidth, rowWidth} for the width inside the outer margin.
    Q_INVOKABLE QVariantMap columnWidths(double width) const;
    Q_INVOKABLE double mobilePlayerHeight(double bodyWidth) const;
    Q_INVOKABLE double headerTextSize(double itemExtent) const;
    Q_INVOKABLE double centeredListInset(double availableHeight, double itemExtent) const;
    // {radius, horizontalPadding, verticalPadding, iconSize, nameTextSize, countTextSize,
    // heartButton, heartIcon}
    Q_INVOKABLE QVariantMap categoryRowMetrics(double itemExtent) const;
    Q_INVOKABLE QVariantMap channelRowMetrics(double itemExtent) const;
    // 0 strong, 1 selected, 2 plain.
    Q_INVOKABLE int rowLook(bool isSelected, bool isCursor, bool panelHasFocus) const;
    Q_INVOKABLE bool marqueeScrolls(bool active, double textWidth, double availableWidth) const;
    Q_INVOKABLE int marqueeCycleMs(double textWidth) const;
    Q_INVOKABLE int marqueePauseMs() const;
    // {spinner, radius, icon}
    Q_INVOKABLE QVariantMap logoMetrics(double size) const;
    Q_INVOKABLE QString chipLabel(const QString &name, int channelCount) const;
    // 0 none, 1 animate, 2 jump.
    Q_INVOKABLE int scrollMotion(double distance) const;
    Q_INVOKABLE double mobileRowExtent() const;
    Q_INVOKABLE double mobileScrollTarget(int row, double originY, double contentHeight, double viewHeight) const;
};
