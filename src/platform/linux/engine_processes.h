#pragma once
// The web engine's processes among this program's children, found through /proc: for the quit,
// which waits for them to end, and for the priority of their worker threads. A process may end
// while it is looked at; it is then left out, never an error.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tp::gtk {

// The kernel's short names of the engine's processes (process names keep 15 characters).
inline constexpr std::string_view kWebProcessName = "WebKitWebProces";
inline constexpr std::string_view kNetworkProcessName = "WebKitNetworkPr";

// The /proc folder of process `pid`.
std::filesystem::path proc_folder(int pid);

// The first line of a small /proc file; empty when it cannot be read (its process has ended).
std::string proc_first_line(const std::filesystem::path& path);

// Calls `visit` with the path of each entry of a folder under /proc. The process may end while
// its folder is read: the listing then just ends.
template <typename Visit>
void each_proc_entry(const std::filesystem::path& folder, Visit visit) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    visit(it->path());
}

// The short name of process `pid` while it is a living (not yet ended) child of `parent`;
// nothing otherwise.
std::optional<std::string> living_child_name(int pid, int parent);

// The living children of `parent` named `name`.
std::vector<int> living_children_named(int parent, std::string_view name);

}  // namespace tp::gtk
