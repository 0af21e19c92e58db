/*
 * Answers two questions about the loaded modules as JSON text. xray_request picks the answer by
 * name; each answer first checks the query's keys, then gathers its data and dumps it. The trace
 * comes from call_trace's static functions and needs no panel, while the tables are collected
 * gauge by gauge from the panel's session. A malformed query ends in bench_error before any data
 * is gathered.
 */
#include "live_xray.h"

#include "bench_error.h"
#include "call_trace.h"
#include "module_declarations.h"
#include "trace_format.h"

#include <charconv>

namespace bench {

namespace {

// A whole number of the query, from 0 to `highest`; `fallback` when absent.
uint64_t query_number(const std::multimap<std::string, std::string>& query, const std::string& key, uint64_t fallback,
                      uint64_t highest)
{
    auto found = query.find(key);
    if (found == query.end()) {
        return fallback;
    }
    const std::string& text = found->second;
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text, so "12a" fails although from_chars reads 12 from it. A
    // minus sign or a number past 64 bits is reported through error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > highest) {
        throw bench_error("?" + key + "=: expected a whole number from 0 to " + std::to_string(highest) +
                                      ", got \"" + text.substr(0, 40) + "\"");
    }
    return value;
}

void expect_query_keys(const std::multimap<std::string, std::string>& query, std::initializer_list<const char*> keys)
{
    for (const auto& [key, value] : query) {
        bool known = false;
        for (const char* allowed : keys) {
            known = known || key == allowed;
        }
        if (!known) {
            std::string list;
            for (const char* allowed : keys) {
                list += (list.empty() ? "" : ", ") + std::string(allowed);
            }
            throw bench_error("?" + key.substr(0, 40) + "=: unknown query key: expected only " + list);
        }
        // query_number would take one value of a repeated key without notice, so a repeat is
        // refused here.
        if (query.count(key) > 1) {
            throw bench_error("?" + key + "=: given more than once");
        }
    }
}

xray_answer trace_answer(const std::multimap<std::string, std::string>& query)
{
    expect_query_keys(query, {"after", "limit"});
    const uint64_t after = query_number(query, "after", 0, UINT64_MAX);
    const size_t limit = query_number(query, "limit", most_trace_entries_answered, most_trace_entries_answered);
    const std::vector<standin::trace_entry> entries = standin::call_trace::after(after, limit);
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    for (const standin::trace_entry& entry : entries) {
        lines.push_back(trace_entry_json(entry));
    }
    const auto& kept = standin::call_trace::entries();
    // "more" compares this page's last entry with the newest: a page ending at 5000 while the
    // trace stands at 7200 gives true, and the next page is asked for with after=5000. An empty
    // page gives false without calling back().
    nlohmann::ordered_json answer = {
        {"on", standin::call_trace::on()},
        {"last", standin::call_trace::last_sequence()},
        {"first_kept", kept.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(kept.front().sequence)},
        {"dropped", standin::call_trace::dropped()},
        {"more", !entries.empty() && entries.back().sequence < standin::call_trace::last_sequence()},
        {"entries", lines}};
    // The replace handler writes U+FFFD for invalid UTF-8, where the default handler would throw.
    return {answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)};
}

xray_answer tables_answer(live_panel& panel, const std::multimap<std::string, std::string>& query)
{
    // With an empty list of allowed keys, a query holding a key at all is refused.
    expect_query_keys(query, {});
    nlohmann::json gauges = nlohmann::json::array();
    for (const session_gauge& gauge : panel.session().gauges()) {
        gauges.push_back(loaded_gauge_tables(gauge));
    }
    nlohmann::json answer = {{"gauges", gauges}};
    return {answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

}  // namespace

std::optional<xray_answer> xray_request(live_panel& panel, const std::string& name,
                                            const std::multimap<std::string, std::string>& query)
{
    if (name == "trace") {
        return trace_answer(query);
    }
    if (name == "tables") {
        return tables_answer(panel, query);
    }
    return std::nullopt;
}

}  // namespace bench
