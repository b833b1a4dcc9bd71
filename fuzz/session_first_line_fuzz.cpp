// The session file's first-line rewrite: for any first line, a relabelled line is one JSON
// object equal to the old one except for payload.model_provider, which is ours; the rest of
// the file is never part of it.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "clients/codex/codex_state.hpp"
#include "fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const std::string_view first_line = file.substr(0, file.find('\n'));
    constexpr std::string_view kProvider = "zarvo_ai";
    auto relabelled = clients::codex_state::relabelled_session_meta_line(first_line, kProvider);
    if (!relabelled) return 0;
    fuzz_check(relabelled->find('\n') == std::string::npos, "the new first line is one line");
    auto record = nlohmann::json::parse(*relabelled, nullptr, false);
    fuzz_check(!record.is_discarded() && record.is_object(), "the new first line is a JSON object");
    fuzz_check(record["payload"]["model_provider"] == kProvider, "the record is labelled with our provider");
    auto old_record = nlohmann::json::parse(first_line, nullptr, false);
    fuzz_check(old_record.is_object(), "only a JSON object is relabelled");
    // Compare everything else, after the same lossy UTF-8 handling the writer applies.
    auto reread_old = nlohmann::json::parse(old_record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    reread_old["payload"]["model_provider"] = std::string(kProvider);
    fuzz_check(reread_old == record, "nothing but the provider changes");
    return 0;
}
