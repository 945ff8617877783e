#pragma once

#include <simdjson.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// A JSON text that is one list of objects (after an optional UTF-8 byte-order mark and blanks),
// read in slices of whole items rather than parsed at once: each slice is parsed on its own by a
// small parser kept per thread, so a long list never needs the parse buffers of the whole text
// (about 14 bytes per byte) and its runs can be read on several threads at once.
//
// A slice ends at an item comma ("}" then "," then the way the first item began); a comma inside
// a string or a nested list that looks like one makes the slice fail to parse, and an earlier one
// is tried. A text that is no valid list, or holds an item larger than a slice, does not read:
// the caller parses it whole. The text must outlive the reader; it is only read.
class JsonListSlices {
public:
    // None when the text does not open a list.
    [[nodiscard]] static std::optional<JsonListSlices> of(std::string_view data);

    // The first bound of a run: just before the first item (the "[").
    [[nodiscard]] size_t open() const { return m_open; }
    [[nodiscard]] size_t size() const { return m_data.size(); }

    // Bounds of up to `runs` runs of about equal length, from open() to size(): every inner
    // bound is an item comma after which the list reads. A run from bounds[r] to bounds[r + 1]
    // reads up to bounds[r + 1] exactly, so a bound taken for an item comma by mistake fails the
    // read of its run rather than cutting an item.
    [[nodiscard]] std::vector<size_t> runBounds(size_t runs, size_t sliceBytes) const;

    // Calls `slice(items)` for each slice of the run from `begin` to `stop` (bounds as
    // runBounds gives), in order, on this thread. False when a slice does not read; the slices
    // before it were handed over.
    template <typename Fn>
    bool readRun(size_t begin, size_t stop, size_t sliceBytes, Fn &&slice) const
    {
        using Callable = std::remove_reference_t<Fn>;
        return readRun(
            begin, stop, sliceBytes,
            [](void *callable, const simdjson::dom::array &items) { (*static_cast<Callable *>(callable))(items); },
            const_cast<void *>(static_cast<const void *>(std::addressof(slice))), false);
    }

private:
    using SliceFn = void (*)(void *, const simdjson::dom::array &);

    JsonListSlices(std::string_view data, size_t open, std::string itemStart)
        : m_data(data)
        , m_open(open)
        , m_itemStart(std::move(itemStart))
    {}

    bool readRun(size_t begin, size_t stop, size_t sliceBytes, SliceFn fn, void *callable, bool firstSliceOnly) const;
    [[nodiscard]] size_t lastItemComma(size_t begin, size_t limit, std::string_view itemStart) const;

    std::string_view m_data;
    size_t m_open = 0;
    // How the first item begins, up to its first key: `{"num"`.
    std::string m_itemStart;
};
