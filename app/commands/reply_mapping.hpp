// How the command rows turn the core's outcomes into replies: a success becomes the reply's
// JSON, a failure passes through as the command's message. Shared by the rows of the table.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "app/commands/command_table.hpp"

namespace app::replies {

using Result = std::expected<Reply, std::string>;

// Maps the value of a successful outcome and passes a failure through unchanged: what
// std::expected::transform does in C++23, which libstdc++ 12 does not ship yet.
template <class T, class Map>
Result transform(std::expected<T, std::string> outcome, Map&& map) {
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    if constexpr (std::is_void_v<T>) {
        return Reply(map());
    } else {
        return Reply(map(std::move(*outcome)));
    }
}

// The reply of a command whose value is already JSON-shaped (text, list of text, records).
inline constexpr auto as_reply = [](auto value) { return Reply(std::move(value)); };
inline constexpr auto as_null = [] { return Reply(nullptr); };
inline constexpr auto as_optional_text = [](const std::optional<std::string>& text) {
    return text ? Reply(*text) : Reply(nullptr);
};

}  // namespace app::replies
