/*
 * Keeps one running instance per user and app folder. The first process to take an exclusive flock
 * on the folder's lock file binds a Unix socket beside it, and a guard thread accepts connections
 * on it and passes each decoded command line to a handler. A later process that finds the lock
 * held connects to that socket, sends its working folder and arguments, and waits for a one-byte
 * acknowledgement. A message is the magic tag, a 32-bit little-endian payload length, then
 * length-prefixed fields with the working folder first. Both ends refuse a peer of another
 * effective user, and socket I/O times out after two seconds.
 */
#include "src/platform/single_instance.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tp::platform {

namespace {

constexpr std::string_view kMagic = "TSI1";
// Four bytes of magic tag followed by the four-byte payload length.
constexpr std::size_t kHeaderSize = 8;
constexpr char kAck = 1;
constexpr int kIoTimeoutMs = 2000;
// How long a later start keeps retrying connect while the first instance may not be listening yet.
constexpr auto kConnectPatience = std::chrono::seconds(3);

// Little-endian: v = 0x01020304 appends the bytes 04 03 02 01.
void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The caller must make sure four bytes exist at pos; each byte goes through unsigned char so a
// high byte is not sign-extended.
std::uint32_t get_u32(std::string_view in, std::size_t pos) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[pos + i])) << (8 * i);
  return v;
}

// Reads errno, so it must run right after the failing call, before anything else can change errno.
std::string error_text(std::string_view what, const std::filesystem::path& path) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool set_timeouts(int fd) {
  // 2000 ms splits into 2 s and 0 µs; both receive and send get it, so a stalled peer cannot block
  // a call for longer.
  timeval tv{kIoTimeoutMs / 1000, (kIoTimeoutMs % 1000) * 1000};
  return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0 &&
         ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
}

// The other end of a connected socket runs as this process's user.
bool same_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  // SO_PEERCRED gives the credentials the peer had when it connected; they are compared with this
  // process's effective uid.
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL keeps a peer that has closed from raising SIGPIPE; the failure comes back as a
    // return value instead.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes sent or any error other than EINTR ends the loop with failure.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool recv_all(int fd, char* out, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::recv(fd, out, size, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the peer closed before size bytes arrived; that, like a timeout, counts as
    // failure.
    if (n <= 0) return false;
    out += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Room is needed for the terminating NUL, so a path exactly as long as sun_path is refused.
  if (path.native().size() >= sizeof addr.sun_path) return std::nullopt;
  std::memcpy(addr.sun_path, path.c_str(), path.native().size() + 1);
  return addr;
}

// The folder exists, is ours, is no link and only we may enter it.
std::string make_private_dir(const std::filesystem::path& dir) {
  // EEXIST is accepted so that an existing folder goes on to the checks below.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return error_text("cannot create", dir);
  struct stat info {};
  // lstat rather than stat, so a symlink at dir is seen as a link and fails S_ISDIR.
  if (::lstat(dir.c_str(), &info) != 0) return error_text("cannot examine", dir);
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
    return "not a private folder of this user: " + dir.string();
  // Tightens only when group or other bits are set, e.g. 0755 becomes 0700.
  if ((info.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return error_text("cannot protect", dir);
  return {};
}

// The result stays HandOverFailed unless the acknowledgement arrives; on success the error of
// earlier connect attempts is cleared.
AcquireResult hand_over(const std::filesystem::path& socket_path, const InstanceMessage& mine) {
  AcquireResult result;
  result.role = AcquireResult::Role::HandOverFailed;
  const std::optional<sockaddr_un> addr = socket_address(socket_path);
  if (!addr) {
    result.error = "socket path too long: " + socket_path.string();
    return result;
  }
  // The running instance may still be setting up its socket: try for a while.
  const auto deadline = std::chrono::steady_clock::now() + kConnectPatience;
  int fd = -1;
  // Each attempt opens a fresh socket and closes it on failure, retrying every 50 ms until the
  // deadline, about 60 tries in three seconds.
  for (;;) {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      result.error = error_text("cannot open a socket for", socket_path);
      return result;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) == 0) break;
    result.error = error_text("cannot reach the running instance at", socket_path);
    close_fd(fd);
    // What is returned then carries the error of the last failed connect.
    if (std::chrono::steady_clock::now() >= deadline) return result;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  char ack = 0;
  // The peer is checked before anything is sent, so the command line never goes to a socket of
  // another user.
  if (!same_user(fd)) {
    result.error = "the running instance belongs to another user: " + socket_path.string();
  } else if (!set_timeouts(fd) || !send_all(fd, encode_instance_message(mine)) || !recv_all(fd, &ack, 1) ||
             ack != kAck) {
    result.error = "the running instance did not take the command line at " + socket_path.string();
  } else {
    result.role = AcquireResult::Role::HandedOver;
    result.error.clear();
  }
  close_fd(fd);
  return result;
}

}  // namespace

std::string encode_instance_message(const InstanceMessage& message) {
  std::string payload;
  put_u32(payload, static_cast<std::uint32_t>(message.working_dir.size()));
  payload += message.working_dir;
  for (const std::string& arg : message.args) {
    // An argument that would push the whole message past kMaxInstanceMessage is left out, and
    // because of the break so is every argument after it.
    if (kHeaderSize + payload.size() + 4 + arg.size() > kMaxInstanceMessage) break;
    put_u32(payload, static_cast<std::uint32_t>(arg.size()));
    payload += arg;
  }
  std::string out(kMagic);
  // The length field counts only the payload, not the eight header bytes.
  put_u32(out, static_cast<std::uint32_t>(payload.size()));
  return out + payload;
}

std::optional<InstanceMessage> decode_instance_message(std::string_view bytes) {
  if (bytes.size() < kHeaderSize || bytes.size() > kMaxInstanceMessage || !bytes.starts_with(kMagic))
    return std::nullopt;
  // The length must match exactly the bytes after the header, so both truncated and trailing bytes
  // are refused.
  if (get_u32(bytes, 4) != bytes.size() - kHeaderSize) return std::nullopt;
  std::vector<std::string> parts;
  for (std::size_t pos = kHeaderSize; pos < bytes.size();) {
    // The checks subtract from the remaining size rather than adding len to pos, so a huge len
    // cannot overflow.
    if (bytes.size() - pos < 4) return std::nullopt;
    const std::size_t len = get_u32(bytes, pos);
    pos += 4;
    if (bytes.size() - pos < len) return std::nullopt;
    parts.emplace_back(bytes.substr(pos, len));
    pos += len;
  }
  // An empty payload has no working folder and is refused; a payload with only the working folder
  // decodes with no arguments.
  if (parts.empty()) return std::nullopt;
  InstanceMessage message;
  message.working_dir = std::move(parts.front());
  message.args.assign(std::make_move_iterator(parts.begin() + 1), std::make_move_iterator(parts.end()));
  return message;
}

// XDG_RUNTIME_DIR is used only when absolute; otherwise TMPDIR or /tmp, with the effective uid
// appended, e.g. TMPDIR unset, uid 1000, id "x" gives /tmp/x-1000.
std::filesystem::path instance_dir(std::string_view app_id) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::filesystem::path(runtime) / app_id;
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path base = (tmp && tmp[0] == '/') ? tmp : "/tmp";
  return base / (std::string(app_id) + "-" + std::to_string(::geteuid()));
}

SingleInstanceGuard::SingleInstanceGuard(int lock_fd, int listen_fd, std::filesystem::path socket_path,
                                         Handler handler)
    : lock_fd_(lock_fd), listen_fd_(listen_fd), socket_path_(std::move(socket_path)),
      handler_(std::move(handler)) {
  // Without a pipe both ends are -1, and the destructor falls back to shutting down the listening
  // socket to wake poll.
  if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) stop_pipe_[0] = stop_pipe_[1] = -1;
  // The thread starts last, after every member it reads has been set.
  thread_ = std::thread([this] { serve(); });
}

SingleInstanceGuard::~SingleInstanceGuard() {
  if (stop_pipe_[1] >= 0) {
    const char stop = 0;
    // The written byte makes the pipe's read end readable, which serve takes as the stop signal.
    [[maybe_unused]] const ssize_t n = ::write(stop_pipe_[1], &stop, 1);
  } else {
    ::shutdown(listen_fd_, SHUT_RDWR);
  }
  // Joined before the socket file and descriptors go, so the thread never uses a closed
  // descriptor.
  if (thread_.joinable()) thread_.join();
  ::unlink(socket_path_.c_str());
  close_fd(listen_fd_);
  close_fd(stop_pipe_[0]);
  close_fd(stop_pipe_[1]);
  close_fd(lock_fd_);  // the lock goes with it
}

void SingleInstanceGuard::serve() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    // Only the listening socket is polled when there is no stop pipe; -1 waits without limit.
    const int ready = ::poll(fds, stop_pipe_[0] >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    // Stops on a poll error, the stop signal, or an error or hangup on the listening socket, as
    // after shutdown.
    if (ready < 0 || (fds[1].revents & POLLIN) || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int connection = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is skipped and the loop goes on.
    if (connection < 0) continue;
    // Connections are answered one at a time on this thread, each blocked call limited by the
    // two-second timeouts.
    answer(connection);
    ::close(connection);
  }
}

// Every failure returns without the acknowledgement; serve then closes the connection, so the
// sender sees no ack byte.
void SingleInstanceGuard::answer(int connection) {
  if (!same_user(connection) || !set_timeouts(connection)) return;
  std::string bytes(kHeaderSize, '\0');
  if (!recv_all(connection, bytes.data(), kHeaderSize) || !std::string_view(bytes).starts_with(kMagic))
    return;
  const std::size_t payload = get_u32(bytes, 4);
  // Checked before resizing, so a claimed length such as 16 MiB is never allocated.
  if (payload > kMaxInstanceMessage - kHeaderSize) return;
  bytes.resize(kHeaderSize + payload);
  if (!recv_all(connection, bytes.data() + kHeaderSize, payload)) return;
  std::optional<InstanceMessage> message = decode_instance_message(bytes);
  if (!message) return;
  // The acknowledgement goes out before the handler runs, so the sender does not wait on the
  // handler; a failed send does not stop the handler.
  send_all(connection, std::string_view(&kAck, 1));
  // The handler runs on the guard's thread, not on the thread that acquired the guard.
  handler_(std::move(*message));
}

AcquireResult acquire_single_instance(const std::filesystem::path& dir, const InstanceMessage& mine,
                                      SingleInstanceGuard::Handler handler) {
  AcquireResult result;
  // On failure the role keeps its default, which the tests expect to be Unguarded.
  if (std::string error = make_private_dir(dir); !error.empty()) {
    result.error = std::move(error);
    return result;
  }
  const std::filesystem::path lock_path = dir / "instance.lock";
  const std::filesystem::path socket_path = dir / "instance.sock";
  // O_NOFOLLOW refuses a symlink in place of the lock file.
  int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0) {
    result.error = error_text("cannot open", lock_path);
    return result;
  }
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK, the sign that another instance runs;
  // any other failure returns unguarded with its error.
  if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved before close, which could change errno.
    const bool held = errno == EWOULDBLOCK;
    result.error = error_text("cannot lock", lock_path);
    ::close(lock_fd);
    if (held) return hand_over(socket_path, mine);
    return result;
  }
  // We hold the lock: a socket file left there belongs to an instance that has ended.
  const std::optional<sockaddr_un> addr = socket_address(socket_path);
  // With a path too long for the address no socket is made, and -1 takes the failure branch below.
  int listen_fd = addr ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
  ::unlink(socket_path.c_str());
  if (listen_fd < 0 || ::bind(listen_fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0 ||
      ::chmod(socket_path.c_str(), 0600) != 0 || ::listen(listen_fd, 8) != 0) {
    // addr tells which of the two failures it was.
    result.error =
        addr ? error_text("cannot listen at", socket_path) : "socket path too long: " + socket_path.string();
    close_fd(listen_fd);
    ::close(lock_fd);
    return result;
  }
  result.role = AcquireResult::Role::First;
  // The guard takes ownership of both descriptors.
  result.guard = std::make_unique<SingleInstanceGuard>(lock_fd, listen_fd, socket_path, std::move(handler));
  result.error.clear();
  return result;
}

}  // namespace tp::platform
