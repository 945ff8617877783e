#include "platform/json/json_list_slices.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// A parser per thread sized for one slice, and the padded copy of the slice it reads; both
// kept for the next list.
struct SliceReader {
    simdjson::dom::parser parser;
    std::unique_ptr<char[]> buffer;
    size_t bufferSize = 0;

    bool reserve(size_t sliceBytes)
    {
        const size_t capacity = sliceBytes + 2;
        if (parser.capacity() < capacity && parser.allocate(capacity) != simdjson::SUCCESS)
            return false;
        if (bufferSize < capacity) {
            buffer = std::make_unique<char[]>(capacity + simdjson::SIMDJSON_PADDING);
            bufferSize = capacity;
        }
        return true;
    }

    // "[" + the bytes + "]" (or the bytes alone when they end the list) parsed as a list.
    bool parse(std::string_view bytes, bool closes, simdjson::dom::array &items)
    {
        char *out = buffer.get();
        out[0] = '[';
        std::memcpy(out + 1, bytes.data(), bytes.size());
        size_t length = bytes.size() + 1;
        if (!closes)
            out[length++] = ']';
        simdjson::dom::element root;
        return parser.parse(out, length, false).get(root) == simdjson::SUCCESS
               && root.get_array().get(items) == simdjson::SUCCESS;
    }
};

SliceReader &sliceReader()
{
    thread_local SliceReader reader;
    return reader;
}

inline bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A comma between two items of the top-level list at `i`: "}" before it and "{" after it,
// blanks aside. A comma inside a string or a nested list looks the same; the slice's parse
// tells them apart. With `itemStart` (how the first item began), only commas followed by it.
bool looksLikeItemComma(std::string_view data, size_t begin, size_t i, std::string_view itemStart)
{
    size_t before = i;
    while (before > begin && isJsonSpace(data[before - 1]))
        --before;
    if (before == begin || data[before - 1] != '}')
        return false;
    size_t after = i + 1;
    while (after < data.size() && isJsonSpace(data[after]))
        ++after;
    if (itemStart.empty())
        return after < data.size() && data[after] == '{';
    return data.substr(after, itemStart.size()) == itemStart;
}

constexpr int kMaxTries = 16;
// How much of the list after a run's start is read to check that the start is an item comma.
constexpr size_t kProbeBytes = size_t(64) << 10;

} // namespace

std::optional<JsonListSlices> JsonListSlices::of(std::string_view data)
{
    size_t open = data.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (open < data.size() && isJsonSpace(data[open]))
        ++open;
    if (open >= data.size() || data[open] != '[')
        return std::nullopt;
    std::string itemStart;
    size_t i = open + 1;
    while (i < data.size() && isJsonSpace(data[i]))
        ++i;
    const size_t keyEnd = data.substr(i, 2) == "{\"" ? data.find('"', i + 2) : std::string_view::npos;
    if (keyEnd != std::string_view::npos && keyEnd - i < 64)
        itemStart.assign(data.substr(i, keyEnd + 1 - i));
    return JsonListSlices(data, open, std::move(itemStart));
}

// The last item comma in (begin, limit), or npos.
size_t JsonListSlices::lastItemComma(size_t begin, size_t limit, std::string_view itemStart) const
{
    for (size_t i = limit; i-- > begin + 1;) {
        if (m_data[i] == ',' && looksLikeItemComma(m_data, begin, i, itemStart))
            return i;
    }
    return std::string_view::npos;
}

// Each slice ends at the last item comma that lets it parse, and the last one exactly at `stop`.
bool JsonListSlices::readRun(size_t begin, size_t stop, size_t sliceBytes, SliceFn fn, void *callable,
                             bool firstSliceOnly) const
{
    SliceReader &reader = sliceReader();
    if (!reader.reserve(sliceBytes))
        return false;
    const bool closes = stop == m_data.size();
    for (;;) {
        const bool last = stop - begin - 1 <= sliceBytes;
        size_t limit = last ? stop : begin + 1 + sliceBytes;
        bool parsed = false;
        for (int attempt = 0; attempt < kMaxTries && !parsed; ++attempt) {
            size_t end = stop;
            if (!last) {
                end = lastItemComma(begin, limit, m_itemStart);
                if (end == std::string_view::npos && !m_itemStart.empty())
                    end = lastItemComma(begin, limit, {});
                if (end == std::string_view::npos)
                    return false; // an item larger than a slice
            }
            simdjson::dom::array items;
            parsed = reader.parse(m_data.substr(begin + 1, end - begin - 1), last && closes, items);
            if (parsed) {
                if (fn)
                    fn(callable, items);
                begin = end;
            } else if (last) {
                return false; // not a valid list, or `stop` is no item comma
            } else {
                limit = end; // a comma inside a string or a nested list: try an earlier one
            }
        }
        if (!parsed)
            return false;
        if (last || firstSliceOnly)
            return true;
    }
}

std::vector<size_t> JsonListSlices::runBounds(size_t runs, size_t sliceBytes) const
{
    std::vector<size_t> bounds{m_open};
    const size_t probe = std::min(sliceBytes, kProbeBytes);
    for (size_t r = 1; r < runs; ++r) {
        size_t limit = m_open + (m_data.size() - m_open) * r / runs;
        for (int attempt = 0; attempt < kMaxTries; ++attempt) {
            size_t at = lastItemComma(bounds.back(), limit, m_itemStart);
            if (at == std::string_view::npos && !m_itemStart.empty())
                at = lastItemComma(bounds.back(), limit, {});
            if (at == std::string_view::npos)
                break;
            if (readRun(at, m_data.size(), probe, nullptr, nullptr, true)) {
                bounds.push_back(at);
                break;
            }
            limit = at;
        }
    }
    bounds.push_back(m_data.size());
    return bounds;
}
