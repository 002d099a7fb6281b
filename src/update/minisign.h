#pragma once
// Minisign signatures of update files, checked with libsodium before a downloaded file is
// written anywhere or run. Keys and signatures travel the way the update service and the
// configuration hold them: the whole minisign key or signature file, Base64-encoded.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "src/core/outcome.h"

namespace tp::update {

// An Ed25519 public key and the key id minisign gives it.
struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Reads a public key from the Base64 text of a minisign public-key file.
Outcome<PublicKey> parse_public_key(std::string_view base64_file);

// Checks `file` against the Base64 text of its minisign signature file: the key id, the file
// signature (prehashed "ED" or legacy "Ed"), the global signature over the trusted comment,
// and, when `announced_version` is given, that the trusted comment's "version:" field names
// it. Answers nothing when every check passes, else the reason; the reason names the
// signature ("signature") or the version ("signed for version", "does not specify the
// version"), so that callers can tell them apart.
std::optional<std::string> verify_signature(std::span<const std::uint8_t> file,
                                            std::string_view base64_signature, const PublicKey& key,
                                            std::optional<std::string_view> announced_version);

}  // namespace tp::update
