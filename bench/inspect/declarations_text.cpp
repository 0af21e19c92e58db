// `gauge-bench inspect` for people: what a module declares, as the JSON of
// inspect_module holds it, one part after another.
#include "module_declarations.h"

#include <ostream>
#include <string>

namespace bench {
namespace {

using json = nlohmann::json;

// Strings go in without their quotes and other values as JSON, so ["parent", 3] becomes "parent,
// 3". An empty list gives an empty string.
std::string list_text(const json& list)
{
    std::string text;
    for (const json& item : list) {
        text += (text.empty() ? "" : ", ") + (item.is_string() ? item.get<std::string>() : item.dump());
    }
    return text;
}

// A size is either an array of two numbers or null when no bitmap was found for it: [120, 80]
// gives "120 x 80", null gives "?".
std::string size_text(const json& size)
{
    return size.is_array() ? std::to_string(size[0].get<int>()) + " x " + std::to_string(size[1].get<int>()) : "?";
}

// Follows the three shapes source_json builds: a known token has a name and a unit, an unknown one
// carries the "unknown" key, and token 0 has neither, so it prints as the bare number.
std::string source_text(const json& source)
{
    std::string text = std::to_string(source["token"].get<int32_t>());
    if (source["name"].is_string()) {
        text = source["name"].get<std::string>() + " (" + text + ", " + source["unit"].get<std::string>() + ")";
    } else if (source.contains("unknown")) {
        text = "token " + text + " (not in the catalogue)";
    }
    return text;
}

// The element's line: kind, bitmaps, place, pivot and draw flags.
void print_element_line(std::ostream& out, const json& element)
{
    out << "    " << element["index"] << " " << element["kind"].get<std::string>();
    // The name is there only when inspect_module got one from the catalogue. The key is tested
    // first because reading a missing key of a const json object is undefined.
    if (element.contains("name") && element["name"].is_string()) {
        out << " (" << element["name"].get<std::string>() << ")";
    }
    for (const json& bitmap : element["bitmaps"]) {
        out << " " << bitmap["role"].get<std::string>() << " " << bitmap["id"].get<std::string>() << " ("
            << size_text(bitmap["size"]) << ")";
    }
    out << " at (" << element["position"][0] << ", " << element["position"][1] << ")";
    // The JSON holds a pivot for each element, but the text shows it for these two kinds alone.
    if (element["kind"] == "needle" || element["kind"] == "sprite") {
        out << " pivot (" << element["pivot"][0] << ", " << element["pivot"][1] << ")";
    }
    out << ", draw flags " << element["draw_flags"].get<std::string>();
    // Both branches leave their bracket open; the hidden or shown part after them closes it, as in
    // "(plain, shown)".
    if (element.contains("draw_flags_name") && element["draw_flags_name"].is_string()) {
        out << " (" << element["draw_flags_name"].get<std::string>();
    } else {
        out << " (not a set the gauges use";
    }
    out << (element["hidden"] == true ? ", hidden)" : ", shown)") << "\n";
}

// The lines under it: what it reads and calls, and what its kind adds.
void print_element_details(std::ostream& out, const json& element)
{
    for (const json& source : element["sources"]) {
        // Token 0 means that the source names no variable, so it gets no line.
        if (source["token"] != 0) {
            out << "      source " << source["source"].get<std::string>() << ": " << source_text(source) << "\n";
        }
    }
    // From here on the keys present decide what is printed, not the kind: element_kind_details
    // adds only those that belong to the element's kind, so a new kind that reuses a key gets its
    // line without a change here.
    if (element.contains("callbacks")) {
        out << "      callbacks:";
        for (const auto& [role, address] : element["callbacks"].items()) {
            out << " " << role << " " << (address.is_string() ? address.get<std::string>() : "none");
        }
        out << "\n";
    }
    if (element.contains("calibration")) {
        out << "      calibration:";
        for (const json& point : element["calibration"]) {
            // The loop variable refers to the stored item itself, so comparing addresses finds the
            // first point, the one that takes no comma. A loop over copies would break this.
            out << (&point == &element["calibration"].front() ? " " : ", ") << point["value"].dump() << " at ("
                << point["pixel"][0] << ", " << point["pixel"][1] << ")";
        }
        out << "\n";
    }
    // range_y is written together with range_x, so one test covers both.
    if (element.contains("range_x")) {
        out << "      range x " << element["range_x"][0].dump() << " to " << element["range_x"][1].dump() << ", y "
            << element["range_y"][0].dump() << " to " << element["range_y"][1].dump() << "\n";
    }
    if (element.contains("frames")) {
        out << "      " << element["frames"] << (element["frames"] == 1 ? " frame" : " frames")
            << ", the callback's value picks which; mode word " << element["mode"]
            << " (the host's to use: this one draws every mode alike)\n";
    }
    // The box and the colours are set in the same case as the font, so its presence vouches for
    // them as well.
    if (element.contains("font")) {
        out << "      box " << size_text(element["box"]) << ", " << element["font"]["face"].get<std::string>()
            << " " << element["font"]["weight"] << ", colours " << element["colours"]["text"].get<std::string>()
            << " on " << element["colours"]["background"].get<std::string>() << "\n";
    }
    if (element.contains("scale")) {
        out << "      scale x " << element["scale"]["x"].dump() << ", y " << element["scale"]["y"].dump()
            << ", rotation " << element["scale"]["rotation"].dump() << "\n";
    }
}

// "sends gear_toggle (65570)", "writes collextive = 0", "sends nothing".
std::string sends_text(const json& area)
{
    // Key events come first and writes after them in one comma-separated line. An area that does
    // both gives, for example, "sends gear_toggle (65570), writes collextive = 0".
    std::string text;
    if (area.contains("sends") && area["sends"].is_array()) {
        for (const json& sent : area["sends"]) {
            std::string number = std::to_string(sent["key_event"].get<uint32_t>());
            // The name is null for a key event that the catalogue does not hold; the number then
            // stands alone.
            text += (text.empty() ? "sends " : ", sends ") +
                    (sent["name"].is_string() ? sent["name"].get<std::string>() + " (" + number + ")"
                                              : "key event " + number);
        }
    }
    if (area.contains("writes") && area["writes"].is_array()) {
        for (const json& write : area["writes"]) {
            text += (text.empty() ? "writes " : ", writes ") + write["name"].get<std::string>() + " = " +
                    std::to_string(write["value"].get<uint32_t>());
        }
    }
    return text.empty() ? "sends nothing" : text;
}

// The records line shows the list as the module laid it out, markers included, while the lines
// below it cover the clickable areas only.
void print_mouse_list(std::ostream& out, const json& mouse)
{
    out << "  mouse list: " << list_text(mouse["records"]) << "\n";
    out << "    tooltip " << (mouse["tooltip"].is_string() ? "\"" + mouse["tooltip"].get<std::string>() + "\"" : "none")
        << "\n";
    // The box prints as x, y, width and height. Four zeros were marked as the whole gauge when the
    // JSON was built, so this line relies on that flag and does not test the numbers again.
    for (const json& area : mouse["areas"]) {
        out << "    area " << area["number"] << " ("
            << list_text(area["box"]) << ")" << (area["whole_gauge"].get<bool>() ? " the whole gauge" : "") << ", "
            << area["cursor_name"].get<std::string>() << " cursor, " << area["clicks"].get<std::string>()
            << ", handler " << (area["handler"].is_string() ? area["handler"].get<std::string>() : "none") << ": "
            << sends_text(area) << "\n";
    }
    // The condition behind the results is stated once for the list, and left out when there is no
    // area it could apply to.
    if (!mouse["areas"].empty()) {
        out << "    (what each area sends: clicked once each, in turn, after the first draw with every variable at 0)\n";
    }
}

// The variables it refreshes at an update and the named ones it registers.
void print_variables(std::ostream& out, const json& declarations)
{
    // The last line here is left without a line end; print_resources starts with one. The two have
    // to be called in this order, with nothing printed between them.
    out << "  variable list:";
    if (declarations["variable_list"].empty()) {
        out << " none";
    }
    for (const json& variable : declarations["variable_list"]) {
        out << " " << source_text(variable);
    }
    out << "\n  named variables registered:";
    if (declarations["named_variables"].empty()) {
        out << " none";
    }
    for (const json& named : declarations["named_variables"]) {
        out << " \"" << named["name"].get<std::string>() << "\" (type " << named["type"] << ")";
    }
}

// Opens with the line end that print_variables left out, and ends its own last line in each of the
// three version cases.
void print_resources(std::ostream& out, const json& declarations)
{
    out << "\n  bitmaps:";
    for (const json& bitmap : declarations["bitmaps"]) {
        out << "\n    " << bitmap["id"].get<std::string>() << " " << size_text(bitmap["size"]) << ", "
            << bitmap["depth"] << "-bit";
    }
    out << "\n  version: ";
    const json& version = declarations["version"];
    // Version has three shapes: null without a PE image or a version resource, an object holding
    // only "readable" when the resource could not be parsed, and otherwise the full set. The
    // "readable" key is written only as false, so finding it is enough.
    if (version.is_null()) {
        out << "none (not a PE module)\n";
    } else if (version.contains("readable")) {
        out << "present but not readable\n";
    } else {
        // A resource can parse and still lack a file version, which is then null.
        out << (version["file_version"].is_string() ? version["file_version"].get<std::string>() : "?");
        for (const auto& [key, value] : version["strings"].items()) {
            out << "\n    " << key << ": " << value.get<std::string>();
        }
        out << "\n";
    }
}

}  // namespace

// Expects the complete result of inspect_module. What loaded_gauge_tables returns lacks the
// module, size_mm, variable and version keys that are read here without a test.
void print_declarations(std::ostream& out, const json& declarations)
{
    out << declarations["gauge"].get<std::string>() << " (" << declarations["module"].get<std::string>() << ")\n";
    out << "  size " << size_text(declarations["size"]) << " gauge pixels, " << declarations["size_mm"][0] << " mm wide\n";
    out << "  elements, in draw order:\n";
    for (const json& element : declarations["elements"]) {
        print_element_line(out, element);
        print_element_details(out, element);
    }
    print_mouse_list(out, declarations["mouse"]);
    print_variables(out, declarations);
    print_resources(out, declarations);
}

}  // namespace bench
