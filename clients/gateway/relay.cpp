// The relay's thread, its listener and its state. Every libsoup object is made and used on
// the relay's own thread; the public methods hand their work to it and wait.
#include "clients/gateway/relay.hpp"

#include <libsoup/soup.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "clients/gateway/lan_addresses.hpp"
#include "clients/gateway/relay_exchange.hpp"
#include "clients/io/glib_invoke.hpp"
#include "clients/io/json_form.hpp"

namespace clients::gateway {
namespace {

// Turns the page's JSON into checked settings and keeps one HTTP listener that matches them. Relay
// takes its mutex, then has Loop open or close the listener inside a GLib main loop, where the
// exchange host serves the requests. The outcome is recorded in status_, which start consults to
// decide whether the open listener can stay.
constexpr std::string_view kLoopbackHost = "127.0.0.1";
constexpr std::string_view kAnyHost = "0.0.0.0";

// A missing member and a null one both become the empty string, so only a wrong type is an error:
// 5 for api_key gives "field `api_key`: expected a string".
std::expected<std::string, std::string> text_member(const nlohmann::json* value, std::string_view name) {
    if (value == nullptr || value->is_null()) return std::string();
    if (!value->is_string()) return std::unexpected(std::string("field `") + std::string(name) + "`: expected a string");
    return value->get<std::string>();
}

}  // namespace

std::expected<GatewaySettings, std::string> GatewaySettings::from_json_value(const nlohmann::json& value) {
    // The order of this list fixes the indexes used below: 0 is port, 4 is local_key.
    auto members = json_form::record_members(value, {{"port"},
                                                     {"allow_lan"},
                                                     {"upstream_url", false},
                                                     {"api_key", false},
                                                     {"local_key", false}});
    if (!members) return std::unexpected(members.error());
    const auto& port = *(*members)[0];
    // The range is checked before the cast to 16 bits, which would turn 65536 into 0, the value
    // for any free port. Negative numbers and fractions fail the first test.
    if (!port.is_number_unsigned() || port.get<std::uint64_t>() > 65535) {
        return std::unexpected(std::string("field `port`: expected a port number (0 to 65535)"));
    }
    const auto& allow_lan = *(*members)[1];
    if (!allow_lan.is_boolean()) return std::unexpected(std::string("field `allow_lan`: expected a boolean"));
    GatewaySettings settings;
    settings.port = static_cast<std::uint16_t>(port.get<std::uint64_t>());
    settings.allow_lan = allow_lan.get<bool>();
    auto upstream = text_member((*members)[2], "upstream_url");
    auto plan_key = text_member((*members)[3], "api_key");
    auto local_key = text_member((*members)[4], "local_key");
    // Errors are looked for before anything is moved out; with several bad members the first in
    // this order is reported.
    for (const auto* member : {&upstream, &plan_key, &local_key}) {
        if (!*member) return std::unexpected(member->error());
    }
    settings.credentials = {std::move(*upstream), std::move(*plan_key), std::move(*local_key)};
    return settings;
}

void to_json(nlohmann::ordered_json& out, const GatewayStatus& status) {
    out = nlohmann::ordered_json::object();
    out["is_running"] = status.is_running;
    out["port"] = status.port;
    out["listen_host"] = status.listen_host;
    out["allow_lan"] = status.allow_lan;
    out["lan_ips"] = status.lan_ips;
}

// Owns the thread, its main context and what lives on it. server_ is touched on that thread only;
// host_ is made and destroyed there, but its credentials may be set from outside under their own
// mutex.
class Relay::Loop {
public:
    Loop() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
        std::promise<void> ready;
        thread_ = std::thread([this, &ready] {
            // Pushed before the host is made, so that the asynchronous work of its libsoup session
            // reports back to this context and not to the global default one.
            g_main_context_push_thread_default(context_);
            host_ = std::make_unique<ExchangeHost>();
            ready.set_value();
            g_main_loop_run(loop_);
            // Closing comes before the host is destroyed: it abandons the host's exchanges and
            // runs the context until they have ended.
            close_listener();
            host_.reset();
            g_main_context_pop_thread_default(context_);
        });
        // Holds the constructor until host_ exists, so host() can be used as soon as a Loop has
        // been built.
        ready.get_future().wait();
    }

    ~Loop() {
        run([this] { g_main_loop_quit(loop_); });
        // The thread still uses the context while it cleans up after the loop quits, so both
        // references are dropped only after the join.
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    // Runs `work` on the relay's thread and waits for it.
    template <class Work>
    auto run(Work work) -> decltype(work()) {
        return call_on(context_, std::move(work));
    }

    // On the relay's thread.
    std::expected<std::uint16_t, std::string> listen(std::string_view host, std::uint16_t port) {
        close_listener();
        server_ = soup_server_new("server-header", nullptr, nullptr);
        // Both handlers get host_ as a bare pointer, so the server must be gone before the host
        // is.
        soup_server_add_early_handler(server_, nullptr, &ExchangeHost::on_head, host_.get(), nullptr);
        soup_server_add_handler(server_, nullptr, &ExchangeHost::on_request, host_.get(), nullptr);
        GInetAddress* address = host == kAnyHost ? g_inet_address_new_any(G_SOCKET_FAMILY_IPV4)
                                                 : g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
        GSocketAddress* socket_address = g_inet_socket_address_new(address, port);
        g_object_unref(address);
        GError* error = nullptr;
        const bool listening = soup_server_listen(server_, socket_address, SoupServerListenOptions(0), &error) != FALSE;
        g_object_unref(socket_address);
        if (!listening) {
            std::string message = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_ADDRESS_IN_USE)
                                      ? std::string("端口 ") + std::to_string(port) + " 已被占用"
                                      : std::string("无法监听 ") + std::string(host) + ":" + std::to_string(port) + ": " + error->message;
            g_error_free(error);
            g_object_unref(server_);
            // Back to null, so that a later close_listener finds nothing to close.
            server_ = nullptr;
            return std::unexpected(std::move(message));
        }
        return bound_port();
    }

    // On the relay's thread: stops accepting, ends open exchanges, and lets them unwind.
    void close_listener() {
        if (server_ == nullptr) return;
        // Abandoning first disconnects the exchanges from their messages' signals, so closing the
        // connections no longer calls into them.
        host_->abandon_all();
        soup_server_disconnect(server_);
        g_object_unref(server_);
        server_ = nullptr;
        // Cancelled upstream operations report back through this context, which the main loop
        // cannot serve while this function runs. It is therefore turned by hand until no exchange
        // is left, for two seconds at most.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!host_->idle() && std::chrono::steady_clock::now() < give_up) {
            g_main_context_iteration(context_, FALSE);
        }
    }

    ExchangeHost& host() { return *host_; }

private:
    // Asks the server for its port, since a request for port 0 leaves the choice to the system.
    // Gives 0 when the server lists no address.
    std::uint16_t bound_port() const {
        GSList* uris = soup_server_get_uris(server_);
        std::uint16_t port = 0;
        if (uris != nullptr) port = static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        return port;
    }

    GMainContext* context_;
    GMainLoop* loop_;
    std::thread thread_;
    std::unique_ptr<ExchangeHost> host_;
    SoupServer* server_ = nullptr;
};

// Defaulted here, where Loop is a complete type, because destroying the unique_ptr needs its
// destructor.
Relay::Relay() = default;
Relay::~Relay() = default;

std::expected<GatewayStatus, std::string> Relay::start(const GatewaySettings& settings) {
    std::lock_guard lock(mutex_);
    const std::string host(settings.allow_lan ? kAnyHost : kLoopbackHost);
    // The relay's thread starts with its first use: most runs never turn the relay on.
    if (!loop_) loop_ = std::make_unique<Loop>();
    // Set before the listener is looked at, so new keys hold even when listening then fails. An
    // exchange already sent keeps the key it started with.
    loop_->host().set_credentials(settings.credentials);
    // The same listener stays when only the upstream or the keys changed.
    if (status_.is_running && status_.listen_host == host && (settings.port == 0 || settings.port == status_.port)) {
        return current_status();
    }
    auto port = loop_->run([&] { return loop_->listen(host, settings.port); });
    // By now listen has closed the old listener, so the old status is wiped even on failure; the
    // next start then cannot take the shortcut above.
    status_ = GatewayStatus{};
    status_.allow_lan = settings.allow_lan;
    if (!port) {
        status_.port = settings.port;
        return std::unexpected(port.error());
    }
    status_.is_running = true;
    status_.port = *port;
    status_.listen_host = host;
    return current_status();
}

GatewayStatus Relay::stop() {
    std::lock_guard lock(mutex_);
    // Without a loop the relay was never started and there is nothing to close. The thread stays
    // for the next start, and port and allow_lan keep their last values.
    if (loop_) loop_->run([&] { loop_->close_listener(); });
    status_.is_running = false;
    status_.listen_host.clear();
    return current_status();
}

GatewayStatus Relay::status() const {
    std::lock_guard lock(mutex_);
    return current_status();
}

// Callers must already hold mutex_, which is not recursive, so it is not locked here. The
// addresses go into the copy only, leaving status_ without them.
GatewayStatus Relay::current_status() const {
    GatewayStatus status = status_;
    if (status.allow_lan) status.lan_ips = lan_addresses();
    return status;
}

}  // namespace clients::gateway
