#pragma once
// One running instance per user: the first start listens on a Unix socket in a private
// folder; a later start hands it its command line and working folder and ends.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tp::platform {

// What a later start hands to the running instance.
struct InstanceMessage {
  std::string working_dir;
  std::vector<std::string> args;  // program path first
  bool operator==(const InstanceMessage&) const = default;
};

// The largest message accepted, header included; a sender leaves out the trailing
// arguments that do not fit.
inline constexpr std::size_t kMaxInstanceMessage = 64 * 1024;

// The message as it travels: "TSI1", the payload length (4 bytes, little-endian), then the
// working folder and each argument as a 4-byte length and its bytes.
std::string encode_instance_message(const InstanceMessage& message);
// The message of a whole encoded text; none when it is malformed or over the cap.
std::optional<InstanceMessage> decode_instance_message(std::string_view bytes);

// The guard's folder: "$XDG_RUNTIME_DIR/<app_id>", else "<temp>/<app_id>-<uid>".
std::filesystem::path instance_dir(std::string_view app_id);

// The listening side, alive for the first instance's whole run.
class SingleInstanceGuard {
public:
  // Runs on the guard's own thread for each message of a later start from the same user.
  using Handler = std::function<void(InstanceMessage)>;

  SingleInstanceGuard(int lock_fd, int listen_fd, std::filesystem::path socket_path, Handler handler);
  ~SingleInstanceGuard();  // stops listening and removes the socket
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

private:
  void serve();
  void answer(int connection);

  int lock_fd_;
  int listen_fd_;
  int stop_pipe_[2] = {-1, -1};
  std::filesystem::path socket_path_;
  Handler handler_;
  std::thread thread_;
};

struct AcquireResult {
  enum class Role {
    First,           // `guard` listens; go on starting
    HandedOver,      // another instance runs and took the message; end with code 0
    HandOverFailed,  // another instance holds the guard but did not take the message
    Unguarded,       // the guard could not be set up; go on without it
  };
  Role role = Role::Unguarded;
  std::unique_ptr<SingleInstanceGuard> guard;
  std::string error;  // why, for the last two roles
};

// Becomes the first instance in `dir` (made private, mode 0700, when missing), or hands
// `mine` to the instance that is.
AcquireResult acquire_single_instance(const std::filesystem::path& dir, const InstanceMessage& mine,
                                      SingleInstanceGuard::Handler handler);

}  // namespace tp::platform
