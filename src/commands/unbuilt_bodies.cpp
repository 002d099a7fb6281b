#include <string>

#include "src/commands/bodies.h"
#include "src/commands/reply.h"

// Bodies whose area has not been built yet. Each answers that it is not available; an area
// deletes a stub here when it defines the real body in its own folder.

namespace tp::bodies {

namespace {
[[noreturn]] void unavailable(const char* command) { throw Rejection(std::string(command) + " is not available yet"); }
}  // namespace

Outcome<std::optional<UpdateInfo>> check_update(App&) { unavailable("check_update"); }
Outcome<std::string> install_update(App&) { unavailable("install_update"); }

}  // namespace tp::bodies
