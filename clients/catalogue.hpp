// The five managed clients (id, display name, configuration file, standard-place label,
// download page) and the detection record sent to the page.
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace clients {

struct CatalogueEntry {
    std::string_view id;
    std::string_view name;
    std::string_view config_relative_path;  // relative to the home directory
    std::string_view standard_place_label;
    std::string_view download_url;
};

// Always in this order: codex, claude, opencode, hermes, clawbot.
[[nodiscard]] const std::array<CatalogueEntry, 5>& client_catalogue();
[[nodiscard]] const CatalogueEntry* find_catalogue_entry(std::string_view id);

// The catalogue id named by `id` (exact, case-sensitive): the id itself, or "clawbot" for
// "openclaw", the second id of ClawBot that the commands taking it accept; none otherwise.
// Modules that take the second id look their own tables up through this.
[[nodiscard]] std::optional<std::string_view> canonical_client_id(std::string_view id);

struct DetectedClientInfo {
    std::string id;
    std::string name;
    bool installed = false;
    std::optional<std::string> install_path;
    std::optional<std::string> version;
    bool is_running = false;
    std::optional<std::string> config_path;
    std::string download_url;
    std::optional<std::string> source;

    bool operator==(const DetectedClientInfo&) const = default;
};

// Lower-case ASCII letters and digits, every other run of characters one "_", no "_" at
// either end; "zarvo_ai" when nothing is left; well-known provider ids get "provider_".
[[nodiscard]] std::string sanitize_provider_id(std::string_view brand_id);

// Keys in record order, null for absent texts.
void to_json(nlohmann::ordered_json& out, const DetectedClientInfo& info);

}  // namespace clients
