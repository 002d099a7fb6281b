#pragma once
// The plain records that commands take as arguments and give as answers, with their JSON
// forms. Members are written in the order the page reads them, hence ordered_json.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tp {

// One file of a batch: a path relative to a target folder and its bytes in Base64.
struct FileEntry {
  std::string rel_path;
  std::string base64;
  bool operator==(const FileEntry&) const = default;
};

// What opening an old-format project answers: the manifest text and the project's files.
struct ProjectLoadResult {
  std::string project_json;
  std::vector<std::string> file_paths;
  std::string dir;
};

// One autosave file and its modification time (0 when unknown).
struct AutosaveEntry {
  std::string path;
  std::uint64_t modified_ms = 0;
};

// What opening an autosave answers; the files stay on the host for reading.
struct OpenedAutosave {
  std::string kind;
  std::optional<std::string> project_file;
  std::string manifest;
  std::vector<std::string> rel_paths;
};

// One After Effects installation.
struct AeInstall {
  std::uint32_t year = 0;
  std::string name;
  std::string path;
};

// The cut-sync script's state in one After Effects installation.
struct AeScriptStatus {
  std::string name;
  bool installed = false;
  bool outdated = false;
};

// An offered update.
struct UpdateInfo {
  std::string version;
  std::string current_version;
  std::optional<std::string> notes;
};

// What packaging a project answers.
struct PackageResult {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

namespace records_detail {
inline nlohmann::ordered_json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}
}  // namespace records_detail

inline void to_json(nlohmann::ordered_json& j, const FileEntry& e) {
  j = {{"relPath", e.rel_path}, {"base64", e.base64}};
}
inline void to_json(nlohmann::ordered_json& j, const ProjectLoadResult& r) {
  j = {{"projectJson", r.project_json}, {"filePaths", r.file_paths}, {"dir", r.dir}};
}
inline void to_json(nlohmann::ordered_json& j, const AutosaveEntry& e) {
  j = {{"path", e.path}, {"modifiedMs", e.modified_ms}};
}
inline void to_json(nlohmann::ordered_json& j, const OpenedAutosave& a) {
  j = {{"kind", a.kind},
       {"projectFile", records_detail::optional_text(a.project_file)},
       {"manifest", a.manifest},
       {"relPaths", a.rel_paths}};
}
inline void to_json(nlohmann::ordered_json& j, const AeInstall& a) {
  j = {{"year", a.year}, {"name", a.name}, {"path", a.path}};
}
inline void to_json(nlohmann::ordered_json& j, const AeScriptStatus& s) {
  j = {{"name", s.name}, {"installed", s.installed}, {"outdated", s.outdated}};
}
inline void to_json(nlohmann::ordered_json& j, const UpdateInfo& u) {
  j = {{"version", u.version},
       {"currentVersion", u.current_version},
       {"notes", records_detail::optional_text(u.notes)}};
}
inline void to_json(nlohmann::ordered_json& j, const PackageResult& p) {
  j = {{"files", p.files}, {"bytes", p.bytes}};
}

}  // namespace tp
