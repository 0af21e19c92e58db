#pragma once

// A scenario: what the simulator would do to the panel over time.
//
//   {
//     "rate": 18,                   frames per second (optional, 18)
//     "duration": 60,               seconds (optional: the latest entry's time)
//     "keyframes": [                host variables by name or token, interpolated
//       {"time": 0, "values": {"vertical_speed": 0, "74": 0}, "note": "on the ground"},
//       {"time": 10, "values": {"vertical_speed": 3000}}
//     ],
//     "named": [                    writes to named variables, as another party would
//       {"time": 40, "name": "collextive", "value": 1}
//     ],
//     "clicks": [                   left clicks at gauge pixels
//       {"time": 12, "gauge": "ZEL2_Landing_Gear", "x": 90, "y": 330}
//     ]
//   }
//
// Each token moves linearly between the keyframes that give it, holds its
// first value before them and its last value after them. Two keyframes at
// the same time make a step: from that time on the later one counts.
// Comments (// and /* */) are allowed.

#include "flight_table.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct scenario_point {
    double time = 0;
    double value = 0;
};

struct scenario_note {
    double time = 0;
    std::string text;
};

struct scenario_named_write {
    double time = 0;
    std::string name;
    uint32_t value = 0;
    std::string where;  // "file: /named/0", for messages about this write
};

struct scenario_click {
    double time = 0;
    std::string gauge;
    int32_t x = 0;
    int32_t y = 0;
    std::string where;  // "file: /clicks/2", for messages about this click
};

class scenario {
public:
    double rate = 18;
    double duration = 0;
    std::map<int32_t, std::vector<scenario_point>> tracks;  // by token, in time order
    std::vector<scenario_note> notes;
    std::vector<scenario_named_write> named_writes;  // in time order
    std::vector<scenario_click> clicks;              // in time order
    std::map<int32_t, std::string> token_where;      // where each token is first given, for messages
    std::vector<std::string> late_entries;           // entries after the given duration, described
    // "responses": how the host answers the key events while it is flown:
    // "default", "none", or a responses file (read_scenario_file makes it
    // relative to the scenario's folder). Empty: not named.
    std::string responses;
    // A recorded flight (CSV) the variables come from, instead of tracks.
    std::shared_ptr<flight_table> recorded;

    // The tokens the scenario drives.
    std::set<int32_t> tokens() const;
    // The value of every token at `time`.
    std::map<int32_t, double> values_at(double time) const;
    static double track_value(const std::vector<scenario_point>& track, double time);

    int frame_count() const;  // frames 0 to the duration, both included
    double frame_time(int frame) const { return frame / rate; }
    // The frame at which an entry at `time` takes effect: the first at or after it.
    int frame_of(double time) const;
};

// Throws bench_error "file: /json/path: what was expected". A label or
// path ending in .csv is read as a recorded flight (flight_table.h), flown
// at 18 frames a second.
scenario parse_scenario(std::string_view text, const std::string& file_label);
scenario read_scenario_file(const std::string& path);

scenario default_scenario();
std::string_view default_scenario_text();

}  // namespace bench
