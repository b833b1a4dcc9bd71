// The render-node probe behind the web view's hardware-acceleration policy.
#include "app/shell/page/render_device.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace shell {
namespace {

namespace fs = std::filesystem;

// Drivers that offer a render node but no rendering hardware behind it.
constexpr std::array<std::string_view, 1> kVirtualDrivers{"vgem"};

bool software_rendering_forced() {
    const char* value = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    return value != nullptr && *value != '\0' && std::string_view(value) != "0" && std::string_view(value) != "false";
}

bool can_open_for_rendering(const fs::path& node) {
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool driven_by_virtual_driver(const fs::path& drm_sysfs, const std::string& node_name) {
    std::error_code error;
    const fs::path driver = fs::read_symlink(drm_sysfs / node_name / "device" / "driver", error);
    if (error) return false;
    const std::string name = driver.filename().string();
    for (const auto virtual_driver : kVirtualDrivers) {
        if (name == virtual_driver) return true;
    }
    return false;
}

}  // namespace

bool has_hardware_renderer(const RenderDeviceRoots& roots) {
    if (software_rendering_forced()) return false;
    std::error_code error;
    for (fs::directory_iterator it(roots.dri, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with("renderD")) continue;
        if (driven_by_virtual_driver(roots.drm_sysfs, name)) continue;
        if (can_open_for_rendering(it->path())) return true;
    }
    return false;
}

}  // namespace shell
