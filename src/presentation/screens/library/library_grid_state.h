#pragma once

// The C++ side of a library poster grid (LibraryPosterGrid.qml): the list model the grid shows,
// the favourite ids the hearts read, the layout, the one OK-press tracker, the remembered
// focused title and whether posters load (not while the grid flicks fast). The movie and series
// grids are one template over their traits:
//
//     MovieGridState grid;                       // owned by the screen
//     grid.setItems(state.movies);               // a new list only when the source changes
//     grid.followFavorites(favoritesController); // hearts from the favourite ids
//     connect(&grid, &LibraryGridState::openRequested, ...);

#include "domain/entities/media_category.h"
#include "platform/state/shared_list_model.h"
#include "presentation/controllers/library_view_states.h"
#include "presentation/models/title_rows.h"
#include "presentation/screens/library/library_card_press_tracker.h"
#include "presentation/screens/library/library_traits.h"

#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <utility>

class FavoritesController;

// The favourite ids of one library. Cards read `contains(id)` and bind `revision`, so a change
// redraws the shown hearts without touching the grid's rows.
class FavoriteIdSet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a library grid")

    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    explicit FavoriteIdSet(QObject *parent = nullptr)
        : QObject(parent)
    {}

    [[nodiscard]] int revision() const { return m_revision; }
    [[nodiscard]] Q_INVOKABLE bool contains(qint64 id) const { return m_ids.contains(id); }
    [[nodiscard]] const QSet<qint64> &ids() const { return m_ids; }
    void setIds(QSet<qint64> ids);

signals:
    void revisionChanged();

private:
    QSet<qint64> m_ids;
    int m_revision = 0;
};

// The rows of a grid: the titles of one list, or some rows of one, reset only when handed
// another list or rows object. It reads the titles through the rows; nothing is copied.
class LibraryGridModelBase : public SharedListModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a library grid")

public:
    enum Role { TitleIdRole = Qt::UserRole + 1, TitleRole, PosterRole, RatingBadgeRole };

    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    // The row of the title `id`, or -1.
    [[nodiscard]] Q_INVOKABLE virtual int rowOfId(qint64 id) const = 0;
    // The id at `row`, or none.
    [[nodiscard]] virtual std::optional<qint64> idAt(int row) const = 0;

protected:
    using SharedListModelBase::SharedListModelBase;
};

template <typename Traits>
class LibraryGridModel final : public LibraryGridModelBase {
public:
    using Item = typename Traits::Item;
    explicit LibraryGridModel(QObject *parent = nullptr)
        : LibraryGridModelBase(parent)
    {}

    // True when the model was reset.
    bool setItems(const TitleRows<Item> &items)
    {
        if (items.isSameAs(m_items))
            return false;
        const auto before = m_items.size();
        beginResetModel();
        TitleRows<Item> previous = std::exchange(m_items, items);
        endResetModel();
        if (before != m_items.size())
            emit countChanged();
        // A big list (a server's search reply, a category) whose last holder is this model is
        // freed on a worker.
        if (previous.source().size() >= kReleaseListOffThreadFrom)
            releaseOffThread(std::move(previous));
        return true;
    }
    [[nodiscard]] const TitleRows<Item> &rows() const { return m_items; }
    // The shown titles as a list (the shown list itself when the grid shows a whole list).
    [[nodiscard]] QList<Item> items() const { return m_items.toList(); }

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_items.size())
            return {};
        const Item &item = m_items.at(index.row());
        switch (role) {
        case TitleIdRole: return Traits::idOf(item);
        case TitleRole: return Traits::titleOf(item);
        case PosterRole: return Traits::posterOf(item);
        case RatingBadgeRole: return Traits::ratingBadgeOf(item).value_or(QString());
        default: return {};
        }
    }
    [[nodiscard]] int rowOfId(qint64 id) const override
    {
        for (qsizetype i = 0; i < m_items.size(); ++i)
            if (Traits::idOf(m_items.at(i)) == id)
                return int(i);
        return -1;
    }
    [[nodiscard]] std::optional<qint64> idAt(int row) const override
    {
        if (row < 0 || row >= m_items.size())
            return std::nullopt;
        return Traits::idOf(m_items.at(row));
    }

protected:
    [[nodiscard]] int itemCount() const override { return int(m_items.size()); }

private:
    TitleRows<Item> m_items;
};

class LibraryGridState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use MovieGridState or SeriesGridState")

    Q_PROPERTY(LibraryGridModelBase *model READ model CONSTANT)
    Q_PROPERTY(FavoriteIdSet *favoriteIds READ favoriteIds CONSTANT)
    Q_PROPERTY(LibraryCardPressTracker *pressTracker READ pressTracker CONSTANT)
    Q_PROPERTY(QString placeholderIcon READ placeholderIcon CONSTANT)
    // Inputs.
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool smallPhoneLayout READ smallPhoneLayout WRITE setSmallPhoneLayout NOTIFY layoutChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY emptyTextChanged)
    // Empty: the library's own text.
    Q_PROPERTY(QString emptyMessage READ emptyMessage WRITE setEmptyMessage NOTIFY emptyTextChanged)
    // The grid's vertical flick velocity (pixels per second).
    Q_PROPERTY(double flickVelocity READ flickVelocity WRITE setFlickVelocity NOTIFY postersEnabledChanged)
    // Outputs.
    Q_PROPERTY(int columns READ columns NOTIFY layoutChanged)
    Q_PROPERTY(double spacing READ spacing NOTIFY layoutChanged)
    Q_PROPERTY(double padding READ padding NOTIFY layoutChanged)
    Q_PROPERTY(double cellWidth READ cellWidth NOTIFY layoutChanged)
    Q_PROPERTY(double cellHeight READ cellHeight NOTIFY layoutChanged)
    Q_PROPERTY(double cacheBuffer READ cacheBuffer CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY emptyTextChanged)
    Q_PROPERTY(bool postersEnabled READ postersEnabled NOTIFY postersEnabledChanged)
    Q_PROPERTY(int rowToFocus READ rowToFocus NOTIFY rowToFocusChanged)

public:
    // Above this speed poster sources are held back (the cards show their placeholder icon).
    static constexpr double fastFlickVelocity = 2500;

    ~LibraryGridState() override;

    [[nodiscard]] virtual LibraryGridModelBase *model() = 0;
    [[nodiscard]] FavoriteIdSet *favoriteIds() { return &m_favorites; }
    [[nodiscard]] LibraryCardPressTracker *pressTracker() { return &m_tracker; }
    [[nodiscard]] virtual QString placeholderIcon() const = 0;

    [[nodiscard]] double availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(double width);
    [[nodiscard]] bool smallPhoneLayout() const { return m_smallPhone; }
    void setSmallPhoneLayout(bool small);
    [[nodiscard]] QString query() const { return m_query; }
    void setQuery(const QString &query);
    [[nodiscard]] QString emptyMessage() const { return m_emptyMessage; }
    void setEmptyMessage(const QString &message);
    [[nodiscard]] double flickVelocity() const { return m_flickVelocity; }
    void setFlickVelocity(double velocity);

    [[nodiscard]] int columns() const { return m_layout.columns; }
    [[nodiscard]] double spacing() const { return m_layout.spacing; }
    [[nodiscard]] double padding() const { return m_layout.padding; }
    [[nodiscard]] double cellWidth() const { return m_layout.cellWidth; }
    [[nodiscard]] double cellHeight() const { return m_layout.cellHeight; }
    [[nodiscard]] double cacheBuffer() const { return LibraryCardRules::GridLayout::cacheBuffer; }
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] bool postersEnabled() const { return m_postersEnabled; }
    // The row of the remembered focused title, or 0 when it is not in the list.
    [[nodiscard]] int rowToFocus() const;
    // The remembered focused title.
    [[nodiscard]] std::optional<qint64> focusedId() const { return m_focusedId; }

    // A card took the focus.
    Q_INVOKABLE void cardFocused(int row);

signals:
    void layoutChanged();
    void emptyTextChanged();
    void postersEnabledChanged();
    void rowToFocusChanged();
    // The grid was handed another list (the view gives the focus back to the remembered title).
    void itemsReplaced();
    // A card asks to open its title (tap, OK).
    void openRequested(int row);
    // A card asks for the favourite action (long press, OK held 2 s).
    void favoriteActionRequested(int row);

protected:
    explicit LibraryGridState(QObject *parent = nullptr);
    void modelReset();
    [[nodiscard]] virtual QString libraryEmptySearchText() const = 0;
    [[nodiscard]] virtual QString libraryEmptyCategoryText() const = 0;

    FavoriteIdSet m_favorites;
    QPointer<FavoritesController> m_favoritesController;
    QMetaObject::Connection m_favoritesConnection;

private:
    void relayout();

    LibraryCardPressTracker m_tracker;
    double m_availableWidth = 0;
    bool m_smallPhone = false;
    QString m_query;
    QString m_emptyMessage;
    double m_flickVelocity = 0;
    bool m_postersEnabled = true;
    LibraryCardRules::GridLayout m_layout = LibraryCardRules::gridLayout(false, 0);
    std::optional<qint64> m_focusedId;
};

template <typename Traits>
class LibraryGridStateOf : public LibraryGridState {
public:
    using Item = typename Traits::Item;

    [[nodiscard]] LibraryGridModel<Traits> *model() override { return &m_model; }
    [[nodiscard]] QString placeholderIcon() const override { return QString::fromLatin1(Traits::placeholderIcon); }
    [[nodiscard]] const Item *itemAt(int row) const
    {
        return row >= 0 && row < m_model.rows().size() ? &m_model.rows().at(row) : nullptr;
    }

    void setItems(const TitleRows<Item> &items)
    {
        if (m_model.setItems(items))
            modelReset();
    }
    void setItems(const QList<Item> &items) { setItems(TitleRows<Item>(items)); }
    // Hearts follow the controller's favourites from now on.
    void followFavorites(FavoritesController *controller);

protected:
    explicit LibraryGridStateOf(QObject *parent)
        : LibraryGridState(parent)
    {}
    [[nodiscard]] QString libraryEmptySearchText() const override { return Traits::emptySearchText(); }
    [[nodiscard]] QString libraryEmptyCategoryText() const override { return Traits::emptyCategoryText(); }

private:
    LibraryGridModel<Traits> m_model;
};

class MovieGridState : public LibraryGridStateOf<MovieScreenTraits> {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit MovieGridState(QObject *parent = nullptr)
        : LibraryGridStateOf(parent)
    {}
};

class SeriesGridState : public LibraryGridStateOf<SeriesScreenTraits> {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit SeriesGridState(QObject *parent = nullptr)
        : LibraryGridStateOf(parent)
    {}
};

// The favourite ids of a favourites state, per library.
[[nodiscard]] QSet<qint64> favoriteIdsOf(const FavoritesViewState &state, const MovieScreenTraits *);
[[nodiscard]] QSet<qint64> favoriteIdsOf(const FavoritesViewState &state, const SeriesScreenTraits *);

extern template class LibraryGridStateOf<MovieScreenTraits>;
extern template class LibraryGridStateOf<SeriesScreenTraits>;
