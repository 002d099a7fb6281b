#pragma once
// The per-user error log: each error the page catches becomes one entry of "error.log" in the
// log folder, which is renamed to "error.old.log" once it has grown past its limit.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "src/core/outcome.h"

namespace tp {
struct AppContext;
}

namespace tp::logs {

// A log larger than this many bytes is rotated before the next entry.
inline constexpr std::uintmax_t kErrorLogRotateAbove = 524288;
// An entry keeps at most this many characters of the page's text.
inline constexpr std::size_t kErrorLogTextLimit = 8000;

// "---- 2023-11-14 22:13:20Z (unix 1700000000) Tessaplan 0.5.3": UTC time and Unix seconds
// of one instant (seconds before 1970 count as 0), product name and version.
std::string error_log_head(std::int64_t unix_seconds, std::string_view product, std::string_view version);

// The first `limit` characters (Unicode scalar values) of UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t limit);

// Appends the entry for `text` made at `now` to "error.log" in the log folder, which it
// creates; rotates the log first when it is past the limit. Appends and rotations of the
// whole process take turns, so no entry interleaves with another and two appends never
// both rotate.
Status append_error_log(const AppContext& app, std::string_view text,
                        std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace tp::logs
