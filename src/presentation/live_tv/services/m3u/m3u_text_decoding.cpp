/*
 * Turns the raw bytes of a playlist into text. The encoding is settled first, by a byte-order
 * mark, else by the charset in the content type, else left open; decoding then drops the mark and
 * runs the matching decoder. An open encoding is tried as UTF-8, with Windows-1252 as the
 * fallback.
 */
#include "presentation/live_tv/services/m3u/m3u_text_decoding.h"

#include "presentation/live_tv/services/m3u/m3u_text.h"
#include "presentation/live_tv/services/m3u_playlist_parser.h"

#include <QStringDecoder>

namespace m3u_detail {

namespace {

// The bytes 0x80 to 0x9F of Windows-1252; the five it leaves undefined keep their own value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

// Each byte gives exactly one UTF-16 unit, so this cannot fail and the size is known up front.
QString decodeCp1252(QByteArrayView bytes)
{
    // The units start out uninitialised, so the loop must write every one.
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        // Outside 0x80 to 0x9F the byte value is the code point: 0xE9 gives U+00E9, while 0x80
        // gives U+20AC from the table.
        dst[i] = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char16_t(b);
    }
    return out;
}

namespace {

QString decodeUtf16(QByteArrayView bytes, QStringDecoder::Encoding encoding)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

// UTF-8 when the bytes are valid UTF-8, else Windows-1252: what a text that names no charset
// most likely is.
QString decodeUtf8OrCp1252(QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of input to be continued, so
    // hasError() covers the whole text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (!decoder.hasError())
        return text;
    // One malformed sequence is enough to read the whole text again from its bytes.
    return decodeCp1252(bytes);
}

} // namespace

} // namespace m3u_detail

// `skip` is the length of the mark found, which the caller must drop before decoding; it is 0 when
// the header or the default decides.
PlaylistEncoding playlistEncodingOf(const QByteArray &bytes, QStringView contentType)
{
    // A byte-order mark says more than any header.
    if (bytes.startsWith("\xFF\xFE"))
        return {PlaylistEncoding::utf16le, 2};
    if (bytes.startsWith("\xFE\xFF"))
        return {PlaylistEncoding::utf16be, 2};
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {PlaylistEncoding::utf8, 3};

    const QString lower = contentType.toString().toLower();
    // The last "charset=" wins. From `charset="UTF-8"; x=1` the steps below leave utf-8: cut at
    // the semicolon, trim, then remove the quotes.
    const qsizetype at = lower.lastIndexOf(u"charset=");
    if (at >= 0) {
        QStringView charset = QStringView(lower).sliced(at + 8);
        const qsizetype semi = charset.indexOf(u';');
        if (semi >= 0)
            charset = charset.first(semi);
        charset = m3u_detail::trimView(charset);
        // The size test keeps a lone quote from serving as both ends.
        if (charset.size() >= 2 && charset.front() == u'"' && charset.back() == u'"')
            charset = charset.sliced(1, charset.size() - 2);
        if (charset == u"utf-8" || charset == u"utf8")
            return {PlaylistEncoding::utf8, 0};
        if (charset == u"latin1" || charset == u"iso-8859-1")
            return {PlaylistEncoding::latin1, 0};
        if (charset == u"windows-1252" || charset == u"cp1252")
            return {PlaylistEncoding::cp1252, 0};
        if (charset == u"utf-16le")
            return {PlaylistEncoding::utf16le, 0};
        // Plain "utf-16" is read as big-endian; text with a byte-order mark has already returned
        // above.
        if (charset == u"utf-16be" || charset == u"utf-16")
            return {PlaylistEncoding::utf16be, 0};
    }
    // A charset name not listed above ends here too, just like a missing one.
    return {PlaylistEncoding::utf8OrCp1252, 0};
}

QString decodePlaylistBytes(const QByteArray &bytes, QStringView contentType)
{
    const PlaylistEncoding encoding = playlistEncodingOf(bytes, contentType);
    const QByteArrayView body = QByteArrayView(bytes).sliced(encoding.skip);
    switch (encoding.kind) {
    case PlaylistEncoding::utf16le: return m3u_detail::decodeUtf16(body, QStringDecoder::Utf16LE);
    case PlaylistEncoding::utf16be: return m3u_detail::decodeUtf16(body, QStringDecoder::Utf16BE);
    // Declared UTF-8 has no fallback: malformed bytes become U+FFFD.
    case PlaylistEncoding::utf8: return QString::fromUtf8(body);
    case PlaylistEncoding::latin1: return QString::fromLatin1(body);
    case PlaylistEncoding::cp1252: return m3u_detail::decodeCp1252(body);
    case PlaylistEncoding::utf8OrCp1252: break;
    }
    return m3u_detail::decodeUtf8OrCp1252(body);
}
