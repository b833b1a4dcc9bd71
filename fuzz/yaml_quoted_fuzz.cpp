// The YAML values we write for Hermes: `key: "<value>"` read back by libyaml gives the
// value itself (as UTF-8, stray bytes as U+FFFD, the same way the writer reads them).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <yaml.h>

#include "clients/injection/injector_agents.hpp"
#include "clients/io/text.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

// The scalar value of the single mapping entry in `document`, or nullopt when libyaml
// cannot read it.
std::optional<std::string> read_single_value(const std::string& document) {
    yaml_parser_t parser;
    if (yaml_parser_initialize(&parser) == 0) return std::nullopt;
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(document.data()), document.size());
    std::optional<std::string> value;
    int scalars = 0;
    for (bool done = false; !done;) {
        yaml_event_t event;
        if (yaml_parser_parse(&parser, &event) == 0) {
            value.reset();
            break;
        }
        if (event.type == YAML_SCALAR_EVENT && ++scalars == 2) {
            value = std::string(reinterpret_cast<const char*>(event.data.scalar.value), event.data.scalar.length);
        }
        done = event.type == YAML_STREAM_END_EVENT;
        yaml_event_delete(&event);
    }
    yaml_parser_delete(&parser);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const std::string document = "key: " + clients::injector_agents::yaml_double_quoted(raw) + "\n";
    auto value = read_single_value(document);
    fuzz_check(value.has_value(), "libyaml reads what we write");
    fuzz_check(*value == clients::utf8_lossy(raw), "the value reads back as itself");
    return 0;
}
