/*
 * Finds channels by id, category and search text. A search folds the query into tokens, and
 * matchingPositions() scans one UTF-8 buffer that holds the texts of all channels, mapping each
 * hit back to a list position; the result is rows over the shared lists. The id table, category
 * table and search buffer are built on first use behind const methods and passed on to derived
 * indexes while the fields they depend on are unchanged. The origin marks which search texts fit
 * an index, the lineage which indexes come from the same catalogue.
 */
#include "presentation/controllers/live_channel_index.h"

#include "core/utils/text_utils.h"
#include "platform/text/byte_search.h"

#include <algorithm>
#include <cstring>

namespace {

// ECMAScript's \s: white space and line terminators.
bool isEcmaSpace(char16_t c)
{
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF: return true;
    default: return c >= 0x2000 && c <= 0x200A;
    }
}

// Compares exactly the fields that liveChannelSearchText() joins. A field added there must be
// added here too, or an index would keep search texts that no longer fit its channels.
bool sameSearchFields(const LiveChannel &a, const LiveChannel &b)
{
    return a.id() == b.id() && a.name() == b.name() && a.categoryName() == b.categoryName()
           && a.epgChannelId() == b.epgChannelId() && a.streamId() == b.streamId();
}

const char *findBytes(const char *from, const char *to, const QByteArray &needle)
{
    return ::findBytes(from, to, needle.constData(), size_t(needle.size()));
}

} // namespace

QString liveChannelSearchText(const LiveChannel &channel)
{
    QString text;
    // Only a size hint: a UTF-8 length is never below the UTF-16 length, and 32 leaves room for
    // the blanks and the optional ids.
    text.reserve(channel.id().utf8Size() + channel.name().utf8Size() + channel.categoryName().utf8Size() + 32);
    text += channel.id();
    // Tokens hold no white space, so the blanks keep a token from matching across two fields. Id
    // 12, name News, category World, no EPG id and stream 7 give "12 news world  7"; the missing
    // field leaves two blanks in a row.
    text += QLatin1Char(' ');
    text += channel.name();
    text += QLatin1Char(' ');
    text += channel.categoryName();
    text += QLatin1Char(' ');
    if (channel.epgChannelId())
        text += *channel.epgChannelId();
    text += QLatin1Char(' ');
    if (channel.streamId())
        text += QString::number(*channel.streamId());
    return lowerText(text);
}

QStringList liveSearchTokens(const QString &query)
{
    const QString folded = lowerText(trimText(query));
    QStringList tokens;
    qsizetype start = -1;
    // Runs one step past the end so that the last token is flushed too. For "bbc  one" step 3 adds
    // "bbc", step 4 adds nothing and step 8, the size, adds "one".
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        const bool space = i == folded.size() || isEcmaSpace(folded.at(i).unicode());
        if (space) {
            if (start >= 0)
                tokens.append(folded.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return tokens;
}

bool matchesLiveChannelSearch(const LiveChannel &channel, const QStringList &tokens)
{
    // The text is folded anew on each call. An empty token list matches any channel.
    const QString text = liveChannelSearchText(channel);
    return std::all_of(tokens.cbegin(), tokens.cend(), [&](const QString &t) { return text.contains(t); });
}

QList<LiveChannel> searchLiveChannels(const QList<LiveChannel> &channels, const QList<LiveChannel> &favorites,
                                      const QString &query)
{
    const LiveChannelIndex channelIndex(channels);
    const LiveChannelIndex favoriteIndex(favorites);
    return searchLiveChannels(channelIndex, favoriteIndex, query).toList();
}

LiveChannelRows searchLiveChannels(const LiveChannelIndex &channels, const LiveChannelIndex &favorites,
                                   const QString &query)
{
    const QStringList tokens = liveSearchTokens(query);
    // Returning here also keeps an empty token list away from matchingPositions(), which reads the
    // first token.
    if (tokens.isEmpty())
        return channels.channels();
    QList<QByteArray> needles;
    needles.reserve(tokens.size());
    for (const QString &token : tokens)
        needles.append(token.toUtf8());

    const QList<qsizetype> matched = channels.matchingPositions(needles);
    const QList<qsizetype> favoriteMatches = favorites.matchingPositions(needles);
    auto rows = std::make_shared<LiveChannelRows::Rows>();
    rows->reserve(size_t(matched.size() + favoriteMatches.size()));
    rows->assign(matched.cbegin(), matched.cend());
    // A favourite's row follows the channels' rows.
    const qsizetype tailStart = channels.channels().size();
    // Row numbers run over both lists: with 100 channels, favourite 3 is row 103. A favourite
    // whose id occurs anywhere among the channels is dropped, whether or not that channel matched.
    for (const qsizetype position : favoriteMatches) {
        if (channels.positionOf(favorites.channels().at(position).id()) < 0)
            rows->push_back(tailStart + position);
    }
    return {channels.channels(), favorites.channels(), std::move(rows)};
}

// Origin and lineage are identity marks: only their addresses count, and holding the pointer keeps
// an address from being reused.
LiveChannelIndex::LiveChannelIndex(QList<LiveChannel> channels)
    : m_channels(std::move(channels))
    , m_origin(std::make_shared<const char>('\0'))
    , m_lineage(std::make_shared<const char>('\0'))
{}

void LiveChannelIndex::prepareIds() const
{
    (void)ids();
    (void)categoryRows();
}

std::shared_ptr<const LiveChannelIndex::SearchTexts>
LiveChannelIndex::buildSearchTexts(const QList<LiveChannel> &channels)
{
    auto pool = std::make_shared<SearchTexts>();
    // One start more than there are channels, so channel i runs from starts[i] to starts[i + 1],
    // its newline included. Texts of 5 and 7 bytes give the starts 0, 6 and 14.
    pool->starts.reserve(size_t(channels.size()) + 1);
    pool->text.reserve(channels.size() * 48);
    for (const LiveChannel &channel : channels) {
        pool->starts.push_back(pool->text.size());
        pool->text += liveChannelSearchText(channel).toUtf8();
        pool->text += '\n';
    }
    pool->starts.push_back(pool->text.size());
    return pool;
}

// Texts that do not fit are dropped silently, and pool() builds its own when needed. A pool
// already set is never replaced, so references from pool() stay valid as long as the index.
void LiveChannelIndex::adoptSearchTexts(std::shared_ptr<const SearchTexts> texts,
                                        const std::shared_ptr<const char> &origin) const
{
    if (!m_pool && texts && origin == m_origin && qsizetype(texts->starts.size()) == m_channels.size() + 1)
        m_pool = std::move(texts);
}

// The position must be valid and the id unchanged: the id table is passed on without a check.
std::shared_ptr<const LiveChannelIndex> LiveChannelIndex::withReplaced(qsizetype position,
                                                                      const LiveChannel &channel) const
{
    QList<LiveChannel> list = m_channels;
    // Must be decided before the next line overwrites the old channel in the copy.
    const bool sameSearch = sameSearchFields(list.at(position), channel);
    list[position] = channel;
    auto out = std::make_shared<LiveChannelIndex>(std::move(list));
    out->m_ids = m_ids;
    // After a change of category the old table would list the channel in the wrong place, so the
    // new index builds its own.
    if (m_channels.at(position).categoryId() == channel.categoryId())
        out->m_categoryRows = m_categoryRows;
    out->m_lineage = m_lineage;
    // Otherwise the new index keeps the fresh origin from its constructor, and adoptSearchTexts()
    // refuses texts built for the old fields.
    if (sameSearch) {
        out->m_pool = m_pool;
        out->m_origin = m_origin;
    }
    return out;
}

const LiveChannelIndex::Ids &LiveChannelIndex::ids() const
{
    if (!m_ids) {
        auto ids = std::make_shared<Ids>();
        ids->firstPosition.reserve(m_channels.size());
        ids->firstOfId.resize(size_t(m_channels.size()));
        // Ids a, b, a give the positions a = 0 and b = 1 and the flags true, true, false.
        for (qsizetype i = 0; i < m_channels.size(); ++i) {
            const QString id = m_channels.at(i).id();
            const bool first = !ids->firstPosition.contains(id);
            if (first)
                ids->firstPosition.insert(id, i);
            ids->firstOfId[size_t(i)] = first;
        }
        m_ids = std::move(ids);
    }
    return *m_ids;
}

const LiveChannelIndex::CategoryRows &LiveChannelIndex::categoryRows() const
{
    if (!m_categoryRows) {
        auto rows = std::make_shared<CategoryRows>();
        for (qsizetype i = 0; i < m_channels.size(); ++i)
            (*rows)[m_channels.at(i).categoryId().toString()].push_back(i);
        m_categoryRows = std::move(rows);
    }
    return *m_categoryRows;
}

QList<LiveChannel> LiveChannelIndex::channelsInCategory(const QString &categoryId) const
{
    const CategoryRows &table = categoryRows();
    const auto found = table.constFind(categoryId);
    if (found == table.constEnd())
        return {};
    QList<LiveChannel> out;
    out.reserve(qsizetype(found->size()));
    for (const qsizetype row : *found)
        out.append(m_channels.at(row));
    return out;
}

const LiveChannelIndex::Pool &LiveChannelIndex::pool() const
{
    if (!m_pool)
        m_pool = buildSearchTexts(m_channels);
    return *m_pool;
}

qsizetype LiveChannelIndex::positionOf(const QString &id) const { return ids().firstPosition.value(id, -1); }

// A position outside the list throws std::out_of_range, from vector::at().
bool LiveChannelIndex::isFirstOfId(qsizetype position) const { return ids().firstOfId.at(size_t(position)); }

// Needs at least one token unless the list is empty. Positions come out ascending because the
// buffer follows the list order.
QList<qsizetype> LiveChannelIndex::matchingPositions(const QList<QByteArray> &tokens) const
{
    QList<qsizetype> out;
    if (m_channels.isEmpty())
        return out;
    const Pool &p = pool();
    const Ids &idTable = ids();
    // Scan for the longest token (the rarest, usually); check the others inside each hit.
    qsizetype lead = 0;
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        if (tokens.at(i).size() > tokens.at(lead).size())
            lead = i;
    }
    const QByteArray &needle = tokens.at(lead);
    const char *base = p.text.constData();
    const char *end = base + p.text.size();
    const char *cursor = base;
    const qsizetype last = qsizetype(p.starts.size()) - 1;
    qsizetype position = 0;
    int steps = 0;
    while (cursor < end) {
        const char *hit = findBytes(cursor, end, needle);
        if (!hit)
            break;
        const qsizetype offset = hit - base;
        // Hits come in order: step forward a little, else search the rest.
        while (position + 1 < last && p.starts[size_t(position) + 1] <= offset && steps++ < 8)
            ++position;
        // Still short of the hit after eight steps: bisect for the first start beyond the offset
        // and take the channel before it. With starts 0, 6 and 14, offset 8 belongs to position 1.
        if (p.starts[size_t(position) + 1] <= offset) {
            const auto after = std::upper_bound(p.starts.cbegin() + position, p.starts.cend(), offset);
            position = qsizetype(after - p.starts.cbegin()) - 1;
        }
        steps = 0;
        const char *from = base + p.starts[size_t(position)];
        const char *to = base + p.starts[size_t(position) + 1] - 1;
        // A token never holds '\n', so a hit never spans two channels.
        if (idTable.firstOfId[size_t(position)]) {
            bool all = true;
            for (qsizetype t = 0; t < tokens.size() && all; ++t) {
                if (t != lead)
                    all = findBytes(from, to, tokens.at(t)) != nullptr;
            }
            if (all)
                out.append(position);
        }
        // Goes on at the next channel's text, so a channel with several hits is added once.
        cursor = to + 1;
    }
    return out;
}

bool LiveChannelIndex::canServe(const QList<LiveChannel> &other) const
{
    if (other.size() != m_channels.size())
        return false;
    if (other.constData() == m_channels.constData())
        return true;
    for (qsizetype i = 0; i < other.size(); ++i) {
        if (!sameSearchFields(other.at(i), m_channels.at(i)))
            return false;
    }
    return true;
}

// Expects canServe(other) to hold and does not check it. The category table is not passed on
// because canServe() does not compare category ids; the lineage is a new one.
std::shared_ptr<LiveChannelIndex> LiveChannelIndex::reusedFor(QList<LiveChannel> other) const
{
    auto out = std::make_shared<LiveChannelIndex>(std::move(other));
    out->m_ids = m_ids;
    out->m_pool = m_pool;
    out->m_origin = m_origin;
    return out;
}
