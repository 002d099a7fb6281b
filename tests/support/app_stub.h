#pragma once
// An application handle that does nothing, for tests: fakes derive from it and override only
// what they observe.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_context.h"
#include "src/platform/app.h"

namespace tp::test {

class AppStub : public App {
public:
  void request_exit(int) override {}
  void request_restart() override { ++restarts; }
  void emit(std::string_view, const nlohmann::json&) override {}
  void emit_to(std::string_view, std::string_view, const nlohmann::json&) override {}
  void post_to_main(std::function<void()> fn) override { fn(); }
  bool present_window(std::string_view) override { return true; }
  void destroy_window(std::string_view) override {}
  const AppContext& context() const override { return context_; }
  const std::vector<std::string>& args() const override { return args_; }

  AppContext context_ = identity();
  std::vector<std::string> args_{"tessaplan"};
  int restarts = 0;

private:
  static AppContext identity() {
    AppContext context;
    context.product_name = "Tessaplan";
    context.version = "0.5.3";
    context.identifier = "com.mirel.tessaplan";
    return context;
  }
};

}  // namespace tp::test
