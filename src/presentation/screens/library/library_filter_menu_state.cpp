/*
 * Holds what one filter menu shows: a loading, failed or ready status, the offered values and the
 * selection being edited. Genre, language and year indices are shifted by one against their option
 * lists, since item 0 stands for "all"; indexIn() and valueAt() convert both ways. Edits and
 * status changes end in the one changed() signal, on which the bound properties are read again.
 */
#include "presentation/screens/library/library_filter_menu_state.h"

#include <algorithm>

LibraryFilterMenuState::LibraryFilterMenuState(LibraryFilterMenuTexts texts, LibraryFilterSelection working,
                                               QObject *parent)
    : QObject(parent)
    , m_texts(std::move(texts))
    , m_working(std::move(working))
{
    m_working.ratingOptionIndex = std::clamp(m_working.ratingOptionIndex, 0, 3);
}

QStringList LibraryFilterMenuState::withFirst(const QString &first, const QStringList &rest)
{
    QStringList out;
    out.reserve(rest.size() + 1);
    out.append(first);
    out.append(rest);
    return out;
}

int LibraryFilterMenuState::indexIn(const QStringList &list, const std::optional<QString> &value)
{
    if (!value)
        return 0;
    const qsizetype at = list.indexOf(*value);
    // A value at position 2 of the list is item 3 of the field; one that is absent shows as "all".
    return at < 0 ? 0 : int(at) + 1;
}

std::optional<QString> LibraryFilterMenuState::valueAt(const QStringList &list, int index)
{
    // Item 3 reads position 2. Zero, -1 and indices past the end mean no value.
    if (index <= 0 || index > list.size())
        return std::nullopt;
    return list.at(index - 1);
}

void LibraryFilterMenuState::setLoading()
{
    // The options and the working choices stay, so a reload starts from what was picked.
    m_status = Loading;
    m_error.clear();
    emit changed();
}

void LibraryFilterMenuState::setFailed(const QString &message)
{
    m_status = Failed;
    m_error = message;
    emit changed();
}

void LibraryFilterMenuState::setOptions(LibraryFilterOptions options)
{
    m_options = std::move(options);
    const auto keep = [](std::optional<QString> &value, const QStringList &list) {
        if (value && !list.contains(*value))
            value.reset();
    };
    // Checked against the new lists, hence after the move above; a dropped value leaves its field
    // on "all".
    keep(m_working.genre, m_options.genres);
    keep(m_working.language, m_options.languages);
    keep(m_working.year, m_options.years);
    m_status = Ready;
    m_error.clear();
    emit changed();
}

void LibraryFilterMenuState::setEnriching(bool enriching)
{
    if (m_enriching == enriching)
        return;
    m_enriching = enriching;
    emit changed();
}

void LibraryFilterMenuState::chooseGenre(int index)
{
    m_working.genre = valueAt(m_options.genres, index);
    emit changed();
}

void LibraryFilterMenuState::chooseLanguage(int index)
{
    m_working.language = valueAt(m_options.languages, index);
    emit changed();
}

void LibraryFilterMenuState::chooseYear(int index)
{
    m_working.year = valueAt(m_options.years, index);
    emit changed();
}

void LibraryFilterMenuState::chooseRating(int index)
{
    // A missing choice is ignored.
    if (index < 0 || index > 3)
        return;
    m_working.ratingOptionIndex = index;
    emit changed();
}

void LibraryFilterMenuState::retry()
{
    if (m_status != Failed)
        return;
    // Leaving Failed first makes a second call during the reload return above.
    setLoading();
    emit retryRequested();
}

double LibraryFilterMenuState::barFieldWidth(double available)
{
    constexpr double gap = 10;
    // A width of 1000 gives (1000 - 30) / 4 = 242.5 per field, one of 700 gives (700 - 10) / 2 =
    // 345.
    if (available >= 950)
        return (available - 3 * gap) / 4;
    if (available >= 640)
        return (available - gap) / 2;
    return std::max(0.0, available);
}

#include "moc_library_filter_menu_state.cpp"
