// Gauges whose art is still to be drawn get a plain grey picture, so that
// every module keeps building meanwhile.
#include "art/gauge_art.h"

namespace art {
namespace {

bitmap_art plain(const art_request& rq)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_set_source_rgb(art.picture.cr(), 0.38, 0.38, 0.38);
    cairo_paint(art.picture.cr());
    return art;
}

}  // namespace

#define PENDING(name) \
    bitmap_art name(const art_request& rq) { return plain(rq); }
PENDING(paint_altimeter)
PENDING(paint_rmi)
PENDING(paint_compass)
PENDING(paint_landing_gear)
PENDING(paint_collective)
}  // namespace art
