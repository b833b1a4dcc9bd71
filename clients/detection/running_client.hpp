// Capture of a client the user has just started by hand: the application file of its
// running process, which the page then stores as the client's custom path. The macOS rule
// (an ".app" bundle in `ps`' command lines) comes first; on Linux the process's AppImage or
// executable follows.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/io/process_table.hpp"

namespace clients {

// The running client's application path, or none (also for an id outside the catalogue).
[[nodiscard]] std::optional<std::string> detect_running_client_process(std::string_view client_id);

// A bundle path ("…/Claude.app") in full command lines: each line holding "<bundle>.app" is
// cut after its first ".app" and unquoted; the first that exists. The lines come from the
// user's own processes (macOS: `ps`).
[[nodiscard]] std::optional<std::string> bundle_in_command_lines(const std::vector<std::string>& lines,
                                                                 std::string_view bundle);

// The Linux rule on its own: the first process, other than `own_line` (this program and
// its callers, whose command lines name the client), whose program (its executable path
// or the first item of its command line) holds the bundle name or a keyword in any letter
// case and is no command-line tool path. Its AppImage (`APPIMAGE` in its environment) when
// it runs from one, else the executable (or the program) that carries the name; either
// must exist.
[[nodiscard]] std::optional<std::string> find_running_application(std::string_view bundle_name,
                                                                  const std::vector<std::string_view>& keywords,
                                                                  const std::vector<int>& own_line,
                                                                  const std::filesystem::path& proc_root = kProcRoot);

}  // namespace clients
