/*
 * Tests the minisign key reader and verifier, both against a fixed configured key text and against
 * signatures that TestSigner makes during the test. Each failure case compares only the start of
 * the returned text, because some messages go on with details such as key ids or versions.
 */
#include "src/update/minisign.h"

#include <gtest/gtest.h>

#include "src/update/tests/test_signer.h"

namespace tp::update {
namespace {

using test::TestSigner;

// The span views the text's bytes without copying them, so the viewed text must outlive the span.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Minisign, ReadsTheConfiguredKeyAndRefusesOtherText) {
  const Outcome<PublicKey> configured =
      parse_public_key("dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDg1NTlEM0NEQzg0M0JFRUEKUldUcXZrU"
                       "El6ZE5aaFgvU3JoeERE"
                       "bytmNVYwM2E4UmVSTXZvbXZlcERIM3BFLzljYUtVQUtGT2wK");
  ASSERT_TRUE(configured.ok()) << configured.error();
  // Three texts that are not a minisign key file must all give the same message, whatever part of
  // the parse rejects them.
  for (const char* text : {"", "not base64!", "dW50cnVzdGVkIGNvbW1lbnQ6IHgK"})
    EXPECT_EQ(parse_public_key(text).error(), "the update public key is not a minisign public key") << text;
}

TEST(Minisign, AcceptsPrehashedAndLegacySignaturesNamingTheVersion) {
  const TestSigner signer;
  const PublicKey key = parse_public_key(signer.public_key()).value();
  // Both the prehashed and the legacy algorithm must pass every check when the comment names the
  // announced version.
  for (bool prehashed : {true, false}) {
    const std::string signature = signer.sign("installer", "timestamp:1\tversion:0.6.0\tfile:x", prehashed);
    EXPECT_EQ(verify_signature(bytes_of("installer"), signature, key, "0.6.0"), std::nullopt) << prehashed;
  }
}

TEST(Minisign, NamesWhatFailed) {
  const TestSigner signer;
  const TestSigner other;
  const PublicKey key = parse_public_key(signer.public_key()).value();
  const std::string good = signer.sign("installer", "version:0.6.0");
  struct Case {
    const char* what;
    std::string file;
    std::string signature;
    std::string expected;
  };
  // Each case breaks exactly one check, so the message shows which step rejected it and that
  // earlier steps passed.
  const Case cases[] = {
      {"tampered file", "installer!", good, "the signature does not match the file"},
      {"other key", "installer", other.sign("installer", "version:0.6.0"),
       "the signature was made with another key"},
      {"edited comment", "installer", test::with_trusted_comment(good, "version:0.6.1"),
       "the signature of the trusted comment does not match"},
      {"other version", "installer", signer.sign("installer", "version:0.6.1"),
       "the file was signed for version 0.6.1, not the announced version 0.6.0"},
      {"no version", "installer", signer.sign("installer", "timestamp:1"),
       "the signature's trusted comment does not specify the version"},
      {"garbage", "installer", "AAAA", "the signature is not a minisign signature"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> failure = verify_signature(bytes_of(c.file), c.signature, key, "0.6.0");
    ASSERT_TRUE(failure.has_value()) << c.what;
    // Only the prefix is compared, since the message for another key goes on with both key ids.
    EXPECT_EQ(failure->substr(0, c.expected.size()), c.expected) << c.what;
  }
  // Without the signed-version rule the version is not read.
  EXPECT_EQ(
      verify_signature(bytes_of("installer"), signer.sign("installer", "timestamp:1"), key, std::nullopt),
      std::nullopt);
}

}  // namespace
}  // namespace tp::update
