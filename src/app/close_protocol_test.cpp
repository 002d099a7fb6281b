/*
 * Tests the close protocol of window "main" against a virtual clock, native boxes held open until
 * the test answers them, and a thread starter that keeps watchdog threads joinable. Each test
 * drives on_close_requested, acknowledges through bodies::close_ack, lets virtual time pass with
 * time_out, and joins every watchdog before checking the boxes shown and the exits requested.
 * Watchdogs share the fixture's clock, boxes and CloseGuard, so they must all be joined before the
 * fixture's members are destroyed.
 */
#include "src/app/close_protocol.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include "src/app/shell_bodies.h"
#include "tests/support/app_stub.h"

namespace tp {
namespace {

using namespace std::chrono_literals;

// Virtual time: sleepers wake only when the test moves the clock past their time.
class FakeClock : public Clock {
public:
  // The wake time is taken from the virtual time at entry. The sleeper is counted and announced
  // before it waits, so wait_for_sleepers can see it. It is uncounted only after it wakes, so an
  // advance shorter than the duration still leaves it counted.
  void sleep_for(std::chrono::milliseconds duration) override {
    std::unique_lock lock(mutex_);
    const auto wake = now_ + duration;
    ++sleepers_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return now_ >= wake; });
    --sleepers_;
    changed_.notify_all();
  }
  // Wakes every sleeper to compare its own wake time. For a 4000 ms sleeper, advancing 3999 ms
  // leaves it asleep; one more millisecond wakes it.
  void advance(std::chrono::milliseconds by) {
    const std::lock_guard lock(mutex_);
    now_ += by;
    changed_.notify_all();
  }
  // Waits for exactly n sleepers. Calling it before advance keeps the advance from landing before
  // a watchdog has started its sleep, which would make that watchdog wait forever.
  void wait_for_sleepers(int n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return sleepers_ == n; });
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::chrono::milliseconds now_{0};
  int sleepers_ = 0;
};

// A native box that stays on screen until the test closes it with an answer.
class HeldBoxes : public dialogs::DialogService {
public:
  // The request is recorded and announced before the wait, so wait_for_asks returns while the box
  // is still on screen. The answer is reset once it is read, so one close_with releases only one
  // waiting box.
  dialogs::DialogAnswer ask(const dialogs::DialogRequest& request) override {
    std::unique_lock lock(mutex_);
    asked_.push_back(request);
    changed_.notify_all();
    changed_.wait(lock, [&] { return answer_.has_value(); });
    const bool ok = *answer_;
    answer_.reset();
    return {ok, std::nullopt};
  }
  void close_with(bool ok) {
    const std::lock_guard lock(mutex_);
    answer_ = ok;
    changed_.notify_all();
  }
  // Counts every ask since the fixture was built, not only the pending ones.
  void wait_for_asks(std::size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return asked_.size() >= n; });
  }
  std::vector<dialogs::DialogRequest> asked() {
    const std::lock_guard lock(mutex_);
    return asked_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<dialogs::DialogRequest> asked_;
  std::optional<bool> answer_;
};

// The protocol with fakes around it; watchdog threads are joined, not detached, so every
// test ends with all of them finished.
class CloseProtocolTest : public ::testing::Test {
protected:
  // Keeps each watchdog thread instead of detaching it. After its body ends, the thread counts
  // itself under threads_mutex_, so wait_for_finished can see watchdogs that gave up without
  // joining them.
  CloseProtocolTest() {
    protocol_.start_thread = [this](std::function<void()> body) {
      const std::lock_guard lock(threads_mutex_);
      threads_.emplace_back([this, body = std::move(body)] {
        body();
        const std::lock_guard done(threads_mutex_);
        ++finished_;
        finished_changed_.notify_all();
      });
      return true;
    };
  }
  // Joins in the destructor body, so no watchdog still touches clock_, boxes_ or guard_ when those
  // members are destroyed.
  ~CloseProtocolTest() override { join_watchdogs(); }

  // The threads are swapped out under the lock and joined outside it. A finishing thread takes
  // threads_mutex_ to count itself, so joining while holding the lock would deadlock.
  void join_watchdogs() {
    std::vector<std::thread> threads;
    {
      const std::lock_guard lock(threads_mutex_);
      threads.swap(threads_);
    }
    for (std::thread& t : threads) t.join();
  }
  void wait_for_finished(int n) {
    std::unique_lock lock(threads_mutex_);
    finished_changed_.wait(lock, [&] { return finished_ >= n; });
  }
  // Lets `watchdogs` sleeping watchdogs sleep out their time.
  void time_out(int watchdogs) {
    clock_.wait_for_sleepers(watchdogs);
    clock_.advance(kCloseAckTimeout);
  }

  test::RecordingApp app_;
  CloseGuard guard_;
  HeldBoxes boxes_;
  FakeClock clock_;
  // Built from the members declared above it, which already exist by then. start_thread is
  // replaced later, in the constructor body.
  CloseProtocol protocol_{app_, guard_, boxes_, clock_};
  std::mutex threads_mutex_;
  std::condition_variable finished_changed_;
  std::vector<std::thread> threads_;
  int finished_ = 0;
};

// A clean close consumes no id (next_id stays 0) and starts no thread. The second half shows that
// only the last dirty report counts.
TEST_F(CloseProtocolTest, ACleanWindowClosesAtOnceWithoutEventOrWatchdog) {
  EXPECT_TRUE(protocol_.on_close_requested("main"));
  EXPECT_TRUE(app_.emitted().empty());
  EXPECT_EQ(guard_.next_id.load(), 0u);
  EXPECT_TRUE(threads_.empty());

  bodies::set_dirty(guard_, true);
  bodies::set_dirty(guard_, false);  // the save cleared the flag
  EXPECT_TRUE(protocol_.on_close_requested("main"));
}

// Labels are compared exactly, so "Main", which differs in case, is let through even while the
// window is dirty.
TEST_F(CloseProtocolTest, OnlyTheMainWindowIsIntercepted) {
  bodies::set_dirty(guard_, true);
  EXPECT_TRUE(protocol_.on_close_requested("hub"));
  EXPECT_TRUE(protocol_.on_close_requested("Main"));
  EXPECT_TRUE(app_.emitted().empty());
}

// Request 1 is acknowledged before the time-out, so the watchdog finds acked 1 >= id 1 and returns
// without a box or an exit.
TEST_F(CloseProtocolTest, AnAcknowledgedCloseNeverShowsTheNativeBox) {
  bodies::set_dirty(guard_, true);
  EXPECT_FALSE(protocol_.on_close_requested("main"));
  ASSERT_EQ(app_.emitted().size(), 1u);
  EXPECT_EQ(app_.emitted()[0].label, "main");
  EXPECT_EQ(app_.emitted()[0].event, "app:confirm-close");
  EXPECT_EQ(app_.emitted()[0].payload, 1);
  bodies::close_ack(guard_, 1);
  time_out(1);
  join_watchdogs();
  EXPECT_TRUE(boxes_.asked().empty());
  EXPECT_TRUE(app_.exits().empty());
}

// After 3999 ms the watchdog is still one of the sleepers and no box is up; at 4000 ms it shows
// the box with prompt_open set. Cancel resets prompt_open, so the next request, id 2, can show its
// own box, and OK then requests exit code 0.
TEST_F(CloseProtocolTest, AHungPageIsAskedAboutNativelyAfterFourSeconds) {
  bodies::set_dirty(guard_, true);
  EXPECT_FALSE(protocol_.on_close_requested("main"));
  clock_.wait_for_sleepers(1);
  clock_.advance(kCloseAckTimeout - 1ms);
  clock_.wait_for_sleepers(1);  // still asleep
  EXPECT_TRUE(boxes_.asked().empty());
  clock_.advance(1ms);
  boxes_.wait_for_asks(1);
  const dialogs::DialogRequest box = boxes_.asked()[0];
  EXPECT_EQ(box.kind, dialogs::DialogKind::Confirm);
  EXPECT_EQ(box.title, "Tessaplan");
  EXPECT_EQ(box.owner, "main");
  EXPECT_EQ(box.message,
            "画面が応答していません。Tessaplan を終了しますか？\n保存していない変更は失われます。");
  EXPECT_TRUE(guard_.prompt_open.load());

  boxes_.close_with(false);  // Cancel: the window stays
  join_watchdogs();
  EXPECT_FALSE(guard_.prompt_open.load());
  EXPECT_TRUE(app_.exits().empty());

  // A later close request asks again after its own time.
  EXPECT_FALSE(protocol_.on_close_requested("main"));
  EXPECT_EQ(app_.emitted().back().payload, 2);
  time_out(1);
  boxes_.wait_for_asks(2);
  boxes_.close_with(true);
  join_watchdogs();
  EXPECT_EQ(app_.exits(), std::vector<int>{0});
}

// Ids 1 to 3 all wake on one advance. The first to flip prompt_open from false shows the box; the
// other two find it true and end, which lets finished reach 2 while the box is still held.
TEST_F(CloseProtocolTest, ThreeHungRequestsShowOneBox) {
  bodies::set_dirty(guard_, true);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(protocol_.on_close_requested("main"));
  EXPECT_EQ(guard_.next_id.load(), 3u);
  time_out(3);
  boxes_.wait_for_asks(1);
  wait_for_finished(2);  // the two others found the box on screen and ended
  EXPECT_EQ(boxes_.asked().size(), 1u);
  boxes_.close_with(false);
  join_watchdogs();
  EXPECT_EQ(boxes_.asked().size(), 1u);
  EXPECT_FALSE(guard_.prompt_open.load());
}

// acked keeps the maximum. Ack 3 covers ids 1 to 3; the later acks 1 and 0 leave it at 3.
TEST_F(CloseProtocolTest, AHigherAcknowledgementCoversEarlierRequestsAndALowerOneChangesNothing) {
  bodies::set_dirty(guard_, true);
  for (int i = 0; i < 3; ++i) protocol_.on_close_requested("main");
  bodies::close_ack(guard_, 3);
  bodies::close_ack(guard_, 1);
  EXPECT_EQ(guard_.acked.load(), 3u);
  time_out(3);
  join_watchdogs();
  EXPECT_TRUE(boxes_.asked().empty());

  bodies::close_ack(guard_, 0);
  EXPECT_EQ(guard_.acked.load(), 3u);
}

// The starter's failure does not change the result: the close stays cancelled and the event is
// still emitted.
TEST_F(CloseProtocolTest, AWatchdogThatCannotStartStillLeavesTheCloseToThePage) {
  protocol_.start_thread = [](std::function<void()>) { return false; };
  bodies::set_dirty(guard_, true);
  EXPECT_FALSE(protocol_.on_close_requested("main"));
  ASSERT_EQ(app_.emitted().size(), 1u);
  EXPECT_EQ(app_.emitted()[0].event, "app:confirm-close");
}

TEST_F(CloseProtocolTest, QuitAsksForExitCodeZero) {
  bodies::quit_app(app_);
  EXPECT_EQ(app_.exits(), std::vector<int>{0});
}

}  // namespace
}  // namespace tp
