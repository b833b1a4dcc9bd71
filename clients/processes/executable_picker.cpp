// The picker runs the platform's chooser tool and takes the path it prints.
#include "clients/processes/executable_picker.hpp"

#include "clients/io/child_process.hpp"
#include "clients/io/path_exists.hpp"
#include "clients/io/platform.hpp"
#include "clients/io/text.hpp"

namespace clients::processes {

std::expected<std::optional<std::string>, std::string> pick_client_executable(std::string_view client_name) {
    // The picker stays open until the user chooses or cancels; its exit status says nothing
    // more than its output does.
    auto picked = run_tool(platform::picker_command(client_name));
    if (!picked) return std::unexpected("打开系统文件选择框失败: " + picked.error());
    std::string path(trim(utf8_lossy(picked->standard_output)));
    if (path.empty() || !path_exists(path)) return std::optional<std::string>{};
    return std::optional<std::string>{std::move(path)};
}

}  // namespace clients::processes
