#include "src/autosave/autosave_data.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "src/autosave/strict_json.h"

namespace tp::autosave {

namespace {

constexpr std::size_t kReadBuffer = 8192;

// A file read through a fixed buffer, counting lines and columns of what was consumed so
// that faults found after parsing a value can say where they are.
class ByteStream {
public:
  explicit ByteStream(int fd) : fd_(fd) {}
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;
  ~ByteStream() { ::close(fd_); }

  bool at_end() {
    if (pos_ < len_) return false;
    fill();
    return pos_ >= len_;
  }
  char peek() const { return buffer_[pos_]; }
  void advance() {
    if (buffer_[pos_++] == '\n') {
      ++line_;
      column_ = 0;
    } else {
      ++column_;
    }
  }
  // The first bytes of the file, read without consuming them.
  std::string_view head(std::size_t count) {
    at_end();
    return {buffer_.data() + pos_, std::min(count, len_ - pos_)};
  }

  std::size_t line() const { return line_; }
  std::size_t column() const { return column_; }
  const std::error_code& error() const { return error_; }

private:
  void fill() {
    if (error_ || eof_) return;
    pos_ = len_ = 0;
    for (;;) {
      const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error_ = std::error_code(errno, std::generic_category());
      else if (n == 0) eof_ = true;
      else len_ = static_cast<std::size_t>(n);
      return;
    }
  }

  int fd_;
  std::array<char, kReadBuffer> buffer_{};
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool eof_ = false;
  std::error_code error_;
  std::size_t line_ = 1;
  std::size_t column_ = 0;
};

// The input iterator through which the JSON library reads a ByteStream.
class ByteIterator {
public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  ByteIterator() = default;
  explicit ByteIterator(ByteStream* stream) : stream_(stream) {}
  char operator*() const { return stream_->peek(); }
  ByteIterator& operator++() {
    stream_->advance();
    return *this;
  }
  void operator++(int) { stream_->advance(); }
  bool operator==(const ByteIterator& other) const { return done() == other.done(); }

private:
  bool done() const { return stream_ == nullptr || stream_->at_end(); }
  ByteStream* stream_ = nullptr;
};

// Which field the next value fills.
enum class Slot { root, ignored, kind, project_file, manifest, files, entry, rel_path, base64 };

enum class Frame { root_object, root_array, files, entry_object, entry_array, skipped };

struct OpenFrame {
  Frame frame;
  std::size_t count = 0;      // elements so far (arrays)
  Slot pending = Slot::ignored;  // the slot of the member whose key was read last (objects)
  unsigned seen = 0;          // recognised members met so far, one bit each
};

// Builds AutosaveData from the parser's events and stops at the first fault that the JSON
// grammar itself does not catch.
class DataReader : public nlohmann::json_sax<nlohmann::json> {
public:
  explicit DataReader(const ByteStream& stream) : stream_(stream) {}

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
      case Slot::kind: data.kind = std::move(value); return true;
      case Slot::project_file: data.project_file = std::move(value); return true;
      case Slot::manifest: data.manifest = std::move(value); return true;
      case Slot::rel_path: entry_.rel_path = std::move(value); return true;
      case Slot::base64: entry_.base64 = std::move(value); return true;
      default: return accept_scalar(slot, nlohmann::json::value_t::string);
    }
  }

  bool start_object(std::size_t) override { return open(nlohmann::json::value_t::object); }
  bool start_array(std::size_t) override { return open(nlohmann::json::value_t::array); }

  bool key(string_t& name) override {
    OpenFrame& top = frames_.back();
    top.pending = Slot::ignored;
    if (top.frame == Frame::root_object) {
      static constexpr std::pair<std::string_view, Slot> kMembers[] = {
          {"kind", Slot::kind}, {"projectFile", Slot::project_file}, {"manifest", Slot::manifest}, {"files", Slot::files}};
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
      return fail("invalid length " + std::to_string(top.count) + ", expected struct FileEntry with 2 elements");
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
      case Frame::entry_object: return top.pending;
      case Frame::files: return Slot::entry;
      case Frame::skipped: return Slot::ignored;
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
    fail("invalid length " + std::to_string(top.count) + ", expected at most " + std::to_string(limit) + " elements");
    return Slot::ignored;
  }

  template <std::size_t N>
  bool recognise(OpenFrame& top, const string_t& name, const std::pair<std::string_view, Slot> (&members)[N]) {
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
      case Slot::root: frames_.push_back({object ? Frame::root_object : Frame::root_array}); return true;
      case Slot::ignored: frames_.push_back({Frame::skipped}); return true;
      case Slot::files:
        if (object) break;
        frames_.push_back({Frame::files});
        return true;
      case Slot::entry:
        entry_ = FileEntry{};
        frames_.push_back({object ? Frame::entry_object : Frame::entry_array});
        return true;
      default: break;
    }
    return accept_scalar(slot, type);
  }

  // Whether a value of `type` may fill `slot`; answers the "invalid type" fault otherwise.
  bool accept_scalar(Slot slot, nlohmann::json::value_t type) {
    if (!fault.empty()) return false;
    using value_t = nlohmann::json::value_t;
    const char* expected = nullptr;
    switch (slot) {
      case Slot::ignored: return true;
      case Slot::project_file:
        if (type == value_t::null) return true;
        expected = "a string or null";
        break;
      case Slot::root: expected = "an object or an array"; break;
      case Slot::files: expected = "an array"; break;
      case Slot::entry: expected = "struct FileEntry"; break;
      default: expected = "a string"; break;
    }
    return fail("invalid type: " + std::string(json_type_name(type)) + ", expected " + expected);
  }

  bool fail(const std::string& what) {
    if (fault.empty()) fault = at_position(what, stream_.line(), stream_.column());
    return false;
  }

  const ByteStream& stream_;
  std::vector<OpenFrame> frames_;
  FileEntry entry_;
};

}  // namespace

std::variant<AutosaveData, AutosaveReadError> read_autosave_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return AutosaveReadError{AutosaveReadError::Step::open, std::error_code(errno, std::generic_category()).message()};
  ByteStream stream(fd);
  auto damaged = [](std::string description) {
    return AutosaveReadError{AutosaveReadError::Step::parse, std::move(description)};
  };
  if (starts_with_bom(stream.head(3))) return damaged("a byte-order mark is not allowed at line 1 column 1");

  DataReader reader(stream);
  const bool parsed = nlohmann::json::sax_parse(ByteIterator(&stream), ByteIterator(), &reader);
  if (stream.error()) return damaged("read error: " + stream.error().message());
  if (!parsed) return damaged(reader.fault.empty() ? "unreadable JSON text" : reader.fault);
  return std::move(reader.data);
}

}  // namespace tp::autosave
