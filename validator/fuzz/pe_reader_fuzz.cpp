// Feeds any bytes to the PE reader: every directory is read to its end or
// refused with module_file::pe_error; a read past the data is a finding.
#include "pe_image.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        module_file::pe_image image(std::vector<uint8_t>(data, data + size));
        try {
            image.export_library_name();
            image.exports();
        } catch (const module_file::pe_error&) {
        }
        try {
            image.imports();
        } catch (const module_file::pe_error&) {
        }
        try {
            for (const module_file::pe_resource& resource : image.resources()) {
                std::string why;
                module_file::read_bitmap_shape(resource.data, why);
            }
        } catch (const module_file::pe_error&) {
        }
    } catch (const module_file::pe_error&) {
    }
    return 0;
}
