// The gateway stand-in of the relay's tests: a libsoup server on its own thread and context.
#include "tests/support/loopback_upstream.hpp"

#include <libsoup/soup.h>

#include <array>
#include <functional>
#include <future>
#include <mutex>
#include <string_view>
#include <thread>

#include "clients/io/glib_invoke.hpp"

namespace testing_support {
namespace {

constexpr std::size_t kPiece = 64 * 1024;
const std::array<char, kPiece> kFiller = [] {
    std::array<char, kPiece> filler{};
    filler.fill('x');
    return filler;
}();

// Sends `remaining` bytes of filler, one piece per written piece.
struct ByteStream {
    std::uint64_t remaining;
    bool complete = false;
    static void next(SoupServerMessage* message, gpointer self) {
        auto* stream = static_cast<ByteStream*>(self);
        if (stream->complete) return;
        SoupMessageBody* body = soup_server_message_get_response_body(message);
        if (stream->remaining == 0) {
            soup_message_body_complete(body);
            stream->complete = true;
        } else {
            const std::size_t size = std::min<std::uint64_t>(stream->remaining, kPiece);
            soup_message_body_append(body, SOUP_MEMORY_STATIC, kFiller.data(), size);
            stream->remaining -= size;
        }
        soup_server_message_unpause(message);
    }
};

}  // namespace

class LoopbackUpstream::Server {
public:
    Server() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
        std::promise<void> ready;
        thread_ = std::thread([this, &ready] {
            g_main_context_push_thread_default(context_);
            server_ = soup_server_new(nullptr, nullptr);
            soup_server_add_handler(server_, nullptr, &Server::handle, this, nullptr);
            soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
            GSList* uris = soup_server_get_uris(server_);
            port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
            g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
            ready.set_value();
            g_main_loop_run(loop_);
            soup_server_disconnect(server_);
            g_object_unref(server_);
            g_main_context_pop_thread_default(context_);
        });
        ready.get_future().wait();
    }

    ~Server() {
        on_thread([this] { g_main_loop_quit(loop_); });
        thread_.join();
        for (auto* message : waiting_) g_object_unref(message);
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    void on_thread(std::function<void()> work) { clients::invoke_on(context_, std::move(work)); }

    void release() {
        on_thread([this] {
            for (auto* message : waiting_) {
                SoupMessageBody* body = soup_server_message_get_response_body(message);
                soup_message_body_append(body, SOUP_MEMORY_STATIC, kSecondEvent, std::string_view(kSecondEvent).size());
                soup_message_body_append(body, SOUP_MEMORY_STATIC, kLastEvent, std::string_view(kLastEvent).size());
                soup_message_body_complete(body);
                soup_server_message_unpause(message);
                g_object_unref(message);
            }
            waiting_.clear();
        });
    }

    int port() const { return port_; }

    std::vector<UpstreamRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
        auto* self = static_cast<Server*>(data);
        const char* authorization =
            soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Authorization");
        {
            std::lock_guard lock(self->mutex_);
            self->requests_.push_back({soup_server_message_get_method(message), path,
                                       authorization ? std::optional<std::string>(authorization) : std::nullopt,
                                       static_cast<std::uint64_t>(soup_server_message_get_request_body(message)->length)});
        }
        const std::string_view route(path);
        SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
        if (route == "/v1/chat/completions") {
            soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
            soup_message_headers_set_content_type(headers, "text/event-stream", nullptr);
            soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
            soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_STATIC, kFirstEvent,
                                     std::string_view(kFirstEvent).size());
            self->waiting_.push_back(SOUP_SERVER_MESSAGE(g_object_ref(message)));
            return;
        }
        if (route.starts_with("/v1/status/")) {
            const auto status = static_cast<unsigned>(std::stoul(std::string(route.substr(11))));
            const std::string body = "{\"error\":{\"code\":" + std::to_string(status) + "}}";
            soup_server_message_set_status(message, status, nullptr);
            soup_server_message_set_response(message, "application/json", SOUP_MEMORY_COPY, body.data(), body.size());
            return;
        }
        if (route.starts_with("/v1/bytes/")) {
            auto* stream = new ByteStream{std::stoull(std::string(route.substr(10)))};
            soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
            soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
            soup_message_body_set_accumulate(soup_server_message_get_response_body(message), FALSE);
            g_signal_connect(message, "wrote-chunk", G_CALLBACK(&ByteStream::next), stream);
            g_signal_connect_swapped(message, "finished", G_CALLBACK(+[](ByteStream* finished) { delete finished; }),
                                     stream);
            soup_server_message_pause(message);
            ByteStream::next(message, stream);
            return;
        }
        const std::string body = std::string("{\"path\":\"") + path + "\"}";
        soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
        soup_server_message_set_response(message, "application/json", SOUP_MEMORY_COPY, body.data(), body.size());
    }

    GMainContext* context_;
    GMainLoop* loop_;
    std::thread thread_;
    SoupServer* server_ = nullptr;
    int port_ = 0;
    std::vector<SoupServerMessage*> waiting_;  // streamed answers waiting for release()
    mutable std::mutex mutex_;
    std::vector<UpstreamRequest> requests_;
};

LoopbackUpstream::LoopbackUpstream() : server_(std::make_unique<Server>()) {}
LoopbackUpstream::~LoopbackUpstream() = default;

std::string LoopbackUpstream::base_url() const {
    return "http://127.0.0.1:" + std::to_string(server_->port()) + "/v1";
}

std::vector<UpstreamRequest> LoopbackUpstream::requests() const { return server_->requests(); }

void LoopbackUpstream::release_stream() { server_->release(); }

}  // namespace testing_support
