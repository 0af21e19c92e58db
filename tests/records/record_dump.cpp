/*
 * Turns the records of a gauge module into text, one line per field, with pointers shown as labels
 * numbered in the order they are met instead of as addresses. A dumper walks the linkage, the
 * import table, the gauge header and then the element chain. Each record is written through a
 * record_scope, which tracks the bytes its fields cover and reports non-zero bytes left over.
 * Lists and tables reached through a pointer are queued when their label is first given out and
 * written later, so their lines do not land between the fields that point to them.
 */
#include "record_dump.h"

#include "gauge_instance.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

namespace record_dump {
namespace {

// Lists end at a terminator; a damaged list stops here instead of running on.
constexpr int longest_list = 64;

// Pads to eight digits, so 255 gives 0x000000FF. Prefix, digits and terminator take 11 of the 16
// characters.
std::string hex32(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Two digits per byte in memory order, without separators. Reading through unsigned char keeps a
// byte such as 0xFF from being sign-extended when it is passed to snprintf.
std::string hex_bytes(const void* data, size_t size)
{
    std::string text;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        text += pair;
    }
    return text;
}

template <class T>
std::string bits_of(const T& value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof value);
    char text[24];
    std::snprintf(text, sizeof text, "%0*llX", static_cast<int>(2 * sizeof value), static_cast<unsigned long long>(bits));
    return text;
}

// "[i]" for the i-th entry of a list, built up piece by piece (GCC 12 warns
// falsely about a literal added to a temporary string).
std::string indexed(int i)
{
    std::string name = "[";
    name += std::to_string(i);
    name += ']';
    return name;
}

// A null pointer gives null without quotes, which keeps it apart from the text "null" and from an
// empty string, printed as two quotes. Quotes and backslashes inside the text get a backslash, so
// the closing quote stays recognisable.
std::string quoted(const char* text)
{
    if (text == nullptr) {
        return "null";
    }
    std::string quoted_text = "\"";
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '"' || *c == '\\') {
            quoted_text += '\\';
        }
        quoted_text += *c;
    }
    return quoted_text + "\"";
}

// One record being written: every field marks the bytes it covers, and at
// the end the bytes no field covered must be zero.
class record_scope {
public:
    // The title goes out at once, so a scope has to be opened before its fields are written. The
    // record itself is not copied: base must stay readable for size bytes until the scope ends.
    record_scope(std::ostringstream& out, std::string name, const void* base, size_t size)
        : out_(out), name_(std::move(name)), base_(static_cast<const unsigned char*>(base)), covered_(size, false)
    {
        out_ << name_ << "\n";
    }
    // Checks the leftover bytes when the scope closes, after the fields have been marked. This
    // shows stray data in padding, and a field the dumper does not list, as long as the bytes are
    // not zero. A byte 5 holding 0x12 that no field covers gives "byte 5 outside every field is
    // 0x00000012".
    ~record_scope()
    {
        for (size_t i = 0; i < covered_.size(); ++i) {
            if (!covered_[i] && base_[i] != 0) {
                out_ << "  byte " << i << " outside every field is " << hex32(base_[i]) << "\n";
            }
        }
    }
    // A copy would report the same leftover bytes a second time from its own destructor.
    record_scope(const record_scope&) = delete;
    record_scope& operator=(const record_scope&) = delete;

    // The field's position comes from its address, so field must point into the record itself and
    // not to a copy of the value. A four-byte field at base + 8 marks bytes 8 to 11; marking stops
    // at the end of the record.
    void line(const char* field_name, const void* field, size_t size, const std::string& value)
    {
        const size_t offset = static_cast<size_t>(static_cast<const unsigned char*>(field) - base_);
        for (size_t i = offset; i < offset + size && i < covered_.size(); ++i) {
            covered_[i] = true;
        }
        out_ << "  " << field_name << " = " << value << "\n";
    }

private:
    std::ostringstream& out_;
    std::string name_;
    const unsigned char* base_;
    std::vector<bool> covered_;
};

class dumper {
public:
    // Labels for the chain and the header are entered before anything is written. A pointer to one
    // of them therefore prints as "element 2" or "gauge header" even when that record comes later
    // in the dump, and it does not use up a number.
    explicit dumper(const standin::gauge_module& module) : module_(module)
    {
        const auto chain = standin::element_chain(module.header());
        for (size_t i = 0; i < chain.size(); ++i) {
            labels_[chain[i]] = "element " + std::to_string(i);
        }
        labels_[&module.header()] = "gauge header";
    }

    // The order of the calls decides the numbers in the labels, since these are given out at first
    // meeting. Moving a call renumbers the dump even if the module is unchanged.
    std::string run()
    {
        write_linkage();
        write_import_table();
        write_gauge_header();
        // The indexes here have to match those the constructor put in the labels, so both take the
        // chain from the same function and number it from zero.
        const auto chain = standin::element_chain(module_.header());
        for (size_t i = 0; i < chain.size(); ++i) {
            write_element(*chain[i], "element " + std::to_string(i));
            // Draining after each element places its lists directly behind it, before the next
            // element starts.
            drain();
        }
        drain();
        return out_.str();
    }

private:
    // Field writers, one per value type of the record layer.
    void put(record_scope& scope, const char* name, const int32_t& value)
    {
        // The writers take the field by reference because line works out the offset from its
        // address. A by-value parameter, or an argument converted on the way in, would be a
        // temporary outside the record.
        scope.line(name, &value, sizeof value, std::to_string(value));
    }
    void put(record_scope& scope, const char* name, const uint32_t& value)
    {
        scope.line(name, &value, sizeof value, hex32(value));
    }
    void put(record_scope& scope, const char* name, const double& value)
    {
        // Seventeen significant digits are enough to read back the same double. The bit pattern is
        // added because the decimal text does not tell apart, for example, NaNs with different
        // payloads.
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", value);
        scope.line(name, &value, sizeof value, std::string(text) + " [" + bits_of(value) + "]");
    }
    void put(record_scope& scope, const char* name, const float& value)
    {
        // Nine significant digits are enough to identify a float; the bits are taken from the
        // float itself, before it is widened to double for snprintf.
        char text[40];
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
        scope.line(name, &value, sizeof value, std::string(text) + " [" + bits_of(value) + "]");
    }
    void put(record_scope& scope, const char* name, const PIXPOINT& value)
    {
        scope.line(name, &value, sizeof value, "(" + std::to_string(value.x) + ", " + std::to_string(value.y) + ")");
    }
    void put(record_scope& scope, const char* name, const PIXBOX& value)
    {
        scope.line(name, &value, sizeof value,
                   "(" + std::to_string(value.x) + ", " + std::to_string(value.y) + ", " + std::to_string(value.width) +
                       ", " + std::to_string(value.height) + ")");
    }
    // Prints the text in place of the pointer, while the bytes marked as covered are those of the
    // pointer field. The text is read up to its terminator, so a non-null pointer must lead to a
    // terminated string.
    void put_text(record_scope& scope, const char* name, const char* const& value)
    {
        scope.line(name, &value, sizeof value, quoted(value));
    }
    // Handles text stored inside the record, which may fill the array without a terminator;
    // strnlen stops at N in that case. If something other than zero follows the first terminator,
    // the whole array is added in hex: the four characters a, b, zero, x give "ab" followed by
    // tail 61620078.
    template <size_t N>
    void put_text_array(record_scope& scope, const char* name, const char (&value)[N])
    {
        const size_t length = strnlen(value, N);
        std::string text(value, length);
        bool clean_tail = true;
        for (size_t i = length; i < N; ++i) {
            clean_tail = clean_tail && value[i] == '\0';
        }
        scope.line(name, &value, sizeof value, quoted(text.c_str()) + (clean_tail ? "" : " tail " + hex_bytes(value, N)));
    }
    // Takes callbacks of differing signatures; the cast to const void* reduces them to an address
    // that function_label can look up.
    template <class Function>
    void put_function(record_scope& scope, const char* name, const Function& value)
    {
        scope.line(name, &value, sizeof value, function_label(reinterpret_cast<const void*>(value)));
    }
    // A pointer to data: null, a label met before, or a new label whose
    // contents `write` puts down once the current record is finished.
    template <class Pointer>
    void put_pointer(record_scope& scope, const char* name, const Pointer& field, const std::string& what,
                     std::function<void(const std::string&)> write = nullptr)
    {
        // The field's own address marks the covered bytes, while the address it holds selects the
        // label. Without a write function the target is named but its contents are not dumped.
        scope.line(name, &field, sizeof field, data_label(static_cast<const void*>(field), what, std::move(write)));
    }
    // Writes the nested record as dotted names such as source.token, in the scope of the record
    // that holds it, so its bytes count as covered there.
    void put_variable(record_scope& scope, const char* name, const MODULE_VAR& variable)
    {
        const std::string prefix = std::string(name) + ".";
        put(scope, (prefix + "token").c_str(), variable.token);
        put(scope, (prefix + "host_kind").c_str(), variable.host_kind);
        put(scope, (prefix + "value").c_str(), variable.value);
        put_pointer(scope, (prefix + "host_slot").c_str(), variable.host_slot, "host slot");
    }

    // Numbers functions by first appearance, separately from data. Equal addresses get the same
    // label, so the dump shows which records share a callback without depending on where the code
    // was loaded.
    std::string function_label(const void* address)
    {
        if (address == nullptr) {
            return "null";
        }
        auto found = functions_.find(address);
        if (found == functions_.end()) {
            // The size is read before the insertion, so the first address becomes "function 1".
            found = functions_.emplace(address, "function " + std::to_string(functions_.size() + 1)).first;
        }
        return found->second;
    }

    // One counter serves the data labels whatever their description: if a panel table gets #1, a
    // next list met after it gets #2. A known address returns its existing label, even if the
    // description passed now differs, and queues nothing, so a list shared by two elements is
    // written once.
    std::string data_label(const void* target, const std::string& what, std::function<void(const std::string&)> write)
    {
        if (target == nullptr) {
            return "null";
        }
        auto found = labels_.find(target);
        if (found != labels_.end()) {
            return found->second;
        }
        const std::string label = what + " #" + std::to_string(++label_count_);
        // Stored before the contents are written, so records that point back to each other find
        // the label and do not queue one another again.
        labels_[target] = label;
        if (write) {
            pending_.push_back([write, label] { write(label); });
        }
        return label;
    }

    // Works first in, first out, and goes on until writers that queue further work are done too. A
    // mouse list, for instance, adds its tooltip arguments while it is being written.
    void drain()
    {
        while (!pending_.empty()) {
            // Copied out before pop_front destroys the queued entry, since the call may itself
            // append to the queue.
            auto next = pending_.front();
            pending_.pop_front();
            next();
        }
    }

    void write_linkage()
    {
        const GAUGE_LINKAGE& linkage = module_.linkage();
        record_scope scope(out_, "Linkage", &linkage, sizeof linkage);
        put(scope, "module_id", linkage.module_id);
        put_function(scope, "module_init", linkage.module_init);
        put_function(scope, "module_deinit", linkage.module_deinit);
        put(scope, "reserved[0]", linkage.reserved[0]);
        put(scope, "reserved[1]", linkage.reserved[1]);
        put(scope, "link_version", linkage.link_version);
        for (int i = 0; i < 2; ++i) {
            const std::string name = "gauge_headers[" + std::to_string(i) + "]";
            // An entry that points to the module's own header prints the label set in the
            // constructor; another non-null address gets a number.
            put_pointer(scope, name.c_str(), linkage.gauge_headers[i], "gauge header");
        }
    }

    void write_import_table()
    {
        // Shows the table in the state kept from loading, as the title says. The panel tables it
        // points to are labelled, but their contents are not followed.
        const GAUGE_IMPORT_TABLE& table = module_.import_table_at_load();
        record_scope scope(out_, "ImportTable (as loaded)", &table, sizeof table);
        put(scope, "panels.id", table.panels.id);
        put_pointer(scope, "panels.panels", table.panels.panels, "panel table");
        put(scope, "end.id", table.end.id);
        put_pointer(scope, "end.panels", table.end.panels, "panel table");
    }

    void write_gauge_header()
    {
        const GAUGEHDR& header = module_.header();
        record_scope scope(out_, "gauge header", &header, sizeof header);
        put(scope, "header_version", header.header_version);
        put_text(scope, "gauge_name", header.gauge_name);
        // The list pointer is captured by value because the writer runs later from the queue, when
        // the field reference passed here is no longer at hand. Just the first entry is written,
        // and the scope is sized to match.
        put_pointer(scope, "element_list", header.element_list, "element list",
                    [this, list = header.element_list](const std::string& label) {
                        record_scope list_scope(out_, label, list, sizeof list[0]);
                        put_element_pointer(list_scope, "[0]", list[0]);
                    });
        put_function(scope, "service_callback", header.service_callback);
        put(scope, "user_data", header.user_data);
        put_text(scope, "parameters", header.parameters);
        put_text(scope, "usage", header.usage);
        put(scope, "reserved", header.reserved);
        put_pointer(scope, "mouse_list", header.mouse_list, "mouse list",
                    [this, list = header.mouse_list](const std::string& label) { write_mouse_list(label, list); });
        put(scope, "size_x_mm", header.size_x_mm);
        put(scope, "size_y_mm", header.size_y_mm);
        put(scope, "offset_x", header.offset_x);
        put(scope, "offset_y", header.offset_y);
        put(scope, "position_x", header.position_x);
        put(scope, "position_y", header.position_y);
        for (int i = 0; i < 4; ++i) {
            const std::string name = "host_reserved[" + std::to_string(i) + "]";
            // Host pointers get a label and no writer, so the dump shows whether they are null or
            // shared and does not look behind them.
            put_pointer(scope, name.c_str(), header.host_reserved[i], "host");
        }
        drain();
    }

    // An element of the chain prints as "element N". Another address becomes a numbered "record
    // outside the chain", which is how a link to an element the walk did not reach shows up; that
    // record's fields are not dumped.
    void put_element_pointer(record_scope& scope, const char* name, ELEMENT_HEADER* const& element)
    {
        put_pointer(scope, name, element, "record outside the chain");
    }

    // Writes the common header into the scope of the whole element. The header must lie inside the
    // record the scope was opened for, or the offsets would be wrong.
    void write_header_fields(record_scope& scope, const ELEMENT_HEADER& header)
    {
        put(scope, "kind", header.kind);
        // Calls line directly because the value is shown in hex after a cast. Passing the cast
        // result to put would hand over the address of a temporary instead of the field.
        scope.line("bitmap_id", &header.bitmap_id, sizeof header.bitmap_id, hex32(static_cast<uint32_t>(header.bitmap_id)));
        put(scope, "position", header.position);
        put(scope, "pivot", header.pivot);
        put_pointer(scope, "gauge", header.gauge, "gauge header");
        put_pointer(scope, "next_list", header.next_list, "next list",
                    [this, list = header.next_list](const std::string& label) { write_next_list(label, list); });
        put_pointer(scope, "failure_list", header.failure_list, "failure list",
                    [this, list = header.failure_list](const std::string& label) { write_failure_list(label, list); });
        put(scope, "draw_flags", header.draw_flags);
        put(scope, "draw_flags2", header.draw_flags2);
        put_pointer(scope, "host_reserved[0]", header.host_reserved[0], "host");
    }

    // The kind decides which full record the header is read as, so it has to be right before the
    // casts: each scope reads as many bytes as its record type has. The scope closes on return,
    // before run drains the lists queued here.
    void write_element(const ELEMENT_HEADER& element, const std::string& label)
    {
        switch (element.kind) {
        case ELEMENT_TYPE_NEEDLE: {
            const auto& needle = reinterpret_cast<const ELEMENT_NEEDLE&>(element);
            record_scope scope(out_, label + ": needle", &needle, sizeof needle);
            write_header_fields(scope, needle.header);
            put_variable(scope, "source", needle.source);
            // The writer gets the whole needle because the table's length is stored there and not
            // in the table. The reference leads to the module's record, which must still exist
            // when the queue is drained.
            put_pointer(scope, "calibration", needle.calibration, "calibration",
                        [this, &needle](const std::string& table_label) { write_calibration(table_label, needle); });
            put(scope, "calibration_count", needle.calibration_count);
            put_function(scope, "callback", needle.callback);
            return;
        }
        case ELEMENT_TYPE_STRING: {
            const auto& text = reinterpret_cast<const ELEMENT_STRING&>(element);
            record_scope scope(out_, label + ": string", &text, sizeof text);
            write_header_fields(scope, text.header);
            for (int i = 0; i < 3; ++i) {
                // The temporary name lives until the call ends, which is long enough because line
                // writes it out at once.
                put_variable(scope, ("source[" + std::to_string(i) + "]").c_str(), text.source[i]);
            }
            put(scope, "box_width", text.box_width);
            put(scope, "box_height", text.box_height);
            put(scope, "text_colour", text.text_colour);
            put(scope, "background_colour", text.background_colour);
            put(scope, "highlight_colour", text.highlight_colour);
            put_text_array(scope, "font_face", text.font_face);
            put(scope, "font_weight", text.font_weight);
            put(scope, "charset", text.charset);
            put(scope, "layout", text.layout);
            put_function(scope, "formatter", text.formatter);
            put_pointer(scope, "text_buffer", text.text_buffer, "text buffer");
            put(scope, "text_buffer_size", text.text_buffer_size);
            return;
        }
        case ELEMENT_TYPE_ICON: {
            const auto& icon = reinterpret_cast<const ELEMENT_ICON&>(element);
            record_scope scope(out_, label + ": icon", &icon, sizeof icon);
            write_header_fields(scope, icon.header);
            put_variable(scope, "source", icon.source);
            put(scope, "mode", icon.mode);
            put(scope, "icon_count", icon.icon_count);
            put_function(scope, "callback", icon.callback);
            return;
        }
        case ELEMENT_TYPE_MOVING_IMAGE: {
            const auto& strip = reinterpret_cast<const ELEMENT_MOVING_IMAGE&>(element);
            record_scope scope(out_, label + ": moving image", &strip, sizeof strip);
            write_header_fields(scope, strip.header);
            put_variable(scope, "source_x", strip.source_x);
            put(scope, "min_x", strip.min_x);
            put(scope, "max_x", strip.max_x);
            put_variable(scope, "source_y", strip.source_y);
            put(scope, "min_y", strip.min_y);
            put(scope, "max_y", strip.max_y);
            put_function(scope, "callback_x", strip.callback_x);
            put_function(scope, "callback_y", strip.callback_y);
            return;
        }
        case ELEMENT_TYPE_SPRITE: {
            const auto& sprite = reinterpret_cast<const ELEMENT_SPRITE&>(element);
            record_scope scope(out_, label + ": sprite", &sprite, sizeof sprite);
            write_header_fields(scope, sprite.header);
            put_variable(scope, "source_x", sprite.source_x);
            put(scope, "scale_x", sprite.scale_x);
            put_variable(scope, "source_y", sprite.source_y);
            put(scope, "scale_y", sprite.scale_y);
            put_variable(scope, "source_rotation", sprite.source_rotation);
            put(scope, "scale_rotation", sprite.scale_rotation);
            put(scope, "texture_scale_x", sprite.texture_scale_x);
            put(scope, "texture_scale_y", sprite.texture_scale_y);
            put_function(scope, "callback_x", sprite.callback_x);
            put_function(scope, "callback_y", sprite.callback_y);
            put_function(scope, "callback_rotation", sprite.callback_rotation);
            return;
        }
        case ELEMENT_TYPE_STATIC_IMAGE: {
            // The scope spans the full static image although just the header fields are written,
            // so non-zero bytes beyond them would be reported.
            record_scope scope(out_, label + ": static image", &element, sizeof(ELEMENT_STATIC_IMAGE));
            write_header_fields(scope, element);
            return;
        }
        default: {
            // The full size of an unlisted kind is not known here, so the scope stops at the
            // header and reads no further.
            record_scope scope(out_, label + ": kind " + std::to_string(element.kind), &element, sizeof element);
            write_header_fields(scope, element);
            return;
        }
        }
    }

    // The null that ends the list is written as well: two elements and a null give count 2 and the
    // lines [0] to [2].
    void write_next_list(const std::string& label, ELEMENT_HEADER* const* list)
    {
        int count = 0;
        // The limit is tested before the entry is read; swapping the two conditions would read one
        // entry before finding that the limit was reached.
        while (count < longest_list && list[count] != nullptr) {
            ++count;
        }
        record_scope scope(out_, label, list, sizeof list[0] * static_cast<size_t>(count + 1));
        for (int i = 0; i <= count; ++i) {
            put_element_pointer(scope, indexed(i).c_str(), list[i]);
        }
    }

    // The list ends at a record whose key and action are both zero. A record with just one of them
    // zero is an ordinary entry, so testing the key alone could cut the list short.
    void write_failure_list(const std::string& label, const FAILURE_RECORD* list)
    {
        int count = 0;
        while (count < longest_list && (list[count].failure_key != 0 || list[count].action != 0)) {
            ++count;
        }
        record_scope scope(out_, label, list, sizeof list[0] * static_cast<size_t>(count + 1));
        for (int i = 0; i <= count; ++i) {
            const std::string prefix = indexed(i) + ".";
            put(scope, (prefix + "failure_key").c_str(), list[i].failure_key);
            put(scope, (prefix + "action").c_str(), list[i].action);
        }
    }

    void write_calibration(const std::string& label, const ELEMENT_NEEDLE& needle)
    {
        // The table has no terminator, so the stored count is limited at both ends: -3 gives 0
        // entries, 10 gives 10 and 500 gives 64. A negative count would otherwise become a huge
        // size in the cast below.
        const int count = needle.calibration_count < 0 ? 0 : std::min(needle.calibration_count, longest_list);
        record_scope scope(out_, label, needle.calibration, sizeof needle.calibration[0] * static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const NONLINEARITY& point = needle.calibration[i];
            const std::string prefix = indexed(i) + ".";
            put(scope, (prefix + "pixel").c_str(), point.pixel);
            put(scope, (prefix + "value").c_str(), point.value);
            put(scope, (prefix + "host_degrees").c_str(), point.host_degrees);
        }
    }

    // A record ends the list when its kind and token are zero and its format is null. It is
    // written like the others, so the dump also shows that the end is in place.
    void write_tooltip_args(const std::string& label, const MOUSE_TOOLTIP_ARG* args)
    {
        int count = 0;
        while (count < longest_list && (args[count].kind != 0 || args[count].token != 0 || args[count].format != nullptr)) {
            ++count;
        }
        record_scope scope(out_, label, args, sizeof args[0] * static_cast<size_t>(count + 1));
        for (int i = 0; i <= count; ++i) {
            const std::string prefix = indexed(i) + ".";
            put(scope, (prefix + "kind").c_str(), args[i].kind);
            put(scope, (prefix + "token").c_str(), args[i].token);
            put_text(scope, (prefix + "format").c_str(), args[i].format);
        }
    }

    // Here the end is marked by the record kind alone. The other fields of the end record may hold
    // data, and they are dumped too.
    void write_mouse_list(const std::string& label, const MOUSERECT* list)
    {
        int count = 0;
        while (count < longest_list && list[count].record_kind != MOUSE_RECORD_END_OF_LIST) {
            ++count;
        }
        // The count includes the end record, so two mouse areas and the end give "3 records".
        out_ << label << ": " << count + 1 << " records\n";
        for (int i = 0; i <= count; ++i) {
            const MOUSERECT& record = list[i];
            // Each record has its own scope, unlike the other lists, so byte numbers in a leftover
            // report count from the start of that record.
            record_scope scope(out_, label + " " + indexed(i), &record, sizeof record);
            put(scope, "record_kind", record.record_kind);
            put(scope, "box", record.box);
            put(scope, "cursor", record.cursor);
            put(scope, "help_id", record.help_id);
            put(scope, "click_flags", record.click_flags);
            put(scope, "key_event", record.key_event);
            // The action holds either text or a handler, and record_kind tells which. Reading a
            // handler as text would follow a code address as if it were a string, so the kind is
            // tested first.
            if (record.record_kind == MOUSE_RECORD_TOOLTIP) {
                put_text(scope, "action.tooltip_text", record.action.tooltip_text);
            } else {
                put_function(scope, "action.handler", record.action.handler);
            }
            // Queued while this list is being written, so the arguments follow after the last
            // mouse record and not between two of them.
            put_pointer(scope, "tooltip_args", record.tooltip_args, "tooltip arguments",
                        [this, args = record.tooltip_args](const std::string& args_label) {
                            write_tooltip_args(args_label, args);
                        });
        }
    }

    // Held by reference, as are the records behind it, so the module has to outlive the dump.
    const standin::gauge_module& module_;
    std::ostringstream out_;
    std::map<const void*, std::string> labels_;
    std::map<const void*, std::string> functions_;
    // The queued writers capture this, so they must run while the dumper exists and at the same
    // address.
    std::deque<std::function<void()>> pending_;
    int label_count_ = 0;
};

}  // namespace

std::string dump_records(const standin::gauge_module& module)
{
    // A new dumper for each call starts the numbering again, which lets the dumps of two modules
    // be compared as text. The temporary lives until run has returned its string.
    return dumper(module).run();
}

}  // namespace record_dump
