/*
 * Finds the picture paths a project manifest names. `parse_json_text` parses strictly: it refuses
 * a byte-order mark, invalid UTF-8, trailing text and nesting deeper than 128.
 * `collect_manifest_paths` walks that parsed value. `scan_manifest` reaches the same answer in one
 * SAX pass without building the value: `RefScanner` keeps the current key of each open container
 * and overwrites earlier results when a key repeats. Both routes turn paths into keys with
 * `normalize_ref_path`.
 */
#include "src/storage/manifest_refs.h"

#include <map>

#include "src/storage/path_rules.h"
#include "src/core/text.h"

namespace tp::storage {

namespace {

// At most 128 containers may be open at once, counting the root.
constexpr int kMaxNesting = 128;

struct TooDeep {};

}  // namespace

std::optional<nlohmann::json> parse_json_text(std::string_view text) {
  // The parser would skip a byte-order mark, which is not JSON white space.
  if (text.starts_with("\xEF\xBB\xBF") || !is_utf8(text)) return std::nullopt;
  // The callback sees the depth outside the value it starts: 0 for the root.
  const nlohmann::json::parser_callback_t limit_depth = [](int depth, nlohmann::json::parse_event_t event,
                                                           nlohmann::json&) {
    const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                       event == nlohmann::json::parse_event_t::array_start;
    // The root opens at depth 0, so the 129th nested container opens at depth 128 and aborts the
    // parse.
    if (opens && depth >= kMaxNesting) throw TooDeep{};
    return true;
  };
  try {
    // Exceptions are off, so a syntax error or trailing non-white-space text yields a discarded
    // value instead of throwing.
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), limit_depth, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
  } catch (const TooDeep&) {
    return std::nullopt;
  }
}

std::optional<std::vector<std::string>> collect_manifest_paths(std::string_view manifest_text) {
  const std::optional<nlohmann::json> root = parse_json_text(manifest_text);
  if (!root || !root->is_object()) return std::nullopt;
  const auto layer_files = root->find("layerFiles");
  // Without a "layerFiles" object the manifest is treated as damaged or older, even when "cuts" is
  // present.
  if (layer_files == root->end() || !layer_files->is_object()) return std::nullopt;

  std::vector<std::string> paths;
  // Non-string members such as numbers or nested objects are skipped, not rejected.
  for (const auto& value : *layer_files)
    if (value.is_string()) paths.push_back(value.get<std::string>());
  const auto cuts = root->find("cuts");
  if (cuts != root->end() && cuts->is_array()) {
    for (const auto& cut : *cuts) {
      // Cuts that are not objects are skipped, and so are those whose "refImage" is not a string.
      if (!cut.is_object()) continue;
      const auto ref = cut.find("refImage");
      if (ref != cut.end() && ref->is_string()) paths.push_back(ref->get<std::string>());
    }
  }
  return paths;
}

namespace {

// Follows the parse event by event and keeps only the strings a manifest's pictures are named
// by: the string members of the root's "layerFiles" object and the string "refImage" of each
// object in the root's "cuts" list. Where a key repeats, its last value counts, as in the
// parsed value.
class RefScanner final : public nlohmann::json_sax<nlohmann::json> {
public:
  bool null() override { return value(Kind::other, nullptr); }
  bool boolean(bool) override { return value(Kind::other, nullptr); }
  bool number_integer(number_integer_t) override { return value(Kind::other, nullptr); }
  bool number_unsigned(number_unsigned_t) override { return value(Kind::other, nullptr); }
  bool number_float(number_float_t, const string_t&) override { return value(Kind::other, nullptr); }
  bool string(string_t& text) override { return value(Kind::other, &text); }
  bool binary(binary_t&) override { return value(Kind::other, nullptr); }
  bool start_object(std::size_t) override { return value(Kind::object, nullptr) && open(); }
  bool start_array(std::size_t) override { return value(Kind::array, nullptr) && open(); }
  bool key(string_t& name) override {
    // Each key replaces the one before it in the same container, so `value` always sees the member
    // it belongs to.
    keys_.back() = name;
    return true;
  }
  bool end_object() override {
    // Three open containers means the root, the "cuts" list and one cut, so only cuts directly in
    // the list contribute.
    if (keys_.size() == 3 && in_cuts() && cut_ref_) cut_refs_.push_back(std::move(*cut_ref_));
    keys_.pop_back();
    return true;
  }
  bool end_array() override {
    keys_.pop_back();
    return true;
  }
  // Returning false stops the SAX parse, and `failed_` makes `result` answer no object and no
  // keys.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    failed_ = true;
    return false;
  }

  ManifestScan result() && {
    ManifestScan scan;
    // A failed parse or a root that is not an object yields an empty scan.
    if (failed_ || !object_) return scan;
    scan.object = true;
    if (!layer_files_) return scan;
    RefKeys refs;
    // `layer_paths_` keeps one path per member name, so a repeated member contributes only its
    // last string.
    for (const auto& entry : layer_paths_) refs.insert(normalize_ref_path(entry.second));
    for (const std::string& path : cut_refs_) refs.insert(normalize_ref_path(path));
    scan.refs = std::move(refs);
    return scan;
  }

private:
  enum class Kind { object, array, other };
  static constexpr std::size_t kMaxNesting = 128;

  bool open() {
    // This checks the same limit as `parse_json_text`: the root opens at size 0, so the 129th
    // nested container is refused.
    if (keys_.size() >= kMaxNesting) {
      failed_ = true;
      return false;
    }
    keys_.emplace_back();
    return true;
  }
  // Inside the root's "cuts" member while it is a list.
  bool in_cuts() const { return keys_.size() >= 2 && keys_[0] == "cuts" && cuts_list_; }

  // A value starts inside the containers open now (`keys_` holds the key within each; an
  // array's is empty).
  bool value(Kind kind, const string_t* text) {
    // `keys_.size()` is the nesting depth of the value that is starting.
    switch (keys_.size()) {
    case 0:
      object_ = kind == Kind::object;
      break;
    case 1:
      // A repeated "layerFiles" or "cuts" restarts its collection, matching the parsed value, in
      // which the last duplicate wins.
      if (keys_[0] == "layerFiles") {
        layer_files_ = kind == Kind::object;
        layer_paths_.clear();
      } else if (keys_[0] == "cuts") {
        cuts_list_ = kind == Kind::array;
        cut_refs_.clear();
      }
      break;
    case 2:
      if (keys_[0] == "layerFiles" && layer_files_) {
        // A later non-string value under the same name erases an earlier string, as the parsed
        // value would.
        if (text)
          layer_paths_[keys_[1]] = *text;
        else
          layer_paths_.erase(keys_[1]);
      } else if (in_cuts() && kind == Kind::object) {
        // A new cut object starts with no "refImage".
        cut_ref_.reset();
      }
      break;
    case 3:
      // A non-string "refImage" after a string one clears it, so the last value decides.
      if (in_cuts() && keys_[2] == "refImage") {
        if (text)
          cut_ref_ = *text;
        else
          cut_ref_.reset();
      }
      break;
    default:
      break;
    }
    return true;
  }

  bool failed_ = false;
  bool object_ = false;
  bool layer_files_ = false;
  bool cuts_list_ = false;
  // Holds one entry per open container with its current member name, which stays empty for arrays.
  std::vector<std::string> keys_;
  // Maps each "layerFiles" member name to its string path.
  std::map<std::string, std::string> layer_paths_;
  std::vector<std::string> cut_refs_;
  // Holds the "refImage" of the cut being read, or nothing.
  std::optional<std::string> cut_ref_;
};

}  // namespace

ManifestScan scan_manifest(std::string_view manifest_text) {
  // These are the same pre-checks as `parse_json_text`; the default strict `sax_parse` rejects
  // trailing text through `parse_error`.
  if (manifest_text.starts_with("\xEF\xBB\xBF") || !is_utf8(manifest_text)) return {};
  RefScanner scanner;
  nlohmann::json::sax_parse(manifest_text.begin(), manifest_text.end(), &scanner);
  return std::move(scanner).result();
}

std::optional<RefKeys> collect_manifest_refs(std::string_view manifest_text) {
  return scan_manifest(manifest_text).refs;
}

}  // namespace tp::storage
