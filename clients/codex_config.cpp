// Codex's folder, and the lenient and strict reads of its config.toml.
#include "clients/codex_config.hpp"

#include <system_error>

#include "clients/io/atomic_file.hpp"
#include "clients/io/home_dir.hpp"
#include "clients/io/toml_writer.hpp"

namespace clients::codex_config {

namespace fs = std::filesystem;

std::expected<fs::path, std::string> ensure_codex_dir() {
    auto home = home_or_error();
    if (!home) return std::unexpected(home.error());
    fs::path dir = *home / ".codex";
    std::error_code error;
    fs::create_directories(dir, error);
    if (error) return std::unexpected("创建 .codex 目录失败: " + error.message());
    return dir;
}

toml::table read_leniently(const fs::path& path) {
    auto text = atomic_file::read_whole_file(path);
    if (!text) return {};
    return toml_writer::parse(*text).value_or(toml::table{});
}

std::expected<toml::table, std::string> read_strictly(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(path, error)) return toml::table{};
    auto text = atomic_file::read_whole_file(path);
    if (!text) return std::unexpected("读取 config.toml 失败，未做任何修改: " + text.error());
    auto parsed = toml_writer::parse(*text);
    if (!parsed) return std::unexpected(std::string("config.toml 不是有效的 TOML，为保护现有设置未做任何修改"));
    return std::move(*parsed);
}

}  // namespace clients::codex_config
