// One file embedded in the executable at build time by zarvo_embed_assets: its path
// inside the embedded tree, its MIME type, and its bytes as stored (zstd or plain).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace app::assets {

enum class Encoding { Plain, Zstd };

struct EmbeddedFile {
    std::string_view path;       // relative, '/'-separated, e.g. "assets/index-1a2b.js"
    std::string_view mime_type;  // without parameters, e.g. "text/javascript"
    std::size_t size;            // size of the original file
    std::span<const unsigned char> stored;
    Encoding encoding;
};

// The page's build output (or the core-only page), generated at build time.
[[nodiscard]] std::span<const EmbeddedFile> page_files();

// The application's window and tray icons (PNG), generated at build time.
[[nodiscard]] std::span<const EmbeddedFile> icon_files();

// The tray's quota levels (PNG), named zarvo-ai-<level>-<px>.png, generated at build time.
[[nodiscard]] std::span<const EmbeddedFile> tray_level_files();

}  // namespace app::assets
