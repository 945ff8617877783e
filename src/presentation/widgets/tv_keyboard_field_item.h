#pragma once

// The focus and key part of TvKeyboardTextField in the TV interface: one focus stop around a
// read-only text field (`editor`). Key down only, while enabled: Backspace cuts the editor's last
// character (a whole code point) and is consumed even on an empty text; an OK key opens the
// keyboard (`activated`); everything else travels on. Outside the TV mode it is no focus stop
// and handles no keys: the editor is an ordinary field then.

#include "presentation/widgets/tv_focus_item.h"

#include <QPointer>

class TvKeyboardFieldItem : public TvFocusItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QQuickItem *editor READ editor WRITE setEditor NOTIFY editorChanged)
    Q_PROPERTY(bool tvMode READ tvMode WRITE setTvMode NOTIFY tvModeChanged)

public:
    explicit TvKeyboardFieldItem(QQuickItem *parent = nullptr);

    [[nodiscard]] QQuickItem *editor() const { return m_editor; }
    void setEditor(QQuickItem *editor);
    [[nodiscard]] bool tvMode() const { return m_tvMode; }
    void setTvMode(bool tvMode);

    // Cuts the editor's last character and puts the caret at the end.
    Q_INVOKABLE void removeLastCharacter();

signals:
    void editorChanged();
    void tvModeChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateFocusStop();

    QPointer<QQuickItem> m_editor;
    bool m_tvMode = true;
};
