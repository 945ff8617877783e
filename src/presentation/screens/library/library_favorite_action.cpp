/*
 * Builds the sheet that asks about a favourite and forwards the confirmed change to the
 * controller, with one overload per kind of title so that a template can call either by the same
 * name.
 */
#include "presentation/screens/library/library_favorite_action.h"

#include "presentation/localization/key_translator.h"

ModalBottomSheetRequest libraryFavoriteSheet(const QString &title, bool isFavorite)
{
    ModalBottomSheetRequest sheet;
    // Add and remove both answer true, because the action is a toggle; isFavorite only picks the
    // icon and the label.
    sheet.rows = {
        {QString(), title, trKey("favorites", "Favorites"), std::nullopt},
        isFavorite ? ModalSheetRow{QStringLiteral("favorite_border"),
                                   trKey("remove_from_favorites", "Remove from favorites"), QString(), QVariant(true)}
                   : ModalSheetRow{QStringLiteral("favorite"), trKey("add_to_favorites", "Add to favorites"), QString(),
                                   QVariant(true)},
        {QStringLiteral("close"), trKey("cancel", "Cancel"), QString(), QVariant(false)},
    };
    return sheet;
}

QCoro::Task<bool> toggleLibraryFavorite(FavoritesController &favorites, MovieItem item)
{
    // Not a coroutine itself: the controller's task is handed on, and its outcome reaches whoever
    // awaits it.
    return favorites.toggleMovie(std::move(item));
}

QCoro::Task<bool> toggleLibraryFavorite(FavoritesController &favorites, SeriesItem item)
{
    return favorites.toggleSeries(std::move(item));
}
