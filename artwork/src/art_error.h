#pragma once

#include <stdexcept>
#include <string>

namespace art {

// A request the generator cannot fulfil: a missing font, a module without
// the element a bitmap belongs to, a size that does not match the module.
class art_error : public std::runtime_error {
public:
    explicit art_error(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace art
