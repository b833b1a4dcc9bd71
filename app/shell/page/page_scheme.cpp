// Answers zarvo://app/<path> with the embedded file, its MIME type and UTF-8 for text.
#include "app/shell/page/page_scheme.hpp"

#include <string>

#include "app/app_identity.hpp"
#include "app/assets/mime_types.hpp"
#include "app/shell/glib_handles.hpp"

namespace shell {
namespace {

constexpr std::string_view kAppHost = "app";

}  // namespace

void answer_scheme_request(WebKitURISchemeRequest* request, unsigned status, std::string body,
                           const std::string& mime_type, bool is_text) {
    const auto length = static_cast<gint64>(body.size());
    // The stream reads the unpacked text in place; the bytes free it when WebKit is done.
    auto* owned = new std::string(std::move(body));
    const GBytesHandle bytes(g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, owned));
    GObjectHandle<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));

    GObjectHandle<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), mime_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    const std::string content_type = is_text ? mime_type + "; charset=utf-8" : mime_type;
    soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
    soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
    // The files change only with the executable; a stale cache must never mix versions.
    soup_message_headers_replace(headers, "Cache-Control", "no-cache");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

namespace {

void not_found(WebKitURISchemeRequest* request) {
    answer_scheme_request(request, 404, "Not found", "text/plain", true);
}

void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto& catalogue = *static_cast<const app::assets::AssetCatalogue*>(data);
    const GUriHandle uri(g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr));
    if (!uri) {
        not_found(request);
        return;
    }
    const char* host = g_uri_get_host(uri.get());
    const std::string path = g_uri_get_path(uri.get());
    const bool our_host = host != nullptr && std::string_view(host) == kAppHost;
    const app::assets::EmbeddedFile* file = our_host ? catalogue.resolve_request(path) : nullptr;
    if (file == nullptr) {
        not_found(request);
        return;
    }
    auto contents = app::assets::AssetCatalogue::unpack(*file);
    if (!contents) {
        answer_scheme_request(request, 500, contents.error(), "text/plain", true);
        return;
    }
    const std::string mime_type(file->mime_type);
    answer_scheme_request(request, 200, std::move(*contents), mime_type, app::assets::is_text_mime_type(mime_type));
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const app::assets::AssetCatalogue& catalogue) {
    const std::string scheme(app::identity::kPageScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_page_request,
                                           const_cast<app::assets::AssetCatalogue*>(&catalogue), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace shell
