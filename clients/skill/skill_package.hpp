// The image-generation skill package: its two files rendered from the templates embedded
// at build time (clients/skill), filled with the gateway, the API key and the script's
// own path, and written into a skill directory.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "clients/settings.hpp"

namespace clients::skill_package {

using settings::kLegacySkillDirName;
using settings::kSkillDirName;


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
