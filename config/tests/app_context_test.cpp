/*
 * Checks the application context built around an asset table. It covers identity, window, build
 * and bundle settings, and checks that the context keeps the address of the given table. It also
 * checks the updater plugin's settings in their order and the format of the updater public key,
 * decoding the key with libsodium.
 */
#include "config/app_context.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace tp {
namespace {

// Decodes padded standard Base64. The buffer starts at the input size, which is never smaller than
// the decoded size, and is shrunk to what was written. Text that is not Base64 throws.
std::string from_base64(const std::string& text) {
  std::string out(text.size(), '\0');
  std::size_t size = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        nullptr, &size, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    throw std::runtime_error("not Base64: " + text);
  out.resize(size);
  return out;
}

TEST(AppContext, HoldsIdentityWindowAndBuildSettings) {
  const AssetTable assets{};
  // An empty table is enough here; none of these fields depend on its entries.
  const AppContext context = build_app_context(assets);
  EXPECT_EQ(context.product_name, "Tessaplan");
  EXPECT_EQ(context.main_binary_name, "Tessaplan");
  EXPECT_EQ(context.version, "0.5.3");
  EXPECT_EQ(context.identifier, "com.mirel.tessaplan");
  EXPECT_EQ(context.main_window.label, "main");
  EXPECT_EQ(context.main_window.url, "index.html");
  EXPECT_EQ(context.main_window.title, "Tessaplan");
  EXPECT_EQ(context.main_window.width, 1280.0);
  EXPECT_EQ(context.main_window.height, 800.0);
  EXPECT_FALSE(context.main_window.drag_drop_enabled);
  EXPECT_EQ(context.package.version, parse_semver("0.5.3"));
  EXPECT_EQ(context.package.name, "Tessaplan");
  EXPECT_EQ(context.build.dev_url, "http://localhost:1420/");
  EXPECT_EQ(context.build.frontend_dist, "../dist");
  EXPECT_EQ(context.bundle.icons.size(), 5u);
  EXPECT_EQ(context.bundle.terms_file, "installer/TERMS.txt");
  EXPECT_EQ(context.assets, &assets);
  EXPECT_EQ(context.access.allowed.size(), 100u);
}

TEST(AppContext, UpdaterSettingsAreInTheirOrder) {
  const AssetTable assets{};
  const AppContext context = build_app_context(assets);
  ASSERT_EQ(context.plugins.size(), 1u);
  const auto& updater = context.plugins.at("updater");
  std::vector<std::string> keys;
  // The keys are read by iterating, and the ordered JSON keeps insertion order, so this checks
  // their order as well as their presence.
  for (const auto& [key, value] : updater.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"endpoints", "pubkey", "requireSignedVersion", "windows"}));
  EXPECT_EQ(updater.at("endpoints"), nlohmann::ordered_json::array());
  EXPECT_EQ(updater.at("requireSignedVersion"), true);
  // Comparing the dump checks the exact serialization of the windows object.
  EXPECT_EQ(updater.at("windows").dump(), R"({"installMode":"passive"})");
}

// The key must be a minisign public-key file a verifier can load: a comment naming the key
// id, then "Ed", the same id (little-endian) and a 32-byte Ed25519 point, in Base64.
TEST(AppContext, UpdaterPublicKeyIsAMinisignEd25519Key) {
  const AssetTable assets{};
  const AppContext context = build_app_context(assets);
  const std::string pubkey = context.plugins.at("updater").at("pubkey").get<std::string>();
  // 152 Base64 characters decode to 114 bytes. That is a 56-character comment line, a 56-character
  // Base64 key line and a newline after each.
  ASSERT_EQ(pubkey.size(), 152u);
  const std::string file = from_base64(pubkey);
  const std::size_t newline = file.find('\n');
  ASSERT_NE(newline, std::string::npos);
  const std::string comment = file.substr(0, newline);
  ASSERT_EQ(file.back(), '\n');
  // Cuts away the comment line, its newline and the final newline, leaving only the key's Base64.
  const std::string key = from_base64(file.substr(newline + 1, file.size() - newline - 2));
  ASSERT_EQ(key.size(), 42u);
  EXPECT_EQ(key.substr(0, 2), "Ed");
  std::uint64_t id = 0;
  // Bytes 2 to 9 hold the id with the lowest byte first, so they are read from the last down. The
  // id is then printed as 16 upper-case hex digits for the comment.
  for (int i = 9; i >= 2; --i) id = (id << 8) | static_cast<unsigned char>(key[i]);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016" PRIX64, id);
  EXPECT_EQ(comment, std::string("untrusted comment: minisign public key: ") + hex);
  unsigned char curve[crypto_scalarmult_curve25519_BYTES];
  // The conversion returns nonzero for bytes that libsodium does not accept as an Ed25519 public
  // key, so 0 shows that bytes 10 to 41 hold a usable key.
  EXPECT_EQ(
      crypto_sign_ed25519_pk_to_curve25519(curve, reinterpret_cast<const unsigned char*>(key.data() + 10)),
      0);
}

}  // namespace
}  // namespace tp
