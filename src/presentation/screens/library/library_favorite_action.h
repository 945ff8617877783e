#pragma once

// The favourite action of a library card (a long press, or OK held for 2 seconds): a bottom
// sheet with the title and "Favorites", the add or remove row and Cancel; the add/remove row
// toggles the title in the favourites; a failure shows its message in the screen's snack bar.
// The new hearts arrive through the favourites controller's state.

#include "core/errors/app_exception.h"
#include "presentation/controllers/favorites_controller.h"
#include "presentation/screens/library/library_traits.h"
#include "presentation/widgets/modal_popups.h"
#include "presentation/widgets/snack_bar_host.h"

#include <QCoroTask>
#include <QPointer>
#include <QQuickItem>

// The sheet's rows for `title`: the header, add ("favorite") or remove ("favorite_border")
// answering true, and Cancel answering false.
[[nodiscard]] ModalBottomSheetRequest libraryFavoriteSheet(const QString &title, bool isFavorite);

[[nodiscard]] QCoro::Task<bool> toggleLibraryFavorite(FavoritesController &favorites, MovieItem item);
[[nodiscard]] QCoro::Task<bool> toggleLibraryFavorite(FavoritesController &favorites, SeriesItem item);

// Runs the whole action; every pointer may go away meanwhile. Completes when the sheet is
// answered and any toggle has ended.
template <typename Item>
QCoro::Task<> runLibraryFavoriteAction(QPointer<QQuickItem> context, Item item, bool isFavorite,
                                       QPointer<FavoritesController> favorites, QPointer<SnackBarHostState> snacks)
{
    if (!context)
        co_return;
    QCoro::Task<std::optional<QVariant>> shown =
        showModalBottomSheet(context, libraryFavoriteSheet(item.title, isFavorite));
    const std::optional<QVariant> answer = co_await std::move(shown);
    if (!answer || !answer->toBool() || !favorites)
        co_return;
    try {
        QCoro::Task<bool> toggling = toggleLibraryFavorite(*favorites, std::move(item));
        co_await std::move(toggling);
    } catch (...) {
        if (snacks)
            snacks->show(userMessageFor(std::current_exception()));
    }
}
