#pragma once

// The search session of a library browse screen: the interaction mode, the query being edited
// and the applied one, the category shown before the search. Pure state; the screen state calls
// the controller and repaints from what these operations return.

#include <QString>
#include <QtGlobal>

#include <optional>

enum class LibraryInteractionMode { None, Search, Filters };

class LibrarySearchSession {
public:
    // What the screen shows after applying: the All category (a query) or the remembered one.
    struct Applied {
        QString query;
        // Set: the category to show (virtual id), or none: the controller's own selection.
        std::optional<qint64> virtualCategory;
    };

    [[nodiscard]] LibraryInteractionMode mode() const { return m_mode; }
    [[nodiscard]] const QString &input() const { return m_input; }
    [[nodiscard]] const QString &activeQuery() const { return m_activeQuery; }
    [[nodiscard]] bool isKeyboardOpen() const { return m_keyboardOpen; }
    [[nodiscard]] std::optional<qint64> categoryBeforeSearch() const { return m_categoryBefore; }

    // Search mode opens; the box shows the last applied query again.
    void open(std::optional<qint64> currentCategory);
    // The keyboard may open (search mode, not open already); marks it open.
    bool beginKeyboard();
    // The keyboard closed with `text`; `submitted` applies it.
    void endKeyboard(const std::optional<QString> &text);
    void setInput(const QString &text) { m_input = text; }
    // Backspace: drops the last code point (a surrogate pair as a whole). False on an empty box.
    bool removeLastCharacter();
    // Applies the trimmed input; `allCategory` is the screen's All id, `virtualIds` tell the
    // virtual categories from server ones.
    Applied apply(std::optional<qint64> currentCategory, qint64 allCategory, bool (*isVirtual)(qint64));
    // Whether a session exists, given the controller's search flags.
    [[nodiscard]] bool exists(bool controllerSearching, bool controllerHasResults) const;
    // Clears the session; returns the category to show when `restoreCategory` (see Applied).
    std::optional<qint64> clear(bool restoreCategory, bool (*isVirtual)(qint64));
    // Changes the mode; leaving Search puts the applied query back into the input.
    void setMode(LibraryInteractionMode mode);

    // Drops the last code point of `text`.
    [[nodiscard]] static QString withoutLastCodePoint(const QString &text);

private:
    void remember(std::optional<qint64> currentCategory);
    std::optional<qint64> restore(bool (*isVirtual)(qint64));

    LibraryInteractionMode m_mode = LibraryInteractionMode::None;
    QString m_input;
    QString m_activeQuery;
    bool m_keyboardOpen = false;
    bool m_remembered = false;
    std::optional<qint64> m_categoryBefore;
};
