#pragma once

#include "art_catalogue.h"

namespace art {

bitmap_art paint_vsi(const art_request& request);
bitmap_art paint_altimeter(const art_request& request);
bitmap_art paint_aoa(const art_request& request);
bitmap_art paint_g_meter(const art_request& request);
bitmap_art paint_rmi(const art_request& request);
bitmap_art paint_compass(const art_request& request);
bitmap_art paint_clock(const art_request& request);
bitmap_art paint_thrust(const art_request& request);
bitmap_art paint_egt(const art_request& request);
bitmap_art paint_fuel(const art_request& request);
bitmap_art paint_landing_gear(const art_request& request);
bitmap_art paint_collective(const art_request& request);

}  // namespace art
