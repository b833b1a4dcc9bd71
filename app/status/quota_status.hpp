// The default plan's quota as the page last showed it outside the window: its class (which
// tray icon, which status-bar style), its share and a short line. The page works these out;
// the tray, the state file and `zarvo-ai status` only carry them.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace app::status {

// Named as status bars see them: "ok", "low", "critical", "empty", "signed-out".
enum class QuotaClass { Ok, Low, Critical, Empty, SignedOut };

[[nodiscard]] std::string_view class_name(QuotaClass quota_class);
[[nodiscard]] std::optional<QuotaClass> class_named(std::string_view name);

struct QuotaStatus {
    QuotaClass quota_class = QuotaClass::SignedOut;
    int percentage = 0;  // whole percent left, 0..100
    std::string text;    // e.g. "双模月度尊享订阅 · 5h 58% · 2h 13m"

    // The page's {"class", "percentage", "text"}, read strictly.
    static std::expected<QuotaStatus, std::string> from_json_value(const nlohmann::json& value);
};

}  // namespace app::status
