/*
 * Maps quota classes to and from their text names through one table, and builds a status from JSON
 * by checking class, percentage and text in that order, returning a message for the first that
 * fails.
 */
#include "app/status/quota_status.hpp"

#include <array>
#include <utility>

namespace app::status {
namespace {

// Both lookups scan this table, so a class without a row here has its name rejected by
// from_json_value.
constexpr std::array<std::pair<QuotaClass, std::string_view>, 5> kClassNames{{
    {QuotaClass::Ok, "ok"},
    {QuotaClass::Low, "low"},
    {QuotaClass::Critical, "critical"},
    {QuotaClass::Empty, "empty"},
    {QuotaClass::SignedOut, "signed-out"},
}};

}  // namespace

std::string_view class_name(QuotaClass quota_class) {
    for (const auto& [value, name] : kClassNames) {
        if (value == quota_class) return name;
    }
    // Reached only by a value with no row in the table.
    return "signed-out";
}

std::optional<QuotaClass> class_named(std::string_view name) {
    for (const auto& [value, known] : kClassNames) {
        if (known == name) return value;
    }
    return std::nullopt;
}

std::expected<QuotaStatus, std::string> QuotaStatus::from_json_value(const nlohmann::json& value) {
    if (!value.is_object()) return std::unexpected("expected an object, found " + std::string(value.type_name()));
    QuotaStatus status;
    const auto found_class = value.find("class");
    if (found_class == value.end() || !found_class->is_string()) return std::unexpected("missing text field `class`");
    const auto quota_class = class_named(found_class->get<std::string>());
    if (!quota_class) return std::unexpected("unknown class \"" + found_class->get<std::string>() + "\"");
    status.quota_class = *quota_class;

    const auto percentage = value.find("percentage");
    // The JSON type counts, not the value: 80 passes, while 80.0 and "80" are refused.
    if (percentage == value.end() || !percentage->is_number_integer()) {
        return std::unexpected("missing whole-number field `percentage`");
    }
    const auto share = percentage->get<long long>();
    // Checked before narrowing to int, so 4294967297 is refused instead of possibly wrapping to 1.
    if (share < 0 || share > 100) return std::unexpected("`percentage` must be 0 to 100");
    status.percentage = static_cast<int>(share);

    const auto text = value.find("text");
    if (text == value.end() || !text->is_string()) return std::unexpected("missing text field `text`");
    status.text = text->get<std::string>();
    return status;
}

}  // namespace app::status
