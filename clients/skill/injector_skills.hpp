// The image-generation skill per client: whether it is installed, installing it (the
// package, plus Codex's mount record, model guard and environment block, and Claude
// Desktop's environment block) and removing it again.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clients::injector_skills {

using Steps = std::vector<std::string>;
using StepsOrError = std::expected<Steps, std::string>;

// True when the current or the older package directory exists in one of the client's
// skills roots. Unknown ids and a missing home directory answer false.
[[nodiscard]] bool check_image_skill_status(std::string_view client_id);

// Dispatch on the exact client id ("codex", "claude", "hermes", "clawbot", "openclaw",
// "opencode"); any other id is refused. `default_text_model` is used by Codex only.
[[nodiscard]] StepsOrError inject_image_skill_unified(std::string_view client_id, std::string_view gateway_url,
                                                      std::string_view api_key,
                                                      const std::optional<std::string>& default_text_model);
[[nodiscard]] StepsOrError restore_image_skill_unified(std::string_view client_id);

// Codex: the package, its [[skills.config]] mount, the guard that moves the chat model
// off an image model (to `default_text_model` or the first text model of the catalog),
// and the image gateway in shell_environment_policy.set.
[[nodiscard]] StepsOrError inject_codex_image_skill(std::string_view gateway_url, std::string_view api_key,
                                                    const std::optional<std::string>& default_text_model);
// Claude Desktop: the package, and the gateway in the `env` of its configuration file.
[[nodiscard]] StepsOrError inject_claude_image_skill(std::string_view gateway_url, std::string_view api_key);
[[nodiscard]] StepsOrError inject_hermes_image_skill(std::string_view gateway_url, std::string_view api_key);
[[nodiscard]] StepsOrError inject_clawbot_image_skill(std::string_view gateway_url, std::string_view api_key);
// OpenCode: the package in both of its skills roots.
[[nodiscard]] StepsOrError inject_opencode_image_skill(std::string_view gateway_url, std::string_view api_key);

// Removal. Codex also loses its mount record and the older ZARVO_IMAGE_* keys; the keys
// install wrote and a model the guard changed stay.
[[nodiscard]] StepsOrError restore_codex_image_skill();
[[nodiscard]] StepsOrError restore_claude_image_skill();
[[nodiscard]] StepsOrError restore_hermes_image_skill();
[[nodiscard]] StepsOrError restore_clawbot_image_skill();
[[nodiscard]] StepsOrError restore_opencode_image_skill();

}  // namespace clients::injector_skills
