#pragma once
// Whether the web views draw through OpenGL. Without a GPU, Mesa's software OpenGL stands
// in, and the engine then draws canvases, layers and the whole page on the processor twice
// over; its own processor drawing is faster there (measured in bench/).

#include <string_view>

namespace tp::gtk {

enum class AccelerationPolicy { always, never };

// The setting TESSAPLAN_HARDWARE_ACCELERATION ("always" or "never") when it names one, else
// "never" where the machine has no GPU to render with and "always" where it has one.
AccelerationPolicy acceleration_policy(const char* setting, bool has_gpu);

// True when the system offers a GPU render node (/dev/dri/renderD*).
bool has_render_node();

}  // namespace tp::gtk
