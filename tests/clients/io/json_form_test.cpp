// The written JSON form and the lenient reading of clients' JSON files.
#include "clients/io/json5.hpp"
#include "clients/io/json_form.hpp"

#include <gtest/gtest.h>

#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::TempDir;
using testing_support::write_file;

TEST(JsonForm, RendersSortedTwoSpaceFormWithoutFinalNewline) {
    json value = json::parse(R"({"z": [], "b": {"y": null, "x": [1, "二"]}, "a": {}, "é": 1.5, "c": true})");
    EXPECT_EQ(clients::json_form::render(value),
              "{\n"
              "  \"a\": {},\n"
              "  \"b\": {\n"
              "    \"x\": [\n"
              "      1,\n"
              "      \"二\"\n"
              "    ],\n"
              "    \"y\": null\n"
              "  },\n"
              "  \"c\": true,\n"
              "  \"z\": [],\n"
              "  \"é\": 1.5\n"
              "}");
}

TEST(JsonForm, InvalidUtf8IsReplacedInsteadOfFailing) {
    json value = json::object();
    // The literal is split because `\xFF` followed directly by b would be read as one longer hex
    // escape. 0xFF never occurs in UTF-8, and 0xC3 lacks its second byte; each becomes U+FFFD, the
    // bytes EF BF BD. The JSON library's default is to throw on such text when writing, so render
    // has to ask for replacement, in keys as well as values.
    value["key"] = std::string("a\xFF" "b");
    value[std::string("k\xC3")] = 1;
    EXPECT_EQ(clients::json_form::render(value), "{\n  \"key\": \"a\xEF\xBF\xBD" "b\",\n  \"k\xEF\xBF\xBD\": 1\n}");
}

TEST(JsonForm, ParseStrictRejectsCommentsAndTrailingCommas) {
    EXPECT_EQ(clients::json_form::parse_strict("[1, 2]"), json::parse("[1, 2]"));
    EXPECT_FALSE(clients::json_form::parse_strict("{\"a\": 1,}"));
    EXPECT_FALSE(clients::json_form::parse_strict("// c\n{}"));
    EXPECT_FALSE(clients::json_form::parse_strict(""));
}

TEST(JsonForm, LenientParseCases) {
    struct Case {
        const char* name;
        std::string text;
        json expected;
    };
    // Text that cannot be read gives an empty object, so a caller cannot tell it from a file
    // holding `{}`. Valid arrays and scalars keep their own type, so a caller that needs an object
    // must still check for one.
    const json empty = json::object();
    // A braced list made up only of pairs that start with a string becomes an object, so
    // json{{"a", 1}} means {"a": 1}. The Infinity row loses the whole document, not just the one
    // member.
    const std::vector<Case> cases = {
        {"empty text", "", empty},
        {"blank text", " \n\t\r\n ", empty},
        {"plain object", R"({"a": {"b": 1}})", json{{"a", {{"b", 1}}}}},
        {"array kept as array", "[1, \"x\"]", json::array({1, "x"})},
        {"scalar kept", "42", json(42)},
        {"indented // comment lines", "{\n  // comment\n\t// another\r\n  \"a\": 1\n}", json{{"a", 1}}},
        {"comment line between key and value", "{\n\"a\":\n//x\n\"b\"}", json{{"a", "b"}}},
        {"comment after a value (JSON5)", "{\n  \"a\": 1 // yes\n}", json{{"a", 1}}},
        {"block comment (JSON5)", "{ /* yes */ \"a\": 1 }", json{{"a", 1}}},
        {"trailing comma (JSON5)", "{\"a\": 1,}", json{{"a", 1}}},
        {"Infinity has no JSON form", "{\"a\": Infinity}", empty},
        {"broken", "{\"a\": ", empty},
        {"invalid UTF-8 byte replaced, rest kept", "{\"a\": \"x\xFFy\", \"b\": 2}",
         json{{"a", "x\xEF\xBF\xBDy"}, {"b", 2}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clients::json_form::parse_lenient(c.text), c.expected) << c.name;
    }
}

TEST(JsonForm, Json5ReadsAsTheSameValue) {
    struct Case {
        const char* name;
        std::string text;
        json expected;
    };
    // The number row reads as 0x1F = 31, +3 = 3, .5 = 0.5, 5. = 5.0 and -0.25e1 = -2.5. In the
    // string row `\x41`, `\v` and `\0` are escapes JSON lacks, and a backslash before a line break
    // joins "one" and "two".
    const std::vector<Case> cases = {
        {"comments anywhere", "/* head */ {a: 1, // one\n b: /* two */ 2}", json{{"a", 1}, {"b", 2}}},
        {"trailing commas", "{\"list\": [1, 2, ], \"o\": {\"k\": 'v', }, }", json{{"list", {1, 2}}, {"o", {{"k", "v"}}}}},
        {"unquoted keys and single quotes", "{gateway: {mode: 'local', $x_1: 'it\\'s \"q\"'}}",
         json{{"gateway", {{"mode", "local"}, {"$x_1", "it's \"q\""}}}}},
        {"numbers", "[0x1F, +3, .5, 5., -0.25e1]", json::array({31, 3, 0.5, 5.0, -2.5})},
        {"escapes and line continuation", "['a\\x41\\v\\0', 'one\\\ntwo']", json::array({"aA\v" + std::string(1, '\0'), "onetwo"})},
        {"comment markers inside strings stay", "{u: 'http://x/*y*/'}", json{{"u", "http://x/*y*/"}}},
        {"non-ASCII key and value", "{名前: '值'}", json{{"名前", "值"}}},
    };
    for (const auto& c : cases) {
        auto converted = clients::json5::to_json(c.text);
        ASSERT_TRUE(converted) << c.name;
        // Plain json::parse reads the result, so to_json must produce strict JSON text. Values are
        // compared, which leaves its spacing and number spelling free.
        EXPECT_EQ(json::parse(*converted), c.expected) << c.name;
    }
    // to_json may refuse these itself or pass on text that strict parsing then refuses; only the
    // two steps together must never yield a value. The last input ends right after a backslash
    // inside an open string.
    for (const std::string bad : {"{a: Infinity}", "[NaN]", "{'open", "/* unterminated", "{\"a\": 1\n", "+-", "'\\"}) {
        auto converted = clients::json5::to_json(bad);
        EXPECT_FALSE(converted && clients::json_form::parse_strict(*converted)) << bad;
    }
}

TEST(JsonForm, ReadObjectFileCases) {
    TempDir dir;
    // The start value is not empty, so a fallback to it can be told apart from a fallback to `{}`.
    const json start = {{"start", true}};
    write_file(dir.path() / "object.json", "// mine\n{\"a\": 1}");
    write_file(dir.path() / "array.json", "[1]");
    write_file(dir.path() / "broken.json", "{,");
    fs::create_directories(dir.path() / "folder.json");  // exists but cannot be read

    using clients::json_form::read_object_file;
    EXPECT_EQ(read_object_file(dir.path() / "object.json", start), json({{"a", 1}}));
    EXPECT_EQ(read_object_file(dir.path() / "missing.json", start), start);
    // Valid JSON of the wrong kind is treated like a missing file and gives the start value. A
    // file that is there but cannot be read or parsed gives an empty object instead, as the next
    // two checks show.
    EXPECT_EQ(read_object_file(dir.path() / "array.json", start), start);
    EXPECT_EQ(read_object_file(dir.path() / "broken.json", start), json::object());
    EXPECT_EQ(read_object_file(dir.path() / "folder.json", start), json::object());
    EXPECT_EQ(read_object_file(dir.path() / "missing.json"), json::object());
}

TEST(JsonForm, RecordMembersByNameOrPlace) {
    using clients::json_form::record_members;
    using Members = std::vector<std::optional<json>>;  // nullopt: the member is absent
    struct Case {
        const char* given;
        std::expected<Members, std::string> expected;
    };
    // Objects may carry extra keys and leave out the optional name, whereas arrays must have
    // exactly one element per member, so ["a"] fails although name is optional. A null that is
    // present stays a JSON null and is not the same as an absent member.
    const std::vector<Case> cases = {
        {R"({"id": "a", "name": "A", "extra": 1})", Members{"a", "A"}},
        {R"({"id": "a"})", Members{"a", std::nullopt}},
        {R"(["a", null])", Members{"a", nullptr}},
        {R"(["a", "A"])", Members{"a", "A"}},
        {R"({"name": "A"})", std::unexpected("missing field `id`")},
        {R"(["a"])", std::unexpected("expected an array of 2 elements (id, name), found 1")},
        {R"(["a", "A", 3])", std::unexpected("expected an array of 2 elements (id, name), found 3")},
        {R"("a")", std::unexpected("expected an object or an array of 2 elements, found string")},
    };
    for (const auto& c : cases) {
        const json given = json::parse(c.given);  // the members point into it
        // The false marks name as optional; id, given without a flag, is required.
        auto found = record_members(given, {{"id"}, {"name", false}});
        if (!c.expected) {
            ASSERT_FALSE(found) << c.given;
            EXPECT_EQ(found.error(), c.expected.error()) << c.given;
            continue;
        }
        ASSERT_TRUE(found) << c.given << ": " << found.error();
        Members got;
        // A null pointer stands for an absent member, while a pointer to a JSON null is copied as
        // a value. That keeps {"id": "a"} and ["a", null] apart.
        for (const json* member : *found) got.push_back(member ? std::optional<json>(*member) : std::nullopt);
        EXPECT_EQ(got, *c.expected) << c.given;
    }
}

}  // namespace
