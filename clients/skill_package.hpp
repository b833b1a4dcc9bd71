// The image-generation skill package: its two files rendered from the templates embedded
// at build time (clients/skill), filled with the gateway, the API key and the script's
// own path, and written into a skill directory.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace clients::skill_package {

// Directory names of the package inside a client's skills root: the current one and the
// one an older release used, which install and removal clean up.
inline constexpr std::string_view kSkillDirName = "ai-image-generator";
inline constexpr std::string_view kLegacySkillDirName = "zarvo-image";

struct SkillFiles {
    std::string skill_markdown;   // SKILL.md
    std::string generate_script;  // scripts/generate.py
};

// Every trailing "/" removed.
[[nodiscard]] std::string gateway_base(std::string_view gateway_url);

// The two files for a package living in `skill_dir`. Values are escaped for the place
// they land in (a Python string, a POSIX or PowerShell single-quoted word), so a key,
// address or home folder can never change what the script or the documented commands do.
[[nodiscard]] SkillFiles render_skill_files(const std::filesystem::path& skill_dir, std::string_view gateway_url,
                                            std::string_view api_key);

// Creates `skill_dir`/scripts and writes both files, replacing earlier ones. New files
// are readable by their owner only, since both carry the API key. Answers the skill
// directory as text.
[[nodiscard]] std::expected<std::string, std::string> write_skill_to_dir(const std::filesystem::path& skill_dir,
                                                                         std::string_view gateway_url,
                                                                         std::string_view api_key);

}  // namespace clients::skill_package
