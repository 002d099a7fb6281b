#pragma once
// A throwaway minisign key made in a test, and signatures by it in the form the update
// service hands out (the whole signature file, Base64-encoded).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <sodium.h>

#include "src/core/base64.h"

namespace tp::update::test {

class TestSigner {
public:
  TestSigner() {
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(public_key_.data(), secret_key_.data());
    randombytes_buf(key_id_.data(), key_id_.size());
  }

  // The Base64 of the minisign public-key file, as the configuration holds it.
  std::string public_key() const {
    std::vector<std::uint8_t> line{'E', 'd'};
    line.insert(line.end(), key_id_.begin(), key_id_.end());
    line.insert(line.end(), public_key_.begin(), public_key_.end());
    return encode_text("untrusted comment: minisign public key\n" + base64::encode(line) + "\n");
  }

  // The Base64 of a minisign signature file of `file`, prehashed ("ED") or legacy ("Ed").
  std::string sign(std::string_view file, std::string_view trusted_comment, bool prehashed = true) const {
    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    if (prehashed) {
      std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
      crypto_generichash(digest.data(), digest.size(), bytes, file.size(), nullptr, 0);
      crypto_sign_detached(signature.data(), nullptr, digest.data(), digest.size(), secret_key_.data());
    } else {
      crypto_sign_detached(signature.data(), nullptr, bytes, file.size(), secret_key_.data());
    }
    std::vector<std::uint8_t> line{'E', static_cast<std::uint8_t>(prehashed ? 'D' : 'd')};
    line.insert(line.end(), key_id_.begin(), key_id_.end());
    line.insert(line.end(), signature.begin(), signature.end());

    std::vector<std::uint8_t> signed_comment(signature.begin(), signature.end());
    signed_comment.insert(signed_comment.end(), trusted_comment.begin(), trusted_comment.end());
    std::array<std::uint8_t, crypto_sign_BYTES> global{};
    crypto_sign_detached(global.data(), nullptr, signed_comment.data(), signed_comment.size(),
                         secret_key_.data());
    return encode_text("untrusted comment: signature from a test key\n" + base64::encode(line) +
                       "\ntrusted comment: " + std::string(trusted_comment) + "\n" + base64::encode(global) +
                       "\n");
  }

private:
  static std::string encode_text(const std::string& text) {
    return base64::encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key_{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key_{};
  std::array<std::uint8_t, 8> key_id_{};
};

// The signature file of `base64_signature` with its trusted comment replaced, signatures kept.
inline std::string with_trusted_comment(std::string_view base64_signature, std::string_view comment) {
  const auto decoded = base64::decode(base64_signature).value();
  std::string text(decoded.begin(), decoded.end());
  const std::size_t start = text.find("trusted comment: ", text.find('\n')) + 17;
  text.replace(start, text.find('\n', start) - start, comment);
  return base64::encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace tp::update::test
