// The local relay's cost: time to the first byte of an answer and throughput of a large
// streamed answer, each directly from a gateway stand-in on loopback and through the relay.
//   build/bench/relay_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
// Compare the medians of /direct and /relayed: the difference is what the relay adds.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include "clients/gateway/relay.hpp"
#include "tests/support/loopback_upstream.hpp"
#include "tests/support/raw_http.hpp"

namespace {

using testing_support::LoopbackUpstream;
using testing_support::RawConnection;

// One gateway stand-in and one relay in front of it, for the whole run.
struct Setup {
    LoopbackUpstream upstream;
    clients::gateway::Relay relay;
    int upstream_port = 0;
    int relay_port = 0;

    Setup() {
        auto status = relay.start({0, false, {upstream.base_url(), "sk-bench", ""}});
        if (!status) throw std::runtime_error(status.error());
        relay_port = status->port;
        const std::string base = upstream.base_url();
        upstream_port = std::stoi(base.substr(base.rfind(':') + 1));
    }
};

Setup& setup() {
    static Setup instance;
    return instance;
}

int port_for(const benchmark::State& state) {
    return state.range(0) == 0 ? setup().upstream_port : setup().relay_port;
}

std::string get(const std::string& path) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer sk-bench\r\nConnection: close\r\n\r\n";
}

// A fresh connection per request, as a plug-in without keep-alive makes: connect, send,
// wait for the first byte of the answer.
void FirstByte(benchmark::State& state) {
    const int port = port_for(state);
    const std::string request = get("/v1/models");
    for (auto _ : state) {
        RawConnection connection("127.0.0.1", port);
        connection.send(request);
        const std::string& received = connection.read_until("HTTP/1.1 ");
        if (received.empty()) state.SkipWithError("no answer");
        state.PauseTiming();
        connection.read_to_end();  // the rest of the answer is not part of the first byte
        state.ResumeTiming();
    }
}

// 64 MiB streamed in the gateway's 64 KiB pieces, read to the end.
void Throughput(benchmark::State& state) {
    constexpr std::int64_t kSize = 64ll << 20;
    const int port = port_for(state);
    const std::string request = get("/v1/bytes/" + std::to_string(kSize));
    for (auto _ : state) {
        RawConnection connection("127.0.0.1", port);
        connection.send(request);
        const std::string& received = connection.read_to_end();
        if (received.size() < static_cast<std::size_t>(kSize)) state.SkipWithError("short answer");
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

BENCHMARK(FirstByte)->ArgName("relayed")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Throughput)->ArgName("relayed")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
