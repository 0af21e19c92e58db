#pragma once

// What the user asks the gauges to read, held against what they do read: a
// host variable no loaded gauge reads, a named variable no gauge registered,
// an entry after the scenario's end or a gauge placed wholly outside its
// window is almost always a slip. Each is refused with what was meant and
// the nearest known name, unless --allow-unknown says it is intended, in
// which case it is written to standard error and the run goes on.

#include "panel_session.h"
#include "scenario.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace bench {

// The tokens the session's gauges read: every element source, and every
// variable-list token looked up so far (so call it after an update).
std::set<int32_t> tokens_read(const panel_session& session);

struct input_problems {
    std::vector<std::string> messages;
    // Throws bench_error with the first message (and how many more) unless
    // `allow_unknown`; otherwise writes each to standard error.
    void settle(bool allow_unknown) const;
};

// `where` names each token's origin ("--set 65=1", "file: /keyframes/3/values/65").
struct token_use {
    int32_t token = 0;
    std::string where;
};
void check_tokens_read(const panel_session& session, const std::vector<token_use>& uses, input_problems& problems);

// Names written as another party would; call after the gauges are installed.
struct name_use {
    std::string name;
    std::string where;
};
void check_names_registered(const std::vector<name_use>& uses, input_problems& problems);

// Gauges placed wholly outside their window.
void check_placements(const panel_session& session, input_problems& problems);

// Scenario entries later than its duration, and its tokens and names.
void check_scenario(const scenario& flight, const panel_session& session, input_problems& problems);

// "vertical_speed (65, ft/min)" for a catalogued token, "token 99999" otherwise.
std::string token_text(int32_t token);

}  // namespace bench
