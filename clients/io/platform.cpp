// Argument vectors of the platform's tools, and the detached start of the opener.
#include "clients/io/platform.hpp"

#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "clients/io/child_process.hpp"

namespace fs = std::filesystem;

namespace clients::platform {
namespace {

std::string text(std::string_view view) { return std::string(view); }

bool is_directory(std::string_view target) {
    std::error_code ec;
    return fs::is_directory(fs::path(target), ec);
}

bool is_regular_file(std::string_view target) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(target), ec);
}

bool is_desktop_launcher(std::string_view target) {
    return target.ends_with(".desktop") && is_regular_file(target);
}

std::string own_user_id() { return std::to_string(::geteuid()); }

}  // namespace

std::vector<std::string> opener_command(std::string_view target, Platform platform) {
    return {text(tools(platform).opener), text(target)};
}

std::vector<std::string> application_command(std::string_view target, Platform platform) {
    if (platform == Platform::MacOS) return {text(kMacOsTools.launcher), "-a", text(target)};
    // A .desktop file is started as the application it describes; anything else (a
    // directory, an .app folder copied over) is shown by the opener.
    if (is_desktop_launcher(target)) return {text(kLinuxTools.launcher), "launch", text(target)};
    return opener_command(target, platform);
}

std::vector<std::string> stop_command(std::string_view pattern, Platform platform) {
    // procps' "-A" spares this program and its ancestors: their command lines may hold a
    // client's name (`zarvo-ai invoke launch_client_app {"clientId":"codex"}`, a wrapping
    // shell), and the stop must not end the caller that asked for it.
    // "-U" keeps it to the user's own processes: another account's program named like a
    // client is none of ours to stop.
    if (platform == Platform::Linux) {
        return {text(kLinuxTools.stopper), "-U", own_user_id(), "-A", "-i", "-f", text(pattern)};
    }
    return {text(kMacOsTools.stopper), "-i", "-f", text(pattern)};
}

std::vector<std::string> probe_command(std::string_view pattern, Platform platform) {
    // The same ancestor exclusion as the stopper: `zarvo-ai invoke detect_installed_clients`
    // with a custom path naming a client would otherwise find itself running.
    // Only the user's own processes count as a running client.
    if (platform == Platform::Linux) {
        return {text(kLinuxTools.prober), "-U", own_user_id(), "-A", "-i", "-f", text(pattern)};
    }
    return {text(kMacOsTools.prober), "-i", "-f", text(pattern)};
}

std::vector<std::string> download_command(std::string_view output_path, std::string_view url, Platform platform) {
    // "--" ends curl's options, so an address can never be read as one.
    return {text(tools(platform).downloader), "-L", "-o", text(output_path), "--", text(url)};
}

std::string apple_picker_script(std::string_view client_name) {
    std::string escaped;
    for (char c : client_name) {
        if (c == '\\' || c == '"') escaped += '\\';
        escaped += c;
    }
    return "try\n"
           "set f to POSIX path of (choose file of type {\"app\"} with prompt \"请选择 " +
           escaped +
           " 的应用安装包 (.app)\")\n"
           "return f\n"
           "on error\n"
           "return \"\"\n"
           "end try";
}

std::vector<std::string> picker_command(std::string_view client_name, Platform platform) {
    if (platform == Platform::MacOS) return {text(kMacOsTools.picker), "-e", apple_picker_script(client_name)};
    // zenity keeps the same contract as the script: the chosen path on standard output,
    // nothing when the user cancels. Plain executables have no extension, so the second
    // filter lets the user pick any file.
    return {text(kLinuxTools.picker), "--file-selection", "--title=请选择 " + text(client_name) + " 的应用程序",
            "--file-filter=应用程序 | *.desktop *.AppImage", "--file-filter=所有文件 | *"};
}

bool is_application_target(std::string_view target, Platform platform) {
    if (target.ends_with(".app") || is_directory(target)) return true;
    return platform == Platform::Linux && is_desktop_launcher(target);
}

std::expected<void, std::string> refuse_option_like(std::string_view target) {
    if (target.starts_with("-")) {
        return std::unexpected("以 \"-\" 开头的目标会被当作命令选项，已拒绝: " + text(target));
    }
    return {};
}

std::expected<void, std::string> open_target(std::string_view target) {
    if (auto refused = refuse_option_like(target); !refused) return refused;
    return start_detached(opener_command(target));
}

std::expected<void, std::string> open_application(std::string_view target) {
    if (auto refused = refuse_option_like(target); !refused) return refused;
    return start_detached(application_command(target));
}

}  // namespace clients::platform
