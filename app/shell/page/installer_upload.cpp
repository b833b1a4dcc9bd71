// One upload: the guard, then asynchronous reads of the body on the UI thread's loop into
// one buffer (bounded by the piece limit), then the write on the task pool and the reply
// back on the UI thread.
#include "app/shell/page/installer_upload.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "app/shell/bridge/installer_upload_request.hpp"
#include "app/shell/glib_handles.hpp"
#include "app/shell/page/page_scheme.hpp"
#include "clients/installers/installer_download.hpp"

namespace shell {
namespace {

constexpr std::size_t kReadStep = 1u << 20;

void answer(WebKitURISchemeRequest* request, unsigned status, std::string body) {
    answer_scheme_request(request, status, std::move(body), "application/json", true);
}

void refuse(WebKitURISchemeRequest* request, const InstallerUploadRefusal& refusal) {
    answer(request, refusal.status, upload_failed_reply(refusal.message));
}

std::optional<std::uint64_t> declared_size(SoupMessageHeaders* headers) {
    const char* text = headers != nullptr ? soup_message_headers_get_one(headers, "Content-Length") : nullptr;
    if (text == nullptr) return std::nullopt;
    const std::string_view digits(text);
    std::uint64_t size = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return size;
}

struct Upload {
    GObjectHandle<WebKitURISchemeRequest> request;
    GObjectHandle<GInputStream> body;
    InstallerUploadTarget target;
    std::vector<std::byte> bytes;
    std::size_t filled = 0;
    TaskPool* pool = nullptr;
};

void write_piece(std::unique_ptr<Upload> upload) {
    upload->bytes.resize(upload->filled);
    upload->body.reset();
    TaskPool& pool = *upload->pool;
    // The request object stays on the UI thread; only the bytes and the target travel.
    auto request = std::make_shared<GObjectHandle<WebKitURISchemeRequest>>(std::move(upload->request));
    pool.post([request, target = std::move(upload->target), bytes = std::move(upload->bytes)]() mutable -> TaskPool::Completion {
        auto total = clients::installer_download::append_chunk(target.download_id, target.file_name, bytes);
        bytes = {};
        return [request, total = std::move(total)] {
            if (total) answer(request->get(), 200, upload_written_reply(*total));
            else answer(request->get(), 500, upload_failed_reply(total.error()));
        };
    });
}

void read_next(std::unique_ptr<Upload> upload);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Upload> upload(static_cast<Upload*>(data));
    ErrorSlot error;
    const gssize read = g_input_stream_read_finish(G_INPUT_STREAM(source), result, error.out());
    if (read < 0) {
        answer(upload->request.get(), 500, upload_failed_reply("读取安装包分片失败: " + error.message()));
        return;
    }
    if (read == 0) {
        write_piece(std::move(upload));
        return;
    }
    upload->filled += static_cast<std::size_t>(read);
    if (upload->filled > kMaxInstallerPieceBytes) {
        refuse(upload->request.get(), piece_too_large());
        return;
    }
    read_next(std::move(upload));
}

void read_next(std::unique_ptr<Upload> upload) {
    // One byte past the limit is enough to tell a piece that is too large.
    const std::size_t step = std::min(kReadStep, kMaxInstallerPieceBytes + 1 - upload->filled);
    if (upload->bytes.size() < upload->filled + step) upload->bytes.resize(upload->filled + step);
    GInputStream* body = upload->body.get();
    void* into = upload->bytes.data() + upload->filled;
    g_input_stream_read_async(body, into, step, G_PRIORITY_DEFAULT, nullptr, on_read, upload.release());
}

}  // namespace

void InstallerUploads::handle(WebKitURISchemeRequest* request) {
    // Parsed again with the query left encoded: a file name may hold "&" or "=".
    const GUriHandle uri(g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED_QUERY, nullptr));
    if (!uri) {
        refuse(request, {404, "no such upload"});
        return;
    }
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const std::string secret_header(kSessionSecretHeader);
    const char* secret = headers != nullptr ? soup_message_headers_get_one(headers, secret_header.c_str()) : nullptr;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    const char* query = g_uri_get_query(uri.get());
    const InstallerUploadRequest facts{
        .method = method != nullptr ? method : "GET",
        .path = g_uri_get_path(uri.get()),
        .query = query != nullptr ? std::optional<std::string_view>(query) : std::nullopt,
        .secret = secret != nullptr ? std::optional<std::string_view>(secret) : std::nullopt,
        .declared_size = declared_size(headers),
    };
    auto target = check_installer_upload(facts, secret_);
    if (!target) {
        refuse(request, target.error());
        return;
    }
    auto upload = std::make_unique<Upload>();
    upload->request = ref_object(request);
    upload->body.reset(webkit_uri_scheme_request_get_http_body(request));
    upload->target = std::move(*target);
    upload->pool = &pool_;
    if (facts.declared_size) upload->bytes.reserve(*facts.declared_size + 1);
    // A POST without a body is an empty piece (the first piece of an empty download).
    if (!upload->body) {
        write_piece(std::move(upload));
        return;
    }
    read_next(std::move(upload));
}

}  // namespace shell
