// The relay over real sockets, against a gateway stand-in on loopback: streaming, keys,
// refusals before anything is forwarded, status codes passed through, and its listener's
// life (port in use, rebinding, stopping).
#include <gtest/gtest.h>

#include "clients/gateway/lan_addresses.hpp"
#include "clients/gateway/relay.hpp"
#include "tests/support/loopback_upstream.hpp"
#include "tests/support/raw_http.hpp"

namespace {

using namespace clients::gateway;
using testing_support::HeldPort;
using testing_support::LoopbackUpstream;
using testing_support::RawConnection;
using testing_support::status_of;

constexpr const char* kPlanKey = "sk-plan-0123456789";
constexpr const char* kLocalKey = "zl-local-abcdef";

// googletest builds a new fixture object for each test, so recorded requests, ports and keys do
// not carry over from one test to the next. Tests call start() themselves, because some need other
// settings or expect the start to fail.
class RelayTest : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port, so tests do not collide with each other or with
    // other programs. The port really in use is then read from the relay's status.
    GatewayStatus start(bool allow_lan = false, std::uint16_t port = 0) {
        auto status = relay.start(settings(allow_lan, port));
        // ASSERT macros work only in functions that return void. Throwing ends the test here as
        // well, and googletest reports the exception text as the failure.
        if (!status) throw std::runtime_error(status.error());
        return *status;
    }
    GatewaySettings settings(bool allow_lan, std::uint16_t port = 0) const {
        return GatewaySettings{port, allow_lan, RelayCredentials{upstream.base_url(), kPlanKey, kLocalKey}};
    }

    // One request over a fresh connection to the relay; the whole answer.
    std::string exchange(const std::string& request, const std::string& address = "127.0.0.1") {
        // The port is asked for at each call, so the helper also works in tests that started the
        // relay directly.
        RawConnection connection(address, relay.status().port);
        EXPECT_TRUE(connection.connected());
        connection.send(request);
        return connection.read_to_end();
    }

    // Text in extra must be whole header lines, each ending in \r\n, since it is pasted between
    // the others. The Connection: close line matters to exchange(), which reads until the
    // connection ends and would otherwise wait on one kept open.
    static std::string post(const std::string& path, const std::string& body, const std::string& extra = "") {
        return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: application/json\r\n" +
               extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    // The last \r\n is the blank line that ends the head, so extra must again bring its own line
    // endings.
    static std::string get(const std::string& path, const std::string& extra = "") {
        return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra + "\r\n";
    }

    // Declared before the relay, so it is built first and destroyed last: the relay never outlives
    // the gateway it forwards to.
    LoopbackUpstream upstream;
    Relay relay;
};

TEST_F(RelayTest, StreamsACompletionPieceByPieceWithThePlansKey) {
    start();
    RawConnection connection("127.0.0.1", relay.status().port);
    ASSERT_TRUE(connection.connected());
    const std::string body = R"({"model":"gpt-6-sol","stream":true,"messages":[]})";
    connection.send(post("/v1/chat/completions", body));

    // The first event reaches the caller while the gateway still holds back the rest:
    // nothing waits for the answer to end.
    const std::string first = connection.read_until(LoopbackUpstream::kFirstEvent);
    // The text read so far starts with the status line and headers, so the status and the content
    // type can be checked while the answer is still unfinished.
    EXPECT_EQ(status_of(first), 200);
    EXPECT_NE(first.find("text/event-stream"), std::string::npos);
    ASSERT_NE(first.find(LoopbackUpstream::kFirstEvent), std::string::npos);
    EXPECT_EQ(first.find("two"), std::string::npos);

    upstream.release_stream();
    const std::string all = connection.read_until("[DONE]");
    EXPECT_NE(all.find(LoopbackUpstream::kSecondEvent), std::string::npos);
    EXPECT_NE(all.find("[DONE]"), std::string::npos);

    const auto requests = upstream.requests();
    // Stops the test before the indexing below if nothing was recorded, and also shows that the
    // request was not sent twice.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/v1/chat/completions");
    // The caller sent no Authorization, so this header was added by the relay.
    EXPECT_EQ(requests[0].authorization, std::string("Bearer ") + kPlanKey);
    // The size is that of the body as sent, so nothing was lost or added on the way.
    EXPECT_EQ(requests[0].body_size, body.size());
}

TEST_F(RelayTest, KeysAreKeptOrReplacedByWhoSentThem) {
    start();
    // exchange() returns after the whole answer has been read, so this request is recorded before
    // the next one is made and the indexes below follow the order of the calls.
    exchange(get("/v1/models", "Authorization: Bearer sk-users-own\r\n"));
    exchange(get("/v1/models", std::string("Authorization: Bearer ") + kLocalKey + "\r\n"));
    const auto requests = upstream.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].authorization, "Bearer sk-users-own");
    // The local key is meant for the relay alone; the gateway must see the plan's key in its
    // place.
    EXPECT_EQ(requests[1].authorization, std::string("Bearer ") + kPlanKey);
}

TEST_F(RelayTest, PassesTheGatewaysErrorStatusesThrough) {
    start();
    for (const int status : {429, 500, 401}) {
        SCOPED_TRACE(status);
        const std::string answer = exchange(post("/v1/status/" + std::to_string(status), "{}"));
        EXPECT_EQ(status_of(answer), status);
        // The body is checked too: it shows that the gateway's own answer came through, not just a
        // status that happens to be equal.
        EXPECT_NE(answer.find("\"code\":" + std::to_string(status)), std::string::npos);
    }
}

TEST_F(RelayTest, RefusesWhatItMustNotForwardBeforeForwardingAnything) {
    start();
    struct Refused {
        const char* name;
        std::string request;
        int status;
    };
    const Refused cases[] = {
        {"another host by Host header",
         "GET /v1/models HTTP/1.1\r\nHost: api.openai.com\r\nConnection: close\r\n\r\n", 403},
        {"another host by absolute address",
         "GET http://example.com/v1/models HTTP/1.1\r\nHost: example.com\r\nConnection: close\r\n\r\n", 403},
        {"a path outside /v1", get("/internal/admin"), 404},
        {"a tunnel", "CONNECT example.com:443 HTTP/1.1\r\nHost: example.com:443\r\nConnection: close\r\n\r\n", 405},
        {"a web page without its own key", get("/v1/models", "Origin: https://evil.example\r\n"), 403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = exchange(c.request);
        EXPECT_EQ(status_of(answer), c.status);
    }
    // The status codes alone would not show this: a request could be forwarded and refused
    // afterwards. One check after the loop covers all rows, as the record is kept for the whole
    // test.
    EXPECT_TRUE(upstream.requests().empty());
}

TEST_F(RelayTest, RefusesA100MiBBodyWithoutReadingIt) {
    start();
    RawConnection connection("127.0.0.1", relay.status().port);
    ASSERT_TRUE(connection.connected());
    // Only the head is sent: the refusal must come without waiting for the body.
    connection.send("POST /v1/chat/completions HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                    "Content-Length: 104857600\r\n\r\n");
    // Reads just to the end of the answer's head. The request did not ask for the connection to be
    // closed, so reading to the end might wait for long. The announced 104857600 bytes are 100
    // MiB.
    const std::string answer = connection.read_until("\r\n\r\n");
    EXPECT_EQ(status_of(answer), 413);
    EXPECT_TRUE(upstream.requests().empty());
}

// Without a Content-Length the size is unknown from the head, so the relay has to count while the
// pieces arrive and can refuse only once the limit is passed.
TEST_F(RelayTest, RefusesAChunkedBodyPastTheLimit) {
    start();
    RawConnection connection("127.0.0.1", relay.status().port);
    ASSERT_TRUE(connection.connected());
    connection.send("POST /v1/chat/completions HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                    "Transfer-Encoding: chunked\r\n\r\n");
    // One piece is 1 MiB, and 40 of them make 40 MiB, more than the 32 MiB the relay accepts.
    const std::string piece(1 << 20, 'a');
    char size_line[32];
    // Chunk sizes are written in hexadecimal: 1048576 becomes "100000" followed by the line end,
    // which fits the buffer easily.
    std::snprintf(size_line, sizeof size_line, "%zx\r\n", piece.size());
    // The loop has no body because sending is part of its condition. It stops early when a send
    // fails, which is expected if the relay answers and closes before all pieces are out.
    for (int i = 0; i < 40 && connection.send(std::string(size_line) + piece + "\r\n"); ++i) {
    }
    // The empty chunk ends the body. Its result is ignored, since the connection may be closed
    // already.
    connection.send("0\r\n\r\n");
    EXPECT_EQ(status_of(connection.read_to_end()), 413);
    EXPECT_TRUE(upstream.requests().empty());
}

TEST_F(RelayTest, LanDevicesNeedAKey) {
    const auto addresses = lan_addresses();
    if (addresses.empty()) GTEST_SKIP() << "this machine has no LAN address to connect from";
    const GatewayStatus status = start(/*allow_lan=*/true);
    EXPECT_EQ(status.listen_host, "0.0.0.0");
    EXPECT_EQ(status.lan_ips, addresses);

    // Connecting to the LAN address makes it the peer's address too: not loopback.
    const std::string lan = addresses.front();
    // The Host header names the LAN address, as a real device's would. The helper get() cannot be
    // used, because it names 127.0.0.1.
    const std::string host = "Host: " + lan + "\r\n";
    const auto request = [&](const std::string& extra) {
        return "GET /v1/models HTTP/1.1\r\n" + host + "Connection: close\r\n" + extra + "\r\n";
    };
    EXPECT_EQ(status_of(exchange(request(""), lan)), 401);
    EXPECT_EQ(status_of(exchange(request("Authorization: Bearer sk-guess\r\n"), lan)), 401);
    // Has to be checked before the accepted request below, which leaves a record of its own.
    EXPECT_TRUE(upstream.requests().empty());

    EXPECT_EQ(status_of(exchange(request(std::string("Authorization: Bearer ") + kLocalKey + "\r\n"), lan)), 200);
    const auto requests = upstream.requests();
    // Exactly one record after three requests: the two refused ones are still not among them.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].authorization, std::string("Bearer ") + kPlanKey);
}

TEST_F(RelayTest, LoopbackOnlyIsNotReachableFromTheLan) {
    const auto addresses = lan_addresses();
    if (addresses.empty()) GTEST_SKIP() << "this machine has no LAN address to connect from";
    // With LAN access off the listener is bound to loopback, so connecting to the machine's LAN
    // address must fail at once, before any request or key comes into play.
    start(/*allow_lan=*/false);
    RawConnection connection(addresses.front(), relay.status().port);
    EXPECT_FALSE(connection.connected());
}

TEST_F(RelayTest, APortInUseLeavesTheRelayStoppedWithTheReason) {
    // Occupies a port for as long as this object lives, so it has to stay in scope until the relay
    // has tried to start.
    const HeldPort held;
    // Calls the relay directly, because the fixture's start() would turn the expected failure into
    // an exception.
    auto started = relay.start(settings(false, static_cast<std::uint16_t>(held.port())));
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), "端口 " + std::to_string(held.port()) + " 已被占用");
    // A failed start must not leave the status claiming that the relay runs.
    EXPECT_FALSE(relay.status().is_running);
}

TEST_F(RelayTest, ApplyingRebindsAndStoppingClosesThePort) {
    const GatewayStatus first = start();
    // Shows that the port answers while the relay runs, which gives the check after stop() its
    // meaning.
    ASSERT_TRUE(testing_support::port_answers(first.port));

    // Same port and host: the listener stays (an open connection survives), only keys change.
    RawConnection open_connection("127.0.0.1", first.port);
    ASSERT_TRUE(open_connection.connected());
    // Passes the port number the system chose, not 0, which would ask for any free port again and
    // so could not count as the same address.
    auto same = relay.start(GatewaySettings{first.port, false, {upstream.base_url(), "sk-new", ""}});
    ASSERT_TRUE(same);
    EXPECT_EQ(same->port, first.port);
    open_connection.send(get("/v1/models"));
    EXPECT_EQ(status_of(open_connection.read_to_end()), 200);
    // The connection was opened under the old key but the request on it carries the new one, so
    // the key must be taken when a request arrives, not when its caller connects.
    EXPECT_EQ(upstream.requests().back().authorization, "Bearer sk-new");

    // LAN on: a new listener on all interfaces, the same port number asked for.
    auto lan = relay.start(GatewaySettings{first.port, true, {upstream.base_url(), "sk-new", ""}});
    // Binding the same number again works only if the relay's own loopback listener is not in the
    // way, so the error text is printed should that fail.
    ASSERT_TRUE(lan) << lan.error();
    EXPECT_EQ(lan->listen_host, "0.0.0.0");
    EXPECT_TRUE(testing_support::port_answers(lan->port));

    const GatewayStatus stopped = relay.stop();
    EXPECT_FALSE(stopped.is_running);
    EXPECT_FALSE(testing_support::port_answers(first.port));
    EXPECT_FALSE(relay.status().is_running);
}

TEST_F(RelayTest, AnUnreachableGatewayIsABadGateway) {
    HeldPort closed;
    // The number is noted before the port is released. The port was just free, so a connection to
    // it is refused quickly instead of running into a timeout.
    const int port = closed.port();
    closed.release();  // nothing listens there now
    auto status = relay.start(GatewaySettings{0, false, {"http://127.0.0.1:" + std::to_string(port) + "/v1", kPlanKey, ""}});
    // Starting succeeds although the gateway cannot be reached; the trouble shows only in the
    // answer to a request, as 502.
    ASSERT_TRUE(status);
    EXPECT_EQ(status_of(exchange(get("/v1/models"))), 502);
}

TEST_F(RelayTest, AnswersItsOwnRootWithoutForwarding) {
    start();
    const std::string answer = exchange(get("/"));
    EXPECT_EQ(status_of(answer), 200);
    EXPECT_NE(answer.find("\"local_relay\""), std::string::npos);
    // The root is answered by the relay itself, even with a working gateway behind it.
    EXPECT_TRUE(upstream.requests().empty());
}

}  // namespace
