// Drives one gauge module (the file named by GAUGE_FUZZ_MODULE) through a
// sequence the fuzzer chooses: services in any order, any service id,
// variable values as raw 64-bit patterns, clicks, writes to published names,
// the sound library appearing and vanishing. Each input is one gauge's life
// in a module loaded once for the whole run (libFuzzer cannot follow an
// instrumented module that is unloaded), so module state carries over from
// input to input as it does in a long-running host. A crash, a sanitizer
// report or a text past its buffer is a finding.
#include "host_state_checks.h"
#include "loaded_module.h"
#include "sound_library_placement.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct fuzz_setup {
    std::filesystem::path module;
    std::unique_ptr<validator::loaded_module> loaded;
    std::vector<int32_t> tokens;
    std::unique_ptr<standin::sound_library_placement> sound;
};

fuzz_setup* setup;

// Reads the input front to back; past its end every read gives zeros.
class input_reader {
public:
    input_reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    template <typename T>
    T value()
    {
        T out{};
        uint8_t bytes[sizeof(T)] = {};
        for (uint8_t& b : bytes) {
            b = byte();
        }
        std::memcpy(&out, bytes, sizeof out);
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void check_texts(const std::vector<standin::element_state>& drawn, uint32_t buffer)
{
    for (size_t i = 0; i < drawn.size(); ++i) {
        if (drawn[i].text_overrun_bytes != 0) {
            std::fprintf(stderr, "element %zu wrote %zu bytes past its %u-byte text buffer\n", i,
                         drawn[i].text_overrun_bytes, buffer);
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* module = std::getenv("GAUGE_FUZZ_MODULE");
    if (module == nullptr) {
        std::fprintf(stderr, "module_fuzz: set GAUGE_FUZZ_MODULE to the module file to fuzz\n");
        std::exit(2);
    }
    setup = new fuzz_setup;
    setup->module = std::filesystem::absolute(module);
    const char* sound = std::getenv("GAUGE_FUZZ_SOUND");
    const std::filesystem::path sound_stand_in =
        std::filesystem::absolute(sound != nullptr ? sound : GAUGE_SOUND_STAND_IN);
    // The sound library is placed in and taken from this directory: the one
    // the caller made (GAUGE_FUZZ_SCRATCH, removed by it however the run
    // ends), or one of our own, removed when the run ends normally.
    const char* given_scratch = std::getenv("GAUGE_FUZZ_SCRATCH");
    std::filesystem::path scratch =
        given_scratch != nullptr
            ? std::filesystem::path(given_scratch)
            : std::filesystem::temp_directory_path() /
                  ("module-fuzz-" + std::to_string(static_cast<long>(
                                        std::hash<std::string>{}(setup->module.string()) % 1000000)));
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);
    if (given_scratch == nullptr) {
        static std::filesystem::path own_scratch = scratch;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::current_path(own_scratch.parent_path(), ignored);
            std::filesystem::remove_all(own_scratch, ignored);
        });
    }
    setup->sound = std::make_unique<standin::sound_library_placement>(sound_stand_in, std::filesystem::current_path());
    setup->loaded = std::make_unique<validator::loaded_module>(setup->module);
    setup->tokens = validator::discover_tokens(*setup->loaded).all();
    setup->tokens.push_back(0x7fffffff);  // a token the module does not read
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    validator::fresh_host();
    input_reader input(data, size);
    validator::loaded_module* loaded = setup->loaded.get();
    auto gauge = loaded->create_gauge();
    std::vector<standin::element_state> drawn;
    for (int steps = 0; input.more() && steps < 400; ++steps) {
        switch (input.byte() % 11) {
        case 0:
            loaded->service(*gauge, PANEL_SERVICE_PRE_INSTALL, "install");
            break;
        case 1:
            loaded->service(*gauge, PANEL_SERVICE_PRE_INITIALIZE, "initialise");
            break;
        case 2:
            loaded->service(*gauge, PANEL_SERVICE_PRE_UPDATE, "update");
            break;
        case 3: {
            uint32_t buffer = 1 + input.byte() % 64;
            drawn = loaded->draw(*gauge, buffer);
            check_texts(drawn, buffer);
            break;
        }
        case 4:
            loaded->service(*gauge, PANEL_SERVICE_PRE_KILL, "kill");
            break;
        case 5: {
            int32_t token = setup->tokens[input.byte() % setup->tokens.size()];
            standin::panel_host::get().set_variable(token, input.value<double>());
            break;
        }
        case 6:
            if (!loaded->child_areas().empty()) {
                loaded->click_area(input.byte() % loaded->child_areas().size());
            }
            break;
        case 7:
            loaded->service(*gauge, input.value<int32_t>(), "any service id");
            break;
        case 8: {
            uint32_t word = input.value<uint32_t>();
            for (const auto& variable : standin::panel_host::get().named_variables()) {
                standin::panel_host::get().write_named(variable.name, word);
            }
            break;
        }
        case 9:
            if (input.byte() % 2 == 0) {
                setup->sound->place();
            } else {
                setup->sound->take_away();
            }
            break;
        case 10:
            gauge = loaded->create_gauge();
            break;
        }
    }
    // End as a host ends: the kill gives back what the gauge bound, so that
    // the next input starts from the same place.
    loaded->service(*gauge, PANEL_SERVICE_PRE_KILL, "kill");
    setup->sound->take_away();
    return 0;
}
