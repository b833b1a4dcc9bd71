// Catalogue table and the JSON form of the detection record.
#include "clients/catalogue.hpp"

#include <array>

#include "clients/io/text.hpp"
#include "clients/settings.hpp"

namespace clients {

// Holds the fixed table of managed clients with the id rules around it, and turns a detection
// record into JSON. Lookups scan the table and hand out pointers or views into it, which outlive
// the call because the table is a function-local static built on first use. The alias lookup
// builds on the plain one, while the provider id and JSON functions work on their arguments alone.
const std::array<CatalogueEntry, 5>& client_catalogue() {
    static const std::array<CatalogueEntry, 5> catalogue = {{
        {"codex", "OpenAI Codex 官方桌面端", ".codex/config.toml", "桌面独立版", settings::kCodexDownloadPage},
        {"claude", "Claude 桌面版本", "Library/Application Support/Claude/claude_desktop_config.json", "v0.8.1",
         settings::kClaudeDownloadPage},
        {"opencode", "OpenCode 智能编辑器", ".opencode/config.json", "v1.2.0", settings::kOpenCodeDownloadPage},
        {"hermes", "Hermes 桌面版本", ".hermes/config.yaml", "v0.9.8", settings::kHermesDownloadPage},
        {"clawbot", "OpenClaw (小龙虾)", ".openclaw/openclaw.json", "v2026.1.24", settings::kOpenClawDownloadPage},
    }};
    return catalogue;
}

const CatalogueEntry* find_catalogue_entry(std::string_view id) {
    for (const auto& entry : client_catalogue()) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

std::optional<std::string_view> canonical_client_id(std::string_view id) {
    static constexpr std::string_view kOpenClawAlias = "openclaw";
    // The alias has no row of its own, so it is answered before the table is searched. The result
    // never views the caller's buffer: it is a literal or the table's own id.
    if (id == kOpenClawAlias) return "clawbot";
    if (const CatalogueEntry* entry = find_catalogue_entry(id)) return entry->id;
    return std::nullopt;
}

// For example, "-My  Brand!" becomes "_my_brand_" in the loop and "my_brand" once the ends are
// cut.
std::string sanitize_provider_id(std::string_view brand_id) {
    static constexpr std::string_view kDefault = "zarvo_ai";
    static constexpr std::array<std::string_view, 4> kReserved = {"openai", "ollama", "lmstudio", "amazon_bedrock"};

    std::string_view trimmed = trim(brand_id);
    if (trimmed.empty()) return std::string(kDefault);
    std::string id;
    bool after_separator = false;
    // Every byte of a multi-byte character is a non-alphanumeric byte, and runs collapse,
    // so walking bytes gives the same result as walking characters.
    for (char c : trimmed) {
        bool digit = c >= '0' && c <= '9';
        bool upper = c >= 'A' && c <= 'Z';
        bool lower = c >= 'a' && c <= 'z';
        if (digit || upper || lower) {
            id += upper ? static_cast<char>(c - 'A' + 'a') : c;
            after_separator = false;
        } else if (!after_separator) {
            id += '_';
            after_separator = true;
        }
    }
    size_t first = id.find_first_not_of('_');
    // Input made only of separators, such as "--", has collapsed to "_" and takes the default
    // here.
    if (first == std::string::npos) return std::string(kDefault);
    id = id.substr(first, id.find_last_not_of('_') - first + 1);
    // Compared last, on the normalised form, so that other spellings are caught too:
    // "Amazon-Bedrock" becomes "provider_amazon_bedrock".
    for (auto reserved : kReserved) {
        if (id == reserved) return "provider_" + id;
    }
    return id;
}

namespace {
nlohmann::ordered_json optional_text(const std::optional<std::string>& value) {
    // Both branches are spelled as ordered_json because the conditional operator needs one common
    // type.
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}
}  // namespace

void to_json(nlohmann::ordered_json& out, const DetectedClientInfo& info) {
    // ordered_json keeps insertion order, so the order of these assignments is the key order in
    // the output.
    out = nlohmann::ordered_json::object();
    out["id"] = info.id;
    out["name"] = info.name;
    out["installed"] = info.installed;
    out["install_path"] = optional_text(info.install_path);
    out["version"] = optional_text(info.version);
    out["is_running"] = info.is_running;
    out["config_path"] = optional_text(info.config_path);
    out["download_url"] = info.download_url;
    out["source"] = optional_text(info.source);
}

}  // namespace clients
