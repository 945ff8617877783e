#pragma once

#include "core/utils/async_serial_queue.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/shared_task.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/async_controller.h"
#include "presentation/controllers/controller_handle.h"
#include "presentation/controllers/library_view_states.h"

#include <QCoroTask>

#include <memory>

class FavoritesStorage;

// The device's favourite live channels, movies and series (newest first, at most 50 each, one
// entry per id), kept in the favourites store. A change is published at once and then written;
// writes run one at a time and each writes the newest lists, so the store ends up with the last
// state also when changes overlap or follow clearAll(). UI thread only.
class FavoritesController : public AsyncController<FavoritesViewState> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through FavoritesControllerHandle")
public:
    FavoritesController();
    ~FavoritesController() override;

    // True when the item was added, false when it was removed. Fails when the write fails (the
    // published state keeps the change).
    QCoro::Task<bool> toggleMovie(MovieItem movie);
    QCoro::Task<bool> toggleSeries(SeriesItem series);
    QCoro::Task<bool> toggleLiveChannel(LegacyLiveChannel channel);
    // Publishes no favourites, then deletes the three stored lists.
    QCoro::Task<> clearAll();

    [[nodiscard]] Q_INVOKABLE bool isMovieFavorite(qint64 movieId) const;
    [[nodiscard]] Q_INVOKABLE bool isSeriesFavorite(qint64 seriesId) const;

protected:
    QCoro::Task<FavoritesViewState> build(Ref ref) override;

private:
    template <typename Record, typename Item>
    QCoro::Task<bool> toggle(QList<Record> FavoritesViewState::*list, Item item);
    QCoro::Task<FavoritesViewState> stateOrLoad();
    QCoro::Task<> persist();
    [[nodiscard]] std::shared_ptr<FavoritesStorage> storage() const;
    static QCoro::Task<FavoritesViewState> load(std::shared_ptr<FavoritesStorage> storage);

    AsyncSerialQueue m_writes;
    SharedTask<FavoritesViewState> m_loading;
    LifetimeGuard m_guard;
};

extern const AsyncNotifierProvider<FavoritesController> favoritesControllerProvider;

class FavoritesControllerHandle : public ControllerHandle {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FavoritesController *controller READ controller NOTIFY controllerChanged)
public:
    [[nodiscard]] FavoritesController *controller() const { return controllerAs<FavoritesController>(); }
    explicit FavoritesControllerHandle(QObject *parent = nullptr)
        : ControllerHandle(favoritesControllerProvider, parent)
    {}
};
