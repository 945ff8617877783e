/*
 * Declares three QML-visible list models on one diffing base. Each supplies two answers the base
 * needs: key() says which item a row stands for, and sameContent() says whether its shown values
 * are still the same. The roles and data() form the side that QML delegates read. Instances come
 * from C++, as QML may name the types but not create them.
 */
#pragma once

#include "domain/entities/media_category.h"
#include "domain/entities/movie_item.h"
#include "domain/entities/series_item.h"
#include "platform/state/diff_list_model.h"

#include <QHash>
#include <QVariant>

#include <qqmlintegration.h>

// List models of the libraries for QML. They follow a view state's lists by inserting, removing
// and changing rows (a search that narrows removes rows), never by copying titles one by one.

class MediaCategoryListModel : public DiffListModel<MediaCategory> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the library controllers")
public:
    // Starts above Qt::UserRole (256), so the id is 257 and the name 258, clear of the roles Qt
    // reserves.
    enum Role { IdRole = Qt::UserRole + 1, NameRole };
    explicit MediaCategoryListModel(QObject *parent = nullptr);
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

protected:
    // The id alone identifies a category, so a renamed category keeps its key and differs only in
    // sameContent().
    [[nodiscard]] qint64 key(const MediaCategory &item) const override { return item.id; }
    [[nodiscard]] bool sameContent(const MediaCategory &a, const MediaCategory &b) const override;
};

// Movie rows, with every value of the movie a delegate may show or play.
class MovieListModel : public DiffListModel<MovieItem> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the movies controller")
public:
    // Role numbers belong to this model only: 265 is the rating here but the genre in
    // SeriesListModel. Use the role names when code must work with both.
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        PosterRole,
        DescriptionRole,
        DurationRole,
        StreamUrlRole,
        CategoryIdRole,
        CategoryNameRole,
        RatingRole,
        YearRole,
        GenreRole,
        CastRole,
        DirectorRole,
    };
    explicit MovieListModel(QObject *parent = nullptr);
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

protected:
    // Must be different for each movie in the list, because it stands for the row's identity.
    [[nodiscard]] qint64 key(const MovieItem &item) const override { return item.id; }
    [[nodiscard]] bool sameContent(const MovieItem &a, const MovieItem &b) const override;
};

// Series rows; these carry no stream address, so playing needs an episode from elsewhere.
class SeriesListModel : public DiffListModel<SeriesItem> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the series controller")
public:
    // Inserting a role in the middle shifts the numbers after it, so refer to roles by enumerator,
    // not by value.
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        PosterRole,
        PlotRole,
        CategoryIdRole,
        CategoryNameRole,
        RatingRole,
        YearRole,
        GenreRole,
    };
    explicit SeriesListModel(QObject *parent = nullptr);
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

protected:
    // Two versions of a series with the same id count as the same item, even when their title or
    // plot differs.
    [[nodiscard]] qint64 key(const SeriesItem &item) const override { return item.id; }
    [[nodiscard]] bool sameContent(const SeriesItem &a, const SeriesItem &b) const override;
};
