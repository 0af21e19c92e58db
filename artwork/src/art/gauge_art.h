#pragma once

// What a gauge's painter sees. Each painter is a function
//
//     bitmap_art paint_<painter>(const art_request& request);
//
// in namespace art, named by the ART of the module's add_gauge_module; the
// build finds it from the module catalogue (no list of painters is kept by
// hand), so a painter the catalogue names and nobody defines fails the link.

#include "art_request.h"
