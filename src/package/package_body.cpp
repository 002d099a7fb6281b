// The command body of `package_project`, kept apart from the packaging library so that only
// the program's command table (src/app) links it.

#include "src/package/package_body.h"
#include "src/package/package_project.h"

namespace tp::bodies {

Outcome<PackageResult> package_project(std::string file, std::string out) {
  return package::package_project(file, out);
}

}  // namespace tp::bodies
