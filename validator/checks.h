#pragma once

// The checks `validate` runs on a module, in the order it runs them.
#include "check_result.h"
#include "pe_image.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace validator {

class loaded_module;

// What every check may use, prepared once per worker and shared by the
// checks that run in it.
class check_context {
public:
    check_context(std::filesystem::path module_file, uint64_t seed, std::filesystem::path sound_stand_in,
                  int walk_steps, std::function<void(const std::string&)> on_step);

    const std::filesystem::path& module_file() const { return module_file_; }
    uint64_t seed() const { return seed_; }
    const std::filesystem::path& sound_stand_in() const { return sound_stand_in_; }
    int walk_steps() const { return walk_steps_; }
    // Tells the parent what is being done now, so that a crash or a hang
    // is reported with the step it happened in.
    void step(const std::string& what) const { on_step_(what); }

    // The file read as a PE image: empty, with the reason, when it is none.
    const module_file::pe_image* pe(std::string& why);
    bool native_module() const;  // an ELF shared object of the native build

    // Whether the host loads the module; empty when it does, else why not.
    const std::string& module_problem();
    // Whether it loads and its chain and mouse list can be walked.
    const std::string& load_problem();

private:
    std::filesystem::path module_file_;
    uint64_t seed_;
    std::filesystem::path sound_stand_in_;
    int walk_steps_;
    std::function<void(const std::string&)> on_step_;
    std::optional<std::optional<module_file::pe_image>> pe_;
    std::string pe_problem_;
    bool refused_before_loading_ = false;
    std::optional<std::string> module_problem_;
    std::optional<std::string> load_problem_;
};

enum class check_needs { file, module, loaded_module };

struct check_definition {
    const char* name;
    const char* summary;  // one line for --list
    check_needs needs;
    check_result (*run)(check_context& context);
};

const std::vector<check_definition>& all_checks();
const check_definition* find_check(const std::string& name);

// Does a --only/--skip pattern select this check? A pattern is a check's
// name, a group ("records" selects every "records.*" check) or a name with
// '*' wildcards.
bool pattern_selects(const std::string& pattern, const std::string& check_name);

// The checks of each part, defined beside their code.
std::vector<check_definition> boundary_checks();
std::vector<check_definition> record_checks();
std::vector<check_definition> entry_point_checks();
std::vector<check_definition> lifecycle_checks();
std::vector<check_definition> lifecycle_loading_checks();
std::vector<check_definition> hostile_checks();

// Runs one check with the prerequisites it needs; exceptions become failures.
check_result run_check(const check_definition& check, check_context& context);

}  // namespace validator
