/*
 * Fetches the release document over HTTPS and decides whether it offers a newer version for this
 * platform. For an install, it downloads the file and checks its signature in memory. Only then
 * does it write the file to a fresh private folder, run it, remove the folder and call the restart
 * callback. `fetch_update` is the shared front: it checks the address and key, asks the service
 * and hands the body to `read_release`. `check_update` reduces its result to what the page sees,
 * and `install_update` fetches again rather than reusing an earlier check. Lower-level details are
 * wrapped in localised texts chosen by the step that failed.
 */
#include "src/update/updater.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "config/app_context.h"
#include "config/semver.h"
#include "src/core/text.h"
#include "src/i18n/messages.h"
#include "src/platform/processes.h"
#include "src/storage/file_system.h"
#include "src/storage/manifest_refs.h"
#include "src/update/https_get.h"
#include "src/update/minisign.h"

namespace tp::update {

namespace fs = std::filesystem;

namespace {

std::string user_agent(const UpdaterSettings& settings) { return "Tessaplan/" + settings.current_version; }

// A missing member and one that is not a string both read as absent.
std::optional<std::string> text_member(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The updater itself: a valid https endpoint and a readable public key.
Outcome<PublicKey> make_updater(const UpdaterSettings& settings) {
  // Only the scheme prefix is checked here; the key must also parse, or its error is answered.
  if (!settings.endpoint.starts_with("https://"))
    return Error{"the update endpoint must use https: " + settings.endpoint};
  return parse_public_key(settings.public_key);
}

// Reads errno, so it must be called before any other call can change it.
std::error_code last_error() { return {errno, std::generic_category()}; }

// Writes `bytes` as a new executable file in a new private folder; answers its path.
Outcome<fs::path> write_installer(const std::vector<std::uint8_t>& bytes, fs::path& folder) {
  std::error_code ec;
  // mkdtemp replaces the XXXXXX in place and makes the folder readable by its owner only.
  std::string pattern = (fs::temp_directory_path(ec) / "tessaplan-update-XXXXXX").string();
  if (ec || ::mkdtemp(pattern.data()) == nullptr)
    return Error{"cannot make a private folder: " + last_error().message()};
  // Set as soon as the folder exists, so the caller removes it even if writing the file then
  // fails.
  folder = pattern;
  const fs::path file = folder / "tessaplan-installer";
  // O_EXCL and O_NOFOLLOW refuse an existing file or a link at that name; mode 0700 makes it
  // executable for the owner; O_CLOEXEC keeps the descriptor out of spawned programs.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0) return Error{"cannot write the installer: " + last_error().message()};
  std::size_t done = 0;
  // Loops over partial writes, retries on EINTR, and stops on any other error or a write of zero
  // bytes, which leaves `done` short.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // fsync makes sure the bytes are on disk before the file is run.
  const bool written = done == bytes.size() && ::fsync(fd) == 0;
  // errno is taken before close, which could overwrite it.
  const std::error_code failure = written ? std::error_code{} : last_error();
  if (::close(fd) != 0 || !written) return Error{"cannot write the installer: " + failure.message()};
  return file;
}

// Runs the installer in its passive mode and waits for it; nothing when it succeeds.
std::optional<std::string> run_installer(const fs::path& installer) {
  int pid = 0;
  if (std::error_code ec = platform::spawn_program({installer.string(), std::string(kPassiveSwitch)}, pid))
    return "cannot start the installer: " + ec.message();
  platform::ChildEnd end;
  if (std::error_code ec = platform::wait_for_child(pid, end))
    return "cannot wait for the installer: " + ec.message();
  // exit_code is empty when the process was ended by a signal, so that case falls through to the
  // signal text.
  if (end.exit_code == 0) return std::nullopt;
  if (end.exit_code) return "the installer ended with exit code " + std::to_string(*end.exit_code);
  return "the installer was ended by signal " + std::to_string(end.signal);
}

// The page's error text for a failed download, by what the detail names.
std::string download_failure(const std::string& detail) {
  // The version phrases are tested first because a detail such as "the signature's trusted comment
  // does not specify the version" also contains "signature".
  if (detail.find("signed for version") != std::string::npos ||
      detail.find("does not specify the version") != std::string::npos)
    return i18n::text("update.version_mismatch", {detail});
  if (ascii_lower(detail).find("signature") != std::string::npos)
    return i18n::text("update.signature_mismatch", {detail});
  return i18n::text("update.download_failed", {detail});
}

}  // namespace

// Without an updater section, an empty object is read. Members of the wrong type leave the
// defaults: an empty key and require_signed_version on.
UpdaterSettings settings_for(const AppContext& context) {
  UpdaterSettings settings;
  std::string origin(kServiceOrigin);
  const nlohmann::ordered_json& updater =
      context.plugins.contains("updater") ? context.plugins["updater"] : nlohmann::ordered_json::object();
  if (updater.contains("pubkey") && updater["pubkey"].is_string()) settings.public_key = updater["pubkey"];
  if (updater.contains("requireSignedVersion") && updater["requireSignedVersion"].is_boolean())
    settings.require_signed_version = updater["requireSignedVersion"];
  settings.current_version = context.version;
#ifdef TESSAPLAN_TEST_HOOKS
  // An empty variable is ignored like an unset one.
  if (const char* value = std::getenv("TESSAPLAN_UPDATE_ORIGIN"); value && *value) origin = value;
  if (const char* value = std::getenv("TESSAPLAN_UPDATE_CA_FILE"); value && *value) settings.ca_file = value;
  if (const char* value = std::getenv("TESSAPLAN_UPDATE_PUBKEY"); value && *value)
    settings.public_key = value;
#endif
  // Built last, so an origin taken from the environment is used.
  settings.endpoint = origin + std::string(kEndpointPath);
  return settings;
}

Outcome<std::optional<Update>> read_release(std::string_view document, std::string_view current) {
  // Read with the nesting limit of every outside JSON text.
  const std::optional<nlohmann::json> parsed = storage::parse_json_text(document);
  if (!parsed || !parsed->is_object()) return Error{"the release document is not a JSON object"};
  const nlohmann::json& release = *parsed;
  const std::optional<std::string> version = text_member(release, "version");
  if (!version) return Error{"the release document names no version"};
  SemVer offered;
  SemVer running;
  // parse_semver reports a bad version by throwing, and its text becomes the error.
  try {
    offered = parse_semver(*version);
    running = parse_semver(current);
  } catch (const std::invalid_argument& error) {
    return Error{error.what()};
  }
  // A release that is not newer is no update, even if it has no usable download.
  if (offered <= running) return std::optional<Update>();

  Update update{*version, std::string(current), text_member(release, "notes"), {}, {}};
  // Falls back to the document itself, so `url` and `signature` at the top level serve when
  // `platforms` is missing or lacks this platform's key.
  const nlohmann::json* download = &release;
  const auto platforms = release.find("platforms");
  if (platforms != release.end() && platforms->is_object() && platforms->contains(kPlatformKey))
    download = &(*platforms)[std::string(kPlatformKey)];
  const std::optional<std::string> url = download->is_object() ? text_member(*download, "url") : std::nullopt;
  const std::optional<std::string> signature =
      download->is_object() ? text_member(*download, "signature") : std::nullopt;
  if (!url || !signature) return Error{"the release has no download for " + std::string(kPlatformKey)};
  update.url = *url;
  update.signature = *signature;
  return std::optional<Update>(std::move(update));
}

Outcome<std::optional<Update>> fetch_update(const UpdaterSettings& settings) {
  // The address, then the key, are checked before any network request.
  if (const std::optional<std::string> error = url_error(settings.endpoint))
    return Error{i18n::text("update.address_invalid", {*error})};
  if (const Outcome<PublicKey> updater = make_updater(settings); !updater.ok()) return Error{updater.error()};

  const Outcome<HttpsAnswer> answer = https_get(
      {settings.endpoint, "application/json", kMaxReleaseBytes, settings.ca_file, user_agent(settings)});
  if (!answer.ok()) return Error{i18n::text("update.check_failed", {answer.error()})};
  const long status = answer.value().status;
  // 204 means the service offers nothing, which is no update rather than an error.
  if (status == 204) return std::optional<Update>();
  if (status < 200 || status > 299)
    return Error{i18n::text("update.check_failed",
                            {"the update service answered with status " + std::to_string(status)})};
  const std::vector<std::uint8_t>& body = answer.value().body;
  Outcome<std::optional<Update>> release = read_release(
      std::string_view(reinterpret_cast<const char*>(body.data()), body.size()), settings.current_version);
  if (!release.ok()) return Error{i18n::text("update.check_failed", {release.error()})};
  return release;
}

Outcome<std::optional<UpdateInfo>> check_update(const UpdaterSettings& settings) {
  Outcome<std::optional<Update>> found = fetch_update(settings);
  if (!found.ok()) return Error{found.error()};
  // An empty optional is no update, not a failure.
  if (!found.value()) return std::optional<UpdateInfo>();
  const Update& update = *found.value();
  return std::optional<UpdateInfo>(UpdateInfo{update.version, update.current_version, update.notes});
}

Status install_update(const UpdaterSettings& settings, const std::function<void()>& restart) {
  Outcome<std::optional<Update>> found = fetch_update(settings);
  if (!found.ok()) return Error{found.error()};
  if (!found.value()) return Error{i18n::text("update.no_new_version")};
  const Update& update = *found.value();
  // The key is parsed again because fetch_update keeps only the settings' check of it.
  const Outcome<PublicKey> key = make_updater(settings);
  if (!key.ok()) return Error{key.error()};

  // Nothing downloaded touches the disk before its signature holds.
  const Outcome<HttpsAnswer> download =
      https_get({update.url, std::nullopt, kMaxUpdateBytes, settings.ca_file, user_agent(settings)});
  std::optional<std::string> problem;
  if (!download.ok())
    problem = download.error();
  else if (download.value().status < 200 || download.value().status > 299)
    problem = "the download answered with status " + std::to_string(download.value().status);
  else
    problem = verify_signature(
        download.value().body, update.signature, key.value(),
        settings.require_signed_version ? std::optional<std::string_view>(update.version) : std::nullopt);
  if (problem) return Error{download_failure(*problem)};

  fs::path folder;
  const Outcome<fs::path> installer = write_installer(download.value().body, folder);
  // A write failure becomes the failure text directly, without running anything.
  std::optional<std::string> failed = installer.ok() ? run_installer(installer.value()) : installer.error();
  // The folder is removed whether the installer succeeded or not, and before any restart.
  if (!folder.empty()) storage::remove_tree(folder);
  if (failed) return Error{i18n::text("update.install_failed", {*failed})};
  // Reached only when the installer exited with code 0.
  restart();
  return ok_status();
}

}  // namespace tp::update
