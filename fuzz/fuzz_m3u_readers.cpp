// The playlist reader against itself. Every line of the input, read as the text of an "#EXTINF"
// line, gives the same attributes and title comma through the one-pass reader of the usual
// shape as through the two general passes, whenever the one-pass reader takes the line. The
// whole input, read in small pieces on the parallel path (its thresholds lowered so that these
// small inputs take it), gives the catalogue of a one-piece read on one thread.

#include "fuzz_support.h"

#include "platform/text/stored_utf8.h"
#include "presentation/live_tv/services/m3u/m3u_lines.h"
#include "presentation/live_tv/services/m3u/m3u_parallel.h"
#include "presentation/live_tv/services/m3u_playlist_parser.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

namespace {

using m3u_detail::Bytes;
using m3u_detail::EntryAttrs;

[[noreturn]] void readersDisagree(Bytes body, const char *what)
{
    std::fprintf(stderr, "the readers disagree on %s of: %.*s\n", what, int(body.size()), body.data());
    std::abort();
}

void compareLineReaders(Bytes line)
{
    // The parser reads a line only once it is known to be UTF-8; a file that is not is read as
    // Latin-1 text, which never reaches these readers.
    if (!isValidUtf8Bytes(line))
        return;
    const Bytes trimmed = m3u_detail::trimBytes(line);
    const Bytes body = trimmed.substr(0, 8) == "#EXTINF:" ? trimmed.substr(8) : trimmed;
    EntryAttrs usual;
    size_t usualComma = Bytes::npos;
    if (!m3u_detail::readUsualAttributes(body, usual, usualComma))
        return;
    m3u_detail::QuoteCloser closer(body);
    const size_t comma = m3u_detail::findUnquotedComma(body, closer);
    if (comma != usualComma)
        readersDisagree(body, "the comma");
    const Bytes title = comma != Bytes::npos ? m3u_detail::trimBytes(body.substr(comma + 1)) : Bytes();
    EntryAttrs general;
    m3u_detail::parseM3uAttributes(comma != Bytes::npos ? body.substr(0, comma) : body, general, title.empty(), closer);
    // The general reader's second pass fills attributes the first left missing; the one-pass
    // reader only stands for the first.
    const bool complete = !m3u_detail::lacksAttributes(usual, title.empty());
    for (int a = 0; a < m3u_detail::entryAttrCount; ++a) {
        const auto &mine = usual.values[a];
        const auto &theirs = general.values[a];
        if ((mine || complete) && mine != theirs)
            readersDisagree(body, "an attribute");
    }
}

QString digestOf(const LiveCatalog &catalog)
{
    QString out;
    for (const LiveCategory &c : catalog.categories)
        out += c.id + u'|' + c.name + u'|' + QString::number(c.channelCount) + u'\n';
    for (const LiveChannel &c : catalog.channels) {
        out += c.id() + u'|' + c.name() + u'|' + c.categoryId() + u'|' + c.categoryName() + u'|' + c.streamUrl() + u'|'
               + c.logo() + u'|' + c.epgChannelId().value_or(QStringLiteral("-")) + u'|'
               + QString::number(c.streamId().value_or(-1));
        for (const auto &header : c.headers())
            out += u'|' + header.first + u'=' + header.second;
        out += u'\n';
    }
    return out;
}

struct ReadOutcome {
    QString digest;
    bool refused = false;
};

ReadOutcome readWith(const m3u_detail::ParallelPolicy &policy, const QByteArray &bytes, const std::optional<QUrl> &base,
                     qsizetype pieceUnits)
{
    const m3u_detail::ParallelPolicy before = m3u_detail::setParallelPolicyForTesting(policy);
    ReadOutcome outcome;
    try {
        outcome.digest = digestOf(parseM3uBytesNow(bytes, QStringView(), base, QStringLiteral("list.m3u"),
                                                   QStringLiteral("M3U"), pieceUnits));
    } catch (const std::exception &) {
        outcome.refused = true;
    }
    m3u_detail::setParallelPolicyForTesting(before);
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureFuzzApplication();
    const Bytes text(reinterpret_cast<const char *>(data), size);
    for (size_t pos = 0; pos <= text.size();) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == Bytes::npos)
            end = text.size();
        compareLineReaders(text.substr(pos, end - pos));
        pos = end + 1;
    }

    const QByteArray bytes = fuzzBytes(data, size);
    const bool remote = size > 0 && (data[0] & 1) != 0;
    const std::optional<QUrl> base = remote ? playlistBaseUrl(QStringLiteral("http://pl.example/tv/list.m3u"))
                                            : playlistBaseUrl(QStringLiteral("/home/user/list.m3u"));
    m3u_detail::ParallelPolicy serial;
    serial.minThreads = 1 << 20;
    m3u_detail::ParallelPolicy parallel;
    parallel.minThreads = 1;
    parallel.minChannels = 1;
    parallel.sortTaskChannels = 1 + (size > 1 ? data[1] % 4 : 0);
    parallel.buildTaskChannels = 1 + (size > 2 ? data[2] % 8 : 0);
    const qsizetype piece = size > 3 ? 1 + data[3] % 128 : 1;
    const ReadOutcome whole = readWith(serial, bytes, base, bytes.size() + 1);
    const ReadOutcome pieces = readWith(parallel, bytes, base, piece);
    if (whole.refused != pieces.refused || whole.digest != pieces.digest) {
        std::fprintf(stderr, "the pieced parallel parse differs from the whole-text parse\n");
        std::abort();
    }
    return 0;
}
