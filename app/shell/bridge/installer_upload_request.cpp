// The guard of the upload road and its JSON replies.
#include "app/shell/bridge/installer_upload_request.hpp"

#include <glib.h>

#include <nlohmann/json.hpp>

#include "app/shell/bridge/session_secret.hpp"

namespace shell {
namespace {

InstallerUploadRefusal refusal(unsigned status, std::string message) { return {status, std::move(message)}; }

// The value of `name` in an "a=b&c=d" query, percent-decoded; none when absent or undecodable.
std::optional<std::string> query_value(std::string_view query, std::string_view name) {
    // GLib reads up to a terminating null, which a string_view does not promise, hence the copy.
    const std::string text(query);
    // Without the web-form flag a plus sign stays a plus: `name=a%20b+c` gives `a b+c`.
    GHashTable* params = g_uri_parse_params(text.c_str(), -1, "&", G_URI_PARAMS_NONE, nullptr);
    if (params == nullptr) return std::nullopt;
    const std::string key(name);
    const auto* value = static_cast<const char*>(g_hash_table_lookup(params, key.c_str()));
    std::optional<std::string> found;
    // The table owns the value and frees it on unref, so the text is copied out first.
    if (value != nullptr) found = value;
    g_hash_table_unref(params);
    return found;
}

}  // namespace

bool is_installer_upload_path(std::string_view path) {
    // The prefix without its last slash, `/__installer`, counts as well, while `/__installerx`
    // does not.
    return path.starts_with(kInstallerUploadPrefix) || path == kInstallerUploadPrefix.substr(0, kInstallerUploadPrefix.size() - 1);
}

std::expected<InstallerUploadTarget, InstallerUploadRefusal> check_installer_upload(
    const InstallerUploadRequest& request, std::string_view session_secret) {
    // A missing header is answered just like a wrong secret.
    if (!request.secret || !is_session_secret(*request.secret, session_secret)) {
        return std::unexpected(refusal(403, "refused: the upload did not come from the app's own page"));
    }
    if (request.method != "POST") return std::unexpected(refusal(405, "refused: only POST uploads a piece"));
    // The bare `/__installer` that is_installer_upload_path accepts ends here.
    if (!request.path.starts_with(kInstallerUploadPrefix)) return std::unexpected(refusal(404, "no such upload"));
    const std::string_view id = request.path.substr(kInstallerUploadPrefix.size());
    // The id must be one non-empty segment: `/__installer/a/b` is refused.
    if (id.empty() || id.find('/') != std::string_view::npos) return std::unexpected(refusal(404, "no such upload"));
    auto file_name = request.query ? query_value(*request.query, "name") : std::nullopt;
    // No query, an undecodable one, and an absent or empty name all end in this 400.
    if (!file_name || file_name->empty()) return std::unexpected(refusal(400, "the upload names no file"));
    // Exactly the maximum still passes, and a request that declares no size is not measured here.
    if (request.declared_size && *request.declared_size > kMaxInstallerPieceBytes) {
        return std::unexpected(piece_too_large());
    }
    // The request holds only views, so the id is copied to let the target outlive it.
    return InstallerUploadTarget{std::string(id), std::move(*file_name)};
}

InstallerUploadRefusal piece_too_large() {
    // Shifting right by 20 turns bytes into MiB: 8388608 becomes 8.
    return refusal(413, "refused: a piece holds at most " + std::to_string(kMaxInstallerPieceBytes >> 20) + " MiB");
}

std::string upload_written_reply(std::uint64_t total) {
    return nlohmann::json{{"success", true}, {"total", total}}.dump();
}

std::string upload_failed_reply(std::string_view message) {
    // By default dump throws on invalid UTF-8; here such bytes in the message are replaced, so the
    // failure can still be reported.
    return nlohmann::json{{"success", false}, {"message", std::string(message)}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace shell
