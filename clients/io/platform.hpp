// The thin platform layer: which of the machine's own tools open addresses and files,
// launch applications, stop processes, download and show the file picker, and the exact
// argument vectors they get. This machine runs the Linux column; the macOS column of the
// same seam is kept beside it so the two can be compared and tested side by side.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace clients::platform {

enum class Platform { Linux, MacOS };

#if defined(__APPLE__)
inline constexpr Platform kHost = Platform::MacOS;
#else
inline constexpr Platform kHost = Platform::Linux;
#endif

struct ToolNames {
    std::string_view opener;      // addresses, files and folders
    std::string_view launcher;    // application launchers (a .desktop file / an .app bundle)
    std::string_view stopper;     // stops processes by a pattern of their command line
    std::string_view prober;      // tells whether a process with such a command line runs
    std::string_view downloader;  // fetches a URL into a file
    std::string_view picker;      // shows the system file picker
};

// Debian's own `open` is a different program (openvt): never call it on Linux.
inline constexpr ToolNames kLinuxTools{"xdg-open", "gio", "pkill", "pgrep", "curl", "zenity"};
inline constexpr ToolNames kMacOsTools{"open", "open", "pkill", "pgrep", "curl", "osascript"};

[[nodiscard]] constexpr const ToolNames& tools(Platform platform = kHost) {
    return platform == Platform::MacOS ? kMacOsTools : kLinuxTools;
}

// What detection can learn from the host: where running programs' paths come from, what
// counts as a client's shortcut, and whether a running client's application can be traced.
struct DetectionTraits {
    // `ps -eo comm` prints each process's full executable path (macOS). Elsewhere it prints
    // bare names cut to 15 characters, and the paths come from the process table instead.
    bool ps_lists_executable_paths;
    // Desktop launchers count as a client's shortcut (XDG entries). On macOS the bundles in
    // /Applications are reported through their standard places instead.
    bool launchers_are_shortcuts;
    // A running client's application can be traced from its process's ancestors and
    // executable (the process table); without it only the running bundle is looked for.
    bool traces_running_applications;
    // An address route ("codex://") counts only when the desktop has a handler for the
    // scheme: a Linux desktop opens an unhandled address silently into nothing.
    bool address_route_needs_handler;
    // The user's processes can be read in-process (/proc): probes and stops match command
    // lines themselves. Without it each probe starts `pgrep` and each stop `pkill`.
    bool reads_process_table;
};

inline constexpr DetectionTraits kLinuxDetection{false, true, true, true, true};
inline constexpr DetectionTraits kMacOsDetection{true, false, false, false, false};

[[nodiscard]] constexpr const DetectionTraits& detection_traits(Platform platform = kHost) {
    return platform == Platform::MacOS ? kMacOsDetection : kLinuxDetection;
}

// Argument vectors. Every item reaches the tool as one argument; nothing goes through a shell.
[[nodiscard]] std::vector<std::string> opener_command(std::string_view target, Platform platform = kHost);
[[nodiscard]] std::vector<std::string> application_command(std::string_view target, Platform platform = kHost);
[[nodiscard]] std::vector<std::string> stop_command(std::string_view pattern, Platform platform = kHost);
[[nodiscard]] std::vector<std::string> probe_command(std::string_view pattern, Platform platform = kHost);
[[nodiscard]] std::vector<std::string> download_command(std::string_view output_path, std::string_view url,
                                                        Platform platform = kHost);
[[nodiscard]] std::vector<std::string> picker_command(std::string_view client_name, Platform platform = kHost);

// The AppleScript of the macOS picker: the client name is escaped so that it stays inside
// the script's string literal.
[[nodiscard]] std::string apple_picker_script(std::string_view client_name);

// True when the target is opened as an application rather than started directly: an
// ".app" bundle or any directory, and on Linux also a ".desktop" launcher file.
[[nodiscard]] bool is_application_target(std::string_view target, Platform platform = kHost);

// Text handed to the opener must never read as one of its options.
[[nodiscard]] std::expected<void, std::string> refuse_option_like(std::string_view target);

// Start the opener or the launcher without waiting. The error is the reason the tool could
// not be started (or why the target was refused).
[[nodiscard]] std::expected<void, std::string> open_target(std::string_view target);
[[nodiscard]] std::expected<void, std::string> open_application(std::string_view target);

}  // namespace clients::platform
