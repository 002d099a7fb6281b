/*
 * Creates a private folder under the system temporary directory for a test, and deletes it with
 * all its contents when destroyed.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tp::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tessaplan-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so tmpl then holds the
  // real name.
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // Removal errors go into ec and are dropped, so a failed cleanup does not throw from the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace tp::test
