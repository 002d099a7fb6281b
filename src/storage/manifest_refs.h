#pragma once
// The picture files that a project manifest refers to, as reference keys. The host reads no
// other member of a manifest.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

namespace tp::storage {

// A set of reference keys (`normalize_ref_path` of project-relative paths).
using RefKeys = std::unordered_set<std::string>;

// `text` as exactly one JSON value; none for a syntax error, invalid UTF-8, a byte-order mark,
// trailing characters other than white space, or nesting deeper than 128 levels.
std::optional<nlohmann::json> parse_json_text(std::string_view text);

// Every string value of "layerFiles" and every cut's string "refImage", spelled as written;
// none when the text is no JSON object with a "layerFiles" object (a damaged or older
// manifest).
std::optional<std::vector<std::string>> collect_manifest_paths(std::string_view manifest_text);

// What a save needs of a manifest, read in one pass without building it: whether the text is
// one JSON object (by the rules of `parse_json_text`) and the keys of `collect_manifest_paths`.
struct ManifestScan {
  bool object = false;
  std::optional<RefKeys> refs;
};
ManifestScan scan_manifest(std::string_view manifest_text);

// The keys of `collect_manifest_paths`.
std::optional<RefKeys> collect_manifest_refs(std::string_view manifest_text);

}  // namespace tp::storage
