/*
 * Decides when the element around a text field is a focus stop, and turns TV keys into edits or an
 * activation. Changes of TV mode or of the enabled state end in updateFocusStop; key presses
 * either cut the editor's text through its properties or go to the inherited activate.
 */
#include "presentation/widgets/tv_keyboard_field_item.h"

#include "presentation/utils/tv_remote_key_matcher.h"
#include "presentation/widgets/tv_keyboard_model.h"

#include <QKeyEvent>

TvKeyboardFieldItem::TvKeyboardFieldItem(QQuickItem *parent)
    : TvFocusItem(parent)
{
    updateFocusStop();
}

void TvKeyboardFieldItem::setEditor(QQuickItem *editor)
{
    if (m_editor == editor)
        return;
    m_editor = editor;
    emit editorChanged();
}

void TvKeyboardFieldItem::setTvMode(bool tvMode)
{
    if (m_tvMode == tvMode)
        return;
    m_tvMode = tvMode;
    updateFocusStop();
    emit tvModeChanged();
}

void TvKeyboardFieldItem::updateFocusStop()
{
    const bool stop = m_tvMode && isEnabled();
    // Leaving the TV mode with focus here hands it to the now editable field first.
    if (!stop && hasActiveFocus() && m_editor && !m_tvMode)
        m_editor->forceActiveFocus(Qt::OtherFocusReason);
    if (!stop && hasActiveFocus())
        return;
    setActiveFocusOnTab(stop);
}

void TvKeyboardFieldItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    // The base class makes an enabled item a tab stop again, so updateFocusStop has to run after
    // it to undo that outside the TV mode.
    TvFocusItem::itemChange(change, value);
    if (change == ItemEnabledHasChanged)
        updateFocusStop();
}

void TvKeyboardFieldItem::removeLastCharacter()
{
    if (!m_editor)
        return;
    const QString text = m_editor->property("text").toString();
    if (text.isEmpty())
        return;
    const QString cut = tv_keyboard::withoutLastCharacter(text);
    m_editor->setProperty("text", cut);
    // Set after the text, so that the position lies within it.
    m_editor->setProperty("cursorPosition", int(cut.size()));
}

void TvKeyboardFieldItem::keyPressEvent(QKeyEvent *event)
{
    const auto key = TvKeyEvent::fromQt(*event);
    // Repeats are left out, so a held Backspace cuts one character and a held OK activates once.
    if (!key || !m_tvMode || !isEnabled() || key->kind != TvKeyKind::Down) {
        event->ignore();
        return;
    }
    if (tv_keyboard::isBackspaceEvent(*key)) {
        removeLastCharacter();
        event->accept();
        return;
    }
    if (TvRemoteKeyMatcher::isActivateEvent(*key)) {
        activate();
        event->accept();
        return;
    }
    event->ignore();
}

#include "moc_tv_keyboard_field_item.cpp"
