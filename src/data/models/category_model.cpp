/*
 * Reads one category item; a value that is not an object keeps id 0 and the name "Uncategorized",
 * also parseString's fallback.
 */
#include "data/models/category_model.h"

CategoryModel CategoryModel::fromJson(const JsonValue &json)
{
    CategoryModel model;
    model.name = QStringLiteral("Uncategorized");
    simdjson::dom::object object;
    if (json.get_object().get(object) != simdjson::SUCCESS)
        return model;
    model.id = parseInt(object["category_id"], 0);
    model.name = parseString(object["category_name"], model.name);
    return model;
}
