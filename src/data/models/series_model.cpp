#include "data/models/series_model.h"

#include "data/models/movie_metadata.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace {

// The value of the first key that is not none (missing or JSON null).
JsonLookup firstPresent(const simdjson::dom::object &object, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys) {
        JsonValue value;
        if (object.at_key(key).get(value) == simdjson::SUCCESS && !value.is_null())
            return JsonLookup(JsonValue(value));
    }
    return JsonLookup(simdjson::NO_SUCH_FIELD);
}

} // namespace

SeriesModel SeriesModel::fromJson(const JsonValue &json)
{
    SeriesModel model;
    model.title = QStringLiteral("Untitled Series");
    model.plot = QStringLiteral("No description available.");
    simdjson::dom::object object;
    if (json.get_object().get(object) != simdjson::SUCCESS)
        return model;

    model.id = parseInt(object["series_id"], 0);
    model.title = parseString(object["name"], model.title);
    model.poster = parseString(object["cover"], QString());
    model.plot = parseString(object["plot"], model.plot);
    const qint64 categoryId = parseInt(object["category_id"], 0);
    if (categoryId >= 1)
        model.categoryId = categoryId;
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

QList<SeriesItem> SeriesModel::toEntities(const QList<SeriesModel> &models)
{
    QList<SeriesItem> series;
    series.reserve(models.size());
    for (const SeriesModel &model : models)
        series.append(model.toEntity());
    return series;
}
