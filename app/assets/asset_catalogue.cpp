// Lookup and zstd unpacking of embedded files.
#include "app/assets/asset_catalogue.hpp"

#include <zstd.h>

#include <algorithm>

namespace app::assets {

// Checks the embedded files once, in load, then answers lookups from the same span, which it
// neither copies nor sorts. The table must therefore be sorted by path, and both it and the text
// of `required` must outlive the catalogue, which keeps views of them. resolve_request turns a
// request path into a table entry, and unpack turns that entry into its original bytes.
std::expected<AssetCatalogue, std::string> AssetCatalogue::load(std::span<const EmbeddedFile> files,
                                                                 std::string_view required) {
    for (const auto& file : files) {
        if (file.encoding == Encoding::Plain) {
            if (file.stored.size() != file.size) return std::unexpected("embedded file " + std::string(file.path) + " is damaged");
            continue;
        }
        // The frame header records the original size; reading it is cheap and catches a
        // damaged or mismatched build without unpacking everything.
        const auto content_size = ZSTD_getFrameContentSize(file.stored.data(), file.stored.size());
        // An unreadable header and a frame without a recorded size are both refused, since neither
        // can be compared with file.size.
        if (content_size == ZSTD_CONTENTSIZE_ERROR || content_size == ZSTD_CONTENTSIZE_UNKNOWN ||
            content_size != file.size) {
            return std::unexpected("embedded file " + std::string(file.path) + " is damaged");
        }
    }
    AssetCatalogue catalogue(files, required);
    if (catalogue.find(required) == nullptr) {
        return std::unexpected("the embedded page has no " + std::string(required));
    }
    return catalogue;
}

const EmbeddedFile* AssetCatalogue::find(std::string_view path) const {
    auto it = std::lower_bound(files_.begin(), files_.end(), path,
                               [](const EmbeddedFile& file, std::string_view p) { return file.path < p; });
    // lower_bound gives the first path not less than the wanted one, which may be a different
    // file, so equality is checked too.
    return it != files_.end() && it->path == path ? &*it : nullptr;
}

const EmbeddedFile* AssetCatalogue::resolve_request(std::string_view request_path) const {
    while (request_path.starts_with('/')) request_path.remove_prefix(1);
    if (request_path.empty()) return find(index_);
    if (const auto* file = find(request_path)) return file;
    const auto slash = request_path.rfind('/');
    const auto last = slash == std::string_view::npos ? request_path : request_path.substr(slash + 1);
    // When missing, "settings/profile" gets the index, but "assets/gone.js" gets null, so a lost
    // script is not answered with HTML.
    return last.find('.') == std::string_view::npos ? find(index_) : nullptr;
}

std::expected<std::string, std::string> AssetCatalogue::unpack(const EmbeddedFile& file) {
    const auto* stored = reinterpret_cast<const char*>(file.stored.data());
    if (file.encoding == Encoding::Plain) return std::string(stored, file.stored.size());
    std::string out(file.size, '\0');
    const size_t size = ZSTD_decompress(out.data(), out.size(), stored, file.stored.size());
    // A frame that unpacks without error but short of file.size is refused too.
    if (ZSTD_isError(size) || size != file.size) {
        return std::unexpected("cannot unpack " + std::string(file.path) + ": " +
                               (ZSTD_isError(size) ? ZSTD_getErrorName(size) : "wrong size"));
    }
    return out;
}

}  // namespace app::assets
