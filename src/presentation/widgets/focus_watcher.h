#pragma once

// An item that never takes focus and reports whether active focus lies on it or inside it.

#include <QMetaObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class FocusWatcher : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool containsFocus READ containsFocus NOTIFY containsFocusChanged)

public:
    explicit FocusWatcher(QQuickItem *parent = nullptr);

    [[nodiscard]] bool containsFocus() const { return m_containsFocus; }

signals:
    void containsFocusChanged(bool focused);

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void watchWindow(QQuickWindow *window);
    void update();

    QMetaObject::Connection m_windowFocus;
    bool m_containsFocus = false;
};
