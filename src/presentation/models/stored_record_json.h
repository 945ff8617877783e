#pragma once

#include <QString>
#include <optional>
#include <simdjson.h>

class JsonWriter;

// Member readers shared by the stored records. Each returns none when the member holds a value
// of the wrong kind, which makes the whole record unreadable.
namespace StoredRecordJson {

// A JSON number truncated to an integer; absent or null gives 0.
[[nodiscard]] std::optional<qint64> readInteger(const simdjson::dom::object &object, std::string_view key);
// A JSON text; absent or null gives the empty text.
[[nodiscard]] std::optional<QString> readText(const simdjson::dom::object &object, std::string_view key);
// Absent or null gives none; any other value gives its text form. Never unreadable.
[[nodiscard]] std::optional<QString> readOptionalText(const simdjson::dom::object &object, std::string_view key);

// Writes an optional text as the text or as JSON null.
void writeOptionalText(JsonWriter &writer, QStringView key, const std::optional<QString> &value);

} // namespace StoredRecordJson
