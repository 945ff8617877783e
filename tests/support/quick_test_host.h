#pragma once

// Hosts inline QML in a window for tests of views: loads it with the Orvane module, shows it,
// and sends key events the way a remote control's keys arrive.

#include <QImage>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QString>

#include <functional>
#include <memory>

class QuickTestHost {
public:
    // Loads `qml` (its root an Item) at `size`; empty root on a load error (see errors()).
    explicit QuickTestHost(const QByteArray &qml, QSize size = {1280, 720});
    // As above; `prepare` runs on the engine before the QML loads (image providers, ...).
    QuickTestHost(const QByteArray &qml, QSize size, const std::function<void(QQmlEngine &)> &prepare);
    ~QuickTestHost();

    [[nodiscard]] QQuickView *view() const { return m_view.get(); }
    [[nodiscard]] QQuickItem *root() const;
    [[nodiscard]] QString errors() const;
    [[nodiscard]] QQuickItem *item(const QString &objectName) const;
    [[nodiscard]] QQuickItem *focused() const;
    [[nodiscard]] QString focusedName() const;

    // The window's current picture. With ORVANE_SCREENSHOT_DIR set it is also saved there as
    // <name>.png (the folder is made when missing), so a run leaves pictures to look at.
    QImage screenshot(const QString &name) const;

    // A press (auto-repeated or not) and, unless `pressOnly`, its release.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {});
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false,
               const QString &text = {});
    void release(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false);

private:
    std::unique_ptr<QQuickView> m_view;
};
