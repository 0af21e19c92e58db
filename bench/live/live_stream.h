#pragma once

// One page's stream of frames over a long-lived response: the first frame
// holds the whole state and every gauge's picture; each one after it only
// what changed since the frame before (in the state: element values, texts,
// hide bits, logs, key events, named writes; of a picture: the box of its
// pixels that changed), so that a dragged needle costs a few hundred bytes
// of JSON and the pixels of the needle's sweep.
//
// A frame on the wire: a 4-byte little-endian length N, then N bytes: a
// 4-byte little-endian length J, J bytes of JSON, then the pixels of the
// pictures it lists one after another, each box's rows top to bottom as
// R, G, B, A bytes (straight alpha, the values of the PNG `render` writes),
// ready for an ImageData. N = 0 is a heartbeat. The JSON:
//   {"serial": S, "full": true,  "state": {...}, "pictures": [...]}
//   {"serial": S, "full": false, "changes": CHANGE or null, "pictures": [...]}
//   pictures: [{"gauge": index, "version": V, "size": [W, H], "box": [x, y, w, h], "offset": bytes}]
// A CHANGE turns the value last sent into the new one:
//   {"=": value}                                  the value itself
//   {"{": {key: CHANGE, ...}, "-": [key, ...]}    an object's changed and removed keys
//   {"<": n, "[": {"index": CHANGE, ...}, "+": [value, ...], "#": length}
//                                                 an array: n items dropped from its front, then
//                                                 items changed by index, items appended, or cut to length

#include "live_panel.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// What turns `before` into `after`, as above; null when they are equal.
nlohmann::json state_change(const nlohmann::json& before, const nlohmann::json& after);

// `before` turned into the value a change describes (what the page does).
nlohmann::json apply_state_change(nlohmann::json before, const nlohmann::json& change);

class frame_stream {
public:
    // The next frame for this page, from the panel as it is now.
    std::string next_frame(const live_panel& panel);
    // The serial of the state last sent (0: nothing sent yet).
    uint64_t serial() const { return serial_; }

private:
    struct sent_picture {
        uint64_t version = 0;
        int32_t width = 0, height = 0;
        std::vector<uint32_t> pixels;
    };

    bool sent_any_ = false;
    uint64_t serial_ = 0;
    nlohmann::json sent_state_;
    std::vector<sent_picture> pictures_;
};

}  // namespace bench
