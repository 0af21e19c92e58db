// The catalogue against the modules: every token a built module reads, every
// named variable it registers and every key event it sends has its entry,
// and every entry's readers, registrations and senders are what the modules
// declare, so neither side can drift from the other.

#include "fuel_scale.h"
#include "host_catalogue.h"
#include "landing_gear_inputs.h"
#include "module_declarations.h"
#include "program_paths.h"
#include "test_support.h"
#include "vsi_scale.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <regex>
#include <set>

namespace host_catalogue {
// Failures name the reader rather than dumping its bytes.
void PrintTo(const reader& who, std::ostream* out)
{
    *out << who.gauge << " " << (who.element < 0 ? "" : "element " + std::to_string(who.element) + " ") << who.source;
}
}  // namespace host_catalogue

namespace {

using json = nlohmann::json;
using host_catalogue::reader;

// Turns a gauge's bare name into the two paths the inspector needs: its built module and its
// native bitmap folder. The comparisons of readers and named variables see a module only through
// this JSON; the key events come from running it instead, in events_sent.
json inspect(const std::string& gauge)
{
    return bench::inspect_module(test_support::module_file(gauge), bench::native_bitmap_folder(gauge));
}

// Who reads which token, as the module declares it.
std::map<int32_t, std::vector<reader>> declared_readers(const json& declarations)
{
    std::map<int32_t, std::vector<reader>> readers;
    const std::string gauge = declarations["gauge"];
    for (const json& variable : declarations["variable_list"]) {
        // Readers from the variable list carry element -1, which PrintTo leaves out of its text.
        // They go in ahead of the element readers, and that order counts, because the vectors are
        // later compared item by item.
        readers[variable["token"]].push_back({gauge, -1, "variable list"});
    }
    for (const json& element : declarations["elements"]) {
        for (const json& source : element["sources"]) {
            // An element source with token 0 is passed over, so it asks for no catalogue entry.
            if (source["token"] != 0) {
                readers[source["token"]].push_back({gauge, element["index"].get<int>(), source["source"]});
            }
        }
    }
    return readers;
}

// Cases under this fixture load or run the built modules; those under plain TEST(catalogue, ...)
// look only at the catalogue and at compiled-in constants.
class catalogue_against_modules : public test_support::host_test {};

TEST_F(catalogue_against_modules, every_token_a_module_reads_is_catalogued_with_exactly_its_readers)
{
    // Gathers the readers of every gauge, in the order built_gauges() gives them. The loop over
    // gauges checks module against catalogue and can name the gauge at fault; the last loop checks
    // the other way and needs `seen` complete.
    std::map<int32_t, std::vector<reader>> seen;
    for (const std::string& gauge : test_support::built_gauges()) {
        SCOPED_TRACE(gauge);
        json declarations = inspect(gauge);
        for (auto& [token, readers] : declared_readers(declarations)) {
            const host_catalogue::host_variable* known = host_catalogue::variable_by_token(token);
            // Must be an ASSERT: `known` is dereferenced just below, so a missing entry has to end
            // the case here.
            ASSERT_NE(known, nullptr) << gauge << " reads token " << token << ", which the catalogue lacks";
            std::vector<reader> catalogued;
            // read_by lists the readers in all gauges, so it is narrowed to this one first.
            // copy_if keeps their order, and the comparison then covers order and repeats as well
            // as membership.
            std::ranges::copy_if(known->read_by, std::back_inserter(catalogued),
                                 [&](const reader& who) { return who.gauge == gauge; });
            EXPECT_EQ(catalogued, readers) << "readers of " << known->name << " (" << token << ") in " << gauge;
            seen[token].insert(seen[token].end(), readers.begin(), readers.end());
        }
        for (const json& element : declarations["elements"]) {
            for (const json& source : element["sources"]) {
                EXPECT_FALSE(source.contains("unknown")) << source.dump();
            }
        }
    }
    // No entry names a reader the modules do not have.
    for (const host_catalogue::host_variable& variable : host_catalogue::host_variables()) {
        // For a token that no module reads, operator[] supplies an empty list, so an entry that
        // still claims a reader fails.
        EXPECT_EQ(variable.read_by, seen[variable.token]) << variable.name << " (" << variable.token << ")";
    }
}

TEST_F(catalogue_against_modules, named_variables_registered_at_install_are_catalogued)
{
    std::map<std::string, std::vector<std::string>> registered_by;
    for (const std::string& gauge : test_support::built_gauges()) {
        json declarations = inspect(gauge);
        for (const json& named : declarations["named_variables"]) {
            const host_catalogue::named_variable* known = host_catalogue::named_variable_by_name(named["name"].get<std::string>());
            ASSERT_NE(known, nullptr) << gauge << " registers \"" << named["name"].get<std::string>() << "\"";
            EXPECT_EQ(known->type, named["type"].get<int32_t>());
            EXPECT_TRUE(named["known"].get<bool>());
            // One push for each registration: a gauge that registered the same name twice would
            // stand here twice and no longer match a catalogue entry that lists it once.
            registered_by[known->name].push_back(gauge);
        }
    }
    for (const host_catalogue::named_variable& named : host_catalogue::named_variables()) {
        EXPECT_EQ(named.registered_by, registered_by[named.name]) << named.name;
    }
    // Pins the spelling itself. The comparisons above would still pass if modules and catalogue
    // both changed it together.
    ASSERT_NE(host_catalogue::named_variable_by_name("collextive"), nullptr) << "the published spelling";
}

// Drives a gauge with every catalogued variable at `level`, updates, draws,
// and clicks every area twice, so that handlers with a two-state condition
// send in both states; returns the key events it sent.
std::set<uint32_t> events_sent(const std::string& gauge_name, double level)
{
    // All calls share this one host, so the reset comes first, ahead of the variables set for this
    // run and the events read at its end.
    standin::panel_host& host = standin::panel_host::get();
    host.reset();
    for (const host_catalogue::host_variable& variable : host_catalogue::host_variables()) {
        host.set_variable(variable.token, level);
    }
    // The module is loaded only after the variables are set, so the gauge finds them at `level`
    // from its start.
    test_support::running_gauge running(test_support::module_file(gauge_name));
    standin::gauge_instance& gauge = running.gauge;
    gauge.update();
    gauge.draw();
    for (int round = 0; round < 2; ++round) {
        for (const MOUSERECT* record : standin::mouse_records(gauge.header())) {
            // Only child records are clicked, each at the middle of its box: a box at x 10 with
            // width 40 is clicked at x 30.
            if (record->record_kind == MOUSE_RECORD_CHILD) {
                gauge.click(record->box.x + record->box.width / 2, record->box.y + record->box.height / 2);
                // Each click is followed by an update and a draw, so the next click meets a gauge
                // that has had its turn to act on the last one.
                gauge.update();
                gauge.draw();
            }
        }
    }
    // A set, because two rounds of clicks can send the same event more than once, and the callers
    // ask only whether it was sent. It is filled before kill(), so anything sent while closing
    // down is not counted.
    std::set<uint32_t> events;
    for (const standin::key_event_record& record : host.key_events()) {
        events.insert(record.key_event);
    }
    gauge.kill();
    return events;
}

TEST_F(catalogue_against_modules, every_key_event_a_module_sends_is_catalogued_with_its_senders)
{
    scratch.place_sound_library();
    std::map<uint32_t, std::vector<std::string>> sent_by;
    for (const std::string& gauge : test_support::built_gauges()) {
        std::set<uint32_t> events = events_sent(gauge, 0);
        // Joins the events of both levels without repeats: {1, 2} at level 0 and {2, 3} at level 1
        // give {1, 2, 3}. Each gauge is therefore added at most once to an event's senders.
        events.merge(events_sent(gauge, 1));
        for (uint32_t event : events) {
            ASSERT_NE(host_catalogue::key_event_by_number(event), nullptr) << gauge << " sends key event " << event;
            sent_by[event].push_back(gauge);
        }
    }
    for (const host_catalogue::key_event& event : host_catalogue::key_events()) {
        // Senders must stand in the order of built_gauges(). An event that no gauge sent is
        // compared with an empty list, so a catalogued sender that never sends it in these runs
        // fails.
        EXPECT_EQ(event.sent_by, sent_by[event.event]) << event.name << " (" << event.event << ")";
    }
}

TEST(catalogue, names_are_lower_case_words_joined_by_underscores_and_unique)
{
    // regex_match needs the whole name to fit: "gear_toggle" passes, while "gear__toggle", "_gear"
    // and "gear2" do not.
    const std::regex name_form("[a-z]+(_[a-z]+)*");
    std::set<std::string> names;
    auto check = [&](const std::string& name, const std::string& unit, const std::string& meaning) {
        EXPECT_TRUE(std::regex_match(name, name_form)) << name;
        // The set is shared by the three loops below, so a name must be unique across variables,
        // key events and named variables together, not just within its own table.
        EXPECT_TRUE(names.insert(name).second) << name << " is given twice";
        EXPECT_FALSE(unit.empty()) << name;
        EXPECT_FALSE(meaning.empty()) << name;
    };
    for (const host_catalogue::host_variable& variable : host_catalogue::host_variables()) {
        check(variable.name, variable.unit, variable.meaning);
        if (variable.drawn_range) {
            EXPECT_LT(variable.drawn_range->first, variable.drawn_range->second) << variable.name;
            // What a person sets reaches into what the dial draws.
            EXPECT_LT(variable.set_range.first, variable.drawn_range->second) << variable.name;
            // With the check before it, this makes the two ranges overlap by more than an end
            // point. For a dial drawn from 0 to 100, a set range of -1 to 250 passes, but 100 to
            // 200 fails, since 100 is not below 100.
            EXPECT_GT(variable.set_range.second, variable.drawn_range->first) << variable.name;
        }
        EXPECT_LT(variable.set_range.first, variable.set_range.second) << variable.name;
    }
    for (const host_catalogue::key_event& event : host_catalogue::key_events()) {
        check(event.name, "event", event.meaning);
    }
    for (const host_catalogue::named_variable& named : host_catalogue::named_variables()) {
        check(named.name, named.unit, named.meaning);
    }
}

TEST(catalogue, sliders_span_what_a_person_sets)
{
    // Pressure in inHg, not -100 to 100; a distance from the flag's -1 up.
    EXPECT_EQ(host_catalogue::variable_by_name("pressure_setting")->set_range, (std::pair<double, double>{28, 31}));
    EXPECT_EQ(host_catalogue::variable_by_name("distance")->set_range, (std::pair<double, double>{-1, 250}));
    EXPECT_EQ(host_catalogue::variable_by_name("angle_of_attack")->set_range,
              (std::pair<double, double>{13267, 32767}));
}

TEST(catalogue, looks_names_and_tokens_up_both_ways)
{
    const host_catalogue::host_variable* vertical_speed = host_catalogue::variable_by_name("vertical_speed");
    ASSERT_NE(vertical_speed, nullptr);
    EXPECT_EQ(vertical_speed->token, 65);
    EXPECT_EQ(vertical_speed->unit, "ft/min");
    // Compares pointers, so the lookups by name and by token must lead to the very same entry, not
    // to an equal copy.
    EXPECT_EQ(host_catalogue::variable_by_token(65), vertical_speed);
    EXPECT_EQ(host_catalogue::variable_by_name_or_token("65"), vertical_speed);
    EXPECT_EQ(host_catalogue::variable_by_name_or_token("vertical_speed"), vertical_speed);
    // Digits are taken as a token even where the catalogue has no entry for them; describe_token
    // then falls back to "token 99999". A misspelt name gives nullopt, with no guess at the
    // nearest one.
    EXPECT_EQ(host_catalogue::token_of("99999"), 99999);
    EXPECT_EQ(host_catalogue::token_of("vertical_sped"), std::nullopt);
    EXPECT_EQ(host_catalogue::describe_token(65), "vertical_speed (65)");
    EXPECT_EQ(host_catalogue::describe_token(99999), "token 99999");
    EXPECT_EQ(host_catalogue::describe_key_event(65570), "gear_toggle (65570)");
    EXPECT_EQ(host_catalogue::key_event_by_name("gear_toggle")->event, 65570u);
    EXPECT_EQ(host_catalogue::variable_by_name("heading")->token, 84);
    EXPECT_EQ(host_catalogue::variable_by_name("gear_handle_position")->token, 331);
}

TEST(catalogue, suggests_the_nearest_name_only_when_it_is_near)
{
    // The names are passed in, so these cases hold whatever the catalogue contains.
    const std::vector<std::string> known = {"collextive", "vertical_speed", "altitude", "heading"};
    struct suggestion_case {
        const char* wrong;
        const char* expected;  // null: no suggestion
    };
    // The accepted slips are small: one wrong letter, two letters in the wrong case, a missing
    // underscore, a missing last letter. Being part of a name is not enough: "alt" is five letters
    // short of "altitude", and "speed" nine characters short of "vertical_speed".
    for (const suggestion_case& c : std::vector<suggestion_case>{{"collective", "collextive"},
                                                                 {"Vertical_Speed", "vertical_speed"},
                                                                 {"verticalspeed", "vertical_speed"},
                                                                 {"altitud", "altitude"},
                                                                 {"alt", nullptr},
                                                                 {"speed", nullptr},
                                                                 {"xyzzy", nullptr}}) {
        std::optional<std::string> nearest = host_catalogue::nearest_name(c.wrong, known);
        // Null needs its own branch, because comparing the optional with a null char pointer would
        // read through that pointer.
        if (c.expected == nullptr) {
            EXPECT_EQ(nearest, std::nullopt) << c.wrong;
        } else {
            EXPECT_EQ(nearest, c.expected) << c.wrong;
        }
    }
    // The suggestion comes with its leading space and brackets, ready to be put after a message,
    // and is empty when no name is near, so a caller can append it unconditionally.
    EXPECT_EQ(host_catalogue::did_you_mean("collective", known), " (did you mean collextive?)");
    EXPECT_EQ(host_catalogue::did_you_mean("xyzzy", known), "");
}

// The catalogue's words restate a few of the modules' own constants (a
// scale, a needle stop, a lamp's threshold); each must move with its
// constant. Written as the shortest text that reads back as the constant.
std::string shortest(double value)
{
    // to_chars without a precision gives the shortest form that reads back to the same double, so
    // 2200.0 becomes "2200" and not "2200.000000". That form needs at most 24 characters, so 32
    // are enough. No terminating zero is written, hence the string is built from the two pointers.
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

struct restated_constant {
    const char* variable;
    double constant;
    const char* what;
};

TEST(catalogue, words_that_restate_a_module_constant_say_its_value)
{
    // A variable has one row for each constant its meaning restates, and every row must hold: the
    // text for centre_gear_position has to give both the automatic rule's threshold and the gear's
    // travel.
    const restated_constant restated[] = {
        {"vertical_speed", vsi_dial_scale, "the VSI's dial scale"},
        {"vertical_speed", vsi_needle_stop, "the VSI's needle stop"},
        {"fuel_quantity_left", fuel_needle_factor, "the fuel needle's factor"},
        {"fuel_quantity_right", fuel_needle_factor, "the fuel needle's factor"},
        {"left_gear_position", landing_gear::side_lamp_green_above, "the side lamps' green threshold"},
        {"right_gear_position", landing_gear::side_lamp_green_above, "the side lamps' green threshold"},
        {"centre_gear_position", landing_gear::automatic_rule_below, "the automatic gear rule's threshold"},
        {"centre_gear_position", landing_gear::gear_range_end, "the gear's travel"},
        {"automatic_gear_arm", landing_gear::automatic_rule_below, "the automatic gear rule's threshold"},
        {"automatic_gear_arm", landing_gear::automatic_rule_switch_on, "the automatic rule's switch"},
        {"gear_handle_position", landing_gear::gear_range_end, "the gear's travel"},
    };
    for (const restated_constant& entry : restated) {
        const host_catalogue::host_variable* variable = host_catalogue::variable_by_name(entry.variable);
        ASSERT_NE(variable, nullptr) << entry.variable;
        // The number must stand in the sentence exactly as shortest() writes it: for a constant of
        // 1000, neither "1,000" nor "1e3" would be found.
        EXPECT_NE(variable->meaning.find(shortest(entry.constant)), std::string::npos)
            << entry.variable << "'s meaning should say " << shortest(entry.constant) << " (" << entry.what
            << "): \"" << variable->meaning << "\"";
    }
}

TEST(catalogue, drawn_ranges_that_follow_a_module_constant_are_written_from_it)
{
    // The fuel dial is drawn to 2200 lb; the tanks' range is that over the needle's factor.
    for (const char* tank : {"fuel_quantity_left", "fuel_quantity_right"}) {
        const host_catalogue::host_variable* variable = host_catalogue::variable_by_name(tank);
        ASSERT_TRUE(variable != nullptr && variable->drawn_range) << tank;
        // Exact equality, so a rounded decimal in the catalogue can fail where the same division
        // passes. With a factor of 0.5, say, the range would have to end at 4400.
        EXPECT_EQ(variable->drawn_range->second, 2200 / fuel_needle_factor) << tank;
    }
    for (const char* gear : {"gear_handle_position", "centre_gear_position", "left_gear_position", "right_gear_position"}) {
        const host_catalogue::host_variable* variable = host_catalogue::variable_by_name(gear);
        ASSERT_TRUE(variable != nullptr && variable->drawn_range && variable->probe) << gear;
        EXPECT_EQ(variable->drawn_range->second, landing_gear::gear_range_end) << gear;
        // The travel's end is held twice in an entry, as the end of the drawn range and as the top
        // of the probe, and both must follow the constant.
        EXPECT_EQ(variable->probe->high, landing_gear::gear_range_end) << gear;
    }
}

// The validator's probes of the gear panel step on both sides of each of the
// panel's thresholds.
TEST(catalogue, gear_probes_stand_on_both_sides_of_the_panels_thresholds)
{
    using namespace landing_gear;
    // Each threshold is given by the values next to it. For one that acts above 100 the pair is
    // 100 and 101; for one that acts below 100 it is 99 and 100. If a limit is moved, both
    // neighbours move with it, and the catalogue's probes must follow.
    const struct {
        int32_t token;
        std::vector<double> edges;
    } expected[] = {
        {handle_token, {0, gear_range_end}},
        {top_lamp_token, {0, automatic_rule_below - 1, automatic_rule_below, side_lamp_green_above, gear_range_end - 1,
                          gear_range_end}},
        {left_lamp_token, {0, side_lamp_green_above, side_lamp_green_above + 1, gear_range_end}},
        {right_lamp_token, {0, side_lamp_green_above, side_lamp_green_above + 1}},
        {automatic_rule_switch_token, {0, automatic_rule_switch_on}},
        {handle_up_permit_token, {0, 1}},
    };
    for (const auto& entry : expected) {
        const host_catalogue::probe_values* probe = host_catalogue::probe_of(entry.token);
        ASSERT_NE(probe, nullptr) << host_catalogue::describe_token(entry.token);
        for (double edge : entry.edges) {
            // An edge must be among the notable values exactly; lying between low and high does
            // not count. Further notable values are allowed.
            EXPECT_NE(std::find(probe->notable.begin(), probe->notable.end(), edge), probe->notable.end())
                << host_catalogue::describe_token(entry.token) << " is not probed at " << shortest(edge);
        }
    }
}

TEST_F(catalogue_against_modules, every_token_a_module_reads_has_a_probe_range)
{
    for (const std::string& gauge : test_support::built_gauges()) {
        // Takes the tokens from what the modules declare, not from the catalogue, so a newly read
        // token fails here until it is given a probe range.
        for (const auto& [token, readers] : declared_readers(inspect(gauge))) {
            const host_catalogue::probe_values* probe = host_catalogue::probe_of(token);
            ASSERT_NE(probe, nullptr) << gauge << " reads " << host_catalogue::describe_token(token)
                                      << ", which the catalogue gives no probe range";
            // Strictly below, so a range of a single value, which could not make the reader move,
            // is refused.
            EXPECT_LT(probe->low, probe->high) << host_catalogue::describe_token(token);
        }
    }
}

}  // namespace
