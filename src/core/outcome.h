#pragma once
// A command body's result: its value, or the one error text the page will read.

#include <string>
#include <utility>
#include <variant>

namespace tp {

struct Error {
  std::string text;
};

template <typename T>
class Outcome {
public:
  Outcome(T value) : v_(std::move(value)) {}      // NOLINT: implicit on purpose
  Outcome(Error error) : v_(std::move(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const std::string& error() const { return std::get<1>(v_).text; }

private:
  std::variant<T, Error> v_;
};

// A body that answers nothing or an error.
struct Done {};
using Status = Outcome<Done>;
inline Status ok_status() { return Done{}; }

}  // namespace tp
