#include "src/autosave/autosave_data.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "src/autosave/strict_json.h"
#include "src/core/unique_fd.h"

namespace tp::autosave {

namespace {

// The whole content of an open file as one contiguous range, so that the JSON library can
// read it through a plain pointer instead of a buffer refilled byte by byte. A regular file
// is mapped (no copy, and the pages are the page cache's); anything else, or a file that
// cannot be mapped, is read into memory. Either is released when this object goes away,
// before the reader returns.
// Fresh memory is faulted in page by page, which for a file of hundreds of megabytes costs
// more than reading it: ask for huge pages over the buffer (only advice).
void advise_huge_pages(char* data, std::size_t size) {
  constexpr std::uintptr_t kPage = 4096;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kPage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

class FileContent {
public:
  // Reads the whole file. Not mapped into memory: a file cut short by another program while
  // it is read would end the program with SIGBUS; read, it is just shorter, and then damaged.
  explicit FileContent(int fd) {
    struct stat status {};
    std::size_t expected = 0;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
      expected = static_cast<std::size_t>(status.st_size);
    // One byte more than the size told, so that a file that grew meanwhile is noticed.
    std::size_t capacity = expected + 1;
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity);
    advise_huge_pages(buffer_.get(), capacity);
    // One pass from start to end: let the kernel read ahead far.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::size_t used = 0;
    for (;;) {
      if (used == capacity) {
        capacity *= 2;
        auto larger = std::make_unique_for_overwrite<char[]>(capacity);
        std::memcpy(larger.get(), buffer_.get(), used);
        buffer_ = std::move(larger);
      }
      const ssize_t n = ::read(fd, buffer_.get() + used, std::min<std::size_t>(capacity - used, kPiece));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error_ = std::error_code(errno, std::generic_category());
      if (n <= 0) break;
      used += static_cast<std::size_t>(n);
    }
    bytes_ = {buffer_.get(), used};
  }
  FileContent(const FileContent&) = delete;
  FileContent& operator=(const FileContent&) = delete;

  std::string_view bytes() const { return bytes_; }
  // Set when reading stopped early; bytes() then holds what was read before.
  const std::error_code& error() const { return error_; }

private:
  static constexpr std::size_t kPiece = std::size_t{8} << 20;

  std::unique_ptr<char[]> buffer_;
  std::string_view bytes_;
  std::error_code error_;
};

// The input iterator through which the JSON library reads the content. It is a bare pointer
// that also publishes where it stands, because the library reads through its own copy and
// faults found in the SAX callbacks must name the place reached so far; line and column are
// worked out from that offset only when a fault happens.
class TrackedIterator {
public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  TrackedIterator() = default;
  TrackedIterator(const char* at, const char** consumed) : at_(at), consumed_(consumed) {}
  char operator*() const { return *at_; }
  TrackedIterator& operator++() {
    *consumed_ = ++at_;
    return *this;
  }
  void operator++(int) { ++*this; }
  bool operator==(const TrackedIterator& other) const { return at_ == other.at_; }

private:
  const char* at_ = nullptr;
  const char** consumed_ = nullptr;
};

// Line (from 1) and column (bytes since the last line feed) of the first `offset` bytes.
std::pair<std::size_t, std::size_t> line_and_column(std::string_view text, std::size_t offset) {
  const std::string_view read = text.substr(0, offset);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
  const std::size_t last_feed = read.rfind('\n');
  const std::size_t column = last_feed == std::string_view::npos ? read.size() : read.size() - last_feed - 1;
  return {line, column};
}

// Which field the next value fills.
enum class Slot { root, ignored, kind, project_file, manifest, files, entry, rel_path, base64 };

enum class Frame { root_object, root_array, files, entry_object, entry_array, skipped };

struct OpenFrame {
  Frame frame;
  std::size_t count = 0;         // elements so far (arrays)
  Slot pending = Slot::ignored;  // the slot of the member whose key was read last (objects)
  unsigned seen = 0;             // recognised members met so far, one bit each
};

// Builds AutosaveData from the parser's events and stops at the first fault that the JSON
// grammar itself does not catch.
class DataReader : public nlohmann::json_sax<nlohmann::json> {
public:
  DataReader(std::string_view text, const char* const& consumed) : text_(text), consumed_(consumed) {}

  bool null() override {
    const Slot slot = next_slot();
    if (slot == Slot::project_file) data.project_file.reset();
    return accept_scalar(slot, nlohmann::json::value_t::null);
  }
  bool boolean(bool) override { return accept_scalar(next_slot(), nlohmann::json::value_t::boolean); }
  bool number_integer(number_integer_t) override { return number(); }
  bool number_unsigned(number_unsigned_t) override { return number(); }
  bool number_float(number_float_t, const string_t&) override { return number(); }
  bool binary(binary_t&) override { return accept_scalar(next_slot(), nlohmann::json::value_t::binary); }

  bool string(string_t& value) override {
    switch (const Slot slot = next_slot()) {
    case Slot::kind:
      data.kind = std::move(value);
      return true;
    case Slot::project_file:
      data.project_file = std::move(value);
      return true;
    case Slot::manifest:
      data.manifest = std::move(value);
      return true;
    case Slot::rel_path:
      entry_.rel_path = std::move(value);
      return true;
    case Slot::base64:
      entry_.base64 = std::move(value);
      return true;
    default:
      return accept_scalar(slot, nlohmann::json::value_t::string);
    }
  }

  bool start_object(std::size_t) override { return open(nlohmann::json::value_t::object); }
  bool start_array(std::size_t) override { return open(nlohmann::json::value_t::array); }

  bool key(string_t& name) override {
    OpenFrame& top = frames_.back();
    top.pending = Slot::ignored;
    if (top.frame == Frame::root_object) {
      static constexpr std::pair<std::string_view, Slot> kMembers[] = {{"kind", Slot::kind},
                                                                       {"projectFile", Slot::project_file},
                                                                       {"manifest", Slot::manifest},
                                                                       {"files", Slot::files}};
      return recognise(top, name, kMembers);
    }
    if (top.frame == Frame::entry_object) {
      static constexpr std::pair<std::string_view, Slot> kMembers[] = {{"relPath", Slot::rel_path},
                                                                       {"base64", Slot::base64}};
      return recognise(top, name, kMembers);
    }
    return true;
  }

  bool end_object() override {
    const OpenFrame top = frames_.back();
    frames_.pop_back();
    if (top.frame != Frame::entry_object) return true;
    if ((top.seen & 1u) == 0) return fail("missing field `relPath`");
    if ((top.seen & 2u) == 0) return fail("missing field `base64`");
    data.files.push_back(std::move(entry_));
    return true;
  }

  bool end_array() override {
    const OpenFrame top = frames_.back();
    frames_.pop_back();
    if (top.frame != Frame::entry_array) return true;
    if (top.count < 2)
      return fail("invalid length " + std::to_string(top.count) +
                  ", expected struct FileEntry with 2 elements");
    data.files.push_back(std::move(entry_));
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    if (fault.empty()) fault = describe_parse_error(error);
    return false;
  }

  AutosaveData data;
  std::string fault;

private:
  bool number() { return accept_scalar(next_slot(), nlohmann::json::value_t::number_integer); }

  // The slot of the value that starts now; counts array elements as a side effect.
  Slot next_slot() {
    if (frames_.empty()) return Slot::root;
    OpenFrame& top = frames_.back();
    switch (top.frame) {
    case Frame::root_object:
    case Frame::entry_object:
      return top.pending;
    case Frame::files:
      return Slot::entry;
    case Frame::skipped:
      return Slot::ignored;
    case Frame::root_array: {
      static constexpr Slot kOrder[] = {Slot::kind, Slot::project_file, Slot::manifest, Slot::files};
      return top.count < 4 ? kOrder[top.count++] : too_many(top, 4);
    }
    case Frame::entry_array: {
      static constexpr Slot kOrder[] = {Slot::rel_path, Slot::base64};
      return top.count < 2 ? kOrder[top.count++] : too_many(top, 2);
    }
    }
    return Slot::ignored;
  }

  Slot too_many(OpenFrame& top, std::size_t limit) {
    ++top.count;
    fail("invalid length " + std::to_string(top.count) + ", expected at most " + std::to_string(limit) +
         " elements");
    return Slot::ignored;
  }

  template <std::size_t N>
  bool recognise(OpenFrame& top, const string_t& name,
                 const std::pair<std::string_view, Slot> (&members)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
      if (name != members[i].first) continue;
      if (top.seen & (1u << i)) return fail("duplicate field `" + name + "`");
      top.seen |= 1u << i;
      top.pending = members[i].second;
    }
    return true;
  }

  bool open(nlohmann::json::value_t type) {
    const Slot slot = next_slot();
    if (!fault.empty()) return false;
    if (frames_.size() >= kMaxJsonDepth)
      return fail("nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    const bool object = type == nlohmann::json::value_t::object;
    switch (slot) {
    case Slot::root:
      frames_.push_back({object ? Frame::root_object : Frame::root_array});
      return true;
    case Slot::ignored:
      frames_.push_back({Frame::skipped});
      return true;
    case Slot::files:
      if (object) break;
      frames_.push_back({Frame::files});
      return true;
    case Slot::entry:
      entry_ = FileEntry{};
      frames_.push_back({object ? Frame::entry_object : Frame::entry_array});
      return true;
    default:
      break;
    }
    return accept_scalar(slot, type);
  }

  // Whether a value of `type` may fill `slot`; answers the "invalid type" fault otherwise.
  bool accept_scalar(Slot slot, nlohmann::json::value_t type) {
    if (!fault.empty()) return false;
    using value_t = nlohmann::json::value_t;
    const char* expected = nullptr;
    switch (slot) {
    case Slot::ignored:
      return true;
    case Slot::project_file:
      if (type == value_t::null) return true;
      expected = "a string or null";
      break;
    case Slot::root:
      expected = "an object or an array";
      break;
    case Slot::files:
      expected = "an array";
      break;
    case Slot::entry:
      expected = "struct FileEntry";
      break;
    default:
      expected = "a string";
      break;
    }
    return fail("invalid type: " + std::string(json_type_name(type)) + ", expected " + expected);
  }

  bool fail(const std::string& what) {
    if (fault.empty()) {
      const auto [line, column] = line_and_column(text_, static_cast<std::size_t>(consumed_ - text_.data()));
      fault = at_position(what, line, column);
    }
    return false;
  }

  std::string_view text_;
  const char* const& consumed_;  // the end of what the parser has read so far
  std::vector<OpenFrame> frames_;
  FileEntry entry_;
};

// A reader for the common case only: well-formed text, which is what the writer produces. It
// feeds the same events to the same DataReader as the JSON library would, but scans a plain
// ASCII string with a tight loop instead of the library's byte-by-byte token building, which
// dominates the time on Base64 texts of megabytes; a string with escapes or text beyond ASCII
// (the manifest) is handed to the library alone. On any fault it gives up (returns false) and the caller
// reads the file again with the library, so every fault text stays the library's and the
// DataReader's own, with their positions.
class QuickParser {
public:
  QuickParser(std::string_view text, DataReader& sax)
      : at_(text.data()), end_(text.data() + text.size()), sax_(sax) {}

  bool run() {
    skip_space();
    if (!value()) return false;
    skip_space();
    return at_ == end_;
  }

private:
  static constexpr std::size_t kUnknownSize = static_cast<std::size_t>(-1);

  bool value() {
    if (at_ == end_) return false;
    switch (*at_) {
    case '{':
      return object();
    case '[':
      return array();
    case '"': {
      std::string text;
      return string(text) && sax_.string(text);
    }
    case 't':
      return literal("true") && sax_.boolean(true);
    case 'f':
      return literal("false") && sax_.boolean(false);
    case 'n':
      return literal("null") && sax_.null();
    default:
      return number();
    }
  }

  bool object() {
    ++at_;
    if (!sax_.start_object(kUnknownSize)) return false;
    skip_space();
    if (at_ != end_ && *at_ == '}') {
      ++at_;
      return sax_.end_object();
    }
    for (;;) {
      std::string name;
      if (!string(name) || !sax_.key(name)) return false;
      skip_space();
      if (at_ == end_ || *at_ != ':') return false;
      ++at_;
      skip_space();
      if (!value()) return false;
      skip_space();
      if (at_ == end_) return false;
      if (*at_ == '}') {
        ++at_;
        return sax_.end_object();
      }
      if (*at_ != ',') return false;
      ++at_;
      skip_space();
    }
  }

  bool array() {
    ++at_;
    if (!sax_.start_array(kUnknownSize)) return false;
    skip_space();
    if (at_ != end_ && *at_ == ']') {
      ++at_;
      return sax_.end_array();
    }
    for (;;) {
      if (!value()) return false;
      skip_space();
      if (at_ == end_) return false;
      if (*at_ == ']') {
        ++at_;
        return sax_.end_array();
      }
      if (*at_ != ',') return false;
      ++at_;
      skip_space();
    }
  }

  bool string(std::string& out) {
    if (at_ == end_ || *at_ != '"') return false;
    const char* const begin = ++at_;
    // Sixteen bytes at a time while none of them ends the string or needs the library: a
    // Base64 text of megabytes is almost all of the file. For bytes below 0x80 each term sets
    // the high bit of the lowest offending byte exactly (borrows and carries only move up),
    // and the loop only needs to know whether there is one.
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    auto plain = [](const char* at) {
      std::uint64_t word;
      std::memcpy(&word, at, sizeof word);
      const std::uint64_t quote = word ^ (kOnes * '"');
      const std::uint64_t backslash = word ^ (kOnes * '\\');
      const std::uint64_t bad = word | (word + kOnes) | (word - kOnes * 0x20) | ((quote - kOnes) & ~quote) |
                                ((backslash - kOnes) & ~backslash);
      return (bad & kHighs) == 0;
    };
    while (end_ - at_ >= 16 && plain(at_) && plain(at_ + 8)) at_ += 16;
    while (at_ != end_) {
      const auto byte = static_cast<unsigned char>(*at_);
      if (byte == '"') {
        out.assign(begin, at_);
        ++at_;
        return true;
      }
      if (byte < 0x20) return false;  // no JSON: the library names the fault
      // Escapes and text beyond ASCII (the manifest is JSON inside a string, full of \")
      // are decoded by the library, this one string only.
      if (byte > 0x7E || byte == '\\') return library_string(begin - 1, out);
      ++at_;
    }
    return false;
  }

  // The string token that starts at the quote `open`, decoded by the library.
  bool library_string(const char* open, std::string& out) {
    const char* at = open + 1;
    while (at != end_ && *at != '"') {
      if (static_cast<unsigned char>(*at) < 0x20) return false;
      if (*at == '\\' && ++at == end_) return false;
      ++at;
    }
    if (at == end_) return false;
    ++at;
    nlohmann::json value = nlohmann::json::parse(open, at, nullptr, false);
    if (!value.is_string()) return false;
    out = std::move(value.get_ref<std::string&>());
    at_ = at;
    return true;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word)
      return false;
    at_ += word.size();
    return true;
  }

  // Integers of up to 18 digits only: the library refuses numbers beyond the range of a
  // double, and whether a longer or fractional one is finite is for it to decide. The
  // DataReader treats every number alike.
  bool number() {
    if (at_ != end_ && *at_ == '-') ++at_;
    const char* const first = at_;
    while (at_ != end_ && *at_ >= '0' && *at_ <= '9') ++at_;
    const auto digits = at_ - first;
    if (digits == 0 || digits > 18 || (*first == '0' && digits > 1)) return false;
    if (at_ != end_ && (*at_ == '.' || *at_ == 'e' || *at_ == 'E')) return false;
    return sax_.number_integer(0);
  }

  void skip_space() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) ++at_;
  }

  const char* at_;
  const char* const end_;
  DataReader& sax_;
};

}  // namespace

std::variant<AutosaveData, AutosaveReadError> read_autosave_file(const std::filesystem::path& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd)
    return AutosaveReadError{AutosaveReadError::Step::open,
                             std::error_code(errno, std::generic_category()).message()};
  const FileContent content(fd.get());
  auto damaged = [](std::string description) {
    return AutosaveReadError{AutosaveReadError::Step::parse, std::move(description)};
  };
  const std::string_view text = content.bytes();
  if (starts_with_bom(text)) return damaged("a byte-order mark is not allowed at line 1 column 1");
  if (content.error()) return damaged("read error: " + content.error().message());

  const char* consumed = text.data();
  {
    DataReader quick(text, consumed);
    if (QuickParser(text, quick).run() && quick.fault.empty()) return std::move(quick.data);
  }
  DataReader reader(text, consumed);
  const bool parsed = nlohmann::json::sax_parse(TrackedIterator(text.data(), &consumed),
                                                TrackedIterator(text.data() + text.size(), nullptr), &reader);
  if (!parsed) return damaged(reader.fault.empty() ? "unreadable JSON text" : reader.fault);
  return std::move(reader.data);
}

}  // namespace tp::autosave
