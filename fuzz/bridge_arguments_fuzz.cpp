// The bridge's argument reading for every command row: any text is either rejected as an
// argument object or read by each row into arguments or one message naming the command;
// no exception may escape (it would end the fuzzer as a crash).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/commands/arguments.hpp"
#include "app/commands/command_table.hpp"
#include "fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto object = app::parse_argument_object(text);
    if (!object) {
        fuzz_check(!object.error().empty(), "a rejected argument text has a message");
        return 0;
    }
    fuzz_check(object->is_object(), "an accepted argument text is an object");
    for (const auto& row : app::command_table()) {
        auto arguments = app::read_arguments(row.name, row.args, *object);
        if (!arguments) {
            fuzz_check(arguments.error().find(row.name) != std::string::npos, "the rejection names the command");
            continue;
        }
        // Every declared value reads back through its accessor without throwing.
        for (const auto& arg : row.args) {
            switch (arg.kind) {
                case app::ArgKind::RequiredText: (void)arguments->text(arg.key); break;
                case app::ArgKind::OptionalText: (void)arguments->optional_text(arg.key); break;
                case app::ArgKind::OptionalCount: (void)arguments->optional_count(arg.key); break;
                case app::ArgKind::OptionalTextMap: (void)arguments->text_map(arg.key); break;
                case app::ArgKind::OptionalRecordList:
                case app::ArgKind::Record:
                case app::ArgKind::OptionalRecord: break;  // typed per row; read by the row's operation
            }
        }
    }
    return 0;
}
