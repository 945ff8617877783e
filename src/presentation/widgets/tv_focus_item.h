#pragma once

// The focus and key part of TvFocusable (TvFocusable.qml draws it): one focus stop that reacts
// to the OK keys, taps and long presses, and reports whether it, or something inside it, has
// focus. The caller's own key handler is `Keys.onPressed` on the element: it is asked first.
//
// Handlers: `onTapped` (or `onPressed` when nothing handles tapped) for taps; `onActivated`
// for the OK keys, or the tap handler when nothing handles activated; `onLongPressed`.

#include <QMetaObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class TvFocusItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool autofocus READ autofocus WRITE setAutofocus NOTIFY autofocusChanged)
    Q_PROPERTY(bool tvFocused READ tvFocused NOTIFY tvFocusedChanged)

public:
    explicit TvFocusItem(QQuickItem *parent = nullptr);

    [[nodiscard]] bool autofocus() const { return m_autofocus; }
    void setAutofocus(bool autofocus);
    // True while the element or something inside it has active focus.
    [[nodiscard]] bool tvFocused() const { return m_tvFocused; }

    // Pointer input from the view; both do nothing while disabled or below an open modal dialog.
    Q_INVOKABLE void tap();
    Q_INVOKABLE void longPress();
    // The OK action; nothing while disabled.
    Q_INVOKABLE void activate();

signals:
    void autofocusChanged();
    void tvFocusedChanged(bool focused);
    void pressed();
    void tapped();
    void activated();
    void longPressed();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void updateFocused();
    void takeAutofocusIfFree();
    void watchWindow(QQuickWindow *window);

    QMetaObject::Connection m_windowFocus;
    // The activation key whose press this element had (0: none); its repeats activate again.
    int m_activationKeyDown = 0;
    bool m_autofocus = false;
    bool m_tvFocused = false;
};
