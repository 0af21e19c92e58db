/*
 * Finds checks by name or pattern and runs them against one module, after working out how far that
 * module can be used. The context answers in stages: whether the file reads as a PE image, whether
 * the host loads it, and whether its records can be walked, each later stage asking the earlier
 * one first. The answers are worked out on first demand and kept, so the checks that share a
 * context share them too. run_check asks for the stage a check needs and skips the check, with the
 * stored reason, when that stage failed.
 */
#include "checks.h"

#include "host_error.h"
#include "module_file_check.h"
#include "loaded_module.h"

#include <chrono>
#include <fstream>

namespace validator {

check_context::check_context(std::filesystem::path module_file, uint64_t seed, std::filesystem::path sound_stand_in,
                             int walk_steps, std::function<void(const std::string&)> on_step)
    : module_file_(std::move(module_file)),
      seed_(seed),
      sound_stand_in_(std::move(sound_stand_in)),
      walk_steps_(walk_steps),
      on_step_(std::move(on_step))
{
}

// The outer optional tells whether the file was tried, the inner one whether it gave an image. The
// pointer leads into this context and lives no longer than it; on success the reason comes back
// empty.
const module_file::pe_image* check_context::pe(std::string& why)
{
    if (!pe_) {
        try {
            pe_.emplace(module_file::pe_image::from_file(module_file_));
            // A file the loader must not be given is no image to look into either.
            if (std::string fault = module_file::module_image_fault(**pe_); !fault.empty()) {
                // Drops the parsed image but leaves the outer optional filled, so the file is not
                // read again. The fault text is a string of its own and outlives the image.
                pe_.emplace(std::nullopt);
                const std::string cut_short = "size: ";
                // A fault "size: too short" becomes "too short; not loaded"; other faults get the
                // longer prefix.
                pe_problem_ = fault.starts_with(cut_short)
                                  ? fault.substr(cut_short.size()) + "; not loaded"
                                  : "a damaged module file, refused before loading: " + fault;
                // Set here and not in the handler below: a file that merely fails to parse still
                // goes to the loader, whose own message is then reported.
                refused_before_loading_ = true;
            }
        } catch (const module_file::pe_error& error) {
            pe_.emplace(std::nullopt);
            pe_problem_ = error.what();
        }
    }
    why = pe_problem_;
    return pe_->has_value() ? &**pe_ : nullptr;
}

bool check_context::native_module() const
{
    // A missing file, or one shorter than four bytes, leaves the stream failed and so counts as
    // not native.
    std::ifstream in(module_file_, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    return in && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

const std::string& check_context::module_problem()
{
    if (!module_problem_) {
        std::string why;
        // The order matters: pe() sets refused_before_loading_, so the flag is read after the
        // call. An ELF file skips the PE stage altogether.
        if (!native_module() && pe(why) == nullptr && refused_before_loading_) {
            module_problem_ = why;
            return *module_problem_;
        }
        try {
            // Built only to see whether the constructor throws. The empty string stored next means
            // success, unlike an unset optional, which means not tried yet.
            standin::gauge_module module(module_file_);
            module_problem_ = "";
        } catch (const std::exception& error) {
            module_problem_ = error.what();
        }
    }
    return *module_problem_;
}

const std::string& check_context::load_problem()
{
    // A module that does not load passes its reason on, and no walk is attempted.
    if (!module_problem().empty()) {
        return module_problem();
    }
    if (!load_problem_) {
        try {
            loaded_module loaded(module_file_);
            load_problem_ = "";
        } catch (const std::exception& error) {
            load_problem_ = error.what();
        }
    }
    return *load_problem_;
}

const std::vector<check_definition>& all_checks()
{
    // Built on the first call and not changed afterwards, so pointers from find_check stay valid.
    // The order of the parts is the order of the list.
    static const std::vector<check_definition> checks = [] {
        std::vector<check_definition> all;
        for (auto part : {boundary_checks, record_checks, entry_point_checks, lifecycle_checks, lifecycle_loading_checks,
                          hostile_checks}) {
            for (const check_definition& check : part()) {
                all.push_back(check);
            }
        }
        return all;
    }();
    return checks;
}

const check_definition* find_check(const std::string& name)
{
    for (const check_definition& check : all_checks()) {
        if (name == check.name) {
            return &check;
        }
    }
    return nullptr;
}

namespace {
bool glob_matches(const char* pattern, const char* text)
{
    if (*pattern == '\0') {
        return *text == '\0';
    }
    if (*pattern == '*') {
        // Tries each remaining suffix, the empty one included, since the match is tested before
        // the end of the text: "a*c" on "abc" fails at "bc" and succeeds at "c".
        for (const char* rest = text;; ++rest) {
            if (glob_matches(pattern + 1, rest)) {
                return true;
            }
            if (*rest == '\0') {
                return false;
            }
        }
    }
    return *text != '\0' && (*pattern == '?' || *pattern == *text) && glob_matches(pattern + 1, text + 1);
}
}  // namespace

bool pattern_selects(const std::string& pattern, const std::string& check_name)
{
    if (pattern == check_name) {
        return true;
    }
    // The dot must follow the group name: "records" selects "records.calibration" but not
    // "recordsets.size".
    if (check_name.size() > pattern.size() && check_name.compare(0, pattern.size(), pattern) == 0 &&
        check_name[pattern.size()] == '.') {
        return true;
    }
    return glob_matches(pattern.c_str(), check_name.c_str());
}

check_result run_check(const check_definition& check, check_context& context)
{
    auto start = std::chrono::steady_clock::now();
    check_result result;
    try {
        // The stages are asked inside the try and after the clock started, so the check that first
        // needs one carries the time of its loading.
        if (check.needs == check_needs::module && !context.module_problem().empty()) {
            result.name = check.name;
            result.status = check_status::skipped;
            result.message = "needs a module the host can load: " + context.module_problem();
        } else if (check.needs == check_needs::loaded_module && !context.load_problem().empty()) {
            result.name = check.name;
            result.status = check_status::skipped;
            result.message = "needs a module whose records the host can walk: " + context.load_problem();
        } else {
            result = check.run(context);
            result.name = check.name;
        }
    } catch (const std::exception& error) {
        result.name = check.name;
        result.status = check_status::fail;
        result.message = error.what();
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

}  // namespace validator
