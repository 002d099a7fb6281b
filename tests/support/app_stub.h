#pragma once
// An application handle that does nothing, for tests: fakes derive from it and override only
// what they observe.

#include <functional>
#include <mutex>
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

// An application handle that notes what it is asked, from any thread: exit codes, events and
// the windows presented, each also as a line of `calls()` in the order asked.
class RecordingApp : public AppStub {
public:
  struct Emitted {
    std::string label;  // empty: to every page
    std::string event;
    nlohmann::json payload;
  };

  void request_exit(int code) override {
    const std::lock_guard lock(mutex_);
    exits_.push_back(code);
    calls_.push_back("exit " + std::to_string(code));
  }
  void emit(std::string_view event, const nlohmann::json& payload) override { emit_to("", event, payload); }
  void emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload) override {
    const std::lock_guard lock(mutex_);
    emitted_.push_back({std::string(label), std::string(event), payload});
    calls_.push_back("emit " + std::string(label) + " " + std::string(event) + " " + payload.dump());
  }
  bool present_window(std::string_view label) override {
    const std::lock_guard lock(mutex_);
    calls_.push_back("present " + std::string(label));
    return true;
  }

  std::vector<int> exits() const {
    const std::lock_guard lock(mutex_);
    return exits_;
  }
  std::vector<Emitted> emitted() const {
    const std::lock_guard lock(mutex_);
    return emitted_;
  }
  std::vector<std::string> calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
  }

private:
  mutable std::mutex mutex_;
  std::vector<int> exits_;
  std::vector<Emitted> emitted_;
  std::vector<std::string> calls_;
};

}  // namespace tp::test
