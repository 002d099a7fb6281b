#pragma once
// Checking the update service, and downloading, verifying and installing what it offers.
// Every check asks the service afresh; nothing is kept between commands.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "src/core/outcome.h"
#include "src/core/records.h"

namespace tp {
struct AppContext;
}

namespace tp::update {

// The release document's key of this build's download in `platforms`.
inline constexpr std::string_view kPlatformKey = "linux-x86_64";
// The update service and the path of its release document.
inline constexpr std::string_view kServiceOrigin = "https://update.tessaplan.app";
inline constexpr std::string_view kEndpointPath = "/v1/update/latest.json";
// The largest release document and the largest update file accepted.
inline constexpr std::uint64_t kMaxReleaseBytes = 1 << 20;
inline constexpr std::uint64_t kMaxUpdateBytes = 512ull << 20;
// The installer's switch for its passive mode: it shows its progress and asks nothing.
inline constexpr std::string_view kPassiveSwitch = "--passive";

struct UpdaterSettings {
  std::string endpoint;                // the release document's address
  std::string public_key;              // Base64 of a minisign public-key file
  bool require_signed_version = true;  // the signature must name the announced version
  std::string current_version;
  std::optional<std::string> ca_file;  // in place of the system's store (test builds)
};

// An update the service offers for this platform.
struct Update {
  std::string version;
  std::string current_version;
  std::optional<std::string> notes;
  std::string url;
  std::string signature;  // Base64 of the minisign signature file
};

// The settings of the running program: the endpoint built from the service's origin and
// path, the public key and the signed-version rule from the configuration. Test builds take
// the origin, a CA file and the public key from TESSAPLAN_UPDATE_ORIGIN,
// TESSAPLAN_UPDATE_CA_FILE and TESSAPLAN_UPDATE_PUBKEY.
UpdaterSettings settings_for(const AppContext& context);

// Reads a release document: the update it offers when its version is newer than `current`,
// none when not, or why it cannot be read.
Outcome<std::optional<Update>> read_release(std::string_view document, std::string_view current);

// Asks the service: the update, none, or a localised error text.
Outcome<std::optional<Update>> fetch_update(const UpdaterSettings& settings);

// What the page is told of a check.
Outcome<std::optional<UpdateInfo>> check_update(const UpdaterSettings& settings);

// Checks again, downloads the file, verifies its signature before it touches the disk,
// writes it into a private folder, runs it as the installer in its passive mode and, when it
// succeeds, calls `restart`. Answers a localised error text on failure.
Status install_update(const UpdaterSettings& settings, const std::function<void()>& restart);

}  // namespace tp::update
