// The GPU probe that picks the web view's rendering path, on made-up device and driver
// folders: a usable render node of a real driver counts; no node, a node that cannot be
// opened, a virtual driver's node or Mesa told to render in software don't.
#include <gtest/gtest.h>

#include "app/shell/page/render_device.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using shell::has_hardware_renderer;

struct Node {
    std::string name;
    std::string driver;  // empty: no driver link in sysfs
    bool openable = true;
};

struct Case {
    std::string label;
    std::vector<Node> nodes;
    std::optional<std::string> software_variable;
    bool expected;
};

TEST(RenderDevice, CountsOnlyOpenableNodesOfRealDrivers) {
    const std::vector<Case> cases{
        {"no device nodes", {}, std::nullopt, false},
        {"display node only", {{"card0", "i915"}}, std::nullopt, false},
        {"render node of a GPU", {{"card0", "i915"}, {"renderD128", "i915"}}, std::nullopt, true},
        {"render node without a sysfs entry", {{"renderD128", ""}}, std::nullopt, true},
        {"virtual GEM node", {{"renderD128", "vgem"}}, std::nullopt, false},
        {"virtual node beside a GPU", {{"renderD128", "vgem"}, {"renderD129", "amdgpu"}}, std::nullopt, true},
        {"node that cannot be opened", {{"renderD128", "i915", false}}, std::nullopt, false},
        {"software rendering asked for", {{"renderD128", "i915"}}, "1", false},
        {"software rendering switched off", {{"renderD128", "i915"}}, "0", true},
        {"software variable empty", {{"renderD128", "i915"}}, "", true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        testing_support::TempDir root;
        const shell::RenderDeviceRoots roots{root.path() / "dev" / "dri", root.path() / "sys" / "class" / "drm"};
        fs::create_directories(roots.dri);
        for (const auto& node : test.nodes) {
            if (node.openable) {
                testing_support::write_file(roots.dri / node.name, "");
            } else {
                // A node gone between listing and opening: a link to nothing.
                fs::create_symlink(root.path() / "gone", roots.dri / node.name);
            }
            if (!node.driver.empty()) {
                const fs::path driver_dir = root.path() / "sys" / "bus" / "drivers" / node.driver;
                fs::create_directories(driver_dir);
                fs::create_directories(roots.drm_sysfs / node.name / "device");
                fs::create_symlink(driver_dir, roots.drm_sysfs / node.name / "device" / "driver");
            }
        }
        testing_support::ScopedEnv software("LIBGL_ALWAYS_SOFTWARE", test.software_variable);
        EXPECT_EQ(has_hardware_renderer(roots), test.expected);
    }
}

TEST(RenderDevice, MissingDeviceFolderMeansNoGpu) {
    testing_support::TempDir root;
    testing_support::ScopedEnv software("LIBGL_ALWAYS_SOFTWARE", std::nullopt);
    EXPECT_FALSE(has_hardware_renderer({root.path() / "no-dri", root.path() / "no-sysfs"}));
}

}  // namespace
