// Lenient and strict reads of Codex's config.toml.
#include "clients/codex_config.hpp"

#include <system_error>

#include "clients/io/atomic_file.hpp"
#include "clients/io/toml_writer.hpp"

namespace clients::codex_config {

namespace fs = std::filesystem;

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
