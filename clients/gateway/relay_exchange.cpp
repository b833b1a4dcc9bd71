// Request handling of the relay: head checks, the 32 MiB body limit, and the streamed
// forwarding of one request (status, headers and body passed through as they arrive).
#include "clients/gateway/relay_exchange.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <string>

#include "clients/io/text.hpp"

namespace clients::gateway {
namespace {

// How much of the upstream answer is read at once, and how many read pieces may wait to be
// written to a slow caller before reading pauses: memory stays bounded, and reading the next
// piece overlaps writing the last. 32 pieces (2 MiB per stream at most) keep a fast caller
// fed; 8 left the relay at 83–88 % of direct throughput on loopback, 32 at 84–92 %.
constexpr gsize kPieceSize = 64 * 1024;
constexpr int kPiecesAhead = 32;

// Headers that describe one connection, not the message: never passed on.
constexpr std::array<std::string_view, 11> kHopByHop{
    "connection", "keep-alive", "proxy-connection", "proxy-authorization", "proxy-authenticate", "te",
    "trailer",    "transfer-encoding", "upgrade", "content-length", "host"};

bool is_hop_by_hop(std::string_view name) {
    const std::string lower = ascii_lower(name);
    for (const auto hop : kHopByHop) {
        if (lower == hop) return true;
    }
    return false;
}

struct HeaderCopy {
    SoupMessageHeaders* target;
    bool drop_authorization;
};

void copy_headers(SoupMessageHeaders* from, SoupMessageHeaders* to, bool drop_authorization) {
    HeaderCopy copy{to, drop_authorization};
    soup_message_headers_foreach(
        from,
        [](const char* name, const char* value, gpointer data) {
            const auto* wanted = static_cast<HeaderCopy*>(data);
            if (is_hop_by_hop(name)) return;
            if (wanted->drop_authorization && ascii_lower(name) == "authorization") return;
            if (ascii_lower(name) == "expect") return;
            soup_message_headers_append(wanted->target, name, value);
        },
        &copy);
}

void answer(SoupServerMessage* message, unsigned status, const std::string& text) {
    const nlohmann::json body = {{"error", {{"message", text}, {"type", "local_relay_error"}, {"code", status}}}};
    const std::string rendered = body.dump();
    soup_server_message_set_status(message, status, nullptr);
    soup_server_message_set_response(message, "application/json", SOUP_MEMORY_COPY, rendered.data(),
                                     rendered.size());
}

void answer_own(SoupServerMessage* message) {
    static constexpr std::string_view kIdentity = R"({"object":"local_relay","status":"ok"})";
    soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
    soup_server_message_set_response(message, "application/json", SOUP_MEMORY_STATIC, kIdentity.data(),
                                     kIdentity.size());
}

std::string_view or_empty(const char* text) { return text == nullptr ? std::string_view{} : std::string_view(text); }

// The head of a request as the policy sees it; the views point into the message.
RequestHead head_of(SoupServerMessage* message) {
    GUri* uri = soup_server_message_get_uri(message);
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
    RequestHead head;
    head.method = or_empty(soup_server_message_get_method(message));
    head.path = or_empty(g_uri_get_path(uri));
    head.query = or_empty(g_uri_get_query(uri));
    head.host = or_empty(g_uri_get_host(uri));
    if (GSocketAddress* peer = soup_server_message_get_remote_address(message); G_IS_INET_SOCKET_ADDRESS(peer)) {
        head.from_loopback =
            g_inet_address_get_is_loopback(g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(peer))) != FALSE;
    }
    if (const char* authorization = soup_message_headers_get_one(headers, "Authorization")) {
        head.authorization = authorization;
    }
    head.has_origin = soup_message_headers_get_one(headers, "Origin") != nullptr;
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
        head.content_length = static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
    }
    return head;
}

// A chunked upload has no length up front: it is counted as it arrives, and past the limit
// the rest is dropped instead of kept, and the request is refused once read.
constexpr const char* kTooLargeMark = "relay-body-too-large";
constexpr const char* kReceivedCount = "relay-body-received";

void count_upload(SoupServerMessage* message, GBytes* piece, gpointer) {
    auto* received = static_cast<std::uint64_t*>(g_object_get_data(G_OBJECT(message), kReceivedCount));
    *received += g_bytes_get_size(piece);
    if (*received > kMaxRequestBody && g_object_get_data(G_OBJECT(message), kTooLargeMark) == nullptr) {
        SoupMessageBody* body = soup_server_message_get_request_body(message);
        soup_message_body_set_accumulate(body, FALSE);
        soup_message_body_truncate(body);
        g_object_set_data(G_OBJECT(message), kTooLargeMark, GINT_TO_POINTER(1));
    }
}

// A body too large to read: the answer goes out at once on the connection, taken from the
// server, which is then closed, so the body is never read.
void refuse_unread(SoupServerMessage* message, unsigned status, const std::string& text) {
    const nlohmann::json body = {{"error", {{"message", text}, {"type", "local_relay_error"}, {"code", status}}}};
    const std::string rendered = body.dump();
    const std::string response = "HTTP/1.1 " + std::to_string(status) + " " + soup_status_get_phrase(status) +
                                 "\r\nContent-Type: application/json\r\nContent-Length: " +
                                 std::to_string(rendered.size()) + "\r\nConnection: close\r\n\r\n" + rendered;
    GIOStream* connection = soup_server_message_steal_connection(message);
    if (connection == nullptr) return;
    GOutputStream* out = g_io_stream_get_output_stream(connection);
    g_output_stream_write_all(out, response.data(), response.size(), nullptr, nullptr, nullptr);
    g_io_stream_close(connection, nullptr, nullptr);
    g_object_unref(connection);
}

bool answer_has_no_body(const char* method, unsigned status) {
    return std::string_view(method) == "HEAD" || (status >= 100 && status < 200) || status == 204 || status == 304;
}

}  // namespace

// One forwarded request. It frees itself once the caller's message has finished and the
// upstream side has ended (answered, failed or cancelled).
class Exchange {
public:
    static void start(ExchangeHost& host, SoupServerMessage* incoming, const Forward& forward) {
        SoupMessage* outgoing = soup_message_new(soup_server_message_get_method(incoming), forward.url.c_str());
        if (outgoing == nullptr) {
            answer(incoming, SOUP_STATUS_BAD_GATEWAY, "the upstream address is not valid: " + forward.url);
            return;
        }
        auto* exchange = new Exchange(host, incoming, outgoing);
        exchange->send(forward);
    }

    // The relay is stopping: the caller's message is let go now, and the exchange ends as
    // soon as its upstream side has.
    void abandon() {
        if (!caller_gone_) caller_finished();
        else if (upstream_done_) delete this;
    }

private:
    Exchange(ExchangeHost& host, SoupServerMessage* incoming, SoupMessage* outgoing)
        : host_(host),
          incoming_(SOUP_SERVER_MESSAGE(g_object_ref(incoming))),
          outgoing_(outgoing),
          cancellable_(g_cancellable_new()) {
        host_.open_.insert(this);
        finished_handler_ = g_signal_connect(incoming_, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer self) {
                                                 static_cast<Exchange*>(self)->caller_finished();
                                             }),
                                             this);
        wrote_handler_ = g_signal_connect(incoming_, "wrote-chunk", G_CALLBACK(+[](SoupServerMessage*, gpointer self) {
                                              static_cast<Exchange*>(self)->piece_written();
                                          }),
                                          this);
    }

    ~Exchange() {
        host_.open_.erase(this);
        if (stream_ != nullptr) g_object_unref(stream_);
        g_object_unref(cancellable_);
        g_object_unref(outgoing_);
        g_object_unref(incoming_);
    }

    void send(const Forward& forward) {
        SoupMessageHeaders* out_headers = soup_message_get_request_headers(outgoing_);
        copy_headers(soup_server_message_get_request_headers(incoming_), out_headers, /*drop_authorization=*/true);
        if (!forward.authorization.empty()) {
            soup_message_headers_replace(out_headers, "Authorization", forward.authorization.c_str());
        }
        // Redirects and authentication challenges belong to the caller, not to us.
        soup_message_add_flags(outgoing_, SOUP_MESSAGE_NO_REDIRECT);
        SoupMessageBody* body = soup_server_message_get_request_body(incoming_);
        if (body->length > 0) {
            GBytes* bytes = soup_message_body_flatten(body);
            soup_message_set_request_body_from_bytes(outgoing_, nullptr, bytes);
            g_bytes_unref(bytes);
        }
        soup_server_message_pause(incoming_);
        soup_session_send_async(host_.session_, outgoing_, G_PRIORITY_DEFAULT, cancellable_,
                                +[](GObject* session, GAsyncResult* result, gpointer self) {
                                    static_cast<Exchange*>(self)->answered(SOUP_SESSION(session), result);
                                },
                                this);
    }

    void answered(SoupSession* session, GAsyncResult* result) {
        GError* error = nullptr;
        stream_ = soup_session_send_finish(session, result, &error);
        if (stream_ == nullptr) {
            if (!caller_gone_) {
                answer(incoming_, SOUP_STATUS_BAD_GATEWAY,
                       std::string("the service's gateway could not be reached: ") + error->message);
                soup_server_message_unpause(incoming_);
            }
            g_error_free(error);
            upstream_ended();
            return;
        }
        if (caller_gone_) {
            upstream_ended();
            return;
        }
        const unsigned status = soup_message_get_status(outgoing_);
        soup_server_message_set_status(incoming_, status, soup_message_get_reason_phrase(outgoing_));
        SoupMessageHeaders* in_headers = soup_server_message_get_response_headers(incoming_);
        copy_headers(soup_message_get_response_headers(outgoing_), in_headers, /*drop_authorization=*/false);
        SoupMessageBody* body = soup_server_message_get_response_body(incoming_);
        if (answer_has_no_body(soup_server_message_get_method(incoming_), status)) {
            soup_message_body_complete(body);
            soup_server_message_unpause(incoming_);
            upstream_ended();
            return;
        }
        // The answer goes out piece by piece as it comes: the headers at once, then each
        // piece once read, and written pieces are not kept.
        soup_message_headers_set_encoding(in_headers, SOUP_ENCODING_CHUNKED);
        soup_message_body_set_accumulate(body, FALSE);
        soup_server_message_unpause(incoming_);
        read_next();
    }

    void read_next() {
        if (reading_ || upstream_done_ || caller_gone_ || unwritten_ >= kPiecesAhead) return;
        reading_ = true;
        g_input_stream_read_bytes_async(stream_, kPieceSize, G_PRIORITY_DEFAULT, cancellable_,
                                        +[](GObject* stream, GAsyncResult* result, gpointer self) {
                                            static_cast<Exchange*>(self)->piece_read(G_INPUT_STREAM(stream), result);
                                        },
                                        this);
    }

    void piece_read(GInputStream* stream, GAsyncResult* result) {
        GError* error = nullptr;
        GBytes* piece = g_input_stream_read_bytes_finish(stream, result, &error);
        reading_ = false;
        if (caller_gone_) {
            if (piece != nullptr) g_bytes_unref(piece);
            if (error != nullptr) g_error_free(error);
            upstream_ended();
            return;
        }
        SoupMessageBody* body = soup_server_message_get_response_body(incoming_);
        if (piece == nullptr || g_bytes_get_size(piece) == 0) {
            // The end, or a broken upstream: the caller gets what came, then the end.
            if (piece != nullptr) g_bytes_unref(piece);
            if (error != nullptr) g_error_free(error);
            soup_message_body_complete(body);
            soup_server_message_unpause(incoming_);
            upstream_ended();
            return;
        }
        ++unwritten_;
        soup_message_body_append_bytes(body, piece);
        g_bytes_unref(piece);
        soup_server_message_unpause(incoming_);
        read_next();
    }

    void piece_written() {
        if (unwritten_ > 0) --unwritten_;
        read_next();
    }

    void caller_finished() {
        caller_gone_ = true;
        g_signal_handler_disconnect(incoming_, finished_handler_);
        g_signal_handler_disconnect(incoming_, wrote_handler_);
        if (!upstream_done_) {
            g_cancellable_cancel(cancellable_);
            return;  // the pending operation ends with "cancelled" and frees us
        }
        delete this;
    }

    void upstream_ended() {
        upstream_done_ = true;
        if (caller_gone_) delete this;
    }

    ExchangeHost& host_;
    SoupServerMessage* incoming_;
    SoupMessage* outgoing_;
    GCancellable* cancellable_;
    GInputStream* stream_ = nullptr;
    gulong finished_handler_ = 0;
    gulong wrote_handler_ = 0;
    bool caller_gone_ = false;
    bool upstream_done_ = false;
    bool reading_ = false;
    int unwritten_ = 0;  // pieces handed to the server and not yet written to the caller
};

ExchangeHost::ExchangeHost()
    : session_(soup_session_new_with_options("max-conns", 256, "max-conns-per-host", 64, nullptr)) {
    // Bodies go through as the gateway sent them (its Content-Encoding with them), and
    // its 401s reach the caller instead of an authentication dialog of ours.
    soup_session_remove_feature_by_type(session_, SOUP_TYPE_CONTENT_DECODER);
    soup_session_remove_feature_by_type(session_, SOUP_TYPE_AUTH_MANAGER);
}

ExchangeHost::~ExchangeHost() { g_object_unref(session_); }

void ExchangeHost::set_credentials(RelayCredentials credentials) {
    std::lock_guard lock(credentials_mutex_);
    credentials_ = std::move(credentials);
}

RelayCredentials ExchangeHost::credentials() const {
    std::lock_guard lock(credentials_mutex_);
    return credentials_;
}

void ExchangeHost::on_head(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer host) {
    const RequestHead head = head_of(message);
    if (head.content_length && *head.content_length > kMaxRequestBody) {
        refuse_unread(message, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE, "request bodies are limited to 32 MiB");
        return;
    }
    if (!head.content_length) {
        g_object_set_data_full(G_OBJECT(message), kReceivedCount, new std::uint64_t(0),
                               [](gpointer count) { delete static_cast<std::uint64_t*>(count); });
        g_signal_connect(message, "got-chunk", G_CALLBACK(count_upload), nullptr);
    }
    const Decision decision = decide(head, static_cast<ExchangeHost*>(host)->credentials());
    if (const auto* refusal = std::get_if<Refusal>(&decision)) {
        // Answered once the (bounded) body is read; nothing is forwarded.
        answer(message, refusal->status, refusal->message);
    }
}

void ExchangeHost::on_request(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
    if (soup_server_message_get_status(message) != 0) return;  // refused from its head
    if (g_object_get_data(G_OBJECT(message), kTooLargeMark) != nullptr) {
        answer(message, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE, "request bodies are limited to 32 MiB");
        return;
    }
    auto* host = static_cast<ExchangeHost*>(data);
    const Decision decision = decide(head_of(message), host->credentials());
    if (const auto* refusal = std::get_if<Refusal>(&decision)) {
        answer(message, refusal->status, refusal->message);
    } else if (std::holds_alternative<OwnAnswer>(decision)) {
        answer_own(message);
    } else {
        Exchange::start(*host, message, std::get<Forward>(decision));
    }
}

void ExchangeHost::abandon_all() {
    const std::set<Exchange*> open = open_;  // abandoning may end an exchange at once
    for (Exchange* exchange : open) exchange->abandon();
}

}  // namespace clients::gateway
