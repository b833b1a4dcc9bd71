// TOML read -> our writer -> read: the tables are equal, and writing the table read back
// gives the same text (the form is stable on a second pass).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "clients/io/toml_writer.hpp"
#include "fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto table = clients::toml_writer::parse(text);
    if (!table) return 0;
    auto written = clients::toml_writer::render(*table);
    if (!written) return 0;  // a value kind TOML cannot write is refused, not mangled
    auto again = clients::toml_writer::parse(*written);
    fuzz_check(again.has_value(), "our own TOML form must parse");
    fuzz_check(*again == *table, "the table read back must equal the one written");
    auto second = clients::toml_writer::render(*again);
    fuzz_check(second.has_value() && *second == *written, "the written form must be stable");
    return 0;
}
