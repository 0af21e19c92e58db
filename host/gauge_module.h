#pragma once

#include "gauge_records.h"
#include "module_library.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace standin {

// One loaded module file: its two exported records, read by name, and the
// host's panel table written into its import table.
class gauge_module {
public:
    explicit gauge_module(const std::filesystem::path& file);
    ~gauge_module();
    gauge_module(const gauge_module&) = delete;
    gauge_module& operator=(const gauge_module&) = delete;

    GAUGE_LINKAGE& linkage() const { return *linkage_; }
    GAUGE_IMPORT_TABLE& import_table() const { return *import_table_; }
    // The import table as the file held it, before the host filled it.
    const GAUGE_IMPORT_TABLE& import_table_at_load() const { return import_table_at_load_; }
    GAUGEHDR& header() const { return *linkage_->gauge_headers[0]; }
    std::string gauge_name() const;
    const std::filesystem::path& file() const { return library_->file(); }
    const module_library& library() const { return *library_; }

    // The named variables this module has registered and not withdrawn.
    std::vector<std::string> registered_names() const;

private:
    std::unique_ptr<module_library> library_;
    GAUGE_LINKAGE* linkage_ = nullptr;
    GAUGE_IMPORT_TABLE* import_table_ = nullptr;
    GAUGE_IMPORT_TABLE import_table_at_load_{};
};

}  // namespace standin
