#pragma once
// Fakes of the command layer's tests: a responder that records every answer, and calls built
// from JSON text or bytes and read as the program reads them (the application handle is
// test::RecordingApp).

#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "src/core/call.h"
#include "src/commands/json_payload.h"
#include "src/platform/app.h"
#include "tests/support/app_stub.h"

namespace tp::test {

struct Answer {
  enum class Kind { json, bytes, error } kind;
  std::string text;  // the JSON text or the error text
  Bytes bytes;
  std::thread::id thread;
};

// Every answer given to one call, in order.
class AnswerLog {
public:
  void add(Answer answer) {
    {
      std::lock_guard lock(mutex_);
      answer.thread = std::this_thread::get_id();
      answers_.push_back(std::move(answer));
    }
    changed_.notify_all();
  }
  std::vector<Answer> answers() const {
    std::lock_guard lock(mutex_);
    return answers_;
  }
  // Waits up to 10 s for the first answer.
  bool wait() const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return !answers_.empty(); });
  }

private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Answer> answers_;
};

class RecordingResponder : public Responder {
public:
  explicit RecordingResponder(std::shared_ptr<AnswerLog> log) : log_(std::move(log)) {}
  void resolve_json(std::string json_text) override {
    log_->add({Answer::Kind::json, std::move(json_text), {}, {}});
  }
  void resolve_bytes(Bytes bytes) override { log_->add({Answer::Kind::bytes, {}, std::move(bytes), {}}); }
  void reject(std::string message) override { log_->add({Answer::Kind::error, std::move(message), {}, {}}); }

private:
  std::shared_ptr<AnswerLog> log_;
};

// Request headers from name and value pairs.
inline Headers headers(std::initializer_list<std::pair<std::string, std::string>> entries) {
  return Headers(std::vector<std::pair<std::string, std::string>>(entries));
}

// A body held in memory; notes the thread that read it.
class MemoryBody : public BodySource {
public:
  explicit MemoryBody(std::string_view text, std::shared_ptr<std::thread::id> reader = nullptr)
      : bytes_(text.begin(), text.end()), reader_(std::move(reader)) {}
  Outcome<Bytes> read(std::size_t limit) override {
    if (reader_) *reader_ = std::this_thread::get_id();
    if (bytes_.size() > limit) return Error{"too large"};
    return std::move(bytes_);
  }

private:
  Bytes bytes_;
  std::shared_ptr<std::thread::id> reader_;
};

// A call of `name` whose JSON body `text` is still unread, as the platform hands it over.
inline Call unread_json_call(std::string name, std::string_view text, App* app,
                             const std::shared_ptr<AnswerLog>& log,
                             std::shared_ptr<std::thread::id> reader = nullptr) {
  Call call;
  call.name = std::move(name);
  call.headers.add("Content-Type", "application/json");
  call.body = std::make_unique<MemoryBody>(text, std::move(reader));
  call.window_label = "main";
  call.app = app;
  call.responder = std::make_unique<RecordingResponder>(log);
  return call;
}

// A call of `name` whose payload is the JSON `text`, read and parsed as the program does.
inline Call json_call(std::string name, std::string_view text, App* app,
                      const std::shared_ptr<AnswerLog>& log) {
  Call call = unread_json_call(std::move(name), text, app, log);
  if (std::optional<std::string> error = take_call_body(call, SIZE_MAX)) ADD_FAILURE() << *error;
  return call;
}

// A call of `name` with a raw byte body and request headers, read as the program reads it.
inline Call bytes_call(std::string name, Bytes bytes, Headers headers, App* app,
                       const std::shared_ptr<AnswerLog>& log) {
  Call call;
  call.name = std::move(name);
  call.headers = std::move(headers);
  call.body = std::make_unique<MemoryBody>(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  call.window_label = "main";
  call.app = app;
  call.responder = std::make_unique<RecordingResponder>(log);
  if (std::optional<std::string> error = take_call_body(call, SIZE_MAX)) ADD_FAILURE() << *error;
  return call;
}

}  // namespace tp::test
