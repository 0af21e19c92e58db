/*
 * Walks the nested blocks of a version resource and gathers its fixed version numbers and its
 * string entries. One block is checked and split into key, value and children; the children are
 * then split the same way, down to a bounded depth. These pieces are views into the caller's
 * bytes, so they hold only while those bytes do, while the returned result owns copies of its
 * text. An unusable root gives no result, but damage further down only shortens the list of
 * strings.
 */
#include "version_resource.h"

#include <vector>

namespace bench {
namespace {

// A version resource is a tree of blocks: length, value length, type (1:
// text), a UTF-16 key, padding to 4 bytes, the value, padding, children.
struct block {
    std::string key;
    std::span<const uint8_t> value;
    std::span<const uint8_t> children;
    bool text = false;
};

// Bounds the recursion in collect_strings, whose depth would otherwise be set by the data.
constexpr int deepest_block = 4;

// Little-endian. The caller must know that at + 1 is inside the data, since a span's index is not
// checked.
uint16_t u16(std::span<const uint8_t> data, size_t at)
{
    return static_cast<uint16_t>(data[at] | data[at + 1] << 8);
}

uint32_t u32(std::span<const uint8_t> data, size_t at)
{
    return u16(data, at) | static_cast<uint32_t>(u16(data, at + 2)) << 16;
}

// Rounds up to a multiple of 4: 6 becomes 8, and 8 stays 8. Offsets count from the start of the
// block being read.
size_t aligned(size_t offset)
{
    return (offset + 3) & ~size_t{3};
}

// UTF-16 up to a terminator or the end; characters beyond ASCII become '?',
// since every key and value our modules carry is ASCII.
std::string narrow_text(std::span<const uint8_t> data, size_t& at)
{
    std::string text;
    while (at + 1 < data.size()) {
        uint16_t c = u16(data, at);
        at += 2;
        if (c == 0) {
            break;
        }
        text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return text;
}

std::optional<block> read_block(std::span<const uint8_t> data)
{
    if (data.size() < 6) {
        return std::nullopt;
    }
    size_t length = u16(data, 0);
    size_t value_length = u16(data, 2);
    if (length < 6 || length > data.size()) {
        return std::nullopt;
    }
    // From here on the size is the block's own, so neither key, value nor children can run into
    // the next sibling.
    data = data.first(length);
    block result;
    result.text = u16(data, 4) == 1;
    size_t at = 6;
    result.key = narrow_text(data, at);
    at = aligned(at);
    // A text value's length counts UTF-16 characters, a binary one bytes.
    size_t value_bytes = result.text ? value_length * 2 : value_length;
    // The order matters: once at is known to be within the data, the subtraction cannot wrap below
    // zero.
    if (at > data.size() || value_bytes > data.size() - at) {
        return std::nullopt;
    }
    result.value = data.subspan(at, value_bytes);
    at = aligned(at + value_bytes);
    result.children = at < data.size() ? data.subspan(at) : std::span<const uint8_t>{};
    return result;
}

std::vector<block> children_of(const block& parent)
{
    std::vector<block> children;
    std::span<const uint8_t> rest = parent.children;
    while (!rest.empty()) {
        std::optional<block> child = read_block(rest);
        if (!child) {
            break;
        }
        size_t length = u16(rest, 0);
        children.push_back(*child);
        // The stated length leaves out the padding before the next sibling. read_block refuses
        // lengths under 6, so each step moves at least 8 bytes and the loop ends.
        size_t next = aligned(length);
        rest = next < rest.size() ? rest.subspan(next) : std::span<const uint8_t>{};
    }
    return children;
}

std::string version_text(uint32_t high, uint32_t low)
{
    return std::to_string(high >> 16) + "." + std::to_string(high & 0xFFFF) + "." + std::to_string(low >> 16) + "." +
           std::to_string(low & 0xFFFF);
}

void collect_strings(const block& parent, int depth, version_info& info)
{
    if (depth > deepest_block) {
        return;
    }
    for (const block& child : children_of(parent)) {
        // A text block without children is an entry; anything else is taken for a level to descend
        // into.
        if (child.text && child.children.empty() && !child.key.empty()) {
            size_t at = 0;
            info.strings.emplace(child.key, narrow_text(child.value, at));
        } else {
            collect_strings(child, depth + 1, info);
        }
    }
}

}  // namespace

std::optional<version_info> read_version_resource(std::span<const uint8_t> data)
{
    std::optional<block> root = read_block(data);
    if (!root || root->key != "VS_VERSION_INFO") {
        return std::nullopt;
    }
    version_info info;
    constexpr uint32_t fixed_signature = 0xFEEF04BD;
    // A short or unsigned fixed part leaves both versions unset, and the strings are still read.
    if (root->value.size() >= 52 && u32(root->value, 0) == fixed_signature) {
        info.file_version = version_text(u32(root->value, 8), u32(root->value, 12));
        info.product_version = version_text(u32(root->value, 16), u32(root->value, 20));
    }
    for (const block& child : children_of(*root)) {
        if (child.key == "StringFileInfo") {
            collect_strings(child, 1, info);
        }
    }
    return info;
}

}  // namespace bench
