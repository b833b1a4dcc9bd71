// The relay's request handling on its own thread: the early check of a request's head
// (refused requests are answered before their body is read), and one exchange per
// forwarded request that streams the upstream answer back piece by piece as it arrives,
// reading ahead of a slow caller by a few pieces at most.
#pragma once

#include <libsoup/soup.h>

#include <mutex>
#include <set>

#include "clients/gateway/relay_policy.hpp"

namespace clients::gateway {

class Exchange;

// Everything the handlers share; lives on the relay's thread, except the credentials,
// which the controlling thread may replace at any time.
class ExchangeHost {
public:
    ExchangeHost();
    ~ExchangeHost();
    ExchangeHost(const ExchangeHost&) = delete;
    ExchangeHost& operator=(const ExchangeHost&) = delete;

    void set_credentials(RelayCredentials credentials);
    [[nodiscard]] RelayCredentials credentials() const;

    // Registered on the server: the early handler sees the head, the handler the whole
    // request.
    static void on_head(SoupServer* server, SoupServerMessage* message, const char* path, GHashTable* query,
                        gpointer host);
    static void on_request(SoupServer* server, SoupServerMessage* message, const char* path, GHashTable* query,
                           gpointer host);

    // Lets go of every caller and cancels what is still streaming (the relay is stopping);
    // the exchanges end once their upstream side has.
    void abandon_all();
    [[nodiscard]] bool idle() const { return open_.empty(); }

private:
    friend class Exchange;
    SoupSession* session_;
    std::set<Exchange*> open_;
    mutable std::mutex credentials_mutex_;
    RelayCredentials credentials_;
};

}  // namespace clients::gateway
