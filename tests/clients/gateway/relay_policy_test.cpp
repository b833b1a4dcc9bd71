// The relay's decision for one request head: where it goes, with which key, or why not.
#include <gtest/gtest.h>

#include "clients/gateway/relay_policy.hpp"

namespace {

using namespace clients::gateway;

// The base address ends in a slash here, yet the expected addresses below hold no double slash, so
// the join has to cope with it. The base already carries /v1, and the request's own /v1 must not
// be added a second time.
const RelayCredentials kCredentials{"https://gw.example.net/v1/", "sk-plan-key", "local-key-123"};

// One row of the table: a request head and the outcome expected for it. A row is either a forward,
// checked by address and Authorization, or a refusal, checked by status alone.
struct Case {
    const char* name;
    // The rows build this from string literals, so the text outlives the table whether the head
    // copies it or only views it.
    RequestHead head;
    // Forwarded: the address and Authorization sent upstream. Refused: the status.
    std::string url;
    std::string authorization;
    // Zero means the request must be forwarded, so forwarding rows leave it out. With any other
    // value the two strings above are not looked at.
    unsigned refused = 0;
};

RequestHead head(std::string_view path, bool loopback = true, std::optional<std::string_view> authorization = {},
                 std::string_view host = "127.0.0.1") {
    RequestHead h;
    h.method = "POST";
    h.path = path;
    h.host = host;
    h.from_loopback = loopback;
    h.authorization = authorization;
    return h;
}

// Like the other with_ helpers, this takes the head by value and returns the changed copy, so it
// can be wrapped around head() inside a table row.
RequestHead with_query(RequestHead h, std::string_view query) {
    h.query = query;
    return h;
}
// The decision gets only the fact that an Origin header was sent, not its value.
RequestHead with_origin(RequestHead h) {
    h.has_origin = true;
    return h;
}
// Gives the announced body size. Rows without this call keep the default of RequestHead, which
// must not lead to a 413.
RequestHead with_length(RequestHead h, std::uint64_t length) {
    h.content_length = length;
    return h;
}
RequestHead with_method(RequestHead h, std::string_view method) {
    h.method = method;
    return h;
}

const std::string kChat = "https://gw.example.net/v1/chat/completions";

// Neighbouring rows differ in one property, so a failure points at one rule. For example "Bearer
// sk-plan" from the LAN gets 401 because a prefix of the key is no match, while "bearer
// sk-plan-key " passes despite the lower-case scheme and extra spaces, and goes upstream tidied as
// "Bearer sk-plan-key". A body of exactly kMaxRequestBody still passes, so the limit itself is
// allowed.
TEST(RelayPolicy, DecidesEachRequestByItsHead) {
    const Case cases[] = {
        {"loopback without key gets the plan's key", head("/v1/chat/completions"), kChat, "Bearer sk-plan-key"},
        {"query is kept", with_query(head("/v1/models"), "limit=2"), "https://gw.example.net/v1/models?limit=2",
         "Bearer sk-plan-key"},
        {"bare /v1 maps to the base", head("/v1"), "https://gw.example.net/v1", "Bearer sk-plan-key"},
        {"loopback keeps its own key", head("/v1/chat/completions", true, "Bearer sk-other"), kChat,
         "Bearer sk-other"},
        {"the local key stands for the plan's", head("/v1/chat/completions", true, "Bearer local-key-123"), kChat,
         "Bearer sk-plan-key"},
        {"LAN without key", head("/v1/chat/completions", false), "", "", 401},
        {"LAN with another key", head("/v1/chat/completions", false, "Bearer sk-other"), "", "", 401},
        {"LAN with a prefix of the plan's key", head("/v1/chat/completions", false, "Bearer sk-plan"), "", "", 401},
        {"LAN with the plan's key", head("/v1/chat/completions", false, "bearer  sk-plan-key "), kChat,
         "Bearer sk-plan-key"},
        {"LAN with the local key", head("/v1/chat/completions", false, "Bearer local-key-123"), kChat,
         "Bearer sk-plan-key"},
        {"web page without key", with_origin(head("/v1/chat/completions")), "", "", 403},
        {"web page with its own key", with_origin(head("/v1/chat/completions", true, "Bearer sk-mine")), kChat,
         "Bearer sk-mine"},
        {"another host name", head("/v1/chat/completions", true, {}, "api.openai.com"), "", "", 403},
        {"a rebound name", head("/v1/chat/completions", true, {}, "attacker.example"), "", "", 403},
        {"localhost", head("/v1/chat/completions", true, {}, "localhost"), kChat, "Bearer sk-plan-key"},
        {"IPv6 loopback", head("/v1/chat/completions", true, {}, "[::1]"), kChat, "Bearer sk-plan-key"},
        {"LAN address", head("/v1/chat/completions", false, "Bearer sk-plan-key", "192.168.7.20"), kChat,
         "Bearer sk-plan-key"},
        {"outside /v1", head("/admin"), "", "", 404},
        {"a look-alike prefix", head("/v1x/models"), "", "", 404},
        {"climbing out of /v1", head("/v1/../admin"), "", "", 400},
        {"climbing out, escaped", head("/v1/%2E%2e/admin"), "", "", 400},
        {"a tunnel", with_method(head("/v1/models"), "CONNECT"), "", "", 405},
        {"100 MiB body", with_length(head("/v1/chat/completions"), 100ull << 20), "", "", 413},
        {"32 MiB body exactly", with_length(head("/v1/chat/completions"), kMaxRequestBody), kChat,
         "Bearer sk-plan-key"},
    };
    for (const auto& c : cases) {
        // The assertions below are shared by the whole table, so the row's name has to be added to
        // a failure message to tell which row broke.
        SCOPED_TRACE(c.name);
        const Decision decision = decide(c.head, kCredentials);
        if (c.refused != 0) {
            // get_if gives null when the decision holds another alternative. The ASSERT then ends
            // the test before the pointer is used, and later rows do not run.
            const auto* refusal = std::get_if<Refusal>(&decision);
            ASSERT_NE(refusal, nullptr);
            EXPECT_EQ(refusal->status, c.refused);
        } else {
            const auto* forward = std::get_if<Forward>(&decision);
            ASSERT_NE(forward, nullptr);
            EXPECT_EQ(forward->url, c.url);
            EXPECT_EQ(forward->authorization, c.authorization);
        }
    }
}

TEST(RelayPolicy, AnswersItsOwnRootAndNeedsAnUpstream) {
    // head() makes a POST, so the method is set to GET here for the relay's own answer.
    EXPECT_TRUE(std::holds_alternative<OwnAnswer>(decide(with_method(head("/"), "GET"), kCredentials)));
    const auto no_upstream = decide(head("/v1/models"), RelayCredentials{"", "sk-plan-key", ""});
    // The held type is asserted first because std::get throws on the wrong alternative, which
    // would hide what was expected.
    ASSERT_TRUE(std::holds_alternative<Refusal>(no_upstream));
    EXPECT_EQ(std::get<Refusal>(no_upstream).status, 503u);
    // Without a plan key a loopback request goes on bare; the gateway answers it.
    const auto keyless = decide(head("/v1/models"), RelayCredentials{"http://127.0.0.1:9/v1", "", ""});
    ASSERT_TRUE(std::holds_alternative<Forward>(keyless));
    EXPECT_EQ(std::get<Forward>(keyless).authorization, "");
    // An empty local key never matches an empty Authorization from the LAN.
    const auto lan_empty = decide(head("/v1/models", false, "Bearer "), RelayCredentials{"http://x/v1", "", ""});
    ASSERT_TRUE(std::holds_alternative<Refusal>(lan_empty));
    EXPECT_EQ(std::get<Refusal>(lan_empty).status, 401u);
}

}  // namespace
