#pragma once

// The TV key handling around the application's navigator. Outside the TV mode it does nothing.
// In the TV mode it is a focus scope that holds focus while no element has it, and it handles
// the keys nothing below consumed:
// - the shortcut table (key down and repeat, no modifier): Select, Enter, Numpad Enter, Space,
//   Game Button A run the focused element's activate action when it offers one; the arrows
//   move focus that way (no fallback), except while a text input has focus;
// - then, on key down only and never while a text input has focus: platform back keys are left
//   to the platform; back asks the navigator of the focused element to maybe-pop (a dialog is
//   closed); other direction keys move focus that way or to the next/previous element; OK keys
//   are consumed; anything else travels on.
// Keys whose focus lies in a dialog (popups sit above the navigators, outside this item) reach
// it through a filter on the window (see eventFilter); there a platform back that the dialog did
// not take closes the dialog, since the platform's back handling around this scope is out of
// the popup's reach.

#include "presentation/utils/tv_remote_key_matcher.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class TvShortcutScope : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool tvMode READ tvMode WRITE setTvMode NOTIFY tvModeChanged)

public:
    explicit TvShortcutScope(QQuickItem *parent = nullptr);
    ~TvShortcutScope() override;

    [[nodiscard]] bool tvMode() const { return m_tvMode; }
    void setTvMode(bool tvMode);

    // True when the key was consumed.
    bool handleKey(QKeyEvent *event);

    // The focus item is, or lies inside, an editable text.
    [[nodiscard]] static bool isTextInputFocused(const QQuickItem *focused);
    // Asks the navigator (or dialog) that encloses `from` to go back; true when there was one.
    // When `from` holds navigators on screen (focus rests on a container), the innermost one is
    // asked instead.
    static bool dispatchBackRoute(QQuickItem *from);
    // The navigator on screen below `under` that holds no other navigator on screen.
    [[nodiscard]] static class AppNavigator *innermostNavigator(QQuickItem *under);

signals:
    void tvModeChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attachTo(QQuickWindow *window);
    [[nodiscard]] QQuickItem *focusedItem() const;
    bool moveFocus(TvDirection direction, bool fallback);
    static bool invokeActivateAction(QQuickItem *focused);
    static bool platformBackInDialog(QKeyEvent *event, QQuickItem *focused);

    QPointer<QQuickWindow> m_filteredWindow;
    bool m_tvMode = true;
};
