#include "src/platform/linux/engine_processes.h"

#include <fstream>
#include <sstream>

namespace tp::gtk {

std::filesystem::path proc_folder(int pid) { return std::filesystem::path("/proc") / std::to_string(pid); }

std::string proc_first_line(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::optional<std::string> living_child_name(int pid, int parent) {
  const std::string line = proc_first_line(proc_folder(pid) / "stat");
  // "pid (name) state ppid ...": the name may hold spaces and parentheses, the last ")" ends it.
  const auto open = line.find('(');
  const auto close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open || close + 4 >= line.size())
    return std::nullopt;
  if (line[close + 2] == 'Z') return std::nullopt;
  const auto ppid_start = close + 4;
  const auto ppid_end = line.find(' ', ppid_start);
  if (ppid_end == std::string::npos ||
      line.compare(ppid_start, ppid_end - ppid_start, std::to_string(parent)) != 0)
    return std::nullopt;
  return line.substr(open + 1, close - open - 1);
}

std::vector<int> living_children_named(int parent, std::string_view name) {
  std::vector<int> found;
  // Each thread lists the children it started: a few small files, where a walk of every
  // process on the machine would read hundreds.
  each_proc_entry(proc_folder(parent) / "task", [&](const auto& task) {
    std::istringstream children(proc_first_line(task / "children"));
    for (int child = 0; children >> child;)
      if (living_child_name(child, parent) == name) found.push_back(child);
  });
  return found;
}

}  // namespace tp::gtk
