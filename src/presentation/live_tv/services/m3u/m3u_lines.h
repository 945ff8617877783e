#pragma once

// Lines and attributes: the text of an "#EXTINF" line read into the attributes an entry keeps
// and its title's comma, and the header options of "#EXTVLCOPT:" and "#KODIPROP:" lines.

#include "presentation/live_tv/services/m3u/m3u_text.h"

#include <QString>

#include <array>
#include <cstddef>
#include <limits>
#include <optional>

namespace m3u_detail {

// The attributes an entry reads. Every key takes part in both passes (a match of any key moves
// the scan on), but only these are kept, so a line with thousands of attributes stays linear.
enum EntryAttr { attrTvgId, attrTvgName, attrTvgLogo, attrGroupTitle, attrName, entryAttrCount };

struct EntryAttrs {
    std::optional<Bytes> values[entryAttrCount];

    [[nodiscard]] const std::optional<Bytes> &operator[](EntryAttr a) const { return values[a]; }
};

// Whether the quote at `q` closes the value it is in (the quote rule below).
bool closesValue(Bytes text, size_t q);

constexpr size_t kNoPosition = std::numeric_limits<size_t>::max();

// Finds closing quotes; remembers where a search found none, since whether a quote closes does
// not depend on where the search began: later searches from there on fail at once. The last
// searches are remembered too: the attributes are read after the comma that ends them is found,
// and both look for the same closing quotes.
class QuoteCloser {
public:
    explicit QuoteCloser(Bytes text)
        : m_text(text)
    {}

    // The first closing quote at or after `from` and before `limit`. Whether a quote before a
    // comma closes depends only on the text up to that comma, so a closer of a text also serves
    // the text's beginning up to a comma, as `limit`.
    [[nodiscard]] size_t find(char quote, size_t from, size_t limit = kNoPosition)
    {
        const size_t q = remembered(quote, from);
        return q < limit ? q : kNoPosition;
    }

private:
    struct Search {
        size_t from;
        size_t found;
        char quote;
    };

    [[nodiscard]] size_t remembered(char quote, size_t from)
    {
        for (size_t k = 0; k < m_searchCount; ++k) {
            if (m_searches[k].from == from && m_searches[k].quote == quote)
                return m_searches[k].found;
        }
        const size_t found = search(quote, from);
        if (m_searchCount < m_searches.size())
            m_searches[m_searchCount++] = Search{from, found, quote};
        return found;
    }

    [[nodiscard]] size_t search(char quote, size_t from)
    {
        size_t &failedFrom = quote == '"' ? m_noDoubleFrom : m_noSingleFrom;
        if (from >= failedFrom)
            return kNoPosition;
        for (size_t q = m_text.find(quote, from); q != Bytes::npos; q = m_text.find(quote, q + 1)) {
            if (closesValue(m_text, q))
                return q;
        }
        failedFrom = from;
        return kNoPosition;
    }

    Bytes m_text;
    size_t m_noDoubleFrom = kNoPosition;
    size_t m_noSingleFrom = kNoPosition;
    std::array<Search, 16> m_searches;
    size_t m_searchCount = 0;
};

// The unquoted pass only fills attributes still missing: when none that is read is, it cannot
// change what the entry sees.
bool lacksAttributes(const EntryAttrs &attributes, bool needName);

// Both passes over an entry's attribute text. `needName`: the title is empty, so "name" is read
// when "tvg-name" is missing. `closer` is that of the text, or of a text that `text` is the
// beginning of up to a comma.
void parseM3uAttributes(Bytes text, EntryAttrs &out, bool needName, QuoteCloser &closer);

// The comma that ends the attribute text; npos when there is none. `closer` is the text's.
size_t findUnquotedComma(Bytes text, QuoteCloser &closer);

// The usual shape of an entry's text read in one pass; false for any other text, which the two
// readers above read instead. `comma` is npos when there is none.
bool readUsualAttributes(Bytes body, EntryAttrs &out, size_t &comma);

struct HeaderOption {
    QString name;
    QString value;
};

// The header option of a trimmed line, or none.
std::optional<HeaderOption> parseInlineHeaderDirective(Bytes t);

} // namespace m3u_detail
