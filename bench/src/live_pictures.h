#pragma once

// The pictures the live workbench sends: each gauge as a PNG.

#include "gauge_renderer.h"

#include <string>

namespace bench {

std::string encode_live_picture(const render::picture& picture);

}  // namespace bench
