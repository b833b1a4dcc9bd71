// Filling the skill templates and writing the package. Placeholders are written
// {{NAME}} in the templates and replaced in one pass, so a value that happens to contain
// a placeholder is never expanded again.
#include "clients/skill/skill_package.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "clients/io/atomic_file.hpp"
#include "clients/skill/embedded_templates.hpp"
#include "clients/io/text.hpp"
#include "clients/snapshots/change_scope.hpp"

namespace clients::skill_package {
namespace {

namespace fs = std::filesystem;

using Placeholder = std::pair<std::string_view, std::string>;

std::string fill_template(std::string_view text, const std::vector<Placeholder>& values) {
    std::string out;
    out.reserve(text.size() + 256);
    size_t position = 0;
    while (position < text.size()) {
        size_t open = text.find("{{", position);
        if (open == std::string_view::npos) break;
        size_t close = text.find("}}", open + 2);
        if (close == std::string_view::npos) break;
        std::string_view name = text.substr(open + 2, close - open - 2);
        auto found = std::ranges::find(values, name, &Placeholder::first);
        out.append(text.substr(position, open - position));
        if (found == values.end()) {
            out.append(text.substr(open, close + 2 - open));  // not ours: leave it as written
        } else {
            out.append(found->second);
        }
        position = close + 2;
    }
    out.append(text.substr(position));
    return out;
}

// The inside of a Python double-quoted string: JSON's string escapes are all valid Python
// escapes, so the JSON form without its quotes is exactly that.
std::string python_string_body(std::string_view value) {
    std::string quoted =
        nlohmann::json(std::string(value)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return quoted.substr(1, quoted.size() - 2);
}

// The inside of a POSIX single-quoted word: a quote closes the word, adds an escaped
// quote and opens it again.
std::string shell_single_quoted_body(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out;
}

// The inside of a PowerShell single-quoted string: every kind of single quote that
// PowerShell accepts (ASCII and the typographic ones) is doubled.
std::string powershell_single_quoted_body(std::string_view value) {
    static constexpr std::array<std::string_view, 5> kQuotes = {"'", "\u2018", "\u2019", "\u201a", "\u201b"};
    std::string out;
    for (size_t i = 0; i < value.size();) {
        bool matched = false;
        for (std::string_view quote : kQuotes) {
            if (value.substr(i).starts_with(quote)) {
                out.append(quote).append(quote);
                i += quote.size();
                matched = true;
                break;
            }
        }
        if (!matched) out += value[i++];
    }
    return out;
}

// Scheme, host and port of the gateway: the image viewer lives on the same host.
std::string origin_of(std::string_view base) {
    size_t scheme_end = base.find("://");
    size_t host_start = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
    size_t host_end = base.find_first_of("/?#", host_start);
    return std::string(base.substr(0, host_end));
}

}  // namespace

std::string gateway_base(std::string_view gateway_url) {
    while (gateway_url.ends_with('/')) gateway_url.remove_suffix(1);
    return std::string(gateway_url);
}

SkillFiles render_skill_files(const fs::path& skill_dir, std::string_view gateway_url, std::string_view api_key) {
    const std::string base = gateway_base(gateway_url);
    std::string script_path = path_text(skill_dir / "scripts" / "generate.py");
    std::ranges::replace(script_path, '\\', '/');

    SkillFiles files;
    files.generate_script = fill_template(skill_templates::kGenerateScript, {{"GATEWAY_BASE", python_string_body(base)},
                                                                             {"API_KEY", python_string_body(api_key)}});
    files.skill_markdown = fill_template(skill_templates::kSkillMarkdown,
                                         {{"SCRIPT_PATH_SHELL", shell_single_quoted_body(script_path)},
                                          {"SCRIPT_PATH_POWERSHELL", powershell_single_quoted_body(script_path)},
                                          {"GATEWAY_BASE_SHELL", shell_single_quoted_body(base)},
                                          {"API_KEY_SHELL", shell_single_quoted_body(api_key)},
                                          {"GATEWAY_BASE_POWERSHELL", powershell_single_quoted_body(base)},
                                          {"API_KEY_POWERSHELL", powershell_single_quoted_body(api_key)},
                                          {"API_ORIGIN", origin_of(base)}});
    return files;
}

std::expected<std::string, std::string> write_skill_to_dir(const fs::path& skill_dir, std::string_view gateway_url,
                                                           std::string_view api_key) {
    std::error_code error;
    fs::create_directories(skill_dir / "scripts", error);
    if (error) return std::unexpected("创建技能目录失败 " + path_text(skill_dir) + ": " + error.message());

    SkillFiles files = render_skill_files(skill_dir, gateway_url, api_key);
    using atomic_file::NewFileAccess;
    for (const auto& [path, content] : {std::pair{skill_dir / "scripts" / "generate.py", &files.generate_script},
                                        std::pair{skill_dir / "SKILL.md", &files.skill_markdown}}) {
        if (auto recorded = snapshots::before_write(path, *content); !recorded) return std::unexpected(recorded.error());
    }
    if (auto written = atomic_file::replace_file(skill_dir / "scripts" / "generate.py", files.generate_script,
                                                 NewFileAccess::OwnerOnly);
        !written) {
        return std::unexpected("写入 generate.py 失败: " + written.error());
    }
    if (auto written =
            atomic_file::replace_file(skill_dir / "SKILL.md", files.skill_markdown, NewFileAccess::OwnerOnly);
        !written) {
        return std::unexpected("写入 SKILL.md 失败: " + written.error());
    }
    return path_text(skill_dir);
}

}  // namespace clients::skill_package
