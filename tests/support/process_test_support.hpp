// Helpers for the process, installer and picker tests: a fixture whose PATH holds a fake
// of every tool these commands may start (so no real pkill ever runs from a test), waiting
// for detached fakes to log their call, and Ed25519 key pairs made with openssl for
// signing images through scripts/sign-installer.sh.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.hpp"

namespace process_tests {

namespace fs = std::filesystem;
using testing_support::FakeTools;
using Calls = std::vector<std::vector<std::string>>;

// Every tool the commands start, as a harmless fake that records its arguments. No process
// probe of detection answers.
inline void add_fake_tools(FakeTools& tools) {
    for (const char* name : {"pkill", "xdg-open", "gio", "zenity", "curl"}) tools.add(name);
    tools.add("pgrep", "", 1);
    tools.add("ps", "", 0);
}

class ProcessFixture : public testing_support::OutsideFixture {
public:
    ProcessFixture() { add_fake_tools(tools()); }
};

// Detached tools log their call a moment after the command has answered. Bounded wait.
inline Calls wait_for_calls(const FakeTools& tools, const std::string& name, size_t count) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        auto calls = tools.calls(name);
        if (calls.size() >= count) return calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return tools.calls(name);
}

// For checks that a tool was never started: gives a wrongly started detached tool the
// time to show up in its log.
inline Calls calls_after_settling(const FakeTools& tools, const std::string& name) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return tools.calls(name);
}

inline std::string run_or_fail(const std::vector<std::string>& argv) {
    auto result = testing_support::run_program(argv);
    EXPECT_EQ(result.exit_status, 0) << argv[0] << ": " << result.err;
    return result.out;
}

// An Ed25519 key pair in `dir`: the private key file and the public key as 64 hex digits.
struct KeyPair {
    fs::path private_key;
    std::string public_hex;
};

inline KeyPair make_key_pair(const fs::path& dir, const std::string& name) {
    KeyPair pair{dir / (name + ".pem"), ""};
    run_or_fail({"/usr/bin/openssl", "genpkey", "-algorithm", "ed25519", "-out", pair.private_key.string()});
    std::string der = run_or_fail(
        {"/usr/bin/openssl", "pkey", "-in", pair.private_key.string(), "-pubout", "-outform", "DER"});
    static constexpr char kDigits[] = "0123456789abcdef";
    for (unsigned char byte : der.substr(der.size() - 32)) {
        pair.public_hex += kDigits[byte >> 4];
        pair.public_hex += kDigits[byte & 15];
    }
    return pair;
}

inline testing_support::ProcessResult sign_image(const KeyPair& key, const fs::path& image) {
    return testing_support::run_program(
        {"/bin/bash", (testing_support::source_dir() / "scripts" / "sign-installer.sh").string(),
         key.private_key.string(), image.string()});
}

// Writes `payload` to `image` and signs it; the test fails when signing does.
inline void write_signed_image(const KeyPair& key, const fs::path& image, std::string_view payload) {
    testing_support::write_file(image, payload);
    auto signed_run = sign_image(key, image);
    ASSERT_EQ(signed_run.exit_status, 0) << signed_run.err;
}

// A sparse file of `size` bytes (fast to make, counts as large for the size rule).
inline void write_sized_file(const fs::path& path, std::uintmax_t size) {
    testing_support::write_file(path, "");
    fs::resize_file(path, size);
}

// A file size limit for the current scope, standing in for a full disk: writes past it fail
// with EFBIG instead of raising SIGXFSZ.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &previous_action_);
        ::getrlimit(RLIMIT_FSIZE, &previous_limit_);
        rlimit limit = previous_limit_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_limit_);
        ::sigaction(SIGXFSZ, &previous_action_, nullptr);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    struct sigaction previous_action_ {};
    rlimit previous_limit_{};
};

}  // namespace process_tests
