#include "src/app/install_only.h"

namespace tp {

void install_ae_scripts_only() {
  // The hand-off area's discovery finds no After Effects on this platform yet, so there is no
  // Scripts folder to write into; its install functions are called here once they exist.
}

}  // namespace tp
