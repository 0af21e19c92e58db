#pragma once

// What `validate` is asked to do, read from its command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace validator {

struct validate_options {
    std::vector<std::string> files;  // module files, or names looked up in the gauges folder
    std::string gauges_folder;       // empty: the gauges folder beside the program's
    bool json = false;
    std::string junit;
    uint64_t seed = 0;
    bool seed_given = false;
    std::vector<std::string> only;
    std::vector<std::string> skip;
    double timeout = 20.0;
    unsigned jobs = 0;
    int walk_steps = 2000;
    std::string sound_library;
    bool list = false;
    bool in_process = false;
    // What the validator passes to the workers it starts.
    bool worker = false;
    std::vector<std::string> worker_checks;
    std::string scratch_root;
    std::string report_channel;
};

// Reads the command line (argv[0] is "validate"). Returns the exit status
// when the command ends there: 0 after --help, 2 for a usage error.
std::optional<int> parse_validate_options(int argc, char** argv, validate_options& given);

// The checks --only and --skip leave, in the catalogue's order; on a
// pattern that names no check, or when none is left, `error` says so.
std::vector<std::string> selected_checks(const validate_options& given, std::string& error);

}  // namespace validator
