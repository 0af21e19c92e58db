/*
 * Holds what the user asked for against what the loaded gauges use, and collects a message for
 * each mismatch. The check functions append to a shared input_problems and do not throw for a
 * mismatch, so a caller can run several and then call settle once to stop or go on. The facts come
 * from the session (gauges, element chains, windows) and from the one panel_host (tokens looked
 * up, names registered), so the answers depend on how far the gauges have been installed and run.
 */
#include "input_checks.h"

#include "bench_error.h"
#include "host_catalogue.h"
#include "message_text.h"
#include "panel_host.h"

#include <algorithm>
#include <cstdio>

namespace bench {
namespace {

standin::panel_host& host()
{
    return standin::panel_host::get();
}

// Three items give "a, b and c", two give "a and b", and none gives an empty text. The first-item
// test precedes the last-item test, so that a single item gets no " and ".
std::string list_of(const std::vector<std::string>& items)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return text;
}

// One gauge can stand in read_by several times; each is named once here, in the order of first
// appearance, which a std::set would not keep.
std::vector<std::string> catalogued_readers(const host_catalogue::host_variable& variable)
{
    std::vector<std::string> gauges;
    for (const host_catalogue::reader& who : variable.read_by) {
        if (std::find(gauges.begin(), gauges.end(), who.gauge) == gauges.end()) {
            gauges.push_back(who.gauge);
        }
    }
    return gauges;
}

}  // namespace

std::string token_text(int32_t token)
{
    if (const host_catalogue::host_variable* known = host_catalogue::variable_by_token(token)) {
        return known->name + " (" + std::to_string(token) + ", " + known->unit + ")";
    }
    return "token " + std::to_string(token);
}

std::set<int32_t> tokens_read(const panel_session& session)
{
    std::set<int32_t> tokens(host().looked_up_tokens().begin(), host().looked_up_tokens().end());
    for (const session_gauge& gauge : session.gauges()) {
        for (ELEMENT_HEADER* element : gauge.instance->chain()) {
            for (const standin::element_source& source : standin::element_sources(element)) {
                // A source with token 0 names no host variable; scenario keys refuse 0 as well.
                if (source.variable->token != 0) {
                    tokens.insert(source.variable->token);
                }
            }
        }
    }
    return tokens;
}

// The messages are not cleared, so a second call would report them again.
void input_problems::settle(bool allow_unknown) const
{
    if (messages.empty()) {
        return;
    }
    if (!allow_unknown) {
        // With three messages the error is the first one followed by " (and 2 more like it)".
        std::string more = messages.size() > 1
                               ? " (and " + std::to_string(messages.size() - 1) + " more like it)"
                               : std::string();
        throw bench_error(messages.front() + more + "; --allow-unknown goes on regardless");
    }
    for (const std::string& message : messages) {
        std::fprintf(stderr, "gauge-bench: going on (--allow-unknown): %s\n", message.c_str());
    }
}

void check_tokens_read(const panel_session& session, const std::vector<token_use>& uses, input_problems& problems)
{
    // Gathered once for all uses. The set is ordered, so the names in the message follow ascending
    // token numbers.
    std::set<int32_t> read = tokens_read(session);
    std::vector<std::string> read_names;
    for (int32_t token : read) {
        read_names.push_back(token_text(token));
    }
    for (const token_use& use : uses) {
        // It is enough that one gauge reads the token; which one does not matter.
        if (read.contains(use.token)) {
            continue;
        }
        std::string message = use.where + ": no gauge of this panel reads " + token_text(use.token);
        const host_catalogue::host_variable* known = host_catalogue::variable_by_token(use.token);
        if (known != nullptr) {
            message += ", which " + list_of(catalogued_readers(*known)) + " read" +
                       (catalogued_readers(*known).size() == 1 ? "s" : "");
        } else {
            message += ", which the catalogue of host variables does not list";
        }
        message += read_names.empty() ? "; these gauges read no host variable"
                                      : "; these gauges read " + list_of(read_names);
        problems.messages.push_back(message);
    }
}

void check_names_registered(const std::vector<name_use>& uses, input_problems& problems)
{
    std::vector<std::string> registered;
    for (const standin::named_variable& variable : host().named_variables()) {
        registered.push_back(variable.name);
    }
    for (const name_use& use : uses) {
        if (std::find(registered.begin(), registered.end(), use.name) != registered.end()) {
            continue;
        }
        // The catalogue's names only widen the choice for the suggestion. A name that is
        // catalogued but not registered by these gauges is still reported.
        std::vector<std::string> known = registered;
        for (const host_catalogue::named_variable& named : host_catalogue::named_variables()) {
            known.push_back(named.name);
        }
        std::string message = use.where + ": no gauge of this panel has registered the named variable \"" +
                              message_excerpt(use.name) + "\"" + host_catalogue::did_you_mean(use.name, known);
        message += registered.empty() ? "; these gauges register none"
                                      : "; these gauges register " + list_of(registered);
        problems.messages.push_back(message);
    }
}

void check_placements(const panel_session& session, input_problems& problems)
{
    const auto& windows = session.layout().windows;
    for (const session_gauge& gauge : session.gauges()) {
        const panel_window& window = windows.at(gauge.window);
        // Touching an edge counts as outside. In a window 400 wide, a gauge 100 wide shows nothing
        // at x = 400 or x = -100, while at x = -99 one column is left and that side passes.
        bool outside = gauge.x >= window.width || gauge.y >= window.height || gauge.x + gauge.width <= 0 ||
                       gauge.y + gauge.height <= 0;
        if (outside) {
            problems.messages.push_back(
                window.section + ": " + gauge.name + " is placed at (" + std::to_string(gauge.x) + ", " +
                std::to_string(gauge.y) + ") with size " + std::to_string(gauge.width) + " x " +
                std::to_string(gauge.height) + ", wholly outside its window of " + std::to_string(window.width) +
                " x " + std::to_string(window.height) + ": expected a place that shows at least part of it");
        }
    }
}

void check_scenario(const scenario& flight, const panel_session& session, input_problems& problems)
{
    // These were worded in full by scenario_reader, file and path included, so they are copied as
    // they are.
    problems.messages.insert(problems.messages.end(), flight.late_entries.begin(), flight.late_entries.end());
    std::vector<token_use> tokens;
    // token_where holds one place per token, so a token no gauge reads is reported once. Named
    // writes are passed on one by one, so a bad name is reported for each write that uses it.
    for (const auto& [token, where] : flight.token_where) {
        tokens.push_back({token, where});
    }
    check_tokens_read(session, tokens, problems);
    std::vector<name_use> names;
    for (const scenario_named_write& write : flight.named_writes) {
        names.push_back({write.name, write.where + "/name"});
    }
    check_names_registered(names, problems);
}

}  // namespace bench
