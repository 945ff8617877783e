#pragma once

// The key rules of an open drop-down menu (AppDropdownField.qml): Up and Down move the
// highlighted option (held keys repeat; stops at both ends), OK chooses it, back closes the menu
// without a choice, Left and Right stay inside. Key-ups are swallowed so a held OK that opened
// the menu does not choose on its release.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

struct TvKeyEvent;

class DropdownMenuCursor : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    Q_PROPERTY(int highlightedIndex READ highlightedIndex WRITE setHighlightedIndex NOTIFY highlightedIndexChanged)

public:
    enum Action { Ignored, Consumed, Moved, Chosen, Dismissed };
    Q_ENUM(Action)

    explicit DropdownMenuCursor(QObject *parent = nullptr)
        : QObject(parent)
    {}

    [[nodiscard]] int count() const { return m_count; }
    void setCount(int count);
    [[nodiscard]] int highlightedIndex() const { return m_highlighted; }
    // Clamped to the options; -1 only while there are none.
    void setHighlightedIndex(int index);

    [[nodiscard]] Action handleKey(const TvKeyEvent &event);
    // QML's form: the fields of a key event.
    Q_INVOKABLE int handleKeyEvent(bool pressed, int key, int modifiers, bool autoRepeat, quint32 nativeScanCode,
                                   const QString &text);

signals:
    void countChanged();
    void highlightedIndexChanged();

private:
    int m_count = 0;
    int m_highlighted = -1;
};
