/*
 * Serves categories, movies and series to QML views as flat lists of rows. A view learns the role
 * names from roleNames(), then asks data() for one role of one row; data() checks the index before
 * it touches the item. sameContent() compares the fields that data() exposes, which lets the base
 * model tell a changed row from an unchanged one. A new field therefore needs a role, a name, a
 * case in data() and a comparison.
 */
#include "presentation/models/library_list_models.h"

namespace {

// An absent text becomes an invalid QVariant, which QML sees as undefined rather than as an empty
// string.
QVariant optionalText(const CompactOptionalText &text) { return text ? QVariant(*text) : QVariant(); }

// Keeps a missing id apart from an id of 0: the first gives an invalid QVariant, the second a
// QVariant holding 0.
QVariant optionalId(const std::optional<qint64> &id) { return id ? QVariant(*id) : QVariant(); }

// Accepts top-level rows only, as these lists have no children. With a count of 3, rows 0 to 2
// pass and row 3 does not; with an empty list nothing passes.
bool validRow(const QModelIndex &index, int count)
{
    return index.isValid() && !index.parent().isValid() && index.row() >= 0 && index.row() < count;
}

} // namespace

MediaCategoryListModel::MediaCategoryListModel(QObject *parent)
    : DiffListModel<MediaCategory>(parent)
{}

QHash<int, QByteArray> MediaCategoryListModel::roleNames() const
{
    // Replaces Qt's default names, so delegates reach the text as "name"; there is no "display"
    // name.
    return {{IdRole, "categoryId"}, {NameRole, "name"}};
}

QVariant MediaCategoryListModel::data(const QModelIndex &index, int role) const
{
    // Must come before itemAt(), since a view can still hold an index to a row that has gone.
    if (!validRow(index, itemCount()))
        return {};
    const MediaCategory &category = itemAt(index.row());
    switch (role) {
    case IdRole: return category.id;
    case NameRole:
    // Lets views that ask for the standard display role show the name without knowing this model's
    // roles.
    case Qt::DisplayRole: return category.name;
    default: return {};
    }
}

bool MediaCategoryListModel::sameContent(const MediaCategory &a, const MediaCategory &b) const
{
    return a.id == b.id && a.name == b.name;
}

MovieListModel::MovieListModel(QObject *parent)
    : DiffListModel<MovieItem>(parent)
{}

QHash<int, QByteArray> MovieListModel::roleNames() const
{
    // These names are what delegates bind to, so renaming one breaks QML without a C++ compile
    // error. The id is called "movieId" here and "seriesId" in the series model.
    return {{IdRole, "movieId"},
            {TitleRole, "title"},
            {PosterRole, "poster"},
            {DescriptionRole, "description"},
            {DurationRole, "duration"},
            {StreamUrlRole, "streamUrl"},
            {CategoryIdRole, "categoryId"},
            {CategoryNameRole, "categoryName"},
            {RatingRole, "rating"},
            {YearRole, "year"},
            {GenreRole, "genre"},
            {CastRole, "cast"},
            {DirectorRole, "director"}};
}

QVariant MovieListModel::data(const QModelIndex &index, int role) const
{
    if (!validRow(index, itemCount()))
        return {};
    const MovieItem &m = itemAt(index.row());
    switch (role) {
    case IdRole: return m.id;
    case TitleRole:
    // The required texts are converted with toString() before they go into the QVariant.
    case Qt::DisplayRole: return m.title.toString();
    case PosterRole: return m.poster.toString();
    case DescriptionRole: return m.description.toString();
    case DurationRole: return m.duration.toString();
    case StreamUrlRole: return m.streamUrl.toString();
    // From here on the values may be absent, and an absent one reaches QML as undefined.
    case CategoryIdRole: return optionalId(m.categoryId);
    case CategoryNameRole: return optionalText(m.categoryName);
    case RatingRole: return optionalText(m.rating);
    case YearRole: return optionalText(m.year);
    case GenreRole: return optionalText(m.genre);
    case CastRole: return optionalText(m.cast);
    case DirectorRole: return optionalText(m.director);
    default: return {};
    }
}

bool MovieListModel::sameContent(const MovieItem &a, const MovieItem &b) const
{
    // Covers all thirteen exposed fields. If one were left out, two movies differing only in that
    // field would compare as equal.
    return a.id == b.id && a.title == b.title && a.poster == b.poster && a.description == b.description
           && a.duration == b.duration && a.streamUrl == b.streamUrl && a.categoryId == b.categoryId
           && a.categoryName == b.categoryName && a.rating == b.rating && a.year == b.year && a.genre == b.genre
           && a.cast == b.cast && a.director == b.director;
}

SeriesListModel::SeriesListModel(QObject *parent)
    : DiffListModel<SeriesItem>(parent)
{}

QHash<int, QByteArray> SeriesListModel::roleNames() const
{
    // Series have a plot where movies have a description, and no duration, stream address, cast or
    // director, so a delegate shared by both must allow for missing roles.
    return {{IdRole, "seriesId"},
            {TitleRole, "title"},
            {PosterRole, "poster"},
            {PlotRole, "plot"},
            {CategoryIdRole, "categoryId"},
            {CategoryNameRole, "categoryName"},
            {RatingRole, "rating"},
            {YearRole, "year"},
            {GenreRole, "genre"}};
}

QVariant SeriesListModel::data(const QModelIndex &index, int role) const
{
    // An index that is out of range or has a parent gives an invalid QVariant instead of reading
    // an item.
    if (!validRow(index, itemCount()))
        return {};
    const SeriesItem &s = itemAt(index.row());
    switch (role) {
    case IdRole: return s.id;
    case TitleRole:
    case Qt::DisplayRole: return s.title.toString();
    case PosterRole: return s.poster.toString();
    case PlotRole: return s.plot.toString();
    case CategoryIdRole: return optionalId(s.categoryId);
    case CategoryNameRole: return optionalText(s.categoryName);
    case RatingRole: return optionalText(s.rating);
    case YearRole: return optionalText(s.year);
    case GenreRole: return optionalText(s.genre);
    default: return {};
    }
}

bool SeriesListModel::sameContent(const SeriesItem &a, const SeriesItem &b) const
{
    // Optional values are compared too, so a rating that appears or disappears counts as a change.
    return a.id == b.id && a.title == b.title && a.poster == b.poster && a.plot == b.plot
           && a.categoryId == b.categoryId && a.categoryName == b.categoryName && a.rating == b.rating
           && a.year == b.year && a.genre == b.genre;
}

#include "moc_library_list_models.cpp"
