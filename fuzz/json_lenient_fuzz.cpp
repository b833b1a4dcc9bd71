// The lenient JSON/JSONC reader on any bytes: it never throws, and what it reads renders
// in our written form and reads back to the same value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "clients/io/json_form.hpp"
#include "fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const nlohmann::json value = clients::json_form::parse_lenient(text);
    const std::string written = clients::json_form::render(value);
    const auto again = clients::json_form::parse_strict(written);
    fuzz_check(again.has_value(), "our own JSON form must parse strictly");
    fuzz_check(clients::json_form::render(*again) == written, "the written form must be stable");
    return 0;
}
