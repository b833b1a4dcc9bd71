// The extension table. Page bundlers emit a small, well-known set of file kinds.
#include "app/assets/mime_types.hpp"

#include <array>
#include <string>
#include <utility>

namespace app::assets {
namespace {

// Maps a file name to a MIME type by scanning a small table, and tells which types hold text. The
// keys are lower case and have no dot, because mime_type_for lowers the extension and cuts the dot
// off before comparing; a key written otherwise would never match.
constexpr std::array<std::pair<std::string_view, std::string_view>, 32> kByExtension{{
    {"html", "text/html"},
    {"htm", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"cjs", "text/javascript"},
    {"css", "text/css"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"txt", "text/plain"},
    {"xml", "application/xml"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"avif", "image/avif"},
    {"ico", "image/x-icon"},
    {"bmp", "image/bmp"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"eot", "application/vnd.ms-fontobject"},
    {"wasm", "application/wasm"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},
    {"mp4", "video/mp4"},
    {"webm", "video/webm"},
    {"pdf", "application/pdf"},
}};

// Compared whole, so an entry with parameters added, such as a charset, would not match.
constexpr std::array<std::string_view, 5> kTextApplicationTypes{
    "application/json", "application/manifest+json", "application/xml", "image/svg+xml", "text/javascript"};

}  // namespace

std::string_view mime_type_for(std::string_view file_name) {
    const auto slash = file_name.rfind('/');
    // Only the last segment counts: "v1.2/LICENSE" has no extension, although its folder name
    // contains a dot.
    const auto base = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
    const auto dot = base.rfind('.');
    // A leading dot marks a hidden file, not an extension, so ".png" is not an image. "app.min.JS"
    // continues with "JS".
    if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
    std::string extension(base.substr(dot + 1));
    for (auto& c : extension) {
        // Folds ASCII letters only, so the result does not depend on the locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& [known, type] : kByExtension) {
        if (known == extension) return type;
    }
    return "application/octet-stream";
}

bool is_text_mime_type(std::string_view mime_type) {
    if (mime_type.starts_with("text/")) return true;
    for (const auto type : kTextApplicationTypes) {
        if (type == mime_type) return true;
    }
    return false;
}

}  // namespace app::assets
