// user-dirs.dirs is written by xdg-user-dirs-update as shell assignments of one form:
// XDG_NAME_DIR="$HOME/sub/folder" or an absolute path in double quotes. That form is read
// here; anything else falls back to ~/Downloads, as xdg-user-dir does.
#include "clients/io/user_dirs.hpp"

#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

#include "clients/io/environment.hpp"
#include "clients/io/text.hpp"

namespace fs = std::filesystem;

namespace clients::user_dirs {
namespace {

std::optional<fs::path> configured_download_folder(const fs::path& home) {
    const fs::path config_home = environment_path("XDG_CONFIG_HOME").value_or(home / ".config");
    std::ifstream in(config_home / "user-dirs.dirs");
    std::string line;
    constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=";
    while (std::getline(in, line)) {
        std::string_view text = trim(line);
        if (!text.starts_with(kKey)) continue;
        text.remove_prefix(kKey.size());
        if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
        text = text.substr(1, text.size() - 2);
        std::string value;
        // Inside the quotes a backslash only escapes the next character.
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size()) ++i;
            value += text[i];
        }
        constexpr std::string_view kHome = "$HOME";
        if (value.starts_with(kHome) && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
            const std::string rest = value.substr(kHome.size());
            // "$HOME/" alone means the home itself, which the desktop uses to say "no folder".
            if (rest.find_first_not_of('/') == std::string::npos) return std::nullopt;
            return home / fs::path(rest).relative_path();
        }
        if (!value.empty() && value.front() == '/') return fs::path(value).lexically_normal();
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

fs::path download_folder(const fs::path& home) {
    return configured_download_folder(home).value_or(home / "Downloads");
}

std::expected<fs::path, std::string> ensure_download_folder(const fs::path& home) {
    const fs::path folder = download_folder(home);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return std::unexpected(error.message());
    return folder;
}

}  // namespace clients::user_dirs
