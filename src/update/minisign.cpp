/*
 * Reads minisign public keys and verifies minisign signatures with libsodium. Keys and signatures
 * arrive as Base64 of the whole file: decoded_text removes that layer, lines_of splits the file
 * into lines, and decoded_bytes decodes one line and insists on its exact length. verify_signature
 * checks in a fixed order: the file's shape, the key id, the file signature, the global signature
 * over the trusted comment, and the version. It returns the text of the first check that fails, so
 * no later check runs on data an earlier one rejected.
 */
#include "src/update/minisign.h"

#include <array>
#include <cstring>
#include <vector>

#include <sodium.h>

#include "src/core/base64.h"

namespace tp::update {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// The lines of a key or signature file, without their line ends.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Dropping a trailing carriage return accepts files with CRLF line ends.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // A last line without a newline is kept. A trailing newline adds no empty line, since the loop
    // stops once the text is empty. The views point into the caller's text, which must outlive the
    // vector.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<std::string> decoded_text(std::string_view base64_text) {
  const Outcome<std::vector<std::uint8_t>> bytes = base64::decode(base64_text);
  // Every decoding failure becomes nullopt, so callers report one shape error and not the Base64
  // detail.
  if (!bytes.ok()) return std::nullopt;
  return std::string(bytes.value().begin(), bytes.value().end());
}

std::optional<std::vector<std::uint8_t>> decoded_bytes(std::string_view base64_text, std::size_t size) {
  Outcome<std::vector<std::uint8_t>> bytes = base64::decode(base64_text);
  // A wrong length is refused, so the fixed offsets read later stay inside the buffer.
  if (!bytes.ok() || bytes.value().size() != size) return std::nullopt;
  return std::move(bytes).value();
}

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // minisign shows a key id as a little-endian number.
  for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) {
    text += kDigits[*it >> 4];
    text += kDigits[*it & 0xF];
  }
  return text;
}

// The value of the field "version:" among the trusted comment's fields (separated by tabs or
// blanks), if there is one.
std::optional<std::string_view> version_field(std::string_view comment) {
  while (!comment.empty()) {
    const std::size_t end = comment.find_first_of("\t ");
    const std::string_view field = comment.substr(0, end);
    // substr(8) drops the eight characters of "version:". Example:
    // "timestamp:1\tversion:0.6.0\tfile:x" yields "0.6.0".
    if (field.starts_with("version:")) return field.substr(8);
    if (end == std::string_view::npos) break;
    comment.remove_prefix(end + 1);
  }
  return std::nullopt;
}

bool ensure_sodium() {
  // The static makes sodium_init run once per process, and its result, success or failure, is kept
  // for every later call.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

Outcome<PublicKey> parse_public_key(std::string_view base64_file) {
  const std::optional<std::string> text = decoded_text(base64_file);
  const std::vector<std::string_view> lines = text ? lines_of(*text) : std::vector<std::string_view>{};
  // The second line of a key file must decode to 42 bytes: two algorithm bytes, the 8-byte key id
  // at offset 2, and the 32-byte key at offset 10.
  const auto key_bytes = lines.size() >= 2 && lines[0].starts_with(kUntrusted)
                             ? decoded_bytes(lines[1], 42)
                             : std::optional<std::vector<std::uint8_t>>{};
  if (!key_bytes || (*key_bytes)[0] != 'E' || (*key_bytes)[1] != 'd')
    return Error{"the update public key is not a minisign public key"};
  PublicKey key;
  std::memcpy(key.key_id.data(), key_bytes->data() + 2, key.key_id.size());
  std::memcpy(key.key.data(), key_bytes->data() + 10, key.key.size());
  return key;
}

std::optional<std::string> verify_signature(std::span<const std::uint8_t> file,
                                            std::string_view base64_signature, const PublicKey& key,
                                            std::optional<std::string_view> announced_version) {
  if (!ensure_sodium()) return "the signature cannot be checked: libsodium did not start";
  const std::optional<std::string> text = decoded_text(base64_signature);
  const std::vector<std::string_view> lines = text ? lines_of(*text) : std::vector<std::string_view>{};
  // A signature file needs four lines: untrusted comment, signature, trusted comment and global
  // signature. The signature line decodes to 74 bytes: algorithm (2), key id (8) and a
  // crypto_sign_BYTES signature (64).
  const bool shaped = lines.size() >= 4 && lines[0].starts_with(kUntrusted) && lines[2].starts_with(kTrusted);
  const auto signature = shaped ? decoded_bytes(lines[1], 74) : std::nullopt;
  const auto global = shaped ? decoded_bytes(lines[3], crypto_sign_BYTES) : std::nullopt;
  if (!signature || !global) return "the signature is not a minisign signature";

  const std::uint8_t* algorithm = signature->data();
  const std::span<const std::uint8_t> key_id(signature->data() + 2, 8);
  const std::uint8_t* file_signature = signature->data() + 10;
  // The key id is compared before any cryptography, so a signature made with another key gets its
  // own message naming both ids.
  if (!std::equal(key_id.begin(), key_id.end(), key.key_id.begin()))
    return "the signature was made with another key (key id " + hex(key_id) + ", expected " +
           hex(key.key_id) + ")";

  bool file_ok = false;
  // "ED" signs a BLAKE2b digest of the file of the maximal 64-byte size, and "Ed" signs the file
  // bytes themselves. The digest size must equal the one the signer used, or the check fails.
  if (algorithm[0] == 'E' && algorithm[1] == 'D') {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), file.data(), file.size(), nullptr, 0);
    file_ok = crypto_sign_verify_detached(file_signature, digest.data(), digest.size(), key.key.data()) == 0;
  } else if (algorithm[0] == 'E' && algorithm[1] == 'd') {
    file_ok = crypto_sign_verify_detached(file_signature, file.data(), file.size(), key.key.data()) == 0;
  } else {
    return "the signature uses an unknown algorithm";
  }
  if (!file_ok) return "the signature does not match the file";

  const std::string_view comment = lines[2].substr(kTrusted.size());
  // The global signature covers the file signature followed by the comment text without its
  // prefix, so editing the comment or moving it onto another file's signature breaks it.
  std::vector<std::uint8_t> signed_comment(file_signature, file_signature + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global->data(), signed_comment.data(), signed_comment.size(),
                                  key.key.data()) != 0)
    return "the signature of the trusted comment does not match";

  // The version is read only after the comment's signature has passed, so the version compared is
  // one the key holder signed.
  if (!announced_version) return std::nullopt;
  const std::optional<std::string_view> version = version_field(comment);
  if (!version) return "the signature's trusted comment does not specify the version";
  // The comparison is exact, byte for byte: "0.6.0" and "0.6" differ.
  if (*version != *announced_version)
    return "the file was signed for version " + std::string(*version) + ", not the announced version " +
           std::string(*announced_version);
  return std::nullopt;
}

}  // namespace tp::update
