/*
 * Drives the updater against a local HTTPS server whose certificate comes from a test CA, with
 * releases signed by a key made for each fixture. Each test routes the release document and the
 * download through `offer` or `server.route`, then calls `check_update` or `install` with
 * `settings()`. Those settings point at that server, trust the CA's PEM written in `SetUp` and
 * report version 0.5.3. The installer is a shell script that records its arguments in `marker`, so
 * the marker's existence shows whether anything ran, and `restarts` counts calls of the restart
 * callback.
 */
#include "src/update/updater.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "config/app_context.h"
#include "src/storage/save_test_support.h"
#include "src/update/tests/https_test_server.h"
#include "src/update/tests/test_signer.h"
#include "tests/support/scoped_env.h"

namespace tp::update {
namespace {

using namespace storage::test;
using test::Answer;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The path that `settings()` appends to the server's origin, so routes made under it answer the
// updater's check.
constexpr const char* kRelease = "/v1/update/latest.json";

class Updater : public ::testing::Test {
protected:
  // The scratch folder of one test; the CA's PEM file, the marker and the installer's private
  // folder all live under it.
  tp::test::TempDir tmp;
  // The installer's private folder is made under TMPDIR: each test gets its own, so a test that
  // looks for leftovers sees only its own and never another test's install running beside it.
  tp::test::ScopedEnv tmpdir{"TMPDIR", tmp.path().string()};
  test::TestCa ca{"Tessaplan test CA"};
  // Presents a certificate from `ca`, which the updater trusts only through the ca.pem that
  // `settings()` names.
  test::HttpsTestServer server{ca};
  // Its public key goes into `settings()`, so a signature from any other TestSigner counts as made
  // with another key.
  test::TestSigner signer;
  // Exists only after an installer script has run, so its absence proves that nothing downloaded
  // was executed.
  fs::path marker = tmp / "installer-ran";
  // A stand-in installer: it writes its arguments into the marker file.
  std::string installer = "#!/bin/sh\nprintf '%s' \"$*\" > '" + marker.string() + "'\n";
  // Counts calls of the restart callback that `install` passes.
  int restarts = 0;

  // `settings()` names this file as the CA file, so it must be written before any check.
  void SetUp() override { ca.write_pem(tmp / "ca.pem"); }

  UpdaterSettings settings() const {
    // Fields in declaration order: endpoint, public key, require_signed_version on (so the trusted
    // comment must name the announced version), running version 0.5.3, CA file.
    return {server.origin() + kRelease, signer.public_key(), true, "0.5.3", (tmp / "ca.pem").string()};
  }

  // A release of `version` whose Linux download is served at /installer with `signature`.
  void offer(const std::string& version, const std::string& file, const std::string& signature) {
    // The Windows entry points nowhere, so an install only succeeds if the linux-x86_64 entry
    // under `platforms` is the one chosen.
    nlohmann::json release = {
        {"version", version},
        {"notes", "Faster pens"},
        {"pub_date", "2026-12-01T00:00:00Z"},
        {"platforms",
         {{"windows-x86_64", {{"url", "https://example.invalid/x.exe"}, {"signature", "x"}}},
          {"linux-x86_64", {{"url", server.origin() + "/installer"}, {"signature", signature}}}}}};
    server.route(kRelease, {200, release.dump(), {{"Content-Type", "application/json"}}});
    server.route("/installer", {200, file, {}});
  }

  // The callback only counts, so `restarts` shows whether install_update got past a successful
  // installer.
  Status install() {
    return install_update(settings(), [this] { ++restarts; });
  }
};

// 0.6.0 is newer than 0.5.3, so an update is offered with the announced version, the running one
// and the release notes.
TEST_F(Updater, ANewerReleaseIsOfferedWithItsNotes) {
  offer("0.6.0", installer, signer.sign(installer, "version:0.6.0"));
  const auto found = check_update(settings());
  ASSERT_TRUE(found.ok()) << found.error();
  ASSERT_TRUE(found.value().has_value());
  EXPECT_EQ(found.value()->version, "0.6.0");
  EXPECT_EQ(found.value()->current_version, "0.5.3");
  EXPECT_EQ(found.value()->notes, "Faster pens");
}

// A 204 answer means no update, and install reports that as an error because there is nothing to
// install.
TEST_F(Updater, NoUpdateWhenTheServiceSaysSoOrTheReleaseIsNotNewer) {
  server.route(kRelease, {204, "", {}});
  EXPECT_EQ(check_update(settings()).value(), std::nullopt);
  EXPECT_EQ(install().error(), "No new version is available");
  // Equal, older and a prerelease of the running version all compare no newer than 0.5.3, so none
  // is offered.
  for (const char* version : {"0.5.3", "0.5.2", "0.5.3-beta.1"}) {
    offer(version, installer, signer.sign(installer, std::string("version:") + version));
    EXPECT_EQ(check_update(settings()).value(), std::nullopt) << version;
  }
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(Updater, AFailedCheckSaysWhy) {
  const auto failure = [&](Answer answer) {
    server.route(kRelease, std::move(answer));
    return check_update(settings()).error();
  };
  // Any status outside 200 to 299 other than 204 is a failed check that quotes the status.
  EXPECT_EQ(failure({500, "oops", {}}),
            "Could not check for updates: the update service answered with status 500");
  // Broken text, a top-level array and 200 levels of nesting all get the same message as text that
  // is not a JSON object.
  for (const std::string& unreadable :
       {std::string("{not json"), std::string("[1]"), std::string(200, '[') + std::string(200, ']')})
    EXPECT_EQ(failure({200, unreadable, {}}),
              "Could not check for updates: the release document is not a JSON object");
  EXPECT_EQ(
      failure({200, R"({"version":"0.6.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})", {}}),
      "Could not check for updates: the release has no download for linux-x86_64");
  // The parser's own message for an unreadable version is passed through, so only the common
  // prefix is checked.
  EXPECT_EQ(failure({200, R"({"version":"six"})", {}}).substr(0, 29), "Could not check for updates: ");
  // 1048576 spaces plus "{}" is two bytes over the release document limit of 1 << 20.
  EXPECT_THAT(failure({200, std::string(1 << 20, ' ') + "{}", {}}),
              HasSubstr("is larger than 1048576 bytes"));
  // A release document moved too often, or to a plain http address, is not followed.
  for (int i = 0; i < 6; ++i)
    server.route("/hop" + std::to_string(i),
                 {302, "", {{"Location", server.origin() + "/hop" + std::to_string(i + 1)}}});
  // hop0 to hop5 each redirect to the next, a chain long enough to be refused.
  EXPECT_THAT(failure({302, "", {{"Location", server.origin() + "/hop0"}}}), HasSubstr("Maximum"));
  // A redirect that leaves https fails the check rather than being followed.
  EXPECT_THAT(failure({302, "", {{"Location", "http://127.0.0.1:9/latest.json"}}}),
              StartsWith("Could not check for updates: "));
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(Updater, AServerWhoseCertificateNobodyTrustedIsRefused) {
  test::TestCa stranger("Another CA");
  test::HttpsTestServer impostor(stranger);
  impostor.route(kRelease, {200, R"({"version":"9.0.0","url":"u","signature":"s"})", {}});
  UpdaterSettings wrong = settings();
  wrong.endpoint = impostor.origin() + kRelease;
  EXPECT_THAT(check_update(wrong).error(), StartsWith("Could not check for updates: "));
  // No request reached the impostor's handler, so the unknown certificate is refused before
  // anything is sent.
  EXPECT_TRUE(impostor.requested().empty());
}

TEST_F(Updater, TheInstallerNeverRunsUnlessTheSignatureHolds) {
  const test::TestSigner other;
  const std::string good = signer.sign(installer, "version:0.6.0");
  struct Case {
    const char* what;
    std::string file;
    std::string signature;
    std::string message;
  };
  const std::string mismatch = "The update's signature does not match. The update was not installed (";
  const std::string version =
      "The update's version does not match the announced version. The update was not installed (";
  // Tampered bytes, another key, an edited trusted comment, a wrong version and no version at all
  // must each stop the install before it runs.
  const Case cases[] = {
      {"tampered file", installer + "# more\n", good, mismatch + "the signature does not match the file)"},
      {"other key", installer, other.sign(installer, "version:0.6.0"),
       mismatch + "the signature was made with another key"},
      {"edited comment", installer, test::with_trusted_comment(good, "version:0.6.0 trusted:yes"),
       mismatch + "the signature of the trusted comment does not match)"},
      {"wrong version", installer, signer.sign(installer, "version:0.5.9"),
       version + "the file was signed for version 0.5.9, not the announced version 0.6.0)"},
      {"no version", installer, signer.sign(installer, "timestamp:12"),
       version + "the signature's trusted comment does not specify the version)"},
  };
  for (const Case& c : cases) {
    offer("0.6.0", c.file, c.signature);
    const Status installed = install();
    ASSERT_FALSE(installed.ok()) << c.what;
    // Only the message's prefix is compared, so the detail's wording may carry more.
    EXPECT_EQ(installed.error().substr(0, c.message.size()), c.message) << c.what;
  }
  // A failed download is reported as such, not as a signature problem.
  server.route("/installer", {500, "", {}});
  EXPECT_EQ(install().error(), "Could not download the update: the download answered with status 500");
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_EQ(restarts, 0);
}

TEST_F(Updater, AVerifiedUpdateRunsPassivelyAndRestarts) {
  for (bool prehashed : {true, false}) {
    fs::remove(marker);
    // Both signature forms are accepted, and the version is found although another field precedes
    // it in the trusted comment.
    offer("0.6.0", installer, signer.sign(installer, "timestamp:1\tversion:0.6.0", prehashed));
    const Status installed = install();
    ASSERT_TRUE(installed.ok()) << installed.error();
    // The installer received exactly the passive switch as its only argument.
    EXPECT_EQ(read_file(marker), "--passive");
  }
  // One restart for each of the two successful installs.
  EXPECT_EQ(restarts, 2);
  // The private folder the installer ran from is gone.
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("tessaplan-update-") &&
                 fs::exists(entry.path() / "tessaplan-installer"));
}

TEST_F(Updater, AFailingInstallerIsReportedAndNoRestartFollows) {
  const std::string failing = "#!/bin/sh\nexit 3\n";
  offer("0.6.0", failing, signer.sign(failing, "version:0.6.0"));
  // A nonzero exit is reported with its code, and the restart callback is not called.
  EXPECT_EQ(install().error(), "Could not install the update: the installer ended with exit code 3");
  EXPECT_EQ(restarts, 0);
}

TEST(UpdaterSettingsTest, TheEndpointIsBuiltInCodeAndTheKeyComesFromTheConfiguration) {
  AppContext context;
  context.version = "0.5.3";
  context.plugins["updater"] = {{"pubkey", "KEY"}, {"requireSignedVersion", true}};
  // With the variable unset, the built-in origin is used.
  const tp::test::ScopedEnv origin("TESSAPLAN_UPDATE_ORIGIN", std::nullopt);
  UpdaterSettings settings = settings_for(context);
  EXPECT_EQ(settings.endpoint, "https://update.tessaplan.app/v1/update/latest.json");
  EXPECT_EQ(settings.public_key, "KEY");
  EXPECT_EQ(settings.ca_file, std::nullopt);

  // Test builds only: another origin, CA file and key.
  const tp::test::ScopedEnv local("TESSAPLAN_UPDATE_ORIGIN", "https://127.0.0.1:4443");
  const tp::test::ScopedEnv ca("TESSAPLAN_UPDATE_CA_FILE", "/tmp/ca.pem");
  const tp::test::ScopedEnv key("TESSAPLAN_UPDATE_PUBKEY", "OTHER");
  settings = settings_for(context);
  EXPECT_EQ(settings.endpoint, "https://127.0.0.1:4443/v1/update/latest.json");
  EXPECT_EQ(settings.ca_file, "/tmp/ca.pem");
  EXPECT_EQ(settings.public_key, "OTHER");
  // An address that parses but is not https passes the address check and is then refused, without
  // a localised wrapper.
  settings.endpoint = "http://127.0.0.1:4443/v1/update/latest.json";
  EXPECT_EQ(check_update(settings).error(), "the update endpoint must use https: " + settings.endpoint);
  // An address that cannot be parsed fails before the https check.
  settings.endpoint = "https://[bad";
  EXPECT_THAT(check_update(settings).error(), StartsWith("The update address is invalid: "));
}

}  // namespace
}  // namespace tp::update
