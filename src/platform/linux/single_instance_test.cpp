/*
 * Tests the message format's round trip and its size cap, the instance folder chosen from
 * environment variables, handing over between guards in one process and across a fork, and the
 * refusal of another user, an oversized header and a foreign folder. Inbox gathers what the first
 * guard's handler receives on the guard thread, and tests wait on it with a time limit. Tests that
 * need another user run only as root and skip otherwise.
 */
#include "src/platform/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace tp::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Role = AcquireResult::Role;

// Collects what the running instance receives.
class Inbox {
public:
  // The handler runs on the guard's thread, so the list is held under the mutex and waiters are
  // woken on each arrival.
  SingleInstanceGuard::Handler handler() {
    return [this](InstanceMessage m) {
      const std::lock_guard lock(mutex_);
      messages_.push_back(std::move(m));
      changed_.notify_all();
    };
  }
  // Returns a copy of whatever has arrived when n is reached or the limit passes, possibly fewer
  // than n; callers check the size.
  std::vector<InstanceMessage> wait_for(std::size_t n, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return messages_.size() >= n; });
    return messages_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<InstanceMessage> messages_;
};

int connect_to(const fs::path& socket_path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // addr{} zeroed the last byte and strncpy stops short of it, so a long path is cut rather than
  // overrunning.
  std::strncpy(addr.sun_path, socket_path.c_str(), sizeof addr.sun_path - 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// What the peer answers before it closes the connection: the acknowledgement byte, or -1.
int answer_of(int fd) {
  // A five-second receive timeout makes a silent peer give -1 rather than hang; a close before any
  // byte also gives -1.
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char byte = 0;
  const ssize_t n = ::recv(fd, &byte, 1, 0);
  return n == 1 ? byte : -1;
}

TEST(SingleInstance, MessagesSurviveEncodingWithAnyBytes) {
  // Covers non-ASCII text, an embedded NUL and a 0xFF byte, and an empty argument, all carried
  // unchanged by the length prefixes.
  const InstanceMessage message{"/home/u/絵コンテ",
                                {"/usr/bin/tessaplan", "Film.tspl", std::string("\xFF\0x", 3), ""}};
  EXPECT_EQ(decode_instance_message(encode_instance_message(message)), message);

  std::string truncated = encode_instance_message(message);
  // Dropping the last byte makes the length field disagree with the size.
  truncated.pop_back();
  EXPECT_EQ(decode_instance_message(truncated), std::nullopt);
  // Converted through its first NUL, this view holds only the four letters, shorter than the
  // header.
  EXPECT_EQ(decode_instance_message("XXXX\0\0\0\0"), std::nullopt);
}

TEST(SingleInstance, ASenderLeavesOutArgumentsBeyondTheCap) {
  InstanceMessage big{"/w", {"/usr/bin/tessaplan", "Film.tspl"}};
  // This argument alone exceeds the cap, so encoding stops at it and leaves out "after.tspl" as
  // well, though that would fit.
  big.args.push_back(std::string(kMaxInstanceMessage, 'a'));
  big.args.push_back("after.tspl");
  const std::string encoded = encode_instance_message(big);
  EXPECT_LE(encoded.size(), kMaxInstanceMessage);
  const auto decoded = decode_instance_message(encoded);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->args, (std::vector<std::string>{"/usr/bin/tessaplan", "Film.tspl"}));
}

TEST(SingleInstance, TheFolderLiesInTheRuntimeFolderElseInTheTemporaryFolder) {
  {
    const test::ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1000");
    // An absolute runtime folder gets the id joined directly, without the uid suffix.
    EXPECT_EQ(instance_dir("com.mirel.tessaplan"), fs::path("/run/user/1000/com.mirel.tessaplan"));
  }
  // With the runtime folder unset, TMPDIR is the base and the effective uid is appended.
  const test::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  const test::ScopedEnv tmp("TMPDIR", "/var/tmp");
  EXPECT_EQ(instance_dir("com.mirel.tessaplan"),
            fs::path("/var/tmp/com.mirel.tessaplan-" + std::to_string(::geteuid())));
}

TEST(SingleInstance, ASecondStartHandsItsArgumentsAndFolderToTheFirst) {
  test::TempDir dir;
  const fs::path folder = dir / "com.mirel.tessaplan";
  Inbox inbox;
  AcquireResult first = acquire_single_instance(folder, {"/a", {"tessaplan"}}, inbox.handler());
  ASSERT_EQ(first.role, Role::First) << first.error;
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  // Acquiring created the folder with mode 0700.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  const InstanceMessage second{"/home/u/shots", {"/usr/bin/tessaplan", "Film.tspl"}};
  // This start must hand over, so its own handler must never run.
  const AcquireResult handed = acquire_single_instance(folder, second, [](InstanceMessage) { FAIL(); });
  EXPECT_EQ(handed.role, Role::HandedOver) << handed.error;
  EXPECT_EQ(handed.guard, nullptr);
  const auto received = inbox.wait_for(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], second);

  // Once the first instance ends, the next start becomes the first again.
  first.guard.reset();
  Inbox later;
  const AcquireResult again = acquire_single_instance(folder, second, later.handler());
  EXPECT_EQ(again.role, Role::First) << again.error;
}

TEST(SingleInstance, TheSecondProcessIsASeparateProcess) {
  test::TempDir dir;
  const fs::path folder = dir / "guard";
  Inbox inbox;
  AcquireResult first = acquire_single_instance(folder, {"/", {"tessaplan"}}, inbox.handler());
  ASSERT_EQ(first.role, Role::First) << first.error;
  // The child opens the lock file anew, a separate open file description, so its flock conflicts
  // with the parent's lock.
  const pid_t child = ::fork();
  if (child == 0) {
    const AcquireResult r = acquire_single_instance(folder, {"/srv/w", {"tessaplan", "x.tspl"}}, nullptr);
    ::_exit(r.role == Role::HandedOver ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const auto received = inbox.wait_for(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].working_dir, "/srv/w");
}

TEST(SingleInstance, AnotherUserIsNotListenedTo) {
  test::TempDir dir;
  const fs::path folder = dir / "guard";
  Inbox inbox;
  AcquireResult first = acquire_single_instance(folder, {"/", {"tessaplan"}}, inbox.handler());
  ASSERT_EQ(first.role, Role::First) << first.error;
  // Skipped only after the first guard is set up.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  // Open the way so that only the peer check stands between the other user and the guard.
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions(folder, fs::perms::all);
  fs::permissions(folder / "instance.sock", fs::perms::all);
  const std::string message = encode_instance_message({"/tmp", {"tessaplan", "evil.tspl"}});
  const fs::path socket_path = folder / "instance.sock";
  const pid_t child = ::fork();
  if (child == 0) {
    // Exit codes 2 and 3 tell a setup failure from the guard's answer; 1 means the ack byte
    // arrived.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const int fd = connect_to(socket_path);
    if (fd < 0) ::_exit(3);
    [[maybe_unused]] const ssize_t sent = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
    ::_exit(answer_of(fd) == 1 ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no other user; 3: could not connect; 1: the guard answered";
  // A short wait: the handler must not have been called.
  EXPECT_TRUE(inbox.wait_for(1, 300ms).empty());
}

TEST(SingleInstance, AnOversizedMessageIsDroppedAndTheGuardKeepsListening) {
  test::TempDir dir;
  const fs::path folder = dir / "guard";
  Inbox inbox;
  AcquireResult first = acquire_single_instance(folder, {"/", {"tessaplan"}}, inbox.handler());
  ASSERT_EQ(first.role, Role::First) << first.error;

  const int fd = connect_to(folder / "instance.sock");
  ASSERT_GE(fd, 0);
  std::string header = "TSI1";
  // The header claims a 16 MiB payload, over the cap, so answer returns before reading or
  // allocating and the connection closes without an ack.
  const std::uint32_t huge = 16 * 1024 * 1024;
  for (int i = 0; i < 4; ++i) header += static_cast<char>((huge >> (8 * i)) & 0xFF);
  ASSERT_EQ(::send(fd, header.data(), header.size(), MSG_NOSIGNAL), static_cast<ssize_t>(header.size()));
  EXPECT_EQ(answer_of(fd), -1);
  ::close(fd);
  EXPECT_TRUE(inbox.wait_for(1, 300ms).empty());

  // A later hand-over shows the guard thread still serves after dropping the bad connection.
  const AcquireResult handed = acquire_single_instance(folder, {"/w", {"tessaplan", "ok.tspl"}}, nullptr);
  EXPECT_EQ(handed.role, Role::HandedOver) << handed.error;
  EXPECT_EQ(inbox.wait_for(1).size(), 1u);
}

TEST(SingleInstance, AFolderOfSomebodyElseIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the folder to another user";
  test::TempDir dir;
  const fs::path folder = dir / "guard";
  fs::create_directory(folder);
  // A folder owned by another uid fails the ownership check of make_private_dir, so no guard is
  // made.
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  const AcquireResult r = acquire_single_instance(folder, {"/", {"tessaplan"}}, nullptr);
  EXPECT_EQ(r.role, Role::Unguarded);
  EXPECT_NE(r.error.find("not a private folder"), std::string::npos) << r.error;
}

}  // namespace
}  // namespace tp::platform
