#include "presentation/live_tv/services/m3u/m3u_entries.h"

#include "core/utils/parsing_utils.h"
#include "core/utils/text_utils.h"
#include "core/utils/url_utils.h"
#include "platform/text/ascii_bytes.h"
#include "platform/text/stored_utf8.h"
#include "presentation/live_tv/services/m3u/m3u_lines.h"
#include "presentation/live_tv/services/m3u_playlist_parser.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>
#include <type_traits>

namespace m3u_detail {

namespace {

// ---- URLs ------------------------------------------------------------------------------------

// True when QUrl would write the text back exactly as it is: an ASCII absolute URL with a
// lower-case scheme and host, no user info, no default or padded port, and only characters that
// need no encoding. Most playlist entries are like this, and it saves a full parse per entry.
// Which byte values are lower-case ASCII letters, digits, `extra` and, with `upper`, upper-case
// letters (a full table: a byte needs no range check first).
constexpr std::array<bool, 256> asciiTable(std::string_view extra, bool upper = false)
{
    std::array<bool, 256> table{};
    for (uchar c = 'a'; c <= 'z'; ++c)
        table[c] = true;
    for (uchar c = 'A'; upper && c <= 'Z'; ++c)
        table[c] = true;
    for (uchar c = '0'; c <= '9'; ++c)
        table[c] = true;
    for (const char c : extra)
        table[size_t(uchar(c))] = true;
    return table;
}
// The characters a canonical path, query or fragment holds as they are ('#' apart), of a
// canonical scheme after its first letter, and of a canonical host name.
constexpr auto kUriPathChars = asciiTable("-._~!$&'()*+,;=:@/?", true);
constexpr auto kSchemeChars = asciiTable("+-.");
constexpr auto kHostChars = asciiTable("-.");

inline bool inTable(const std::array<bool, 256> &table, char16_t c) { return c < 0x100 && table[c]; }

inline char16_t unitAt(QStringView s, qsizetype i) { return s[i].unicode(); }
inline char16_t unitAt(std::string_view s, qsizetype i) { return uchar(s[size_t(i)]); }

template <typename S>
bool isAlreadyCanonicalText(S s)
{
    const qsizetype n = qsizetype(s.size());
    if (n == 0 || !isAsciiLower(unitAt(s, 0)))
        return false;
    qsizetype i = 1;
    while (i < n && inTable(kSchemeChars, unitAt(s, i)))
        ++i;
    if (i + 2 >= n || unitAt(s, i) != u':' || unitAt(s, i + 1) != u'/' || unitAt(s, i + 2) != u'/')
        return false;
    const qsizetype schemeSize = i;
    i += 3;
    const qsizetype hostStart = i;
    while (i < n && inTable(kHostChars, unitAt(s, i)))
        ++i;
    const qsizetype hostEnd = i;
    // A port of digits, then the end of the authority.
    qsizetype colon = -1;
    if (i < n && unitAt(s, i) == u':') {
        colon = i++;
        while (i < n && isAsciiDigit(unitAt(s, i)))
            ++i;
    }
    if (i < n && unitAt(s, i) != u'/' && unitAt(s, i) != u'?' && unitAt(s, i) != u'#')
        return false;
    if (hostEnd == hostStart || !(isAsciiLower(unitAt(s, hostStart)) || isAsciiDigit(unitAt(s, hostStart))))
        return false;
    if (colon >= 0) {
        const qsizetype portSize = i - colon - 1;
        if (portSize == 0 || portSize > 5 || unitAt(s, colon + 1) == u'0')
            return false;
        int port = 0;
        for (qsizetype k = colon + 1; k < i; ++k)
            port = port * 10 + (unitAt(s, k) - u'0');
        // Schemes with a default port are short.
        char16_t scheme[16];
        int defaultPort = -1;
        if (schemeSize <= qsizetype(std::size(scheme))) {
            for (qsizetype k = 0; k < schemeSize; ++k)
                scheme[k] = unitAt(s, k);
            defaultPort = defaultPortForScheme(QStringView(scheme, schemeSize));
        }
        if (port == defaultPort || port > 65535)
            return false;
    }
    if constexpr (std::is_same_v<S, std::string_view>) {
        // Bytes eight at a time while all of them are such characters.
        const auto ok = [&s](qsizetype k) { return kUriPathChars[uchar(s[size_t(k)])]; };
        while (i + 8 <= n
               && (ok(i) & ok(i + 1) & ok(i + 2) & ok(i + 3) & ok(i + 4) & ok(i + 5) & ok(i + 6) & ok(i + 7)))
            i += 8;
    }
    bool inFragment = false;
    for (; i < n; ++i) {
        const char16_t c = unitAt(s, i);
        if (inTable(kUriPathChars, c))
            continue;
        if (c != u'#' || inFragment)
            return false;
        inFragment = true;
    }
    return true;
}

bool isAlreadyCanonical(QStringView s) { return isAlreadyCanonicalText(s); }

template <typename S>
qsizetype indexOfUnit(S s, char16_t c, qsizetype from = 0)
{
    for (qsizetype i = from; i < qsizetype(s.size()); ++i) {
        if (unitAt(s, i) == c)
            return i;
    }
    return -1;
}

// Whether the `colon` units before a URL's ':' name a network scheme (letter case aside).
template <typename S>
bool hasNetworkScheme(S url, qsizetype colon)
{
    static constexpr const char *schemes[] = {"http", "https", "rtmp", "rtmps", "rtsp", "rtp", "udp"};
    for (const char *name : schemes) {
        const QLatin1StringView key(name);
        if (key.size() != colon)
            continue;
        bool same = true;
        for (qsizetype i = 0; same && i < colon; ++i)
            same = asciiFold(unitAt(url, i)) == char16_t(uchar(key.data()[i]));
        if (same)
            return true;
    }
    return false;
}

template <typename S>
bool isNetworkStreamText(S url)
{
    const qsizetype n = qsizetype(url.size());
    const qsizetype colon = indexOfUnit(url, u':');
    if (colon <= 0 || !hasNetworkScheme(url, colon))
        return false;
    if (colon + 2 >= n || unitAt(url, colon + 1) != u'/' || unitAt(url, colon + 2) != u'/')
        return false;
    // The host: between "//" (and any user info) and the port, path, query or fragment.
    const qsizetype authorityStart = colon + 3;
    qsizetype authorityEnd = authorityStart;
    while (authorityEnd < n) {
        const char16_t c = unitAt(url, authorityEnd);
        if (c == u'/' || c == u'?' || c == u'#' || c == u'\\')
            break;
        ++authorityEnd;
    }
    qsizetype hostStart = authorityStart;
    for (qsizetype i = authorityEnd - 1; i >= authorityStart; --i) {
        if (unitAt(url, i) == u'@') {
            hostStart = i + 1;
            break;
        }
    }
    if (hostStart < authorityEnd && unitAt(url, hostStart) == u'[') {
        const qsizetype close = indexOfUnit(url, u']', hostStart);
        return close >= 0 && close < authorityEnd && close - hostStart > 1;
    }
    qsizetype hostEnd = indexOfUnit(url, u':', hostStart);
    if (hostEnd < 0 || hostEnd > authorityEnd)
        hostEnd = authorityEnd;
    return hostEnd > hostStart;
}

// "[NO PUBLIC STREAM]" and the like: square brackets belong in a host only.
bool hasBracketOutsideAuthority(QStringView s)
{
    qsizetype authStart = -1;
    qsizetype authEnd = -1;
    const qsizetype sep = s.indexOf(u"://");
    if (sep > 0) {
        authStart = sep + 3;
        authEnd = authStart;
        while (authEnd < s.size() && s[authEnd] != u'/' && s[authEnd] != u'?' && s[authEnd] != u'#')
            ++authEnd;
    }
    for (qsizetype i = 0; i < s.size(); ++i) {
        if ((s[i] == u'[' || s[i] == u']') && !(i >= authStart && i < authEnd))
            return true;
    }
    return false;
}

QUrl driveFileUrl(QStringView path)
{
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    // Back slashes are separators on every platform here, not only on Windows.
    QString slashed = path.toString();
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    url.setPath(QLatin1Char('/') + slashed);
    return url;
}

// ---- channels --------------------------------------------------------------------------------

bool isDrivePathBytes(Bytes t)
{
    return t.size() >= 3 && (isAsciiLower(uchar(t[0])) || isAsciiUpper(uchar(t[0]))) && t[1] == ':'
           && (t[2] == '\\' || t[2] == '/');
}

// A line that can be a stream location in a text without an M3U header: a URL with "//" after
// its scheme, a "file:" URL, an absolute or drive path; no control characters or undecodable
// bytes (U+FFFD).
bool isPlausibleEntry(Bytes line)
{
    for (size_t i = 0; i < line.size(); ++i) {
        const uchar c = uchar(line[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return false;
        if (c == 0xEF && line.substr(i, 3) == "\xEF\xBF\xBD")
            return false;
    }
    if (startsWithBytes(line, "/") || isDrivePathBytes(trimBytes(line))
        || loweredPrefixLength(line, QLatin1StringView("file:")) > 0)
        return true;
    size_t i = 0;
    while (i < line.size()) {
        const char16_t c = uchar(line[i]);
        if (!(isAsciiLower(c) || isAsciiUpper(c)
              || (i > 0 && (isAsciiDigit(c) || c == u'+' || c == u'-' || c == u'.'))))
            break;
        ++i;
    }
    return i > 0 && startsWithBytes(line.substr(i), "://");
}

// A last segment like ".ts" or ".m3u8": one to five letters or digits after the last dot.
bool endsWithFileExtension(Bytes line)
{
    const Bytes trimmed = trimBytes(line);
    const size_t dot = trimmed.rfind('.');
    if (dot == Bytes::npos || dot + 1 >= trimmed.size() || trimmed.size() - dot - 1 > 5)
        return false;
    for (size_t i = dot + 1; i < trimmed.size(); ++i) {
        const uchar c = uchar(trimmed[i]);
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    }
    return true;
}

// ---- slugs -----------------------------------------------------------------------------------

void appendSlug(QString &out, QStringView text, QStringView fallback)
{
    QString lowered;
    QStringView src = text;
    if (!isAscii(text)) {
        lowered = text.toString().toLower();
        src = lowered;
    }
    bool wrote = false;
    bool pendingDash = false;
    for (QChar qc : src) {
        const char16_t c = asciiFold(qc.unicode());
        if (isAsciiLower(c) || isAsciiDigit(c)) {
            if (pendingDash && wrote)
                out.append(QLatin1Char('-'));
            out.append(QChar(c));
            wrote = true;
            pendingDash = false;
        } else {
            pendingDash = true;
        }
    }
    if (!wrote)
        out.append(fallback);
}

bool isCategorySlugChar(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return QChar::isLetterOrNumber(c);
    }
}

// Category ids keep the letters and digits of every script (case folded), so groups named in
// Arabic, Hindi or Cyrillic keep categories of their own; ASCII names give the same ids as the
// ASCII slug.
void appendCategorySlug(QString &out, QStringView text, QStringView fallback)
{
    if (isAscii(text)) {
        appendSlug(out, text, fallback);
        return;
    }
    const QString folded = text.toString().toCaseFolded();
    bool wrote = false;
    bool pendingDash = false;
    const qsizetype n = folded.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = folded[i];
        qsizetype len = 1;
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < n && folded[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, folded[i + 1]);
            len = 2;
        }
        if (isCategorySlugChar(code)) {
            if (pendingDash && wrote)
                out.append(QLatin1Char('-'));
            out.append(QStringView(folded).sliced(i, len));
            wrote = true;
            pendingDash = false;
        } else {
            pendingDash = true;
        }
        i += len;
    }
    if (!wrote)
        out.append(fallback);
}

constexpr std::string_view kUnnamed = "Unnamed Channel";
constexpr std::string_view kUncategorized = "Uncategorized";

// What an ASCII byte is in a slug: itself lower-cased when a letter or digit, else 0 (a
// separator).
constexpr std::array<char, 128> kSlugChars = [] {
    std::array<char, 128> chars{};
    for (int c = 0; c < 128; ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            chars[size_t(c)] = char(c);
        else if (c >= 'A' && c <= 'Z')
            chars[size_t(c)] = char(c + 32);
    }
    return chars;
}();

// Appends the slug of `text` (well-formed UTF-8) as appendSlug() makes it from the decoded
// text: lower case, runs of anything but a-z and 0-9 as one "-", no leading or trailing "-";
// `fallback` when nothing is left. Outside ASCII only two letters lower-case into a-z: U+0130
// into "i" and a combining dot (which separates), the Kelvin sign into "k"; every other code
// point separates.
void appendSlugBytes(std::string &out, Bytes text, std::string_view fallback)
{
    // A slug is never longer than its text: each "-" stands for at least one byte.
    const size_t start = out.size();
    out.resize(start + text.size());
    char *const begin = out.data() + start;
    char *p = begin;
    bool pendingDash = false;
    const auto keep = [&](char c) {
        if (pendingDash && p != begin)
            *p++ = '-';
        *p++ = c;
        pendingDash = false;
    };
    for (size_t i = 0; i < text.size();) {
        const uchar lead = uchar(text[i]);
        if (lead < 0x80) {
            // Without branches: the output never passes the input read so far, so both stores
            // stay inside the room made for it.
            const char c = kSlugChars[lead];
            const bool kept = c != 0;
            *p = '-';
            p += int(kept && pendingDash && p != begin);
            *p = c;
            p += int(kept);
            pendingDash = !kept;
            ++i;
            continue;
        }
        const int length = std::min(utf8Length(lead), int(text.size() - i));
        const char32_t c = utf8At(text.data() + i, length);
        if (c == 0x212A) {
            keep('k');
        } else if (c == 0x130) {
            keep('i');
            pendingDash = true;
        } else {
            pendingDash = true;
        }
        i += size_t(length);
    }
    const bool wrote = p != begin;
    out.resize(size_t(p - out.data()));
    if (!wrote)
        out += fallback;
}

// Appends `text` (well-formed UTF-8) as UTF-16, lower-cased as QString::toLower() lower-cases
// it: each code point by itself, to its simple lower case but for U+0130, whose lower case is
// "i" and a combining dot above.
void appendLowerUtf16(std::vector<char16_t> &out, Bytes text)
{
    for (size_t i = 0; i < text.size();) {
        const uchar lead = uchar(text[i]);
        if (lead < 0x80) {
            out.push_back(asciiFold(lead));
            ++i;
            continue;
        }
        const int length = std::min(utf8Length(lead), int(text.size() - i));
        const char32_t c = utf8At(text.data() + i, length);
        i += size_t(length);
        if (c == 0x130) {
            out.push_back(u'i');
            out.push_back(char16_t(0x307));
            continue;
        }
        const char32_t lower = QChar::toLower(c);
        if (QChar::requiresSurrogates(lower)) {
            out.push_back(QChar::highSurrogate(lower));
            out.push_back(QChar::lowSurrogate(lower));
        } else {
            out.push_back(char16_t(lower));
        }
    }
}

} // namespace

bool PieceParser::read(const char *data, size_t b, size_t e, bool checkUtf8)
{
    m_data = data;
    // Entries of real lists take 100 to 300 bytes.
    m_records.reserve((e - b) / 128 + 16);
    m_keys.reserve((e - b) / 128 + 16);
    m_sortNames.reserve((e - b) / 12);
    // The next CR at or after the line's start (most texts have none, or one per line).
    size_t nextCr = 0;
    bool crKnown = false;
    for (size_t pos = b; pos < e;) {
        const void *nl = std::memchr(data + pos, '\n', e - pos);
        size_t lineEnd = nl ? size_t(static_cast<const char *>(nl) - data) : e;
        if (!crKnown || nextCr < pos) {
            crKnown = true;
            const void *cr = std::memchr(data + pos, '\r', e - pos);
            nextCr = cr ? size_t(static_cast<const char *>(cr) - data) : e;
        }
        size_t next = lineEnd + 1;
        if (nextCr < lineEnd) {
            lineEnd = nextCr;
            next = nextCr + 1 < e && data[nextCr + 1] == '\n' ? nextCr + 2 : nextCr + 1;
        }
        const Bytes raw(data + pos, lineEnd - pos);
        if (!isAsciiBytes(raw)) {
            if (checkUtf8 && !isValidUtf8Bytes(raw))
                return false;
        }
        handleLine(trimBytes(raw));
        pos = next;
    }
    return true;
}

void PieceParser::settle(qint64 urlLinesBefore, std::optional<Bytes> groupAtStart)
{
    m_urlLinesBefore = urlLinesBefore;
    if (!m_unsettled)
        return;
    for (size_t i = 0; i < m_records.size(); ++i) {
        EntryRecord &r = m_records[i];
        if (r.category < 0) {
            const Bytes group = groupAtStart && !groupAtStart->empty() ? *groupAtStart : bytesOf(r.lateGroup);
            r.category = categoryFor(group);
            m_keys[i].category = r.category;
            ++m_categoryCounts[size_t(r.category)];
        }
        if (r.madeUp) {
            std::string name = "channel ";
            appendNumber(name, urlLinesBefore + r.number);
            m_keys[i].offset = quint32(m_sortNames.size());
            m_keys[i].size = quint32(name.size());
            for (const char c : name)
                m_sortNames.push_back(char16_t(uchar(c)));
        }
    }
}

void PieceParser::build(size_t index, const std::shared_ptr<const LiveLoadParts> &load, const CompactText &categoryId,
                        const CompactText &categoryName, std::string &id, std::string &madeUpName, LiveTextArena &arena,
                        LiveChannel &channel) const
{
    const EntryRecord &r = m_records[index];
    const qint64 n = m_urlLinesBefore + r.number;
    Bytes name = bytesOf(r.name);
    const Bytes tvgId = bytesOf(r.tvgId);
    const Bytes tvgName = bytesOf(r.tvgName);
    if (r.madeUp) {
        madeUpName.assign("Channel ");
        appendNumber(madeUpName, n);
        name = madeUpName;
    } else if (r.unnamed) {
        name = kUnnamed;
    }
    id.assign("m3u:");
    appendNumber(id, n);
    id += ':';
    appendSlugBytes(id, name, "channel");

    if (!tvgId.empty()) {
        const uchar first = uchar(tvgId.front());
        if (isAsciiDigit(first) || first == '+' || first == '-')
            channel.setStreamId(parseDecimalInteger(textOf(tvgId)));
    }
    const Bytes rawName = r.madeUp || r.unnamed ? Bytes() : name;
    const bool ownGuideName = r.hasTvgId && tvgName != rawName;
    // The texts are whole code points of well-formed UTF-8 (the lines are checked as they
    // are read, or come from a decoded text), and none starts with a byte-order mark: they
    // are trimmed, and the byte-order mark is white space to the trim.
    LiveChannelTexts texts;
    texts.id = LiveTextInput::fromWellFormedUtf8(id);
    texts.name = LiveTextInput::fromWellFormedUtf8(name);
    texts.logo = inputOf(r.logo);
    texts.streamUrl = inputOf(r.url);
    if (r.hasTvgId) {
        if (!tvgId.empty())
            texts.epgChannelId = LiveTextInput::fromWellFormedUtf8(tvgId);
    } else if (!tvgName.empty()) {
        texts.epgChannelId = LiveTextInput::fromWellFormedUtf8(tvgName);
    }
    if (ownGuideName)
        texts.guideName = LiveTextInput::fromWellFormedUtf8(tvgName);
    channel.setTexts(load, texts, &arena);
    channel.setCategoryId(categoryId);
    channel.setCategoryName(categoryName);
    channel.setSourceType(LiveSourceType::m3u);
    if (r.headers >= 0)
        channel.setHeaders(m_headers[size_t(r.headers)]);
    // An own guide name is in the texts already: the setter finds it there and keeps it.
    channel.setM3uEntry(n, r.hasTvgId, tvgName, rawName, true);
}

EntryText PieceParser::spanOf(Bytes text) const
{
    EntryText out;
    out.offset = quint32(text.data() - m_data);
    out.size = quint32(text.size());
    return out;
}

EntryText PieceParser::spanOf(const LiveTextInput &in) const
{
    EntryText out;
    if (in.isUtf8) {
        out = spanOf(in.utf8);
    } else {
        out.offset = quint32(m_ownedTexts.size() - 1);
        out.size = quint32(in.utf16.size());
        out.owned = true;
    }
    out.folder = in.folder;
    return out;
}

LiveTextInput PieceParser::inputOf(const EntryText &text) const
{
    LiveTextInput in;
    if (text.owned) {
        const QString &owned = m_ownedTexts[text.offset];
        in = LiveTextInput(QStringView(owned).right(qsizetype(text.size)));
    } else {
        in = LiveTextInput::fromWellFormedUtf8(bytesOf(text));
    }
    in.folder = text.folder;
    return in;
}

void PieceParser::appendNumber(std::string &out, qint64 n)
{
    char digits[24];
    size_t first = std::size(digits);
    for (quint64 v = quint64(n); v != 0 || first == std::size(digits); v /= 10)
        digits[--first] = char('0' + v % 10);
    out.append(digits + first, std::size(digits) - first);
}

void PieceParser::handleLine(Bytes line)
{
    if (line.empty())
        return;
    if (line.front() == '#') {
        if (startsWithBytes(line, "#EXT-X-TARGETDURATION") || startsWithBytes(line, "#EXT-X-STREAM-INF"))
            m_isHls = true;
        if (startsWithBytes(line, "#EXTINF")) {
            openEntry(line);
            return;
        }
        if (startsWithBytes(line, "#EXTGRP:")) {
            m_currentGroup = trimBytes(line.substr(8));
            m_groupKnown = true;
            m_sawGroupLine = true;
            if (m_entry && m_entry->group.empty())
                m_entry->group = *m_currentGroup;
            return;
        }
        if (auto option = parseInlineHeaderDirective(line)) {
            m_pendingHeaders.insert(option->name, option->value);
            if (m_entry)
                m_entry->headers.insert(option->name, option->value);
        }
        return;
    }
    addChannel(line);
}

void PieceParser::takeCurrentGroup(PendingEntry &entry) const
{
    if (!m_groupKnown)
        entry.inherits = true;
    else if (m_currentGroup)
        entry.group = *m_currentGroup;
}

void PieceParser::openEntry(Bytes line)
{
    const Bytes body = startsWithBytes(line, "#EXTINF:") ? line.substr(8) : line;
    EntryAttrs attributes;
    size_t comma = Bytes::npos;
    const auto titleAfter = [&body](size_t at) { return at != Bytes::npos ? trimBytes(body.substr(at + 1)) : Bytes(); };
    bool usual = readUsualAttributes(body, attributes, comma);
    Bytes title = titleAfter(comma);
    if (usual && lacksAttributes(attributes, title.empty())) {
        usual = false;
        attributes = EntryAttrs();
    }
    if (!usual) {
        QuoteCloser closer(body);
        comma = findUnquotedComma(body, closer);
        const Bytes attrText = comma != Bytes::npos ? body.substr(0, comma) : body;
        title = titleAfter(comma);
        parseM3uAttributes(attrText, attributes, title.empty(), closer);
    }

    PendingEntry entry;
    entry.tvgId = attributes[attrTvgId];
    entry.tvgName = attributes[attrTvgName];
    entry.tvgLogo = attributes[attrTvgLogo];
    if (title.empty()) {
        if (const auto &nameAttr = attributes[attrTvgName] ? attributes[attrTvgName] : attributes[attrName])
            title = trimBytes(*nameAttr);
    }
    if (title.empty())
        entry.unnamed = true;
    else
        entry.name = title;
    if (const auto &group = attributes[attrGroupTitle])
        entry.group = trimBytes(*group);
    if (!m_pendingHeaders.isEmpty()) {
        entry.headers = m_pendingHeaders;
        m_pendingHeaders = LiveHeaders();
    }
    if (entry.group.empty())
        takeCurrentGroup(entry);
    m_entry = std::move(entry);
}

int PieceParser::categoryFor(Bytes group)
{
    const Bytes name = group.empty() ? kUncategorized : group;
    if (m_lastCategory >= 0 && m_categoryKeys[size_t(m_lastCategory)] == name)
        return m_lastCategory;
    const auto it = m_categoryByName.find(name);
    if (it != m_categoryByName.end()) {
        m_lastCategory = it->second;
        return m_lastCategory;
    }
    CategoryInfo info;
    info.name = textOf(name);
    appendCategorySlug(info.id, info.name, u"uncategorized");
    info.lowerName = info.name.toLower();
    m_categories.push_back(std::move(info));
    m_categoryCounts.push_back(0);
    m_categoryKeys.push_back(name);
    m_lastCategory = int(m_categories.size() - 1);
    m_categoryByName.emplace(name, m_lastCategory);
    return m_lastCategory;
}

void PieceParser::addChannel(Bytes line)
{
    // Markup is never a stream location (an error page behind an M3U header); nor, in a list
    // from the network, are words with blanks ("Account expired. Contact your provider"),
    // which would otherwise become a relative URL on the server.
    // A relative file name may hold blanks ("stream 1.ts"): a line ending in an extension stays.
    const bool markup = line.front() == '<';
    const bool notice = !markup && m_remote && line.find_first_of(" \t") != Bytes::npos
                        && !isPlausibleEntry(line) && !endsWithFileExtension(line);
    if (markup || notice) {
        if (markup)
            ++m_markupLines;
        if (!m_hasHeader)
            ++m_junkLines;
        // A skipped notice keeps its place, so the numbers of the entries after it stay.
        if (notice)
            ++m_urlCount;
        m_entry.reset();
        m_pendingHeaders = LiveHeaders();
        return;
    }
    if (!m_hasHeader && !isPlausibleEntry(line))
        ++m_junkLines;
    EntryText url;
    bool network = true;
    if (isAlreadyCanonicalText(line)) {
        // Such a URL has "//" and a host (no user info) after its scheme: the scheme decides.
        if (m_remote)
            network = hasNetworkScheme(line, qsizetype(line.find(':')));
        if (network)
            url = spanOf(m_load->foldedUtf8(line));
    } else {
        m_ownedTexts.push_back(resolvePlaylistEntryUrl(textOf(line), m_base));
        const QString &resolved = m_ownedTexts.back();
        if (m_remote)
            network = isNetworkStreamUrl(resolved);
        // A folded text is the end of the URL: its size says where it starts.
        if (network)
            url = spanOf(m_load->folded(resolved));
    }
    const qint64 n = ++m_urlCount;
    // A list from the network names network streams only; a local list may name files.
    if (!network) {
        m_entry.reset();
        m_pendingHeaders = LiveHeaders();
        return;
    }
    if (!m_entry) {
        PendingEntry entry;
        entry.madeUp = true;
        entry.headers = m_pendingHeaders;
        takeCurrentGroup(entry);
        m_entry = std::move(entry);
    }
    m_pendingHeaders = LiveHeaders();
    PendingEntry &e = *m_entry;

    EntryRecord r;
    r.name = spanOf(e.name);
    r.unnamed = e.unnamed;
    r.madeUp = e.madeUp;
    r.number = quint32(n);
    r.hasTvgId = e.tvgId.has_value();
    if (e.tvgId)
        r.tvgId = spanOf(trimBytes(*e.tvgId));
    if (e.tvgName)
        r.tvgName = spanOf(trimBytes(*e.tvgName));
    if (e.tvgLogo)
        r.logo = spanOf(m_load->foldedUtf8(trimBytes(*e.tvgLogo)));
    r.url = url;
    if (e.inherits) {
        r.lateGroup = spanOf(e.group);
    } else {
        r.category = categoryFor(e.group);
        ++m_categoryCounts[size_t(r.category)];
    }
    m_unsettled = m_unsettled || e.inherits || r.madeUp;
    if (!e.headers.isEmpty()) {
        r.headers = int(m_headers.size());
        m_headers.push_back(std::move(e.headers));
    }

    SortKey key;
    key.category = r.category;
    if (!r.madeUp) {
        const Bytes shown = r.unnamed ? kUnnamed : e.name;
        key.offset = quint32(m_sortNames.size());
        appendLowerUtf16(m_sortNames, shown);
        key.size = quint32(m_sortNames.size() - key.offset);
    }
    m_records.push_back(r);
    m_keys.push_back(key);
    m_entry.reset();
}

} // namespace m3u_detail

bool isDrivePath(QStringView text)
{
    const QStringView t = m3u_detail::trimView(text);
    return t.size() >= 3 && (m3u_detail::isAsciiLower(t[0].unicode()) || m3u_detail::isAsciiUpper(t[0].unicode()))
           && t[1] == u':' && (t[2] == u'\\' || t[2] == u'/');
}

std::optional<QUrl> playlistBaseUrl(const QString &location)
{
    const QString t = trimText(location);
    if (t.isEmpty())
        return std::nullopt;
    if (isDrivePath(t))
        return m3u_detail::driveFileUrl(t);
    const QUrl url(t, QUrl::TolerantMode);
    if (url.isValid() && !url.scheme().isEmpty())
        return url;
    // A plain path: its entries resolve within its own folder, as for a "file" URL.
    return QUrl::fromLocalFile(QFileInfo(t).absoluteFilePath());
}

QString canonicalUrlText(const QUrl &url)
{
    QUrl out = url;
    const int port = out.port();
    if (port >= 0 && port == defaultPortForScheme(out.scheme()))
        out.setPort(-1);
    return out.toString(QUrl::FullyEncoded);
}

QString resolvePlaylistEntryUrl(QStringView line, const std::optional<QUrl> &base)
{
    const QStringView t = m3u_detail::trimView(line);
    if (t.isEmpty())
        return QString();
    if (m3u_detail::isAlreadyCanonical(t))
        return t.toString();
    const QString text = t.toString();
    if (isDrivePath(t))
        return canonicalUrlText(m3u_detail::driveFileUrl(t));
    if (m3u_detail::hasBracketOutsideAuthority(t))
        return text;
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid())
        return text;
    if (!url.scheme().isEmpty())
        return canonicalUrlText(url);
    if (base) {
        const QUrl resolved = base->resolved(url);
        if (resolved.isValid())
            return canonicalUrlText(resolved);
    }
    return text;
}

QString slugifyM3uText(QStringView text, QStringView fallback)
{
    QString out;
    m3u_detail::appendSlug(out, text, fallback);
    return out;
}

QString m3uCategoryId(QStringView groupName)
{
    QString out;
    m3u_detail::appendCategorySlug(out, groupName, u"uncategorized");
    return out;
}

bool isNetworkStreamUrl(QStringView url) { return m3u_detail::isNetworkStreamText(url); }
