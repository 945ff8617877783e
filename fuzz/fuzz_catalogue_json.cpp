// The player API's JSON replies read into the catalogue models.

#include "fuzz_support.h"

#include "data/models/auth_response_model.h"
#include "data/models/category_model.h"
#include "data/models/movie_model.h"
#include "data/models/series_detail_model.h"
#include "data/models/series_model.h"
#include "platform/json/json_document.h"

namespace {

// Each model gets the same value whatever its shape, so every reader also meets JSON meant for the
// others. An exception from one reader skips those after it.
void readAll(const JsonValue &value, const AuthCredentials &credentials)
{
    (void)CategoryModel::fromJson(value).toEntity();
    (void)MovieModel::fromJson(value).toEntity(credentials);
    (void)SeriesModel::fromJson(value);
    (void)SeriesDetailModel::fromJson(value, 5).toEntity(credentials);
    (void)AuthResponseModel::fromJson(value).toEntity(credentials);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureFuzzApplication();
    const AuthCredentials credentials{QStringLiteral("http://h.example:8080"), QStringLiteral("u"),
                                      QStringLiteral("p")};
    try {
        const JsonDocument document =
            JsonDocument::parse(QByteArrayView(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
        if (document.isNull())
            return 0;
        const JsonValue root = document.root();
        readAll(root, credentials);
        // A simdjson array is a view into the parsed document, so `document` has to outlive this
        // loop.
        simdjson::dom::array items;
        // An array root is read once as a whole and then item by item: a reply with two items
        // makes three readAll calls.
        if (root.get(items) == simdjson::SUCCESS) {
            for (const JsonValue item : items)
                readAll(item, credentials);
        }
    } catch (const std::exception &) {
        // Invalid JSON is refused with an exception: fine.
    }
    // Refused JSON also ends here with 0, so libFuzzer may still keep that input in its corpus.
    return 0;
}
