#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

// The screen-layout rules for views. Each takes the asking view (its interface-mode scope decides
// the mode) and the size to judge, so a binding re-evaluates when the size changes:
//     readonly property bool wide: ScreenLayout.useMediaWideSidebarLayout(this, width, height)
// The screen height is the height of the view's window.
class ScreenLayoutRules : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ScreenLayout)
    QML_SINGLETON

public:
    explicit ScreenLayoutRules(QObject *parent = nullptr);

    Q_INVOKABLE bool isLikelyTvViewport(QQuickItem *view, double width, double height) const;
    Q_INVOKABLE bool useMediaWideSidebarLayout(QQuickItem *view, double width, double height) const;
    Q_INVOKABLE bool useMediaSmallPhoneLayout(QQuickItem *view, double width, double height) const;
    Q_INVOKABLE bool useLiveTvThreeColumnBreakpoint(QQuickItem *view, double width, double height) const;
    // Pass the window height so the binding follows it.
    Q_INVOKABLE double tvStandardSidebarItemExtent(QQuickItem *view, double screenHeight) const;
    Q_INVOKABLE double scaleFromReference(double value, double maximum, double minimum, double scale) const;
    Q_INVOKABLE double standardizedTvTextScale(double screenHeight) const;
};
