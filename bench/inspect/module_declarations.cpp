// `gauge-bench inspect`: what a module declares, read from the module itself on
// the stand-in host, as JSON.
#include "module_declarations.h"

#include "bench_error.h"
#include "fault_handler.h"
#include "gauge_instance.h"
#include "gauge_module.h"
#include "host_catalogue.h"
#include "host_error.h"
#include "panel_host.h"
#include "panel_session.h"
#include "program_paths.h"
#include "pe_image.h"
#include "record_walk.h"
#include "session_json.h"
#include "text_file.h"
#include "version_resource.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace bench {
namespace {

using json = nlohmann::json;

// No padding: 31 gives "0x1F".
std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Padded to six digits so that colours line up: 255 gives "0x0000FF".
std::string colour(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", value);
    return text;
}

// Two plain numbers in braces make a JSON array, here [x, y].
json point_json(const PIXPOINT& point)
{
    return {point.x, point.y};
}

// Where the module lies in memory, so that a callback can be named by its
// offset in the module: the same in every run.
uintptr_t module_base(const standin::gauge_module& module)
{
#if defined(_WIN32)
    // On Windows a module handle is the address the module is loaded at.
    return reinterpret_cast<uintptr_t>(module.library().native_handle());
#else
    Dl_info info{};
    // dladdr finds the shared object that contains a given address; the module's own linkage table
    // serves as that address. If it finds none, the 0 returned below makes callback_names fall
    // back to bare addresses.
    if (dladdr(&module.linkage(), &info) != 0) {
        return reinterpret_cast<uintptr_t>(info.dli_fbase);
    }
    return 0;
#endif
}

// Turns callback addresses into JSON text relative to one module's base. It is built once per
// module and passed down to the functions that describe elements and mouse areas.
class callback_names {
public:
    explicit callback_names(uintptr_t base) : base_(base) {}

    json operator()(const void* address) const
    {
        if (address == nullptr) {
            return nullptr;
        }
        auto at = reinterpret_cast<uintptr_t>(address);
        // With base 0x10000000, the address 0x10001234 becomes "module+0x1234". An address below
        // the base, or any address when the base is unknown, is printed as it is.
        return at >= base_ && base_ != 0 ? "module+" + hex(static_cast<uint32_t>(at - base_)) : hex(static_cast<uint32_t>(at));
    }

private:
    uintptr_t base_;
};

// The callbacks have different signatures, and a function pointer does not convert to const void*
// by itself. The template accepts each of them, so callback_names needs only one type.
template <typename Callback>
const void* address_of(Callback callback)
{
    return reinterpret_cast<const void*>(callback);
}

// Token 0 gets a null name and nothing more, a token in the catalogue its name and unit, and any
// other a null name plus "unknown". source_text tells the cases apart by these keys.
json source_json(const char* role, int32_t token)
{
    json source = {{"source", role}, {"token", token}};
    if (token == 0) {
        source["name"] = nullptr;
    } else if (const host_catalogue::host_variable* known = host_catalogue::variable_by_token(token)) {
        source["name"] = known->name;
        source["unit"] = known->unit;
    } else {
        source["name"] = nullptr;
        source["unknown"] = true;
    }
    return source;
}

// Declared ahead because chain_json calls it before its definition.
json draw_flags_name(uint32_t flags);

// A missing table counts as zero points, and a negative count gives none either. At most 64 points
// are read, which bounds how far a wrong count in the module's record can lead.
json calibration_json(const ELEMENT_NEEDLE& needle)
{
    json points = json::array();
    int32_t count = needle.calibration != nullptr ? needle.calibration_count : 0;
    for (int32_t i = 0; i < count && i < 64; ++i) {
        const NONLINEARITY& point = needle.calibration[i];
        points.push_back({{"value", value_json(point.value)}, {"pixel", point_json(point.pixel)}});
    }
    return points;
}

// The kind field decides which full record the header is read as, so a case must cast to the type
// that belongs to its kind. The caller merges the returned object into the element's entry; a kind
// without a case adds nothing.
json element_kind_details(ELEMENT_HEADER* element, const callback_names& name_of)
{
    json details = json::object();
    switch (element->kind) {
    case ELEMENT_TYPE_NEEDLE: {
        const auto& needle = *reinterpret_cast<ELEMENT_NEEDLE*>(element);
        details["calibration"] = calibration_json(needle);
        // front and back are undefined on an empty array, so the range is left out when there are
        // no points. It takes the first and last points in table order, not the smallest and
        // largest values.
        if (!details["calibration"].empty()) {
            details["calibration_range"] = {details["calibration"].front()["value"],
                                            details["calibration"].back()["value"]};
        }
        details["callbacks"] = {{"value", name_of(address_of(needle.callback))}};
        break;
    }
    case ELEMENT_TYPE_ICON: {
        const auto& icon = *reinterpret_cast<ELEMENT_ICON*>(element);
        details["mode"] = icon.mode;
        details["frames"] = icon.icon_count;
        details["callbacks"] = {{"frame", name_of(address_of(icon.callback))}};
        break;
    }
    case ELEMENT_TYPE_STRING: {
        const auto& text = *reinterpret_cast<ELEMENT_STRING*>(element);
        details["box"] = {text.box_width, text.box_height};
        // A face name that fills its array may have no terminating zero; strnlen then stops at the
        // end of the field.
        details["font"] = {{"face", std::string(text.font_face, strnlen(text.font_face, sizeof text.font_face))},
                           {"weight", text.font_weight},
                           {"charset", text.charset}};
        details["colours"] = {{"text", colour(text.text_colour)},
                              {"background", colour(text.background_colour)},
                              {"highlight", colour(text.highlight_colour)}};
        details["layout"] = hex(text.layout);
        details["callbacks"] = {{"formatter", name_of(address_of(text.formatter))}};
        break;
    }
    case ELEMENT_TYPE_MOVING_IMAGE: {
        const auto& strip = *reinterpret_cast<ELEMENT_MOVING_IMAGE*>(element);
        details["range_x"] = {value_json(strip.min_x), value_json(strip.max_x)};
        details["range_y"] = {value_json(strip.min_y), value_json(strip.max_y)};
        details["callbacks"] = {{"x", name_of(address_of(strip.callback_x))},
                                {"y", name_of(address_of(strip.callback_y))}};
        break;
    }
    case ELEMENT_TYPE_SPRITE: {
        const auto& sprite = *reinterpret_cast<ELEMENT_SPRITE*>(element);
        details["scale"] = {{"x", value_json(sprite.scale_x)},
                            {"y", value_json(sprite.scale_y)},
                            {"rotation", value_json(sprite.scale_rotation)}};
        details["texture_scale"] = {value_json(sprite.texture_scale_x), value_json(sprite.texture_scale_y)};
        details["callbacks"] = {{"x", name_of(address_of(sprite.callback_x))},
                                {"y", name_of(address_of(sprite.callback_y))},
                                {"rotation", name_of(address_of(sprite.callback_rotation))}};
        break;
    }
    default:
        break;
    }
    return details;
}

// Size and colour depth of one bitmap, whichever source it came from. A depth of 0 means it was
// not determined, as in loaded_gauge_tables.
struct bitmap_resource {
    int32_t width = 0;
    int32_t height = 0;
    int depth = 0;
};

// The module's bitmaps by id: its resources in the win32 build, the BMP
// files of its folder natively.
std::map<uint32_t, bitmap_resource> bitmap_resources(const std::filesystem::path& file,
                                                     const std::filesystem::path& native_folder,
                                                     std::optional<module_file::pe_image>& image)
{
    std::map<uint32_t, bitmap_resource> found;
    // With a PE image its resources are the only source, and the folder is not looked at.
    if (image) {
        for (const auto& [id, shape] : module_file::bitmap_shapes(*image)) {
            found[id] = {shape.width, shape.height, shape.depth};
        }
        return found;
    }
    (void)file;
    // Without a folder the map stays empty; sizes then come out as null, not as an error.
    if (native_folder.empty() || !std::filesystem::is_directory(native_folder)) {
        return found;
    }
    for (const auto& entry : std::filesystem::directory_iterator(native_folder)) {
        std::string stem = entry.path().stem().string();
        // Only files such as "0x1A.bmp" count, since the stem has to give the id the records use.
        if (entry.path().extension() != ".bmp" || stem.rfind("0x", 0) != 0) {
            continue;
        }
        // The digits after "0x" are read as base 16, so "0x1A" gives id 26.
        uint32_t id = static_cast<uint32_t>(std::stoul(stem.substr(2), nullptr, 16));
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
        constexpr size_t file_header_size = 14;
        std::string why;
        // A BMP file starts with a 14-byte file header that a bitmap resource does not have.
        // Skipping it lets the same shape reader serve both. A file too short to hold more, or one
        // whose shape cannot be read, is left out of the map.
        if (bytes.size() > file_header_size) {
            auto shape = module_file::read_bitmap_shape(std::span(bytes).subspan(file_header_size), why);
            if (shape) {
                found[id] = {shape->width, shape->height, shape->depth};
            }
        }
    }
    return found;
}

// The first version resource settles the answer, readable or not. Null covers both a missing image
// and an image without such a resource.
json version_json(std::optional<module_file::pe_image>& image)
{
    if (!image) {
        return nullptr;
    }
    for (const module_file::pe_resource& resource : image->resources()) {
        if (resource.type != module_file::resource_type_version) {
            continue;
        }
        std::optional<version_info> info = read_version_resource(resource.data);
        if (!info) {
            return {{"readable", false}};
        }
        // A version number the resource does not give is kept as an explicit null, so both keys
        // exist whenever the resource could be parsed.
        json version = {{"file_version", info->file_version ? json(*info->file_version) : json(nullptr)},
                        {"product_version", info->product_version ? json(*info->product_version) : json(nullptr)},
                        {"strings", info->strings}};
        return version;
    }
    return nullptr;
}

// Describes the elements in chain order, each with its bitmaps, sources and kind-specific parts.
// The map supplies only the sizes, so the same code serves a module under inspection and a gauge
// loaded in a session.
json chain_json(const std::vector<ELEMENT_HEADER*>& chain, const std::map<uint32_t, bitmap_resource>& bitmaps,
                const callback_names& name_of)
{
    std::vector<standin::named_bitmap> named = standin::bitmaps_named_by(chain);
    json elements = json::array();
    for (size_t index = 0; index < chain.size(); ++index) {
        ELEMENT_HEADER* element = chain[index];
        json element_bitmaps = json::array();
        for (const standin::named_bitmap& bitmap : named) {
            // The names were collected for the whole chain at once; the index picks out those that
            // belong to this element.
            if (bitmap.element_index != index) {
                continue;
            }
            auto found = bitmaps.find(bitmap.id);
            // An id that a record names but the map lacks still appears, with a null size, so a
            // missing bitmap stays visible in the output.
            element_bitmaps.push_back({{"id", hex(bitmap.id)},
                                       {"role", bitmap.role},
                                       {"size", found != bitmaps.end()
                                                    ? json{found->second.width, found->second.height}
                                                    : json(nullptr)}});
        }
        json sources = json::array();
        for (const standin::element_source& source : standin::element_sources(element)) {
            sources.push_back(source_json(source.role, source.variable->token));
        }
        json entry = {{"index", index},
                      {"kind", element_kind_name(element->kind)},
                      {"bitmap_id", bitmap_id_text(element->bitmap_id)},
                      {"bitmaps", element_bitmaps},
                      {"position", point_json(element->position)},
                      {"pivot", point_json(element->pivot)},
                      {"draw_flags", hex(element->draw_flags)},
                      {"draw_flags_name", draw_flags_name(element->draw_flags)},
                      {"hidden", (element->draw_flags & DRAW_FLAG_HIDDEN) != 0},
                      {"sources", sources}};
        // update overwrites keys that already exist, so a kind-specific key must not reuse one of
        // the common names above.
        entry.update(element_kind_details(element, name_of));
        elements.push_back(std::move(entry));
    }
    return elements;
}

// The two sets of image flags the gauges give their elements, by the names
// the records give them; the hide bit is told apart ("hidden").
json draw_flags_name(uint32_t flags)
{
    // The hide bit is masked off first, so a hidden element with plain flags is still called
    // "plain". Other combinations give null, which the text output words as not a known set.
    switch (flags & ~DRAW_FLAG_HIDDEN) {
    case DRAW_FLAGS_PLAIN: return "plain";
    case DRAW_FLAGS_FILTERED: return "filtered";
    default: return nullptr;
    }
}

// Only the exact value gets words; a combination that includes other bits is shown in hex.
std::string click_flags_text(uint32_t flags)
{
    return flags == MOUSE_LEFT_SINGLE ? "left single click" : hex(flags);
}

// Walks the mouse list once and builds two views: "records" names each entry in order, structure
// markers included, while "areas" describes the child records alone. inspect_module later adds the
// click results to "areas" by position, so their order must stay that of the list.
json mouse_json(const GAUGEHDR& header, const callback_names& name_of)
{
    json records = json::array();
    json areas = json::array();
    json tooltip = nullptr;
    std::map<const void*, int> handler_numbers;
    for (const MOUSERECT* record : standin::mouse_records(header)) {
        switch (record->record_kind) {
        case MOUSE_RECORD_PARENT: records.push_back("parent"); break;
        case MOUSE_RECORD_END_OF_PARENT: records.push_back("end of parent"); break;
        case MOUSE_RECORD_END_OF_LIST: records.push_back("end of list"); break;
        case MOUSE_RECORD_TOOLTIP:
            records.push_back("tooltip");
            // If the list holds several tooltip records, the last one decides, even when its text
            // is null.
            tooltip = record->action.tooltip_text != nullptr ? json(record->action.tooltip_text) : json(nullptr);
            break;
        case MOUSE_RECORD_CHILD: {
            // The size is read before the area is added, so numbering starts at 1 and the label
            // here matches the "number" field below.
            records.push_back("area " + std::to_string(areas.size() + 1));
            const PIXBOX& box = record->box;
            const void* handler = address_of(record->action.handler);
            areas.push_back({{"number", areas.size() + 1},
                             {"box", {box.x, box.y, box.width, box.height}},
                             {"whole_gauge", box.x == 0 && box.y == 0 && box.width == 0 && box.height == 0},
                             {"cursor", record->cursor},
                             {"cursor_name", cursor_name(record->cursor)},
                             {"click_flags", hex(record->click_flags)},
                             {"clicks", click_flags_text(record->click_flags)},
                             {"handler", name_of(handler)}});
            break;
        }
        // Unknown kinds are kept by number, so the list still shows each record.
        default: records.push_back("kind " + std::to_string(record->record_kind)); break;
        }
    }
    return {{"records", records}, {"tooltip", tooltip}, {"areas", areas}};
}

// Reuses source_json for the lookup of name and unit, then drops the role, which would be the same
// text in each entry.
json token_list_json(const std::vector<int32_t>& tokens)
{
    json list = json::array();
    for (int32_t token : tokens) {
        list.push_back(source_json("variable list", token));
        list.back().erase("source");
    }
    return list;
}

}  // namespace

// Describes a gauge that a session already holds, without running it or clicking anything. Sizes
// come from the bitmaps the session has loaded, so the result has no click results, variables or
// version; inspect_module is the one that gathers those.
json loaded_gauge_tables(const session_gauge& gauge)
{
    module_call reading(gauge.module_file, gauge.name, "reading its records");
    const std::vector<ELEMENT_HEADER*>& chain = gauge.instance->chain();
    std::map<uint32_t, bitmap_resource> bitmaps;
    for (const standin::named_bitmap& named : standin::bitmaps_named_by(chain)) {
        // A bitmap that is named but not loaded is skipped here and gets a null size in
        // chain_json.
        if (const render::bitmap* found = gauge.bitmaps->find(static_cast<int32_t>(named.id))) {
            bitmaps[named.id] = {found->width, found->height, 0};
        }
    }
    callback_names name_of(module_base(*gauge.module));
    return {{"gauge", gauge.name},
            {"size", {gauge.native_width, gauge.native_height}},
            {"elements", chain_json(chain, bitmaps, name_of)},
            {"mouse", mouse_json(gauge.instance->header(), name_of)}};
}

// Works in stages on the one shared host: load the module, read its tables, run a gauge through
// its life while watching the host, then add bitmaps and version. Both the tables and the observed
// behaviour end up in one JSON object.
json inspect_module(const std::filesystem::path& file, const std::filesystem::path& native_bitmap_folder)
{
    standin::panel_host& host = standin::panel_host::get();
    // Clears what earlier use left on the host. The reset at the end is skipped when an exception
    // leaves this function, so this one cannot be dropped.
    host.reset();
    const std::string shown = with_paths_shown(file.string());
    // The host checks the file before it is loaded: a PE image that does not
    // parse is refused there, never taken for a shared object.
    std::optional<module_call> loading(std::in_place, shown, "", "loading");
    // Unloaded as it was loaded: a fault of its entry point then is named too.
    auto unload = [shown](standin::gauge_module* loaded) {
        // Created before the delete so that it is in force while the module's unload code runs.
        module_call unloading(shown, "", "unloading");
        delete loaded;
    };
    // Declared ahead of the header reference, the chain and the gauge, and therefore destroyed
    // after them: those refer to the module, which must stay loaded until they are gone.
    std::unique_ptr<standin::gauge_module, decltype(unload)> owned(new standin::gauge_module(file), unload);
    standin::gauge_module& module = *owned;
    // Ends the loading stage here and not at the end of the function; the optional exists for
    // this.
    loading.reset();
    std::optional<module_file::pe_image> image;
#if defined(_WIN32)
    // On other platforms the image stays empty, so bitmaps come from the folder and the version is
    // null.
    image = module_file::pe_image::from_file(file);
#endif
    module_call reading(shown, module.gauge_name(), "reading its records");
    GAUGEHDR& header = module.header();
    callback_names name_of(module_base(module));
    std::vector<ELEMENT_HEADER*> chain = standin::element_chain(header);
    std::map<uint32_t, bitmap_resource> bitmaps = bitmap_resources(file, native_bitmap_folder, image);

    json result;
    result["module"] = with_paths_shown(file.generic_string());
    result["gauge"] = module.gauge_name();
    result["size_mm"] = {header.size_x_mm, header.size_y_mm};
    // The bitmap of the first element gives the size of the gauge. With an empty chain or an
    // unknown id the size is null.
    auto root = chain.empty() ? bitmaps.end() : bitmaps.find(static_cast<uint32_t>(chain.front()->bitmap_id));
    result["size"] = root != bitmaps.end() ? json{root->second.width, root->second.height} : json(nullptr);
    result["elements"] = chain_json(chain, bitmaps, name_of);
    // Which needle is which where no variable says: the catalogue's name for it.
    for (json& element : result["elements"]) {
        // The catalogue is asked by gauge name and position in the chain; an empty answer leaves
        // the key out.
        std::string name = host_catalogue::element_name_of(module.gauge_name(), element["index"].get<int>());
        if (!name.empty()) {
            element["name"] = name;
        }
    }
    result["mouse"] = mouse_json(header, name_of);

    // The variable list is module state: it shows in the lookups of an update.
    {
        // This inner scope destroys the gauge before the module is unloaded.
        standin::gauge_instance gauge(module);
        module_call lifecycle(shown, module.gauge_name(), "install, initialise, one update and kill");
        gauge.install();
        std::vector<std::string> registered = module.registered_names();
        json named = json::array();
        for (const standin::named_variable& variable : host.named_variables()) {
            // The host's list is narrowed to the names this module registered itself.
            if (std::find(registered.begin(), registered.end(), variable.name) == registered.end()) {
                continue;
            }
            json entry = {{"name", variable.name}, {"type", variable.var_type}};
            entry["known"] = host_catalogue::named_variable_by_name(variable.name) != nullptr;
            named.push_back(entry);
        }
        result["named_variables"] = named;
        gauge.initialize();
        // Lookups made up to this point belong to install and initialise. With 5 tokens before the
        // update and 8 after it, the last three form the variable list.
        size_t before = host.looked_up_tokens().size();
        gauge.update();
        const std::vector<int32_t>& looked_up = host.looked_up_tokens();
        result["variable_list"] = token_list_json({looked_up.begin() + static_cast<std::ptrdiff_t>(before), looked_up.end()});
        // What a click on each area sends, pressed once each in turn after
        // the first draw, every variable at 0: key events by name, and the
        // named variables it changes.
        module_call clicking(shown, module.gauge_name(), "a click on each mouse area");
        gauge.draw();
        json& areas = result["mouse"]["areas"];
        const size_t child_areas = gauge.child_areas().size();
        // The gauge's areas and the JSON areas are paired by position, so the loop stops at the
        // shorter of the two.
        for (size_t a = 0; a < child_areas && a < areas.size(); ++a) {
            // The host is asked for values before and after the click, and the difference is taken
            // as what the click wrote.
            std::map<std::string, uint32_t> named_before;
            for (const standin::named_variable& variable : host.named_variables()) {
                named_before[variable.name] = variable.value;
            }
            standin::click_result clicked = gauge.click_area(a);
            json sends = json::array();
            for (const standin::key_event_record& record : clicked.key_events) {
                const host_catalogue::key_event* known = host_catalogue::key_event_by_number(record.key_event);
                sends.push_back({{"key_event", record.key_event},
                                 {"name", known != nullptr ? json(known->name) : json(nullptr)}});
            }
            json writes = json::array();
            for (const standin::named_variable& variable : host.named_variables()) {
                auto was = named_before.find(variable.name);
                // A variable that first appears during the click counts as written too. Writing
                // the value a variable already had leaves no trace here.
                if (was == named_before.end() || was->second != variable.value) {
                    writes.push_back({{"name", variable.name}, {"value", variable.value}});
                }
            }
            areas[a]["sends"] = sends;
            areas[a]["writes"] = writes;
            // Lets the gauge take in the click before the next area is tried. Nothing is set back
            // in between, so a later area acts on the state the earlier clicks left.
            gauge.update();
            gauge.draw();
        }
        // Follows the last click, since the areas need a gauge that is still running.
        gauge.kill();
    }
    json bitmap_list = json::array();
    // The map is ordered by key, so the list comes out by ascending id whatever order the bitmaps
    // were found in.
    for (const auto& [id, shape] : bitmaps) {
        bitmap_list.push_back({{"id", hex(id)}, {"size", {shape.width, shape.height}}, {"depth", shape.depth}});
    }
    result["bitmaps"] = bitmap_list;
    result["version"] = version_json(image);
    // Leaves the shared host empty for whoever uses it next; the result holds its own values.
    host.reset();
    return result;
}

}  // namespace bench
