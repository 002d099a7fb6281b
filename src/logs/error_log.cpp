/*
 * Appends timestamped entries to a per-user error log and rotates the log once it is past a size
 * limit. An append finds and creates the log folder, then, under one process-wide mutex, rotates
 * if needed. It builds a head line from the clock, product name and version, adds the text cut to
 * a character limit, and appends the whole entry in one write.
 */
#include "src/logs/error_log.h"

#include <cstdio>
#include <mutex>
#include <system_error>

#include "config/app_context.h"
#include "src/logs/log_folder.h"

namespace tp::logs {

namespace {

// Without it, two appends that both find the log past the limit would both rotate, and the
// second rotation would throw away the log the first one had just set aside.
std::mutex& error_log_lock() {
  static std::mutex lock;
  return lock;
}

// A log of exactly the limit stays; one byte more moves it to the old name, replacing the earlier
// old log. A size that cannot be read, as when there is no log yet, skips rotation, and a failed
// remove or rename is ignored.
void rotate_if_large(const std::filesystem::path& log, const std::filesystem::path& old_log) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(log, ec);
  if (ec || size <= kErrorLogRotateAbove) return;
  std::filesystem::remove(old_log, ec);
  std::filesystem::rename(log, old_log, ec);
}

std::int64_t unix_seconds_of(std::chrono::system_clock::time_point now) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count();
  return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

}  // namespace

std::string error_log_head(std::int64_t unix_seconds, std::string_view product, std::string_view version) {
  using namespace std::chrono;
  if (unix_seconds < 0) unix_seconds = 0;
  const sys_seconds instant{seconds{unix_seconds}};
  const auto day = floor<days>(instant);
  const year_month_day date{day};
  // For 1700000000 the day floor leaves 80000 seconds, printed as 22:13:20.
  const hh_mm_ss time{instant - day};
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02u-%02u %02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  std::string head = "---- ";
  head += stamp;
  head += " (unix " + std::to_string(unix_seconds) + ") ";
  head += product;
  head += ' ';
  head += version;
  return head;
}

std::string_view first_chars(std::string_view text, std::size_t limit) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool starts_char = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    // Bytes not of the form 10xxxxxx start characters, and reaching the start of character limit+1
    // cuts just before it. For "aé漢" followed by a four-byte character, with limit 3, starts fall
    // at bytes 0, 1, 3 and 6, so 6 bytes are kept.
    if (starts_char && chars++ == limit) return text.substr(0, i);
  }
  return text;
}

Status append_error_log(const AppContext& app, std::string_view text,
                        std::chrono::system_clock::time_point now) {
  const auto folder = app_log_dir(app);
  if (!folder.ok()) return Error{folder.error()};
  if (auto created = create_folder(folder.value()); !created.ok()) return created;

  const std::filesystem::path log = folder.value() / "error.log";
  std::lock_guard guard(error_log_lock());
  rotate_if_large(log, folder.value() / "error.old.log");
  std::string entry = error_log_head(unix_seconds_of(now), app.product_name, app.version);
  entry += '\n';
  entry += first_chars(text, kErrorLogTextLimit);
  entry += '\n';
  return write_file(log, entry, "ab");
}

}  // namespace tp::logs
