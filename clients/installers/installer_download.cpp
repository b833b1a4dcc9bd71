// The open downloads of this process, each a temporary file in the Downloads folder.
#include "clients/installers/installer_download.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "clients/installers/commands.hpp"
#include "clients/installers/installer_open.hpp"
#include "clients/io/temporary_file.hpp"

namespace clients::installer_download {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kTemporaryTag = "download";

struct OpenDownload {
    std::string file_name;   // as the caller gave it, to check later pieces against
    std::string image_name;  // the name in the Downloads folder
    TemporaryFile file;
};

// Pieces arrive on the task pool; one lock keeps the table and each file's order whole.
// Writing a piece under the lock is fine: the page sends one piece at a time.
std::mutex table_lock;
std::map<std::string, OpenDownload, std::less<>> open_downloads;

// Each piece passes through several buffers of about its size (the message text, its parsed
// form, the decoded bytes). The allocator keeps such freed blocks for reuse in every thread's
// arena, so a large download would leave the program hundreds of MiB bigger: hand them back.
void return_freed_memory() {
#ifdef __GLIBC__
    (void)::malloc_trim(0);
#endif
}

bool valid_id(std::string_view id) {
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

std::string unknown_download(std::string_view id) { return "未找到下载任务: " + std::string(id); }

// A download that broke off (the program was closed or crashed) leaves its temporary file;
// the next download of the same image clears it, unless it belongs to a live download.
void clear_leftovers(const fs::path& folder, const std::string& image_name) {
    const std::string prefix = TemporaryFile::name_prefix(image_name, kTemporaryTag);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix) || !entry.is_regular_file(ec)) continue;
        bool live = std::any_of(open_downloads.begin(), open_downloads.end(),
                                [&](const auto& item) { return item.second.file.path() == entry.path(); });
        if (!live) fs::remove(entry.path(), ec);
    }
}

std::expected<OpenDownload*, std::string> start_download(std::string_view id, std::string_view file_name) {
    if (open_downloads.size() >= kMaxOpenDownloads) return std::unexpected("同时进行的下载任务过多");
    auto image_name = commands::installer_image_name(file_name);
    if (!image_name) return std::unexpected(image_name.error());
    auto downloads = commands::ensure_downloads_folder();
    if (!downloads) return std::unexpected("写入安装镜像失败: " + downloads.error());
    const fs::path folder = *downloads;
    clear_leftovers(folder, *image_name);
    auto file = TemporaryFile::create(folder, *image_name, kTemporaryTag, 0644);
    if (!file) return std::unexpected("写入安装镜像失败: " + file.error());
    auto [slot, inserted] = open_downloads.emplace(
        std::string(id), OpenDownload{std::string(file_name), *image_name, std::move(*file)});
    return &slot->second;
}

}  // namespace

std::expected<std::uint64_t, std::string> append_chunk(std::string_view download_id, std::string_view file_name,
                                                       std::string_view chunk_base64) {
    if (!valid_id(download_id)) return std::unexpected("下载任务编号无效: " + std::string(download_id));
    auto bytes = commands::decode_base64_lenient(chunk_base64);
    if (!bytes) return std::unexpected(bytes.error());
    auto total = append_chunk(download_id, file_name, std::as_bytes(std::span(bytes->data(), bytes->size())));
    bytes->clear();
    bytes->shrink_to_fit();
    return_freed_memory();
    return total;
}

std::expected<std::uint64_t, std::string> append_chunk(std::string_view download_id, std::string_view file_name,
                                                       std::span<const std::byte> chunk) {
    if (!valid_id(download_id)) return std::unexpected("下载任务编号无效: " + std::string(download_id));
    std::lock_guard lock(table_lock);
    auto found = open_downloads.find(download_id);
    OpenDownload* download = nullptr;
    if (found == open_downloads.end()) {
        auto started = start_download(download_id, file_name);
        if (!started) return std::unexpected(started.error());
        download = *started;
    } else {
        download = &found->second;
        if (download->file_name != file_name) {
            return std::unexpected("下载任务 " + std::string(download_id) + " 属于另一个文件: " + download->file_name);
        }
    }
    const std::string_view bytes(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    if (auto written = download->file.append(bytes); !written) {
        open_downloads.erase(std::string(download_id));
        return std::unexpected("写入安装镜像失败: " + written.error());
    }
    return download->file.size();
}

std::expected<std::string, std::string> finish_download(std::string_view download_id) {
    std::optional<OpenDownload> download;
    {
        std::lock_guard lock(table_lock);
        auto found = open_downloads.find(download_id);
        if (found == open_downloads.end()) return std::unexpected(unknown_download(download_id));
        download.emplace(std::move(found->second));
        open_downloads.erase(found);
    }
    const fs::path image = commands::downloads_folder() / download->image_name;
    // Checked before the image takes its place, and opened only from our private copy of
    // the checked bytes. A refused image is still kept under its name, as the other ways of
    // saving an image keep it.
    auto staged = installer_open::stage_verified_copy(download->file.fd(), download->image_name, image);
    if (auto placed = download->file.commit_as(image); !placed) {
        return std::unexpected("写入安装镜像失败: " + placed.error());
    }
    if (!staged) return std::unexpected(staged.error());
    return installer_open::open_staged_copy(*staged, image, installer_open::kSavedImage);
}

void cancel_download(std::string_view download_id) {
    std::lock_guard lock(table_lock);
    if (auto found = open_downloads.find(download_id); found != open_downloads.end()) open_downloads.erase(found);
}

}  // namespace clients::installer_download
