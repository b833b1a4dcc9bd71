// Base64 decoding of any text: a value or the message, never a crash; and the decoding of
// a standard encoding of the bytes gives the bytes back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "clients/installers/commands.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

// Feeds the decoder the raw input and then a padded encoding of the same input made by encode. The
// first result may be a value or the one fixed error text; the second must equal the input byte
// for byte.
std::string encode(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as an addition because size() - 2 would wrap for inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts to unsigned char keep bytes from 0x80 up from being sign-extended over their
        // neighbours. "Man" becomes "TWFu".
        const auto n = (std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16) |
                       (std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(n >> shift) & 63];
    }
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        std::uint32_t n = std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
        if (left == 2) n |= std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        // One byte left gives two characters and "==", two give three and "=": "M" becomes "TQ==",
        // "Ma" becomes "TWE=".
        out += left == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto decoded = clients::commands::decode_base64_lenient(bytes);
    if (!decoded) fuzz_check(decoded.error() == "Base64数据解析异常", "the one message of a bad text");
    auto round_trip = clients::commands::decode_base64_lenient(encode(bytes));
    fuzz_check(round_trip.has_value() && *round_trip == bytes, "a standard encoding decodes to its bytes");
    return 0;
}
