// The one existence check of the core, never throwing.
#include "clients/io/path_exists.hpp"

#include <system_error>

namespace clients {

bool path_exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::status(path, error)) && !error;
}

}  // namespace clients
