#pragma once

// The simdjson DOM types by name only, for headers that take them by reference: simdjson.h itself
// is 31,000 lines, so only the sources that read JSON include it.
namespace simdjson::dom {
class array;
class element;
class object;
} // namespace simdjson::dom
