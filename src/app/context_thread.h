#pragma once
// Builds the application context on a thread of its own with an 8 MiB stack, while the
// calling thread waits.

#include <optional>
#include <string>

#include "config/app_context.h"

namespace tp {

inline constexpr std::size_t kContextThreadStack = 8u * 1024u * 1024u;

// The built context, or the one line to print before ending with the fatal exit code.
struct ContextBuild {
  std::optional<AppContext> context;
  std::string error;
};

ContextBuild build_context_on_thread(const AssetTable& assets);

}  // namespace tp
