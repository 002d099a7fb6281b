/*
 * Helpers let the tests check generated data independently of the generator. They compute CSP
 * digests with libsodium's SHA-256 and standard Base64, compress text with Brotli, read a whole
 * file, and view bytes as text.
 */
#pragma once
// Helpers shared by the configuration's tests: digests, Brotli and files.

#include <brotli/encode.h>
#include <sodium.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tp::test {

// "'sha256-<Base64>'" of `bytes`, computed here independently of the generator.
inline std::string csp_digest(std::string_view bytes) {
  // sodium_init returns 1 when it is already initialised, so only a negative result is a failure,
  // and repeated calls are harmless.
  if (sodium_init() < 0) throw std::runtime_error("sodium_init");
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // The encoded length includes the terminating NUL, so std::string(b64) stops right after the
  // padded Base64 text.
  char b64[sodium_base64_ENCODED_LEN(sizeof digest, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

inline std::vector<std::uint8_t> brotli(std::string_view plain) {
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  std::vector<std::uint8_t> out(size);
  // The arguments are quality 5 and a window of 2^22 bytes. The output is first sized to the
  // worst-case bound, and the call sets size to the real length.
  if (!BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const std::uint8_t*>(plain.data()), &size, out.data()))
    throw std::runtime_error("BrotliEncoderCompress");
  out.resize(size);
  return out;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open file " + path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The view aliases the vector's storage and is valid only while the vector lives unchanged.
inline std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace tp::test
