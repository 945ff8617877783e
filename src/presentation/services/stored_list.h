#pragma once

#include "core/utils/text_utils.h"
#include "platform/json/json_document.h"
#include "platform/json/json_writer.h"
#include "platform/log/debug_log.h"

#include <QList>
#include <QString>
#include <optional>

// Reading and writing one stored list of records (a JSON array of objects under one key).
namespace StoredList {

// Missing, blank, non-JSON and non-array values read as empty; items that are not objects, and
// objects that fromJson cannot read, are skipped so that the readable rest survives the next save.
template <typename Record>
QList<Record> decode(const std::optional<QString> &text, QStringView tag, QStringView key)
{
    QList<Record> records;
    if (!text || trimText(*text).isEmpty())
        return records;
    JsonDocument document;
    try {
        document = JsonDocument::parse(text->toUtf8());
    } catch (const JsonParseException &) {
        logDebug(tag, QStringLiteral("unreadable list under ") + key.toString());
        return records;
    }
    const simdjson::dom::element root = document.root();
    if (!root.is_array())
        return records;
    int skipped = 0;
    for (const simdjson::dom::element item : simdjson::dom::array(root.get_array().value_unsafe())) {
        if (!item.is_object())
            continue;
        if (auto record = Record::fromJson(item.get_object().value_unsafe()))
            records.append(std::move(*record));
        else
            ++skipped;
    }
    if (skipped > 0)
        logDebug(tag, QStringLiteral("skipped %1 unreadable entries under %2").arg(skipped).arg(key));
    return records;
}

template <typename Record>
QString encode(const QList<Record> &records)
{
    JsonWriter writer;
    writer.beginArray();
    for (const Record &record : records)
        record.toJson(writer);
    writer.endArray();
    return writer.toString();
}

} // namespace StoredList
