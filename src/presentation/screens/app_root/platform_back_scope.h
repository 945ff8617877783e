#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Back outside the TV interface: the platform's back key (Qt::Key_Back, Android's back button)
// and Escape on desktops go to the navigator of the focused element, or, when nothing inside
// has focus, to the innermost navigator on screen; a dialog is closed. A focus scope that holds
// focus while nothing below has it. In the TV interface the TV key handling inside does this.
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
