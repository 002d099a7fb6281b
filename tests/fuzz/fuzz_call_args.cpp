// A call's JSON text as the page may send it: parsed strictly, then read by every kind of
// argument reader the commands use. Only the documented failures may come out.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "src/commands/args.h"
#include "src/commands/json_payload.h"
#include "src/commands/reply.h"

namespace {

template <typename Read>
void attempt(Read read) {
  try {
    read();
  } catch (const tp::Rejection&) {
    // an argument error, answered to the page
  }
}

void read_like_the_commands(tp::ArgReader& args) {
  using tp::TextUse;
  attempt([&] { args.text("dir", TextUse::path); });
  attempt([&] { args.text("manifestName", TextUse::plain); });
  attempt([&] { args.u64("id"); });
  attempt([&] { args.u32("pid"); });
  attempt([&] { args.boolean("dirty"); });
  attempt([&] { args.optional_text("projectFile", TextUse::path); });
  attempt([&] { args.optional_u32("timeoutMs"); });
  attempt([&] { args.texts("keep", TextUse::path); });
  attempt([&] { args.file_entries("files"); });
  attempt([&] { args.optional_boolean("focus"); });
  attempt([&] { args.optional_u64("eventId"); });
  attempt([&] { args.optional_number("width"); });
  attempt([&] { args.optional_texts("paths", TextUse::path); });
  attempt([&] { args.any("payload").dump(); });
  attempt([&] {
    if (auto options = args.object("options")) read_like_the_commands(*options);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tp::Call call;
  call.name = "fuzz";
  try {
    auto parsed = tp::parse_call_json(std::string_view(reinterpret_cast<const char*>(data), size));
    call.payload = std::move(parsed.value);
    call.json_facts = std::move(parsed.facts);
  } catch (const nlohmann::json::exception&) {
    return 0;
  } catch (const std::length_error&) {
    return 0;
  }
  tp::ArgReader args(call);
  read_like_the_commands(args);
  return 0;
}
