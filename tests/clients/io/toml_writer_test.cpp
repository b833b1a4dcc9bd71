// The one TOML form we write: exact layout, and every written text parsing back to the
// same table.
#include "clients/io/toml_writer.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using clients::toml_writer::parse;
using clients::toml_writer::render;

std::string rendered(const toml::table& table) {
    auto text = render(table);
    EXPECT_TRUE(text) << (text ? "" : text.error());
    return text ? *text : std::string();
}

TEST(TomlWriter, WritesThePrettyForm) {
    auto table = parse(R"(
# comments are not carried over
zeta = 1
model = "gpt-6-sol"
tags = ["a", "b"]
empty_list = []
[model_providers.zarvo_ai]
name = "Zarvo AI"
requires_openai_auth = false
[model_providers.other]
[profiles.deep.nested]
x = 1.5
[[mcp.servers]]
name = "one"
[mcp.servers.env]
A = "1"
[[mcp.servers]]
name = "two"
)");
    ASSERT_TRUE(table);
    EXPECT_EQ(rendered(*table),
              "empty_list = []\n"
              "model = \"gpt-6-sol\"\n"
              "tags = [\n"
              "    \"a\",\n"
              "    \"b\",\n"
              "]\n"
              "zeta = 1\n"
              "\n"
              "[[mcp.servers]]\n"
              "name = \"one\"\n"
              "\n"
              "[mcp.servers.env]\n"
              "A = \"1\"\n"
              "\n"
              "[[mcp.servers]]\n"
              "name = \"two\"\n"
              "\n"
              "[model_providers.other]\n"
              "\n"
              "[model_providers.zarvo_ai]\n"
              "name = \"Zarvo AI\"\n"
              "requires_openai_auth = false\n"
              "\n"
              "[profiles.deep.nested]\n"
              "x = 1.5\n");
}

TEST(TomlWriter, EmptyTableIsEmptyText) { EXPECT_EQ(rendered(toml::table{}), ""); }

TEST(TomlWriter, EscapesStringsAndQuotesKeys) {
    toml::table table{{"plain", "say \"hi\"\\ \t\n\r\b\f\x01\x7F é 二"},
                      {"needs quotes", 1},
                      {"", 2},
                      {"a.b", toml::table{{"k", "v"}}}};
    EXPECT_EQ(rendered(table),
              "\"\" = 2\n"
              "\"needs quotes\" = 1\n"
              "plain = \"say \\\"hi\\\"\\\\ \\t\\n\\r\\b\\f\\u0001\\u007F é 二\"\n"
              "\n"
              "[\"a.b\"]\n"
              "k = \"v\"\n");
}

// Every kind of value and nesting comes back equal.
TEST(TomlWriter, RoundTripsEveryKindOfValue) {
    const std::vector<std::string> documents = {
        R"(i = -9223372036854775808
j = 9223372036854775807
hex = 0xff
f1 = 0.1
f2 = -0.0
f3 = 1e300
f4 = inf
f5 = -inf
f6 = 3.0
b = true
d = 1979-05-27
t = 07:32:00.999999
ldt = 1979-05-27T07:32:00
odt = 1979-05-27T00:32:00.5-07:00
utc = 1979-05-27T07:32:00Z)",
        R"(nested = [[1, 2], ["a", [true]], []]
mixed = [1, "two", { a = 1, b = [1, { c = "d" }] }, {}]
inline = { x = { y = { z = 1 } } }
multiline = """
line one
line "two" \\ end"""
literal = 'C:\path\no escapes')",
        R"([a]
[a.b]
[a.b.c]
v = 1
[[a.list]]
[[a.list]]
x = 1
[[a.list.inner]]
y = 2
[a.list.sub]
z = 3
[empty])",
        R"("quoted key" = 1
"ключ" = "значение"
[servers."my.server"]
url = "http://127.0.0.1:3000/v1")",
    };
    for (const auto& document : documents) {
        auto original = parse(document);
        ASSERT_TRUE(original) << document;
        std::string text = rendered(*original);
        auto back = parse(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, *original) << text;
        EXPECT_EQ(rendered(*back), text) << "the form is stable";
    }
}

TEST(TomlWriter, ParseRejectsInvalidTomlAndRepairsBadBytes) {
    EXPECT_FALSE(parse("a = "));
    EXPECT_FALSE(parse("[a]\n[a]\n"));
    EXPECT_FALSE(parse("a = 1\na = 2\n"));
    auto repaired = parse("a = \"x\xFFy\"\nb = 2\n");
    ASSERT_TRUE(repaired);
    EXPECT_EQ((*repaired)["a"].value<std::string>(), "x\xEF\xBF\xBDy");
    EXPECT_EQ((*repaired)["b"].value<int64_t>(), 2);
}

// Accented Latin, Greek, Cyrillic, CJK punctuation and presentation forms are where the TOML
// library cannot test for whitespace safely: they read back as themselves where TOML allows
// them, and a file with one where it does not is refused like any other invalid file.
TEST(TomlWriter, ParseReadsNonAsciiTextAsItself) {
    const std::string cafe = "caf\xC3\xA9";                  // U+00E9
    const std::string period = "\xE3\x80\x82";                // U+3002
    const std::string small_comma = "\xEF\xB9\x90";           // U+FE50
    const std::string cyrillic = "\xD0\x96";                  // U+0416
    auto read = parse("# " + cyrillic + " \xE3\x80\x81 note\n\"" + cafe + "\" = \"a" + period + "b\"\n[t]\nlist = [\"" +
                      small_comma + "\", \"\\u00E9\"] # " + cafe + "\nwhen = 1979-05-27T07:32:00 # \xCF\xA5\n");
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)[cafe].value<std::string>(), "a" + period + "b");
    EXPECT_EQ((*read)["t"]["list"][0].value<std::string>(), small_comma);
    EXPECT_EQ((*read)["t"]["list"][1].value<std::string>(), "\xC3\xA9") << "an escaped one is itself too";
    auto again = parse(rendered(*read));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *read);

    const std::string refused[] = {
        "when = 1979-05-27T07:32:\xCF\xA5\n",  // where a value ends
        std::string("a =[7 \xEF\xB9\xBF\t\0\0\0\n", 14),
        // Already holds the private-use code point that stands in for "é", written or escaped.
        "a = \"" + cafe + "\"\nb = \"\xF3\xB0\x83\xA9\"\n",
        "a = \"" + cafe + "\"\nb = \"\\U000F00E9\"\n",
    };
    for (const auto& text : refused) EXPECT_FALSE(parse(text)) << text;

    // Other private-use code points, and the text "\U000F" where it escapes nothing, are
    // no reason to refuse a valid file.
    struct Kept {
        std::string text;
        std::string b;
    };
    const std::vector<Kept> kept = {
        {"a = \"" + cafe + "\"\nb = \"\xF3\xB0\x80\x85\"\n", "\xF3\xB0\x80\x85"},
        {"a = \"" + cafe + "\"\nb = \"\\U000F0005\"\n", "\xF3\xB0\x80\x85"},
        {"# C:\\U000Folder " + cafe + "\na = \"" + cafe + "\"\nb = 'C:\\U000Folder'\n", "C:\\U000Folder"},
    };
    for (const auto& c : kept) {
        auto read_back = parse(c.text);
        ASSERT_TRUE(read_back) << c.text;
        EXPECT_EQ((*read_back)["a"].value<std::string>(), cafe) << c.text;
        EXPECT_EQ((*read_back)["b"].value<std::string>(), c.b) << c.text;
    }
}
}  // namespace
