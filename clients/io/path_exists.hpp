// Whether something is at a path, following links; any error (no permission, a dangling
// link, a name too long) counts as nothing there.
#pragma once

#include <filesystem>

namespace clients {

[[nodiscard]] bool path_exists(const std::filesystem::path& path);

}  // namespace clients
