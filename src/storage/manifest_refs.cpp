#include "src/storage/manifest_refs.h"

#include "src/storage/path_rules.h"
#include "src/core/text.h"

namespace tp::storage {

namespace {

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
    if (opens && depth >= kMaxNesting) throw TooDeep{};
    return true;
  };
  try {
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), limit_depth, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
  } catch (const TooDeep&) {
    return std::nullopt;
  }
}

std::optional<std::vector<std::string>> collect_manifest_paths(std::string_view manifest_text) {
  const std::optional<nlohmann::json> root = parse_json_text(manifest_text);
  if (!root) return std::nullopt;
  return manifest_paths_of(*root);
}

std::optional<std::vector<std::string>> manifest_paths_of(const nlohmann::json& root) {
  if (!root.is_object()) return std::nullopt;
  const auto layer_files = root.find("layerFiles");
  if (layer_files == root.end() || !layer_files->is_object()) return std::nullopt;

  std::vector<std::string> paths;
  for (const auto& value : *layer_files)
    if (value.is_string()) paths.push_back(value.get<std::string>());
  const auto cuts = root.find("cuts");
  if (cuts != root.end() && cuts->is_array()) {
    for (const auto& cut : *cuts) {
      if (!cut.is_object()) continue;
      const auto ref = cut.find("refImage");
      if (ref != cut.end() && ref->is_string()) paths.push_back(ref->get<std::string>());
    }
  }
  return paths;
}

namespace {

std::optional<RefKeys> keys_of(const std::optional<std::vector<std::string>>& paths) {
  if (!paths) return std::nullopt;
  RefKeys refs;
  for (const std::string& path : *paths) refs.insert(normalize_ref_path(path));
  return refs;
}

}  // namespace

std::optional<RefKeys> collect_manifest_refs(std::string_view manifest_text) {
  return keys_of(collect_manifest_paths(manifest_text));
}

std::optional<RefKeys> manifest_refs_of(const nlohmann::json& root) {
  return keys_of(manifest_paths_of(root));
}

}  // namespace tp::storage
