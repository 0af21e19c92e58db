/*
 * Loads a module file, finds its two exported records, checks them and writes the host's panel
 * table into the import table, so that the module's panel calls reach the host. A file that fails
 * a check throws host_error before anything in it is changed.
 */
#include "gauge_module.h"

#include "host_error.h"
#include "loader_imports.h"
#include "panel_host.h"

namespace standin {

gauge_module::gauge_module(const std::filesystem::path& file) : library_(std::make_unique<module_library>(file))
{
    linkage_ = static_cast<GAUGE_LINKAGE*>(library_->symbol("Linkage"));
    import_table_ = static_cast<GAUGE_IMPORT_TABLE*>(library_->symbol("ImportTable"));
    if (linkage_ == nullptr || import_table_ == nullptr) {
        throw host_error(file.string() + ": not a gauge module: it must export the data symbols Linkage and ImportTable (" +
                         (linkage_ == nullptr ? "Linkage" : "ImportTable") + " is missing)");
    }
    if (linkage_->gauge_headers[0] == nullptr) {
        throw host_error(file.string() + ": Linkage lists no gauge header");
    }
    // Copied before the panel table is written below, which would otherwise hide what the file
    // held.
    import_table_at_load_ = *import_table_;
    if (import_table_->panels.id != IMPORT_ID_PANELS) {
        throw host_error(file.string() + ": ImportTable entry 1 has id " + std::to_string(import_table_->panels.id) +
                         ", expected 15 (0x0F)");
    }
    import_table_->panels.panels = panel_host::get().table();
    // Only the call trace needs it: a module whose imports cannot be routed
    // runs the same, its loader calls untraced.
    (void)route_loader_imports(library_->native_handle());
}

gauge_module::~gauge_module()
{
    // Runs while the library is still loaded: members are destroyed after this body, so the names
    // are withdrawn before the module's memory can go.
    panel_host::get().forget_names_of(this);
}

std::vector<std::string> gauge_module::registered_names() const
{
    return panel_host::get().names_registered_by(this);
}

std::string gauge_module::gauge_name() const
{
    const char* name = header().gauge_name;
    return name != nullptr ? name : "";
}

}  // namespace standin
