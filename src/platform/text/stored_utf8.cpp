/*
 * Decodes stored UTF-8 while keeping the leading byte-order marks that Qt's decoder would drop,
 * and checks UTF-8 validity through simdjson.
 */
#include "platform/text/stored_utf8.h"

#include <simdjson.h>

namespace {

constexpr std::string_view kByteOrderMark("\xEF\xBB\xBF");

} // namespace

void appendStoredUtf8(QString &out, std::string_view bytes)
{
    // A loop, because removing one mark can expose another: two marks before "a" give two U+FEFF
    // characters, then "a".
    while (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        out.append(QChar(0xFEFF));
        bytes.remove_prefix(kByteOrderMark.size());
    }
    out.append(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
}

QString storedUtf8Text(std::string_view bytes)
{
    // Without a leading mark, one direct conversion is enough.
    if (bytes.substr(0, kByteOrderMark.size()) != kByteOrderMark)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    QString out;
    appendStoredUtf8(out, bytes);
    return out;
}

bool isValidUtf8Bytes(std::string_view bytes) { return simdjson::validate_utf8(bytes.data(), bytes.size()); }
