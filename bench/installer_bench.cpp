// Cost of the installer path for images of realistic size: the lenient Base64 decoding of
// what the page sends, and the publisher check (streamed SHA-512 plus one Ed25519 verify).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "clients/installers/commands.hpp"
#include "clients/installers/installer_signature.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::run_program;

// Emits four characters per whole three bytes, without padding, and a line break after every 76
// characters. For 1048576 bytes that is 1398100 characters and 18396 breaks, within the 1416504
// reserved.
std::string base64_with_line_breaks(size_t byte_count) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve(byte_count / 3 * 4 + byte_count / 57 + 8);
    for (size_t i = 0; i < byte_count / 3 * 4; ++i) {
        // 37 is odd, so the index steps through all 64 letters before repeating: 11, 48, 21 and so
        // on.
        text += kAlphabet[(i * 37 + 11) % 64];
        if (i % 76 == 75) text += '\n';
    }
    return text;
}

void BM_DecodeBase64(benchmark::State& state) {
    const std::string text = base64_with_line_breaks(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        auto bytes = clients::commands::decode_base64_lenient(text);
        benchmark::DoNotOptimize(bytes);
    }
    // Throughput counts the encoded input, line breaks included, not the smaller decoded output.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DecodeBase64)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

// A signed image of the given size, made once per size (sparse, signed by the release script).
struct SignedImage {
    // Declared before the image because members are initialized in this order and the image path
    // is built from the folder.
    testing_support::TempDir dir;
    fs::path image;
    clients::installer_signature::PublicKey key{};

    explicit SignedImage(std::uintmax_t size) : image(dir.path() / "image.dmg") {
        const fs::path private_key = dir.path() / "key.pem";
        (void)run_program({"/usr/bin/openssl", "genpkey", "-algorithm", "ed25519", "-out", private_key.string()});
        testing_support::write_file(image, "");
        // Growing the empty file fills it with zeros without writing them, so even the 150 MiB
        // image is quick to make.
        fs::resize_file(image, size);
        auto signed_run = run_program({"/bin/bash",
                                       (testing_support::source_dir() / "scripts/sign-installer.sh").string(),
                                       private_key.string(), image.string()});
        auto hex_start = signed_run.out.find("public key ");
        if (signed_run.exit_status == 0 && hex_start != std::string::npos) {
            // The label is 11 characters long, and the 64 hex digits after it are the 32 bytes of
            // an Ed25519 public key.
            auto hex = signed_run.out.substr(hex_start + 11, 64);
            if (auto parsed = clients::installer_signature::parse_public_key_hex(hex)) {
                key = *parsed;
            }
        }
    }
};

void BM_VerifyImage(benchmark::State& state) {
    SignedImage signed_image(static_cast<std::uintmax_t>(state.range(0)));
    // Setup failures are not reported by the constructor, so this untimed check catches them;
    // otherwise the loop could measure a rejection instead of a full verification.
    if (!clients::installer_signature::verify_image(signed_image.image, signed_image.key)) {
        state.SkipWithError("the signed image does not verify");
        return;
    }
    for (auto _ : state) {
        auto verified = clients::installer_signature::verify_image(signed_image.image, signed_image.key);
        benchmark::DoNotOptimize(verified);
    }
    // Counts the image's size per iteration, so the rate mostly reflects hashing on the large
    // image, while the single signature check weighs more on the small one.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_VerifyImage)->Arg(1 << 20)->Arg(150 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
