/*
 * Table-driven tests of the IPC gate. They cover which pages may call the host, how a command name
 * is taken from a request path, which URLs a new window may load, and which window may emit the
 * aux events. Every case prints its inputs when it fails, so the failing row can be told from the
 * output.
 */
#include "src/platform/ipc_gate.h"

#include <gtest/gtest.h>

namespace tp {
namespace {

// A call is allowed only when all three checks pass: the view was created by the host, its page is
// on our origin, and the Origin header is absent or equal to ours.
TEST(IpcGate, AcceptsOnlyOurOwnPagesInOurOwnViews) {
  const std::string ours = "tessaplan://localhost";
  const std::string other = "http://127.0.0.1:8080";
  const std::string null_origin = "null";
  struct Case {
    bool created_by_host;
    const char* page;
    const std::string* origin;
    bool allowed;
  };
  const Case cases[] = {
      {true, "tessaplan://localhost/index.html", &ours, true},
      {true, "tessaplan://localhost/index.html?view=hub", nullptr, true},
      {true, "tessaplan://localhost/", &ours, true},
      {false, "tessaplan://localhost/index.html", &ours, false},
      {true, "http://127.0.0.1:8080/", &other, false},
      {true, "http://127.0.0.1:8080/", &ours, false},
      {true, "tessaplan://localhost/index.html", &other, false},
      {true, "tessaplan://localhost/index.html", &null_origin, false},
      {true, "tessaplan://localhost.evil.example/", nullptr, false},
      {true, "tessaplan://localhost:80@evil/", nullptr, false},
      {true, "tessaplan://evil/", nullptr, false},
      {true, "about:blank", nullptr, false},
      {true, "", nullptr, false},
  };
  // When it fails, this prints the page, the Origin header or "(none)", and whether the host
  // created the view.
  for (const auto& c : cases)
    EXPECT_EQ(ipc_caller_allowed(c.created_by_host, c.page, c.origin), c.allowed)
        << c.page << " origin " << (c.origin ? *c.origin : "(none)") << " ours " << c.created_by_host;
}

TEST(IpcGate, CommandNameIsThePercentDecodedLastSegment) {
  EXPECT_EQ(ipc_command_from_path("/__ipc/set_dirty"), "set_dirty");
  // Percent-escapes are decoded after the segment is taken, so "%3A" and "%7C" give the ':' and
  // '|' of a plug-in command.
  EXPECT_EQ(ipc_command_from_path("/__ipc/plugin%3Awindow%7Cshow"), "plugin:window|show");
  EXPECT_EQ(ipc_command_from_path("/__ipc/%E6%97%A5%E6%9C%AC"), "日本");
  EXPECT_EQ(ipc_command_from_path("/__ipc/"), std::nullopt);
  EXPECT_EQ(ipc_command_from_path("/__ipc/a/b"), std::nullopt);
  // A truncated escape or one with non-hex digits makes decoding fail, so no command is returned.
  EXPECT_EQ(ipc_command_from_path("/__ipc/bad%2"), std::nullopt);
  EXPECT_EQ(ipc_command_from_path("/__ipc/bad%zz"), std::nullopt);
  EXPECT_EQ(ipc_command_from_path("/index.html"), std::nullopt);
  // The prefix is matched case-sensitively.
  EXPECT_EQ(ipc_command_from_path("/__IPC/set_dirty"), std::nullopt);
}

TEST(IpcGate, NewWindowsLoadOnlyAppRelativeUrls) {
  // A relative URL gains the origin and a slash. A query string is kept unchanged.
  EXPECT_EQ(app_relative_url("index.html?view=hub"), "tessaplan://localhost/index.html?view=hub");
  EXPECT_EQ(app_relative_url("/index.html"), "tessaplan://localhost/index.html");
  EXPECT_EQ(app_relative_url("tessaplan://localhost/index.html"), "tessaplan://localhost/index.html");
  // Each row is refused on a different branch: a scheme, a "//" or "\" start, another host on our
  // scheme, a control character, or an uppercase scheme.
  for (const char* refused :
       {"https://example.com/", "//example.com/x", "javascript:alert(1)", "file:///etc/passwd",
        "data:text/html,x", "tessaplan://evil/index.html", "\\\\server\\share", "a\nb", "HTTP://example.com"})
    EXPECT_EQ(app_relative_url(refused), std::nullopt) << refused;
}

TEST(IpcGate, OnlyTheHubCallsTheEditorAndOnlyTheEditorAnswers) {
  struct Case {
    const char* event;
    const char* sender;
    bool allowed;
  };
  // Only the two aux events are limited. The last row shows that a name which merely starts with
  // "aux:call" may come from any window.
  const Case cases[] = {
      {"aux:call", "hub", true},      {"aux:call", "main", false}, {"aux:call", "other", false},
      {"aux:reply", "main", true},    {"aux:reply", "hub", false}, {"lang:changed", "hub", true},
      {"lang:changed", "main", true}, {"aux:callx", "main", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(event_sender_allowed(c.event, c.sender), c.allowed) << c.event << " from " << c.sender;
}

}  // namespace
}  // namespace tp
