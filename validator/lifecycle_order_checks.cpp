// The gauge driven through its lifecycle in every order the host may use:
// the normal order, ignored service ids, many lives, several gauges from
// one module, and two copies of a module side by side.
#include "number_text.h"
#include "checks.h"
#include "draw_comparison.h"
#include "file_copy.h"
#include "host_catalogue.h"
#include "host_state_checks.h"
#include "loader_trace.h"

#include <climits>
#include <cmath>
#include <random>

namespace validator {
namespace {

// A value inside the token's usual range, moving with the step.
double usual_value(int32_t token, int step)
{
    // The phase is the fraction of the way through the range. Token 84 at step 1 gives 0.37 + 0 =
    // 0.37, which is 133.2 in a range of 0 to 360 and -26 in the fallback range. The term with
    // token % 7 keeps tokens from moving in unison. The result depends on nothing but token and
    // step, and life_with_ignored needs that to feed two runs alike.
    const host_catalogue::probe_values* range = host_catalogue::probe_of(token);
    double low = range != nullptr ? range->low : -100.0;
    double high = range != nullptr ? range->high : 100.0;
    double phase = std::fmod(0.37 * step + 0.11 * (token % 7), 1.0);
    return low + (high - low) * phase;
}

void set_usual_values(const std::vector<int32_t>& tokens, int step)
{
    for (int32_t token : tokens) {
        standin::panel_host::get().set_variable(token, usual_value(token, step));
    }
}

// Finds the tokens on a module that is gone again when this returns. The checks call it before
// their fresh_host or load_on_fresh_host, so the calls made during discovery are not in the log
// they examine.
std::vector<int32_t> tokens_of(const std::filesystem::path& file)
{
    loaded_module loaded(file);
    return discover_tokens(loaded).all();
}

// Lookups outside an update, and updates that look up different lists.
void check_lookups(const std::vector<host_call>& calls, findings& found)
{
    // One list of tokens per update that looked anything up, in call order. Lookups with the same
    // serial belong to the same update: serials 7, 7, 9 with tokens 3, 4, 3 give the lists {3, 4}
    // and {3}, which fail as 2 tokens, then 1.
    std::vector<std::vector<int32_t>> per_update;
    uint64_t last_serial = 0;
    for (const host_call& call : calls) {
        if (call.kind != host_call_kind::lookup) {
            continue;
        }
        // A lookup outside an update is a failure of its own and is kept out of the lists, so it
        // does not also cause a false difference between updates.
        if (call.activity != "update") {
            found.fail("lookup_var (token " + std::to_string(call.token) + ") was called during " + call.activity +
                       "; the variable list is refreshed only at PRE_UPDATE");
            continue;
        }
        // The test for an empty list covers the first lookup, whose serial might equal the initial
        // 0.
        if (per_update.empty() || call.serial != last_serial) {
            per_update.emplace_back();
        }
        per_update.back().push_back(call.token);
        last_serial = call.serial;
    }
    // Every list is compared with the first one, and order and repeats count as well as the tokens
    // themselves. The first difference ends the comparison. An update without any lookup has no
    // list and is not noticed here.
    for (size_t i = 1; i < per_update.size(); ++i) {
        if (per_update[i] != per_update[0]) {
            found.fail("the updates looked up different variables (" + std::to_string(per_update[0].size()) +
                       " tokens, then " + std::to_string(per_update[i].size()) + ")");
            break;
        }
    }
}

check_result check_normal_order(check_context& context)
{
    findings found;
    std::vector<int32_t> tokens = tokens_of(context.module_file());
    module_on_fresh_host setup = load_on_fresh_host(context.module_file(), context.sound_stand_in());
    const standin::sound_library_placement& sound = setup.sound;
    loaded_module* loaded = setup.loaded.get();
    auto gauge = loaded->create_gauge();
    // Taken before the install, so the lookup check at the end sees every service from install to
    // kill.
    size_t mark = standin::panel_host::get().call_log_mark();
    value_report values;
    context.step("install and initialise");
    loaded->service(*gauge, PANEL_SERVICE_PRE_INSTALL, "install");
    loaded->service(*gauge, PANEL_SERVICE_PRE_INITIALIZE, "initialise");
    for (int step = 0; step < 20; ++step) {
        context.step("update and draw " + std::to_string(step + 1));
        // The first update runs on the untouched variables of a clean host, which is why only that
        // draw is reported as made with every variable at 0. Steps 1 to 19 then use moving values.
        if (step > 0) {
            set_usual_values(tokens, step);
        }
        loaded->service(*gauge, PANEL_SERVICE_PRE_UPDATE, "update");
        auto drawn = loaded->draw(*gauge);
        report_overruns(drawn, loaded->chain(), 64, "at draw " + std::to_string(step + 1), found);
        if (step == 0) {
            values.see(drawn, loaded->chain(), "with every variable at 0");
        }
    }
    context.step("kill");
    loaded->service(*gauge, PANEL_SERVICE_PRE_KILL, "kill");
    check_lookups(standin::panel_host::get().calls_since(mark), found);
    check_after_kill(*loaded, "the kill", found);
    if (sound.available() && standin::panel_host::sound_ledger().terminate_calls != 1) {
        found.fail("the kill called TerminateSounds " +
                   std::to_string(standin::panel_host::sound_ledger().terminate_calls) + " times, expected once");
    }
    values.add_to(found);
    found.summary("install, initialise, 20 updates and draws, kill; " + count_text(tokens.size(), "token") + " read");
    return found.result("lifecycle.normal_order");
}

// The 24 ids are the 16 from 0 to 20 that are not 2, 4, 6, 10 or 12, four negative ones and four
// large ones. They include -12, the negative of the kill id, and both ends of the 32-bit range.
const std::vector<int32_t>& ignored_ids()
{
    static const std::vector<int32_t> ids = {INT_MIN, -1000, -12, -1, 0,  1,  3,   5,    7,      8,      9,
                                             11,      13,    14,  15, 16, 17, 18, 19, 20, 100, 1000, 65536, INT_MAX};
    return ids;
}

// One life with an optional burst of ignored ids after every service; the
// draws it gives.
std::vector<std::vector<standin::element_state>> life_with_ignored(check_context& context, bool ignored,
                                                                const std::vector<int32_t>& tokens, findings& found)
{
    module_on_fresh_host setup = load_on_fresh_host(context.module_file(), context.sound_stand_in());
    loaded_module* loaded = setup.loaded.get();
    auto gauge = loaded->create_gauge();
    std::vector<std::vector<standin::element_state>> draws;
    // Sends all the ignored ids once, or does nothing in the reference run. A life has 10 bursts:
    // after creation, install and initialise, after each of 3 updates and 3 draws, and after the
    // kill. That makes 240 services with 24 ids.
    auto burst = [&](const char* after) {
        if (!ignored) {
            return;
        }
        for (int32_t id : ignored_ids()) {
            std::string activity = "service id " + std::to_string(id);
            context.step(activity + " after " + after);
            // The call log, loader trace, sound ledger and key events are measured anew before
            // each id, so a fault is charged to the id that caused it and not to the rest of the
            // burst.
            size_t mark = standin::panel_host::get().call_log_mark();
            size_t loader_mark = loader_trace::calls().size();
            gauge_sound_ledger_record before = standin::panel_host::sound_ledger();
            size_t events = standin::panel_host::get().key_events().size();
            loaded->service(*gauge, id, activity);
            // The loop only asks whether there was any call at all; the first one is reported and
            // the rest are skipped.
            for (const host_call& call : standin::panel_host::get().calls_since(mark)) {
                (void)call;
                found.fail(activity + " (after " + after + ") called the host; ids other than 2, 4, 6, 10 and 12 do nothing");
                break;
            }
            gauge_sound_ledger_record now = standin::panel_host::sound_ledger();
            if (now.attach_count != before.attach_count || now.detach_count != before.detach_count ||
                now.terminate_calls != before.terminate_calls || loader_trace::calls().size() != loader_mark) {
                found.fail(activity + " (after " + after + ") touched the sound library; ids other than 2, 4, 6, 10 and 12 do nothing");
            }
            if (standin::panel_host::get().key_events().size() != events) {
                found.fail(activity + " sent a key event");
            }
        }
    };
    burst("creation");
    loaded->service(*gauge, PANEL_SERVICE_PRE_INSTALL, "install");
    burst("install");
    loaded->service(*gauge, PANEL_SERVICE_PRE_INITIALIZE, "initialise");
    burst("initialise");
    for (int step = 0; step < 3; ++step) {
        // Starts at step 1, and both runs use the same steps, so their inputs are equal draw by
        // draw.
        set_usual_values(tokens, step + 1);
        loaded->service(*gauge, PANEL_SERVICE_PRE_UPDATE, "update");
        burst("update");
        draws.push_back(loaded->draw(*gauge));
        burst("draw");
        // Clicks change what the module holds between draws, so a disturbed handler can show up in
        // the next draw. Their results are not examined here.
        for (size_t area = 0; area < loaded->child_areas().size(); ++area) {
            loaded->click_area(area);
        }
    }
    loaded->service(*gauge, PANEL_SERVICE_PRE_KILL, "kill");
    burst("kill");
    // A fourth set of elements, taken after the kill, lets the comparison also catch an effect of
    // the ids sent to a killed gauge.
    draws.push_back(loaded->draw_elements());
    return draws;
}

check_result check_ignored_services(check_context& context)
{
    findings found;
    std::vector<int32_t> tokens = tokens_of(context.module_file());
    // Stays empty: findings are written only inside a burst, and the reference run returns from
    // each burst at once.
    findings reference_faults;
    auto reference = life_with_ignored(context, false, tokens, reference_faults);
    auto with_ids = life_with_ignored(context, true, tokens, found);
    // The modules of both runs are gone by now, so another one is loaded to supply the element
    // chain that first_difference needs.
    loaded_module chain_owner(context.module_file());
    // Compares four draws, three living and one after the kill. The first difference ends the
    // loop, because once the gauge has changed the later draws are likely to differ too.
    for (size_t i = 0; i < reference.size() && i < with_ids.size(); ++i) {
        std::string difference = first_difference(reference[i], with_ids[i], chain_owner.chain());
        if (!difference.empty()) {
            found.fail("with ignored service ids sent, at draw " + std::to_string(i + 1) + " " + difference +
                       " without them: an ignored id changed the gauge");
            break;
        }
    }
    found.summary(std::to_string(ignored_ids().size()) + " ids (negative, 0 to 20 but the five, large) change nothing");
    return found.result("lifecycle.ignored_services");
}

check_result check_kill_and_create(check_context& context)
{
    findings found;
    std::vector<int32_t> tokens = tokens_of(context.module_file());
    module_on_fresh_host setup = load_on_fresh_host(context.module_file(), context.sound_stand_in());
    const standin::sound_library_placement& sound = setup.sound;
    loaded_module* loaded = setup.loaded.get();
    // All 40 lives share one load, so state that a kill fails to clear in the module meets the
    // next install. The loop ends at the first life that fails.
    constexpr int lives = 40;
    // Marked once for all the lives, so the lookups of every life are compared with those of the
    // first.
    size_t mark = standin::panel_host::get().call_log_mark();
    for (int life = 1; life <= lives && !found.failed(); ++life) {
        context.step("life " + std::to_string(life));
        auto gauge = loaded->create_gauge();
        loaded->service(*gauge, PANEL_SERVICE_PRE_INSTALL, "install");
        loaded->service(*gauge, PANEL_SERVICE_PRE_INITIALIZE, "initialise");
        set_usual_values(tokens, life);
        loaded->service(*gauge, PANEL_SERVICE_PRE_UPDATE, "update");
        auto drawn = loaded->draw(*gauge);
        report_overruns(drawn, loaded->chain(), 64, "in life " + std::to_string(life), found);
        for (size_t area = 0; area < loaded->child_areas().size(); ++area) {
            loaded->click_area(area);
        }
        loaded->service(*gauge, PANEL_SERVICE_PRE_KILL, "kill");
        check_after_kill(*loaded, "kill " + std::to_string(life), found);
        // The ledger is not reset between lives, so the total must equal the number of the life:
        // after the third kill it has to be 3. A missed or doubled call is caught in the life
        // where it happens.
        int terminated = standin::panel_host::sound_ledger().terminate_calls;
        if (sound.available() && terminated != life) {
            found.fail("after " + std::to_string(life) + " kills TerminateSounds was called " +
                       std::to_string(terminated) + " times");
        }
    }
    check_lookups(standin::panel_host::get().calls_since(mark), found);
    // Looked at after the last kill, with the module still loaded, when every library load should
    // have been given back.
    check_loader_trace(found);
    found.summary(std::to_string(lives) + " lives of one loaded module, each killed cleanly");
    return found.result("lifecycle.kill_and_create");
}

check_result check_shared_instances(check_context& context)
{
    findings found;
    std::vector<int32_t> tokens = tokens_of(context.module_file());
    module_on_fresh_host setup = load_on_fresh_host(context.module_file(), context.sound_stand_in());
    loaded_module* loaded = setup.loaded.get();
    constexpr size_t count = 3;
    // Declared after setup, so the gauges are destroyed before the module they came from. All
    // three are created before any is installed.
    std::vector<std::unique_ptr<standin::gauge_instance>> gauges;
    for (size_t i = 0; i < count; ++i) {
        gauges.push_back(loaded->create_gauge());
    }
    auto name = [](size_t i) { return "gauge " + std::to_string(i + 1); };
    for (size_t i = 0; i < count; ++i) {
        context.step("install and initialise " + name(i));
        loaded->service(*gauges[i], PANEL_SERVICE_PRE_INSTALL, "install");
        loaded->service(*gauges[i], PANEL_SERVICE_PRE_INITIALIZE, "initialise");
    }
    int step = 0;
    // Updates, draws and clicks the gauges from first_living to the last. This works because
    // gauges are killed from the front, so those still alive always form the tail of the list.
    // step is shared by all calls, so the inputs go on moving from one phase to the next.
    auto run_living = [&](size_t first_living, int rounds) {
        for (int round = 0; round < rounds; ++round) {
            set_usual_values(tokens, ++step);
            for (size_t i = first_living; i < count; ++i) {
                // The test for a first_living above 0 also protects the subtraction, which would
                // wrap around for an unsigned 0.
                context.step("update and draw " + name(i) + (first_living > 0 ? " after " + name(first_living - 1) + " was killed" : ""));
                loaded->service(*gauges[i], PANEL_SERVICE_PRE_UPDATE, "update");
                report_overruns(loaded->draw(*gauges[i]), loaded->chain(), 64, "in " + name(i), found);
                for (size_t area = 0; area < loaded->child_areas().size(); ++area) {
                    loaded->click_area(area);
                }
            }
        }
    };
    run_living(0, 5);
    // The three gauges first run 5 rounds, 15 draws. Killing the first leaves two for 3 rounds, 6
    // draws, and killing the second leaves one for 3 draws. After the third kill the inner loop
    // has no gauge left and only the variables move.
    for (size_t killed = 0; killed < count; ++killed) {
        context.step("kill " + name(killed));
        loaded->service(*gauges[killed], PANEL_SERVICE_PRE_KILL, "kill");
        run_living(killed + 1, 3);
    }
    // What a kill must leave behind is asked only after the last one, since until then a living
    // gauge may still be using the module's names and the sound library.
    check_after_kill(*loaded, "all three kills", found);
    check_loader_trace(found);
    found.summary("3 gauges of one module, living on after each other's kills");
    return found.result("lifecycle.shared_instances");
}

// The inputs are fixed before any run, so the copies get the same values alone and together.
// values[step][t] belongs to tokens[t], and every row must be as long as tokens.
struct two_module_plan {
    std::vector<std::vector<double>> values;  // per step, per token
    std::vector<int32_t> tokens;
};

// Draws of the first copy (updated, drawn and clicked) and of the second
// (only drawn), alone or together.
void run_copies(check_context& context, const two_module_plan& plan, const std::filesystem::path& first,
                const std::filesystem::path& second, bool together, std::vector<std::vector<standin::element_state>>& a,
                std::vector<std::vector<standin::element_state>>& b, findings& found)
{
    fresh_host();
    std::unique_ptr<loaded_module> module_a;
    std::unique_ptr<loaded_module> module_b;
    std::unique_ptr<standin::gauge_instance> gauge_a;
    std::unique_ptr<standin::gauge_instance> gauge_b;
    // With together false, an empty a selects the first copy and a filled a selects the second.
    // The caller therefore calls twice with the same two vectors, and the plan needs at least one
    // step, or a would still be empty and the first copy would run again.
    bool run_a = together || a.empty();
    bool run_b = together || !a.empty();
    if (run_a) {
        module_a = load_traced(first);
        gauge_a = module_a->create_gauge();
        module_a->service(*gauge_a, PANEL_SERVICE_PRE_INSTALL, "install");
        module_a->service(*gauge_a, PANEL_SERVICE_PRE_INITIALIZE, "initialise");
    }
    if (run_b) {
        module_b = load_traced(second);
        gauge_b = module_b->create_gauge();
        module_b->service(*gauge_b, PANEL_SERVICE_PRE_INSTALL, "install");
        module_b->service(*gauge_b, PANEL_SERVICE_PRE_INITIALIZE, "initialise");
    }
    // Collected locally and moved out at the end only for the copy that ran, so the second run
    // alone leaves the first copy's draws in place.
    std::vector<std::vector<standin::element_state>> seen_a;
    std::vector<std::vector<standin::element_state>> seen_b;
    for (size_t step = 0; step < plan.values.size(); ++step) {
        context.step(std::string(together ? "both copies" : "one copy alone") + ", step " + std::to_string(step + 1));
        for (size_t t = 0; t < plan.tokens.size(); ++t) {
            standin::panel_host::get().set_variable(plan.tokens[t], plan.values[step][t]);
        }
        if (run_a) {
            module_a->service(*gauge_a, PANEL_SERVICE_PRE_UPDATE, "update");
            seen_a.push_back(module_a->draw(*gauge_a));
            // The first copy is updated, drawn and clicked before the second is drawn, so anything
            // that leaks across shows in the second copy's draw of the same step.
            for (size_t area = 0; area < module_a->child_areas().size(); ++area) {
                module_a->click_area(area);
            }
        }
        // The second copy gets no update service, so an update of the first that reaches it would
        // make its draws differ from those it gave alone.
        if (run_b) {
            seen_b.push_back(module_b->draw(*gauge_b));
        }
    }
    if (run_a) {
        module_a->service(*gauge_a, PANEL_SERVICE_PRE_KILL, "kill");
    }
    if (run_b) {
        module_b->service(*gauge_b, PANEL_SERVICE_PRE_KILL, "kill");
    }
    if (together) {
        std::string damage = standin::panel_host::get().table_damage();
        if (!damage.empty()) {
            found.fail(damage + "; a module never writes to the host's table");
        }
    }
    if (run_a) {
        a = std::move(seen_a);
    }
    if (run_b) {
        b = std::move(seen_b);
    }
}

check_result check_two_modules(check_context& context)
{
    findings found;
    std::filesystem::path first = context.module_file();
    // The copy has to be a different file, because loading one path twice gives the same module
    // with one set of data. A module gear.gau becomes gear_second_copy.gau in the working folder.
    std::filesystem::path second = std::filesystem::current_path() / (first.stem().string() + "_second_copy.gau");
    standin::copy_whole_file(first, second);
    two_module_plan plan;
    plan.tokens = tokens_of(first);
    std::mt19937_64 random(context.seed());
    for (int step = 0; step < 12; ++step) {
        std::vector<double> row;
        for (int32_t token : plan.tokens) {
            // Each token draws a step of its own from 0 to 999, so tokens do not follow one
            // another. The seed makes the 12 rows repeatable.
            row.push_back(usual_value(token, static_cast<int>(random() % 1000)));
        }
        plan.values.push_back(row);
    }
    std::vector<std::vector<standin::element_state>> alone_a, alone_b, together_a, together_b;
    // These two calls look alike but do different work: the first fills alone_a, and the second,
    // finding it filled, fills alone_b. The third fills both vectors for the shared run.
    run_copies(context, plan, first, second, false, alone_a, alone_b, found);
    run_copies(context, plan, first, second, false, alone_a, alone_b, found);
    run_copies(context, plan, first, second, true, together_a, together_b, found);
    loaded_module chain_owner(first);
    // Indexing by step is within bounds because each run adds one draw per step for every copy it
    // loads.
    for (size_t step = 0; step < plan.values.size(); ++step) {
        std::string a = first_difference(alone_a[step], together_a[step], chain_owner.chain());
        std::string b = first_difference(alone_b[step], together_b[step], chain_owner.chain());
        // If both copies differ at a step, only the first copy's difference is put in the message.
        if (!a.empty() || !b.empty()) {
            found.fail("with a second copy of the module loaded, at step " + std::to_string(step + 1) + " the " +
                       (a.empty() ? "second copy's " + b : "first copy's " + a) +
                       " when loaded alone: the copies share state");
            break;
        }
    }
    std::error_code ignored;
    // By now no module from the second file is loaded, as run_copies has let its modules go and
    // chain_owner uses the first file. A failed removal is ignored and does not affect the result.
    std::filesystem::remove(second, ignored);
    found.summary("two copies loaded together give what each gives alone");
    return found.result("lifecycle.two_modules");
}

}  // namespace

std::vector<check_definition> lifecycle_checks()
{
    // As in the hostile checks, each name repeats the string its function gives to found.result.
    return {
        {"lifecycle.normal_order", "install, initialise, updates and draws, kill: names withdrawn, nothing left",
         check_needs::loaded_module, check_normal_order},
        {"lifecycle.ignored_services", "every service id but 2, 4, 6, 10 and 12 changes nothing",
         check_needs::loaded_module, check_ignored_services},
        {"lifecycle.kill_and_create", "40 lives of one loaded module, each kill clean", check_needs::loaded_module,
         check_kill_and_create},
        {"lifecycle.shared_instances", "3 gauges from one loaded module, killed one by one",
         check_needs::loaded_module, check_shared_instances},
        {"lifecycle.two_modules", "two copies of the module loaded together keep apart", check_needs::loaded_module,
         check_two_modules},
    };
}

}  // namespace validator
