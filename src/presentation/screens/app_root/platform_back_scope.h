#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The platform's back handling: the platform's back key (Qt::Key_Back: Android's back button,
// a remote's Back, Browser Back, XF86Back) and, outside the TV interface, Escape go to the
// navigator of the focused element, or, when nothing inside has focus, to the innermost
// navigator on screen; a dialog is closed. A focus scope that holds focus while nothing below
// has it. It is active in both interfaces: the TV key handling inside leaves the platform's back
// key to it and handles Escape and the other back keys itself.
class PlatformBackScope : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)

public:
    explicit PlatformBackScope(QQuickItem *parent = nullptr);

    [[nodiscard]] bool isActive() const { return m_active; }
    void setActive(bool active);

    // True when a navigator or a dialog took the request.
    bool goBack();

    // The navigator on screen that holds no other navigator on screen.
    [[nodiscard]] static class AppNavigator *innermostNavigator(QQuickItem *under);

signals:
    void activeChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_active = false;
};
