/*
 * Supplies constants and static accessors that templates read through a Traits parameter, as
 * categoryIcon and headerIcon do at the end. Both structs have to offer the same names with
 * compatible types, since a member missing from one breaks the build where a template using it is
 * instantiated with that struct. The labels are looked up on each call, while ids, icon names and
 * the filter text are compile-time constants.
 */
#pragma once

// What the movie and series copies of the library views differ in. The grid models, the
// category views and the favourite action are one implementation over these.

#include "domain/entities/movie_item.h"
#include "domain/entities/series_item.h"
#include "presentation/localization/key_translator.h"
#include "presentation/screens/library/library_card_rules.h"

#include <QString>

#include <optional>

struct MovieScreenTraits {
    using Item = MovieItem;
    // The six category ids of the two structs are all different and negative. Keep a new one
    // distinct within its struct at least, because categoryIcon tells the categories apart by id
    // alone.
    static constexpr qint64 allCategoryId = -990000;
    static constexpr qint64 favoritesCategoryId = -990004;
    static constexpr qint64 recentCategoryId = -990001;
    static constexpr const char *allIcon = "video_collection";
    static constexpr const char *placeholderIcon = "movie";
    static constexpr const char *focusLabelPrefix = "movies_category_";
    static constexpr const char *debugTag = "MoviesScreen";
    // Key and fallback text are stored as a pair here, so whoever shows the message has to do the
    // translation, unlike the functions below, which return translated text.
    static constexpr const char *noFilterMatchKey = "no_movies_match_filters";
    static constexpr const char *noFilterMatchText = "No movies match selected filters.";

    [[nodiscard]] static QString allLabel() { return trKey("all_movies", "All Movies"); }
    [[nodiscard]] static QString emptySearchText()
    {
        return trKey("no_movies_search_match", "No movies match your search across all categories.");
    }
    [[nodiscard]] static QString emptyCategoryText()
    {
        return trKey("no_movies_in_category", "No movies available in this category.");
    }
    [[nodiscard]] static qint64 idOf(const Item &item) { return item.id; }
    [[nodiscard]] static QString titleOf(const Item &item) { return item.title; }
    [[nodiscard]] static QString posterOf(const Item &item) { return item.poster; }
    // The badge is optional, and the rule gets the rating as an optional too, hence the
    // conversion. The series rating is handed over without one.
    [[nodiscard]] static std::optional<QString> ratingBadgeOf(const Item &item)
    {
        return LibraryCardRules::movieRatingBadge(item.rating.toOptional());
    }
};

struct SeriesScreenTraits {
    using Item = SeriesItem;
    static constexpr qint64 allCategoryId = -990003;
    static constexpr qint64 favoritesCategoryId = -990005;
    static constexpr qint64 recentCategoryId = -990002;
    static constexpr const char *allIcon = "tv";
    static constexpr const char *placeholderIcon = "tv";
    static constexpr const char *focusLabelPrefix = "series_category_";
    static constexpr const char *debugTag = "SeriesScreen";
    static constexpr const char *noFilterMatchKey = "no_series_match_filters";
    static constexpr const char *noFilterMatchText = "No series match selected filters.";

    [[nodiscard]] static QString allLabel() { return trKey("all_series", "All Series"); }
    [[nodiscard]] static QString emptySearchText()
    {
        return trKey("no_series_search_match", "No series match your search across all categories.");
    }
    [[nodiscard]] static QString emptyCategoryText()
    {
        return trKey("no_series_in_category", "No series available in this category.");
    }
    [[nodiscard]] static qint64 idOf(const Item &item) { return item.id; }
    [[nodiscard]] static QString titleOf(const Item &item) { return item.title; }
    [[nodiscard]] static QString posterOf(const Item &item) { return item.poster; }
    [[nodiscard]] static std::optional<QString> ratingBadgeOf(const Item &item)
    {
        return LibraryCardRules::seriesRatingBadge(item.rating);
    }
};

namespace LibraryIcons {

// The icon of a category row, chip header or folder header for `categoryId`.
template <typename Traits>
[[nodiscard]] QString categoryIcon(qint64 categoryId, bool selected)
{
    // The three virtual categories keep their icon whether selected or not; selection matters for
    // the folder icons alone. The trait is a char pointer, not a literal, so QStringLiteral cannot
    // be used on it.
    if (categoryId == Traits::allCategoryId)
        return QString::fromLatin1(Traits::allIcon);
    if (categoryId == Traits::favoritesCategoryId)
        return QStringLiteral("favorite");
    if (categoryId == Traits::recentCategoryId)
        return QStringLiteral("history");
    return selected ? QStringLiteral("folder_open") : QStringLiteral("folder");
}

// The folder header's icon: a magnifier for search results, else the category's (an open
// folder for any other id or none).
template <typename Traits>
[[nodiscard]] QString headerIcon(std::optional<qint64> categoryId, bool showsSearchResults)
{
    if (showsSearchResults)
        return QStringLiteral("search");
    // 0 stands for "no category". It equals none of the virtual ids, so it falls through to the
    // last line, where the true argument picks the open folder.
    return categoryIcon<Traits>(categoryId.value_or(0), true);
}

} // namespace LibraryIcons
