#pragma once

#include <QString>

#include <string_view>

// Stored UTF-8 appended as text. QString::fromUtf8 drops a leading byte-order mark; in stored
// text such marks are part of the text and are kept.
void appendStoredUtf8(QString &out, std::string_view bytes);

// The same, as a text of its own.
[[nodiscard]] QString storedUtf8Text(std::string_view bytes);

// Whether `bytes` are well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF), as QByteArrayView::isValidUtf8() decides, many bytes at a time.
[[nodiscard]] bool isValidUtf8Bytes(std::string_view bytes);
