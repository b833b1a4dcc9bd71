// Environment lookups with empty values treated as unset.
#include "clients/io/environment.hpp"

#include <cstdlib>

namespace clients {

std::optional<std::string> environment_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

std::optional<std::filesystem::path> environment_path(const char* name) {
    return environment_value(name).transform([](std::string value) { return std::filesystem::path(value); });
}

}  // namespace clients
