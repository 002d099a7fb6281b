#pragma once
// Answering a call exactly once, and turning a body's result into that answer.

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "src/core/call.h"
#include "src/core/outcome.h"

namespace tp {

// Thrown inside a command's entry code to reject the call with exactly `text`; the
// dispatcher catches it. Bodies answer their own errors through Outcome instead.
class Rejection : public std::exception {
public:
  explicit Rejection(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }
  const std::string& text() const { return text_; }

private:
  std::string text_;
};

// The one answer of one call. The first answer is delivered and every later one ignored; a
// Reply destroyed unanswered rejects its call, so that no page promise is left pending.
class Reply {
public:
  Reply(std::unique_ptr<Responder> responder, std::string command);
  Reply(Reply&&) noexcept = default;
  Reply& operator=(Reply&&) = delete;
  ~Reply();

  // A JSON answer; text that is not UTF-8 is sent with replacement characters.
  void json(const nlohmann::ordered_json& value);
  void null() { json(nullptr); }
  void bytes(Bytes bytes);
  void error(std::string text);
  // True until the call has been answered (or the Reply moved away).
  bool pending() const { return responder_ != nullptr; }
  const std::string& command() const { return command_; }

private:
  std::unique_ptr<Responder> responder_;
  std::string command_;
};

namespace reply_detail {
template <typename T>
inline constexpr bool is_outcome = false;
template <typename T>
inline constexpr bool is_outcome<Outcome<T>> = true;
template <typename T>
inline constexpr bool is_optional = false;
template <typename T>
inline constexpr bool is_optional<std::optional<T>> = true;
}  // namespace reply_detail

// Answers a body's result: an error text rejects the call unchanged; nothing (Done) and an
// absent optional answer null; bytes go back as a byte answer; anything else as its JSON.
template <typename T>
void answer(Reply& reply, T&& result) {
  using U = std::remove_cvref_t<T>;
  if constexpr (reply_detail::is_outcome<U>) {
    if (!result.ok()) {
      reply.error(result.error());
      return;
    }
    U owned = std::forward<T>(result);
    answer(reply, std::move(owned).value());
  } else if constexpr (std::is_same_v<U, Done>) {
    reply.null();
  } else if constexpr (std::is_same_v<U, Bytes>) {
    reply.bytes(std::forward<T>(result));
  } else if constexpr (reply_detail::is_optional<U>) {
    if (!result) {
      reply.null();
      return;
    }
    answer(reply, *std::forward<T>(result));
  } else {
    reply.json(nlohmann::ordered_json(std::forward<T>(result)));
  }
}

}  // namespace tp
