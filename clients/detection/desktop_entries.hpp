// Linux launchers for the shortcut step of detection: the desktop entry files directly in
// the XDG application folders (Flatpak and Snap export theirs there too) and on the
// desktop, and whether an entry counts as a client's launcher, read with GLib's key-file
// parser. On macOS the step stays inert: bundles are reported as standard places.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "clients/detection/detection_helpers.hpp"

namespace clients::desktop_entries {

// The `*.desktop` regular files directly in $XDG_DATA_HOME/applications, each
// $XDG_DATA_DIRS folder's applications (the usual defaults when unset; empty and relative
// entries ignored) and the desktop folder, as (lower-cased file name, full path): folder by
// folder, by file name within a folder. An application folder's entry hides an entry of
// the same name in a later one, as the desktop itself does.
[[nodiscard]] std::vector<AppBundleEntry> list_launchers();

// An application entry with a name, neither hidden nor kept off menus, whose Exec does not
// start a command-line tool (`is_cli_or_bin_path`). Unreadable or malformed entries do not
// count.
[[nodiscard]] bool counts_as_client_launcher(const std::filesystem::path& entry);

// The program an Exec line starts: past `env` and its assignments, the application id of
// `flatpak run`, the snap name of a /snap/bin launcher; the text itself when it cannot be
// split into words.
[[nodiscard]] std::string launched_program(std::string_view exec);

}  // namespace clients::desktop_entries
