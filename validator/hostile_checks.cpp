// Hostile values: every token the module reads and every element source
// set to values no instrument expects, a seeded random walk through
// values, services, clicks and sound-library changes, and every callback,
// formatter and handler called in every state of the gauge's life.
#include "checks.h"
#include "draw_comparison.h"
#include "host_catalogue.h"
#include "host_state_checks.h"
#include "hostile_values.h"
#include "number_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace validator {
namespace {

// The summary in check_values spells these two sizes out as 64 and 8, so a change here needs the
// same change in that text.
constexpr uint32_t host_buffer = 64;
constexpr uint32_t small_buffer = 8;

// Midpoint of the token's catalogued range, so a range of 0 to 360 gives 180; a token without a
// range gets 1.0. It is the neutral value the other tokens hold while one token is hostile, and
// the point from which the walk starts.
double typical_value(int32_t token)
{
    const host_catalogue::probe_values* range = host_catalogue::probe_of(token);
    return range != nullptr ? (range->low + range->high) / 2 : 1.0;
}

void click_every_area(loaded_module& loaded, findings& found, const std::string& when)
{
    // Areas are clicked by zero-based index but reported counting from 1. A result other than 0 is
    // a warning, not a failure, so a walk that stops on failures is not stopped by it.
    for (size_t area = 0; area < loaded.child_areas().size(); ++area) {
        int32_t result = loaded.click_area(area);
        if (result != 0) {
            found.warn("the handler of mouse area " + std::to_string(area + 1) + " returned " +
                       std::to_string(result) + " " + when + "; handlers return 0");
        }
    }
}

void check_formatter_results(const std::vector<standin::element_state>& drawn, const std::vector<ELEMENT_HEADER*>& chain,
                             findings& found, const std::string& when)
{
    // The two lists are walked to the shorter length. For a string element values[0] is taken as
    // what the formatter returned. A NaN result is reported too, because NaN compares unequal to
    // 0.0, while -0.0 compares equal and passes.
    for (size_t i = 0; i < drawn.size() && i < chain.size(); ++i) {
        if (chain[i]->kind == ELEMENT_TYPE_STRING && !drawn[i].values.empty() && drawn[i].values[0] != 0.0) {
            found.warn(describe_element(chain[i], i) + "'s formatter returned " + format_double(drawn[i].values[0]) +
                       " " + when + "; a formatter returns 0.0");
        }
    }
}

// Writes hostile words into every name the module has published, as
// another party would.
void write_named_words(uint32_t word)
{
    for (const standin::named_variable& variable : standin::panel_host::get().named_variables()) {
        standin::panel_host::get().write_named(variable.name, word);
    }
}

check_result check_values(check_context& context)
{
    findings found;
    value_report values;
    // Discovery runs on a module of its own, which goes out of scope before the checked one is
    // loaded. Whatever discovery did to the host is then cleared by fresh_host in the loop below.
    module_tokens discovered;
    {
        loaded_module probe(context.module_file());
        discovered = discover_tokens(probe);
    }
    std::vector<int32_t> tokens = discovered.all();
    // Declared outside the buffer loop so that the library outlasts both loaded modules, and
    // placed before the first load so that it can already be found.
    standin::sound_library_placement sound = sound_in_working_folder(context.sound_stand_in());
    sound.place_if_available();
    // Each buffer size gets a clean host, a new load and one whole life, so nothing written with
    // 64-byte buffers carries over into the 8-byte pass. With 3 tokens a pass makes 14 + 3 * 14 +
    // 5 = 61 drives, 122 over both sizes.
    for (uint32_t buffer : {host_buffer, small_buffer}) {
        fresh_host();
        auto loaded = load_traced(context.module_file());
        auto gauge = loaded->create_gauge();
        loaded->service(*gauge, PANEL_SERVICE_PRE_INSTALL, "install");
        loaded->service(*gauge, PANEL_SERVICE_PRE_INITIALIZE, "initialise");
        std::string buffer_text = std::to_string(buffer) + "-byte text buffers";
        // One drive is an update, a draw, a click on every area and a second draw. The second draw
        // has no update before it, so it shows what the clicks alone left in the elements, and it
        // is checked for overruns only. The step text is set first, so it names the inputs in
        // force while the module is being called.
        auto drive = [&](const std::string& inputs) {
            context.step(inputs + ", " + buffer_text);
            std::string when = "with " + inputs;
            loaded->service(*gauge, PANEL_SERVICE_PRE_UPDATE, "update");
            auto drawn = loaded->draw(*gauge, buffer);
            report_overruns(drawn, loaded->chain(), buffer, when, found);
            check_formatter_results(drawn, loaded->chain(), found, when);
            values.see(drawn, loaded->chain(), "with " + inputs);
            click_every_area(*loaded, found, when);
            drawn = loaded->draw_elements(buffer);
            report_overruns(drawn, loaded->chain(), buffer, when + " after a click", found);
        };
        // First pass: all tokens share the same hostile value. A module that reads no tokens is
        // still driven once per value, with the step text saying so.
        for (double value : hostile_values()) {
            set_variables(tokens, value);
            drive(tokens.empty() ? "no tokens read" : "every token at " + format_double(value));
        }
        // Second pass: one token is hostile while the rest return to their typical values. Every
        // token is rewritten before each drive, so a finding belongs to the named token and not to
        // a leftover from the previous one.
        for (int32_t token : tokens) {
            for (double value : hostile_values()) {
                for (int32_t other : tokens) {
                    standin::panel_host::get().set_variable(other, other == token ? value : typical_value(other));
                }
                drive(host_catalogue::describe_token(token) + " at " + format_double(value));
            }
        }
        // Third pass: the published names are overwritten and the variables stay as the second
        // pass left them, the last token at 0 and the others at their typical values. Names are
        // listed afresh for each word, so one published during a drive is covered by the next.
        for (uint32_t word : {0xffffffffu, 0x7fc00000u, 0x80000000u, 2u, 1u}) {
            write_named_words(word);
            // The longest text is 31 characters plus 8 hex digits, 39 in all, which fits the 64
            // bytes with its terminator.
            char inputs[64];
            std::snprintf(inputs, sizeof inputs, "every published name holding 0x%x", word);
            drive(inputs);
        }
        loaded->service(*gauge, PANEL_SERVICE_PRE_KILL, "kill");
    }
    values.add_to(found);
    std::string list;
    for (int32_t token : tokens) {
        list += (list.empty() ? "" : ", ") + host_catalogue::describe_token(token);
    }
    found.summary(std::to_string(hostile_values().size()) + " hostile values on " +
                  (list.empty() ? "(none)" : list) + ", text buffers of 64 and 8 bytes");
    return found.result("hostile.values");
}

// A value for a token: mostly inside its range, sometimes at an edge the
// instruments test, now and then hostile.
class value_walker {
public:
    value_walker(uint64_t seed, std::vector<int32_t> tokens) : random_(seed), tokens_(std::move(tokens))
    {
        // Reads the member, not the parameter, which has already been moved from. current_ gets
        // one entry per token in the same order, and move relies on that shared index.
        for (int32_t token : tokens_) {
            current_.push_back(typical_value(token));
        }
    }

    // The token list must not be empty: pick(0) returns 0 and tokens_[0] would then be read out of
    // range. The walk tests for this before it calls. A token with no catalogued range is moved
    // within -1000 to 1000.
    void move(int32_t& token, double& value)
    {
        size_t which = pick(tokens_.size());
        token = tokens_[which];
        const host_catalogue::probe_values* range = host_catalogue::probe_of(token);
        double low = range != nullptr ? range->low : -1000.0;
        double high = range != nullptr ? range->high : 1000.0;
        // One roll chooses the kind of move: 4% hostile, 16% a notable edge, 5% anywhere in the
        // range, and 75% a small step. Without notable edges their 16% falls through to the
        // anywhere case.
        double roll = unit();
        double& now = current_[which];
        if (roll < 0.04) {
            now = hostile_values()[pick(hostile_values().size())];
        } else if (roll < 0.20 && range != nullptr && !range->notable.empty()) {
            now = range->notable[pick(range->notable.size())];
        } else if (roll < 0.25) {
            now = low + (high - low) * unit();
        } else {
            // A small step is at most 5% of the range either way, so up to 18 for a range of 0 to
            // 360. It is not clamped, and a token can drift past its range. After NaN, an infinity
            // or a huge value such as 1e308 the step starts from the typical value again, since
            // adding 18 to any of those would leave the token stuck there.
            double base = std::isfinite(now) && std::fabs(now) < 1e12 ? now : typical_value(token);
            now = base + (high - low) * 0.05 * (unit() * 2 - 1);
        }
        value = now;
    }

    size_t pick(size_t count) { return count == 0 ? 0 : static_cast<size_t>(random_() % count); }
    // Keeps the top 53 of 64 random bits and divides by 2^53, which gives an evenly spaced double
    // from 0 up to but not including 1.
    double unit() { return static_cast<double>(random_() >> 11) / 9007199254740992.0; }

private:
    std::mt19937_64 random_;
    std::vector<int32_t> tokens_;
    std::vector<double> current_;
};

check_result check_random_walk(check_context& context)
{
    findings found;
    value_report values;
    std::vector<int32_t> tokens;
    {
        loaded_module probe(context.module_file());
        tokens = discover_tokens(probe).all();
    }
    fresh_host();
    standin::sound_library_placement sound = sound_in_working_folder(context.sound_stand_in());
    // Every random choice of the walk comes from this one generator, so the seed fixes the
    // sequence. Adding, removing or reordering a draw from it changes the whole walk that follows
    // for the same seed.
    value_walker walker(context.seed(), tokens);
    auto loaded = load_traced(context.module_file());
    std::unique_ptr<standin::gauge_instance> gauge;
    bool alive = false;
    bool sound_placed = false;
    // Starts a life on the module that is already loaded, replacing the previous gauge. Module
    // state left over from the killed life is therefore part of what the walk exercises.
    auto begin_life = [&] {
        gauge = loaded->create_gauge();
        loaded->service(*gauge, PANEL_SERVICE_PRE_INSTALL, "install");
        loaded->service(*gauge, PANEL_SERVICE_PRE_INITIALIZE, "initialise");
        alive = true;
    };
    begin_life();
    const int steps = context.walk_steps();
    std::string seed_text = "seed " + std::to_string(context.seed());
    // Stops at the first failure, since later steps would run on a state already known to be
    // wrong. The step number and seed in the text are what is needed to reach that point again.
    for (int step = 1; step <= steps && !found.failed(); ++step) {
        if (step % 100 == 1) {
            context.step("walk step " + std::to_string(step) + " of " + std::to_string(steps) + " (" + seed_text + ")");
        }
        std::string when = "at walk step " + std::to_string(step) + " (" + seed_text + ")";
        // One to three moves per step. They come before a pending new life begins, so a gauge may
        // be installed while variables already hold hostile values.
        for (int moves = 1 + static_cast<int>(walker.pick(3)); moves > 0 && !tokens.empty(); --moves) {
            int32_t token = 0;
            double value = 0;
            walker.move(token, value);
            standin::panel_host::get().set_variable(token, value);
        }
        if (!alive) {
            begin_life();
        }
        double roll = walker.unit();
        // A kill happens in about 1 step of 100 and ends the step without an update or draw. The
        // next step begins a new life before it does anything else with the gauge.
        if (roll < 0.01) {
            loaded->service(*gauge, PANEL_SERVICE_PRE_KILL, "kill");
            alive = false;
            continue;
        }
        if (roll < 0.02 && sound.available()) {
            if (sound_placed) {
                sound.take_away();
            } else {
                sound.place();
            }
            sound_placed = !sound_placed;
        } else if (roll < 0.05) {
            // Ids run from -10 to 29. The three that begin or end a life are left out, because
            // begin_life and the kill branch send them in order and keep alive true to the gauge's
            // state.
            int32_t id = static_cast<int32_t>(walker.pick(40)) - 10;
            if (id != PANEL_SERVICE_PRE_KILL && id != PANEL_SERVICE_PRE_INSTALL && id != PANEL_SERVICE_PRE_INITIALIZE) {
                loaded->service(*gauge, id, "service id " + std::to_string(id));
            }
        } else if (roll < 0.08) {
            // Three times in four a small word from 0 to 2, otherwise an even number up to 2^32 -
            // 2.
            write_named_words(static_cast<uint32_t>(walker.pick(4) == 0 ? walker.pick(1u << 31) * 2 : walker.pick(3)));
        }
        loaded->service(*gauge, PANEL_SERVICE_PRE_UPDATE, "update");
        uint32_t buffer = walker.pick(4) == 0 ? small_buffer : host_buffer;
        auto drawn = loaded->draw(*gauge, buffer);
        report_overruns(drawn, loaded->chain(), buffer, when, found);
        values.see(drawn, loaded->chain(), "in the walk");
        if (!loaded->child_areas().empty() && walker.unit() < 0.3) {
            loaded->click_area(walker.pick(loaded->child_areas().size()));
        }
    }
    // A walk whose last step was a kill has no living gauge, and a second kill would fall outside
    // the order being tested.
    if (alive) {
        loaded->service(*gauge, PANEL_SERVICE_PRE_KILL, "kill");
    }
    values.add_to(found);
    found.summary(std::to_string(steps) + " steps of values, services, clicks and sound changes (" + seed_text + ")");
    return found.result("hostile.random_walk");
}

check_result check_every_state(check_context& context)
{
    findings found;
    std::vector<int32_t> tokens;
    {
        loaded_module probe(context.module_file());
        tokens = discover_tokens(probe).all();
    }
    fresh_host();
    standin::sound_library_placement sound = sound_in_working_folder(context.sound_stand_in());
    sound.place_if_available();
    auto loaded = load_traced(context.module_file());
    // Needs no gauge: draw_elements and the clicks go straight to the module's own elements, which
    // is how they can be called before creation and after a kill. Each of the 8 states gets three
    // rounds, 24 in all. The step text changes between callbacks and handlers, so it tells which
    // of the two was running.
    auto call_everything = [&](const std::string& state) {
        for (double value : {0.0, std::nan(""), 1e308}) {
            set_variables(tokens, value);
            std::string when = state + ", variables at " + format_double(value);
            context.step("callbacks " + when);
            auto drawn = loaded->draw_elements(host_buffer);
            report_overruns(drawn, loaded->chain(), host_buffer, when, found);
            context.step("handlers " + when);
            click_every_area(*loaded, found, when);
        }
    };
    call_everything("loaded, no gauge created");
    auto gauge = loaded->create_gauge();
    loaded->service(*gauge, PANEL_SERVICE_PRE_INSTALL, "install");
    call_everything("installed");
    loaded->service(*gauge, PANEL_SERVICE_PRE_INITIALIZE, "initialise");
    call_everything("initialised");
    loaded->service(*gauge, PANEL_SERVICE_PRE_UPDATE, "update");
    call_everything("updated, before the first draw");
    // The draw service is sent by itself here, and call_everything then runs the element callbacks
    // separately.
    loaded->service(*gauge, PANEL_SERVICE_PRE_DRAW, "draw");
    call_everything("after the first draw");
    loaded->service(*gauge, PANEL_SERVICE_PRE_KILL, "kill");
    call_everything("killed");
    // The library is taken away only after the kill, which is expected to have released it. The
    // second life below is then installed and initialised with no library to find.
    sound.take_away();
    call_everything("killed, sound library gone");
    auto again = loaded->create_gauge();
    loaded->service(*again, PANEL_SERVICE_PRE_INSTALL, "install");
    loaded->service(*again, PANEL_SERVICE_PRE_INITIALIZE, "initialise");
    call_everything("created again");
    loaded->service(*again, PANEL_SERVICE_PRE_KILL, "kill");
    found.summary("every callback, formatter and handler in 8 states of the gauge's life");
    return found.result("hostile.every_state");
}

}  // namespace

std::vector<check_definition> hostile_checks()
{
    // Each name is the same string that the function passes to found.result, so the two have to be
    // changed together.
    return {
        {"hostile.values", "NaN, infinities, -0, subnormals, +-1e308, -1 and 0 on every token the module reads",
         check_needs::loaded_module, check_values},
        {"hostile.random_walk", "a seeded walk of values, services, clicks and sound changes",
         check_needs::loaded_module, check_random_walk},
        {"hostile.every_state", "every callback, formatter and handler called in every state",
         check_needs::loaded_module, check_every_state},
    };
}

}  // namespace validator
