#pragma once

#include <filesystem>
#include <string>

namespace standin {

// Where scratch folders are made when their maker names no parent: the
// system's temporary folder, or a folder a parent process made for one
// worker and removes however the worker ends.
void set_scratch_root(const std::filesystem::path& root);
std::filesystem::path scratch_root();

// A fresh, empty folder that is the working directory while it lives, and
// on Windows a folder of the library search too: a module's
// LoadLibraryA("GaugeSound") finds there what is placed there. Named after
// the process, so that programs running side by side keep apart; removed
// with everything in it when it goes, and the working directory restored.
class scratch_folder {
public:
    // `parent` empty: the scratch root.
    explicit scratch_folder(const std::string& name_prefix, const std::filesystem::path& parent = {});
    ~scratch_folder();
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
#if defined(_WIN32)
    void* search_cookie_ = nullptr;  // the folder's entry in the library search
#endif
};

}  // namespace standin
