/*
 * Turns the check results of one or more modules into aligned text, JSON or JUnit XML, and carries
 * a single result to JSON and back. The three reports take their totals from the same count, so
 * their summaries agree. Messages and notes may quote arbitrary bytes, so they go through
 * printable on the way out, and through xml_escaped as well where they land in XML. The functions
 * keep no state between calls; print_text alone leaves out or folds details, while the totals
 * still cover every check.
 */
#include "report.h"

#include "path_text.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <utility>
#include <vector>

namespace validator {
namespace {

std::string module_name(const module_report& module)
{
    return text_of(path_of(module.file).filename());
}

// Newlines and tabs pass through because to_junit joins notes with newlines before escaping them;
// the other control characters become spaces, as XML 1.0 forbids nearly all of them, even as
// references.
std::string xml_escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') {
                out += ' ';
            } else {
                out += c;
            }
        }
    }
    return out;
}

// JSON strings must be valid UTF-8; messages quote module data, which may be
// anything. Well-formed UTF-8 is kept (a folder named "Jürgen" shows as it
// is); control characters, text-direction overrides and malformed bytes
// become '?'.
std::string printable(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7f) {
            out += text[i++];
            continue;
        }
        // The lead byte fixes the length. Continuation bytes, 0xC0, 0xC1 and anything above 0xF4
        // can't start a well-formed sequence and get 0, as do control characters and 0x7F.
        const size_t length = byte >= 0xC2 && byte <= 0xDF ? 2 : byte >= 0xE0 && byte <= 0xEF ? 3
                              : byte >= 0xF0 && byte <= 0xF4                                ? 4
                                                                                             : 0;
        // Keeps the payload bits of the lead byte; each continuation byte then adds six more. For
        // "ü", bytes C3 BC, this gives 3, then 3 << 6 | 0x3C = 0xFC.
        uint32_t code = length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : byte & 0x07;
        // The length test comes first so that a sequence cut off by the end of the text is never
        // read past it.
        bool whole = length != 0 && i + length <= text.size();
        for (size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            whole = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        // Rejects overlong forms, which spell a character in more bytes than it needs: E0 80 AF
        // decodes to 0x2F, below the 0x800 that three bytes must reach. It also holds four bytes
        // to the Unicode limit.
        const bool shortest = (length == 2 && code >= 0x80) || (length == 3 && code >= 0x800) ||
                              (length == 4 && code >= 0x10000 && code <= 0x10FFFF);
        // The lower bound drops the control characters 0x80 to 0x9F; the ranges drop surrogates
        // and the direction embeddings, overrides and isolates.
        const bool shown = code >= 0xA0 && !(code >= 0xD800 && code <= 0xDFFF) &&
                           !(code >= 0x202A && code <= 0x202E) && !(code >= 0x2066 && code <= 0x2069);
        if (whole && shortest && shown) {
            out.append(text, i, length);
            i += length;
        } else {
            out += '?';
            // Moves on by one byte only, so a good character right after a broken lead byte is
            // still found. A refused character of three bytes therefore shows as three question
            // marks.
            ++i;
        }
    }
    return out;
}

}  // namespace

report_totals count(const std::vector<module_report>& modules)
{
    report_totals totals;
    for (const module_report& module : modules) {
        for (const check_result& check : module.checks) {
            switch (check.status) {
            case check_status::pass:
                ++totals.passed;
                break;
            case check_status::fail:
                ++totals.failed;
                break;
            case check_status::warning:
                ++totals.warnings;
                break;
            case check_status::skipped:
                ++totals.skipped;
                break;
            }
        }
    }
    return totals;
}

std::string closing_line(const report_totals& totals)
{
    return std::to_string(totals.passed) + " passed, " + std::to_string(totals.failed) + " failed, " +
           std::to_string(totals.warnings) + " warnings, " + std::to_string(totals.skipped) + " skipped";
}

void print_text(std::ostream& out, const std::vector<module_report>& modules)
{
    // The widths are taken over all modules before anything is printed, so that the columns line
    // up across the whole report.
    size_t name_width = 0;
    size_t check_width = 0;
    for (const module_report& module : modules) {
        name_width = std::max(name_width, module_name(module).size());
        for (const check_result& check : module.checks) {
            check_width = std::max(check_width, check.name.size());
        }
    }
    // Builds the start of a line: status, module and check, each padded to its column. Whatever
    // goes beyond 255 bytes is cut off by snprintf.
    auto head = [&](const char* status, const module_report& module, const std::string& check) {
        char text[256];
        std::snprintf(text, sizeof text, "%-8s %-*s  %-*s  ", status, static_cast<int>(name_width),
                      module_name(module).c_str(), static_cast<int>(check_width), check.c_str());
        return std::string(text);
    };
    for (const module_report& module : modules) {
        // A fault that stops a module's other checks (a file cut short, one
        // the loader refuses) is said once; the checks it kept from running
        // are summed up after it, by group, not each with the same reason.
        std::vector<const check_result*> failures;
        std::vector<std::string> kept_from_running;
        // Finds the first printed failure whose whole message is contained in this check's
        // message. Failure messages under 20 bytes are not compared, since a short or empty one
        // would turn up in unrelated text.
        auto repeats = [&](const check_result& check) -> const check_result* {
            for (const check_result* failure : failures) {
                if (failure->message.size() >= 20 && check.message.find(failure->message) != std::string::npos) {
                    return failure;
                }
            }
            return nullptr;
        };
        for (const check_result& check : module.checks) {
            const check_result* earlier = repeats(check);
            // A skipped check is folded into the summary when it quotes an earlier failure or
            // points to another check with "(see ". It also needs a failure already printed for
            // this module, because the summary speaks of "the fault above"; without one the skip
            // gets its own line and reason.
            if (check.status == check_status::skipped &&
                (earlier != nullptr || check.message.find("(see ") != std::string::npos) && !failures.empty()) {
                kept_from_running.push_back(check.name);
                continue;
            }
            // A repeated failure gets one line naming the first check that reported it, without
            // its notes. It is not added to the list, so later repeats keep pointing to a failure
            // printed in full.
            if (check.status == check_status::fail && earlier != nullptr) {
                out << head("fail", module, check.name) << "the same fault as " << earlier->name << "\n";
                continue;
            }
            if (check.status == check_status::fail) {
                // Pointers into module.checks stay valid here because the reports are const and
                // outlive the loop.
                failures.push_back(&check);
            }
            out << head(status_word(check.status), module, check.name) << printable(check.message) << "\n";
            for (const std::string& note : check.notes) {
                out << std::string(11, ' ') << "- " << printable(note) << "\n";
            }
        }
        if (!kept_from_running.empty()) {
            std::vector<std::pair<std::string, size_t>> groups;
            for (const std::string& name : kept_from_running) {
                // The group is the name up to its first dot, or the whole name if it has none.
                // Only neighbours are merged, which relies on the checks of a group standing
                // together: records.load and records.linkage in a row give "records 2".
                std::string group = name.substr(0, name.find('.'));
                if (groups.empty() || groups.back().first != group) {
                    groups.emplace_back(group, 0);
                }
                ++groups.back().second;
            }
            std::string by_group;
            for (const auto& [group, checks] : groups) {
                by_group += (by_group.empty() ? "" : ", ") + group + " " + std::to_string(checks);
            }
            out << head("skipped", module, std::to_string(kept_from_running.size()) +
                                                (kept_from_running.size() == 1 ? " check" : " checks"))
                << "could not be checked because of the fault above (" << by_group << ")\n";
        }
    }
    // Counts from the results, not from the printed lines, so folded checks are included.
    out << closing_line(count(modules)) << "\n";
}

// Cleaning the message and notes matters beyond looks: by default the JSON library throws on
// invalid UTF-8 when the value is dumped.
nlohmann::json result_to_json(const check_result& result)
{
    nlohmann::json notes = nlohmann::json::array();
    for (const std::string& note : result.notes) {
        notes.push_back(printable(note));
    }
    return {{"name", result.name},
            {"status", status_word(result.status)},
            {"message", printable(result.message)},
            {"notes", notes},
            {"seconds", result.seconds}};
}

// Reads what result_to_json writes. A missing name, status, message or notes makes at() throw, so
// callers must expect exceptions; missing seconds count as 0.
check_result result_from_json(const nlohmann::json& json)
{
    check_result result;
    result.name = json.at("name").get<std::string>();
    // A status word that can't be parsed becomes a failure, so that it can't pass unnoticed.
    if (!parse_status_word(json.at("status").get<std::string>(), result.status)) {
        result.status = check_status::fail;
    }
    result.message = json.at("message").get<std::string>();
    for (const auto& note : json.at("notes")) {
        result.notes.push_back(note.get<std::string>());
    }
    result.seconds = json.value("seconds", 0.0);
    return result;
}

nlohmann::json to_json(const std::vector<module_report>& modules, uint64_t seed)
{
    nlohmann::json all = nlohmann::json::array();
    for (const module_report& module : modules) {
        nlohmann::json checks = nlohmann::json::array();
        // Only a failure clears "passed"; a module with nothing but warnings and skips, or with no
        // checks, still counts as passed.
        bool failed = false;
        for (const check_result& check : module.checks) {
            checks.push_back(result_to_json(check));
            failed = failed || check.status == check_status::fail;
        }
        all.push_back({{"file", printable(module.file)}, {"passed", !failed}, {"checks", checks}});
    }
    report_totals totals = count(modules);
    return {{"seed", seed},
            {"modules", all},
            {"summary",
             {{"passed", totals.passed},
              {"failed", totals.failed},
              {"warnings", totals.warnings},
              {"skipped", totals.skipped}}}};
}

std::string to_junit(const std::vector<module_report>& modules, uint64_t seed)
{
    std::ostringstream out;
    report_totals totals = count(modules);
    // Warnings are part of the number of tests but not of the failures, as JUnit has no status for
    // them.
    int tests = totals.passed + totals.failed + totals.warnings + totals.skipped;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out << "<testsuites name=\"gauge-bench validate\" tests=\"" << tests << "\" failures=\"" << totals.failed
        << "\" skipped=\"" << totals.skipped << "\">\n";
    for (const module_report& module : modules) {
        report_totals own = count({module});
        // The suite's time is the sum of its checks' times, not the time that passed while the
        // module was validated.
        double seconds = 0;
        for (const check_result& check : module.checks) {
            seconds += check.seconds;
        }
        std::string name = xml_escaped(printable(module_name(module)));
        out << "  <testsuite name=\"" << name << "\" tests=\"" << module.checks.size() << "\" failures=\""
            << own.failed << "\" skipped=\"" << own.skipped << "\" time=\"" << seconds << "\">\n";
        out << "    <properties><property name=\"seed\" value=\"" << seed << "\"/></properties>\n";
        for (const check_result& check : module.checks) {
            // The testcase tag is left open here; each case below must close it, either at once or
            // after a child element.
            out << "    <testcase classname=\"" << name << "\" name=\"" << xml_escaped(check.name) << "\" time=\""
                << check.seconds << "\"";
            std::string details;
            for (const std::string& note : check.notes) {
                details += printable(note) + "\n";
            }
            std::string message = xml_escaped(printable(check.message));
            switch (check.status) {
            case check_status::fail:
                out << ">\n      <failure message=\"" << message << "\">" << xml_escaped(details)
                    << "</failure>\n    </testcase>\n";
                break;
            // A skipped check keeps only its message; its notes are not written.
            case check_status::skipped:
                out << ">\n      <skipped message=\"" << message << "\"/>\n    </testcase>\n";
                break;
            // A warning is reported as a passed test whose output carries the message and notes,
            // so it doesn't fail a CI run.
            case check_status::warning:
                out << ">\n      <system-out>warning: " << message << "\n" << xml_escaped(details)
                    << "</system-out>\n    </testcase>\n";
                break;
            case check_status::pass:
                if (details.empty()) {
                    out << "/>\n";
                } else {
                    out << ">\n      <system-out>" << xml_escaped(details) << "</system-out>\n    </testcase>\n";
                }
                break;
            }
        }
        out << "  </testsuite>\n";
    }
    out << "</testsuites>\n";
    return out.str();
}

}  // namespace validator
