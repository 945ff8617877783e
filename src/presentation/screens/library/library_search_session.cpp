/*
 * Keeps the typed text apart from the applied query, so editing the input changes no search until
 * apply() trims it and makes it the active query. The first open() or apply() stores the category
 * shown at that moment; the later ones keep it until apply() with blank text or clear() gives it
 * up. The object calls nothing but the isVirtual callback, so the caller has to act on the
 * returned values.
 */
#include "presentation/screens/library/library_search_session.h"

#include <utility>

void LibrarySearchSession::remember(std::optional<qint64> currentCategory)
{
    // The flag is separate from the optional because "no category" is itself a value worth
    // remembering. After open(7), an apply() made while the All category shows still keeps 7.
    if (m_remembered)
        return;
    m_remembered = true;
    m_categoryBefore = currentCategory;
}

std::optional<qint64> LibrarySearchSession::restore(bool (*isVirtual)(qint64))
{
    // Taking the value out empties the memory, so a second restore yields none.
    const std::optional<qint64> taken = std::exchange(m_categoryBefore, std::nullopt);
    m_remembered = false;
    if (taken && isVirtual(*taken))
        return taken;
    return std::nullopt;
}

void LibrarySearchSession::open(std::optional<qint64> currentCategory)
{
    remember(currentCategory);
    m_mode = LibraryInteractionMode::Search;
    m_input = m_activeQuery;
}

bool LibrarySearchSession::beginKeyboard()
{
    if (m_mode != LibraryInteractionMode::Search || m_keyboardOpen)
        return false;
    m_keyboardOpen = true;
    return true;
}

void LibrarySearchSession::endKeyboard(const std::optional<QString> &text)
{
    m_keyboardOpen = false;
    if (text && *text != m_input)
        m_input = *text;
}

QString LibrarySearchSession::withoutLastCodePoint(const QString &text)
{
    if (text.isEmpty())
        return text;
    qsizetype cut = text.size() - 1;
    // For "a" plus an emoji the size is 3: cut goes from 2 to 1 and "a" remains, not half a pair.
    if (cut > 0 && text.at(cut).isLowSurrogate() && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

bool LibrarySearchSession::removeLastCharacter()
{
    if (m_input.isEmpty())
        return false;
    m_input = withoutLastCodePoint(m_input);
    return true;
}

LibrarySearchSession::Applied LibrarySearchSession::apply(std::optional<qint64> currentCategory, qint64 allCategory,
                                                          bool (*isVirtual)(qint64))
{
    const QString query = m_input.trimmed();
    // Must precede restore() below: a blank apply without open() then hands back the current
    // category.
    remember(currentCategory);
    m_activeQuery = query;
    m_mode = query.isEmpty() ? LibraryInteractionMode::None : LibraryInteractionMode::Search;
    if (!query.isEmpty())
        return {query, allCategory};
    return {query, restore(isVirtual)};
}

bool LibrarySearchSession::exists(bool controllerSearching, bool controllerHasResults) const
{
    return m_mode == LibraryInteractionMode::Search || !m_input.isEmpty() || !m_activeQuery.isEmpty() ||
           m_remembered || controllerSearching || controllerHasResults;
}

std::optional<qint64> LibrarySearchSession::clear(bool restoreCategory, bool (*isVirtual)(qint64))
{
    m_keyboardOpen = false;
    // Filters mode survives a clear.
    if (m_mode == LibraryInteractionMode::Search)
        m_mode = LibraryInteractionMode::None;
    m_input.clear();
    m_activeQuery.clear();
    if (restoreCategory)
        return restore(isVirtual);
    m_categoryBefore.reset();
    m_remembered = false;
    return std::nullopt;
}

void LibrarySearchSession::setMode(LibraryInteractionMode mode)
{
    if (mode == m_mode)
        return;
    if (m_mode == LibraryInteractionMode::Search)
        m_input = m_activeQuery;
    m_mode = mode;
}
