// The embedded files as the running program sees them: looked up by request path and
// unpacked on demand, so only the file being served is ever held uncompressed.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "app/assets/embedded_file.hpp"

namespace app::assets {

class AssetCatalogue {
public:
    // Checks that every stored file unpacks to its recorded size (a corrupt build is
    // refused at start rather than on first request) and that `required` is present.
    [[nodiscard]] static std::expected<AssetCatalogue, std::string> load(std::span<const EmbeddedFile> files,
                                                                         std::string_view required);

    // The file at an exact embedded path, or null.
    [[nodiscard]] const EmbeddedFile* find(std::string_view path) const;

    // The file for a request path ("/", "/assets/a.js", "/settings"): "/" is the index;
    // a missing path whose last segment has no extension is a client-side route and
    // also gets the index; null when nothing fits.
    [[nodiscard]] const EmbeddedFile* resolve_request(std::string_view request_path) const;

    [[nodiscard]] static std::expected<std::string, std::string> unpack(const EmbeddedFile& file);

    [[nodiscard]] std::span<const EmbeddedFile> files() const { return files_; }

private:
    explicit AssetCatalogue(std::span<const EmbeddedFile> files, std::string_view index)
        : files_(files), index_(index) {}
    std::span<const EmbeddedFile> files_;  // sorted by path (the generator sorts them)
    std::string_view index_;
};

}  // namespace app::assets
