/*
 * Reads items of a series list into models and turns them into compact entities.
 * SeriesModel::fromJson applies fallbacks and alternative key names; toEntity converts a single
 * model field by field. For whole lists, toEntities routes repeated texts through a SeriesTextPool
 * that lives for one call, and packs each title's own texts together, so memory does not grow with
 * every repeat of a genre or poster folder.
 */
#include "data/models/series_model.h"

#include "data/models/movie_metadata.h"

#include <QByteArray>
#include <QHash>

#include <initializer_list>
#include <string>
#include <string_view>

namespace {

// The value of the first key that is not none (missing or JSON null).
JsonLookup firstPresent(const simdjson::dom::object &object, std::initializer_list<std::string_view> keys)
{
    // Keys are tried in the order given, and the first non-null value wins even if it is an empty
    // string.
    for (std::string_view key : keys) {
        JsonValue value;
        if (object.at_key(key).get(value) == simdjson::SUCCESS && !value.is_null())
            return JsonLookup(JsonValue(value));
    }
    return JsonLookup(simdjson::NO_SUCH_FIELD);
}

const QString &defaultSeriesPlot()
{
    static const QString plot = QStringLiteral("No description available.");
    return plot;
}

} // namespace

SeriesModel SeriesModel::fromJson(const JsonValue &json)
{
    SeriesModel model;
    model.title = QStringLiteral("Untitled Series");
    model.plot = defaultSeriesPlot();
    simdjson::dom::object object;
    if (json.get_object().get(object) != simdjson::SUCCESS)
        return model;

    model.id = parseInt(object["series_id"], 0);
    model.title = parseString(object["name"], model.title);
    model.poster = parseString(object["cover"], QString());
    model.plot = parseString(object["plot"], model.plot);
    // A missing or unreadable id reads as 0, and anything below 1 leaves categoryId unset.
    const qint64 categoryId = parseInt(object["category_id"], 0);
    if (categoryId >= 1)
        model.categoryId = categoryId;
    // Unlike firstPresent, this moves on to "category" when "category_name" exists but holds no
    // usable name. `name` is only a view that may point into `storage`, so it is turned into a
    // QString before the loop turn ends.
    for (std::string_view key : {std::string_view("category_name"), std::string_view("category")}) {
        JsonValue value;
        if (object.at_key(key).get(value) != simdjson::SUCCESS)
            continue;
        std::string storage;
        const std::string_view name = MovieMetadata::trimmed(MovieMetadata::textOf(&value, storage));
        if (MovieMetadata::isUsableCategoryName(name)) {
            model.categoryName = MovieMetadata::toQString(name);
            break;
        }
    }
    model.rating = parseString(firstPresent(object, {"rating_5based", "rating", "rate"}), QString());
    model.year = parseString(firstPresent(object, {"year", "release_date", "releaseDate", "release"}), QString());
    model.genre = parseString(object["genre"], QString());
    return model;
}

SeriesItem SeriesModel::toEntity() const
{
    SeriesItem item;
    item.id = id;
    item.title = title;
    item.poster = poster;
    item.plot = plot;
    item.categoryId = categoryId;
    item.categoryName = categoryName;
    item.rating = rating;
    item.year = year;
    item.genre = genre;
    return item;
}

namespace {

// The texts that repeat across one series list (categories, ratings, years, genres, the
// plot's stand-in and the posters' folders), kept once.
class SeriesTextPool {
public:
    CompactText text(const QString &value)
    {
        // Empty texts skip the pool: there is nothing to share, and no entry is made for them.
        if (value.isEmpty())
            return {};
        auto it = m_texts.constFind(value);
        if (it == m_texts.constEnd())
            it = m_texts.insert(value, CompactText(value));
        return *it;
    }
    CompactOptionalText optionalText(const QString &value)
    {
        return value.isEmpty() ? CompactOptionalText(QString()) : CompactOptionalText(text(value));
    }
    CompactOptionalText optionalText(const std::optional<QString> &value)
    {
        // Only an unset value gives the default-constructed form; a set but empty one goes through
        // the overload above and is built from an empty QString.
        return value ? optionalText(*value) : CompactOptionalText();
    }

private:
    QHash<QString, CompactText> m_texts;
};

} // namespace

QList<SeriesItem> SeriesModel::toEntities(const QList<SeriesModel> &models)
{
    SeriesTextPool pool;
    const CompactText defaultPlot(defaultSeriesPlot());
    QList<SeriesItem> series;
    series.reserve(models.size());
    for (const SeriesModel &model : models) {
        SeriesItem &item = series.emplaceBack();
        item.id = model.id;
        item.categoryId = model.categoryId;
        item.categoryName = pool.optionalText(model.categoryName);
        item.rating = pool.optionalText(model.rating);
        item.year = pool.optionalText(model.year);
        item.genre = pool.optionalText(model.genre);
        // Title, the poster's file name and the plot in one block; the poster's folder shared.
        const QByteArray title = model.title.toUtf8();
        // For "img/covers/a.jpg" the last slash is at 10, so the shared folder is "img/covers/"
        // and the tail "a.jpg". With no slash, or only a leading one, the whole poster is the
        // tail.
        const qsizetype slash = model.poster.lastIndexOf(QLatin1Char('/'));
        const CompactText folder = slash > 0 ? pool.text(model.poster.left(slash + 1)) : CompactText();
        const QByteArray posterTail = (slash > 0 ? model.poster.mid(slash + 1) : model.poster).toUtf8();
        const bool sharedPlot = model.plot == defaultSeriesPlot();
        const QByteArray plot = sharedPlot ? QByteArray() : model.plot.toUtf8();
        // The parts hold views of the byte arrays and a pointer to `folder`, so those locals must
        // stay alive and unchanged until together() returns. Their order fixes which result is
        // title, poster and plot.
        const CompactText::Part parts[] = {
            {.tailUtf8 = std::string_view(title.constData(), size_t(title.size()))},
            {.prefix = &folder, .tailUtf8 = std::string_view(posterTail.constData(), size_t(posterTail.size()))},
            {.tailUtf8 = std::string_view(plot.constData(), size_t(plot.size()))},
        };
        CompactText texts[3];
        CompactText::together(parts, texts, 3);
        item.title = std::move(texts[0]);
        item.poster = std::move(texts[1]);
        item.plot = sharedPlot ? defaultPlot : std::move(texts[2]);
    }
    return series;
}
