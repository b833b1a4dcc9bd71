// The installer signature trailer parser on any image bytes: an image is accepted only when
// it carries a valid signature by the publisher, which random bytes never do; everything
// else is refused with a message, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "clients/installers/installer_signature.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

const std::filesystem::path& image_path() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zarvo-fuzz-image-" + std::to_string(::getpid()) + ".dmg");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An arbitrary fixed publisher key: no input can hold its signature.
    clients::installer_signature::PublicKey publisher{};
    for (std::size_t i = 0; i < publisher.size(); ++i) publisher[i] = static_cast<unsigned char>(i * 7 + 1);
    std::FILE* file = std::fopen(image_path().c_str(), "wb");
    if (file == nullptr) return 0;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (!written) return 0;
    auto verified = clients::installer_signature::verify_image(image_path(), publisher);
    fuzz_check(!verified.has_value(), "an image not signed by the publisher is refused");
    fuzz_check(!verified.error().empty(), "the refusal has a message");
    return 0;
}
