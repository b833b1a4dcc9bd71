// A stand-in of the service's model gateway on 127.0.0.1 (a free port), on a thread of its
// own, for the relay's tests and benchmark. It remembers every request it got and answers:
//   /v1/chat/completions  a streamed answer: the first event at once, the rest only after
//                         release_stream() (so a test sees whether pieces arrive one by one)
//   /v1/status/<code>     that status with a small JSON error body
//   /v1/bytes/<n>         n bytes, sent in 64 KiB pieces as fast as they are taken
//   anything else         200 with {"path": ...}
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct UpstreamRequest {
    std::string method;
    std::string path;
    std::optional<std::string> authorization;
    std::uint64_t body_size = 0;
};

class LoopbackUpstream {
public:
    LoopbackUpstream();
    ~LoopbackUpstream();
    LoopbackUpstream(const LoopbackUpstream&) = delete;
    LoopbackUpstream& operator=(const LoopbackUpstream&) = delete;

    // "http://127.0.0.1:<port>/v1"
    [[nodiscard]] std::string base_url() const;
    [[nodiscard]] std::vector<UpstreamRequest> requests() const;
    // Sends the rest of every streamed answer that is waiting.
    void release_stream();

    // The streamed answer's events, in order; the first goes out at once.
    static constexpr const char* kFirstEvent = "data: {\"choices\":[{\"delta\":{\"content\":\"one\"}}]}\n\n";
    static constexpr const char* kSecondEvent = "data: {\"choices\":[{\"delta\":{\"content\":\"two\"}}]}\n\n";
    static constexpr const char* kLastEvent = "data: [DONE]\n\n";

private:
    class Server;
    std::unique_ptr<Server> server_;
};

}  // namespace testing_support
