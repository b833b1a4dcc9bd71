// Whether this machine has a GPU the web view can draw with. Without one, WebKit's
// accelerated path runs Mesa's software rasteriser in the web process, which costs memory
// and start-up time and draws no faster than WebKit's own non-accelerated path.
#pragma once

#include <filesystem>

namespace shell {

struct RenderDeviceRoots {
    std::filesystem::path dri = "/dev/dri";             // the DRM device nodes
    std::filesystem::path drm_sysfs = "/sys/class/drm";  // their drivers
};

// True when a DRM render node of a real GPU can be opened for rendering and Mesa is not
// told to render in software (LIBGL_ALWAYS_SOFTWARE). Nodes of purely virtual drivers
// (vgem) don't count: Mesa falls back to software on them.
[[nodiscard]] bool has_hardware_renderer(const RenderDeviceRoots& roots = {});

}  // namespace shell
