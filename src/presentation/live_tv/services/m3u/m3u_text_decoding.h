#pragma once

// Text decoding: the bytes of a body or file to text, by byte-order mark and charset.

#include <QByteArrayView>
#include <QString>

namespace m3u_detail {

// Windows-1252, the five bytes it leaves undefined kept as their own value.
QString decodeCp1252(QByteArrayView bytes);

} // namespace m3u_detail
