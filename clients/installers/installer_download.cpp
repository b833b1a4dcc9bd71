// The table of downloads. A transfer runs outside the table's lock (it may take minutes);
// the slot it writes is shared, so a cancel or the quit can mark it and remove its file
// while the transfer winds down on its own thread.
#include "clients/installers/installer_download.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include "clients/installers/commands.hpp"
#include "clients/installers/installer_open.hpp"
#include "clients/io/temporary_file.hpp"

namespace clients::installer_download {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kTemporaryTag = "download";

struct Download {
    std::string url;
    std::string image_name;  // the name in the download folder
    TemporaryFile file;
    std::string validator;   // of the reply the saved bytes came from
    bool running = false;
    bool cancelled = false;
    bool complete = false;
    GCancellable* cancellable = nullptr;  // while running

    Download(std::string url_, std::string image_name_, TemporaryFile file_)
        : url(std::move(url_)), image_name(std::move(image_name_)), file(std::move(file_)) {}
};

std::mutex table_lock;
std::map<std::string, std::shared_ptr<Download>, std::less<>> open_downloads;
// Ids cancelled before their download began (the cancel overtook it on the task pool):
// such a download must not start after all. A few are enough; the page has one at a time.
constexpr std::size_t kRememberedCancels = 16;
std::deque<std::string> cancelled_early;

bool valid_id(std::string_view id) {
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// Stops a slot's transfer and removes its file now: the transfer may still write to its
// open descriptor for a moment, but the name is gone. Under the table's lock.
void drop(Download& download) {
    download.cancelled = true;
    if (download.cancellable != nullptr) g_cancellable_cancel(download.cancellable);
    (void)::unlink(download.file.path().c_str());
}

// Hidden temporaries of downloads in `folder` that no slot of this process owns (all of
// them at start); with `image_name`, only that image's. Under the table's lock.
void clear_leftovers(const fs::path& folder, std::optional<std::string_view> image_name) {
    const std::string prefix = image_name ? TemporaryFile::name_prefix(*image_name, kTemporaryTag) : "";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!TemporaryFile::is_temporary_name(name, kTemporaryTag) || !name.starts_with(prefix)) continue;
        if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
        const bool live = std::any_of(open_downloads.begin(), open_downloads.end(),
                                      [&](const auto& item) { return item.second->file.path() == entry.path(); });
        if (!live) fs::remove(entry.path(), ec);
    }
}

// The slot for this request: the same id's when it downloads the same address, else a new
// one, which replaces the idle slots of the same image. Under the table's lock.
std::expected<std::shared_ptr<Download>, std::string> slot_for(const DownloadRequest& request,
                                                              const std::string& image_name) {
    if (auto found = open_downloads.find(request.download_id); found != open_downloads.end()) {
        if (found->second->running) return std::unexpected("下载任务 " + request.download_id + " 正在进行");
        if (found->second->url == request.url && found->second->image_name == image_name) return found->second;
        drop(*found->second);
        open_downloads.erase(found);
    }
    for (auto it = open_downloads.begin(); it != open_downloads.end();) {
        if (it->second->image_name == image_name && !it->second->running) {
            drop(*it->second);
            it = open_downloads.erase(it);
        } else {
            ++it;
        }
    }
    if (open_downloads.size() >= kMaxOpenDownloads) return std::unexpected("同时进行的下载任务过多");
    auto folder = commands::ensure_downloads_folder();
    if (!folder) return std::unexpected("写入安装镜像失败: " + folder.error());
    clear_leftovers(*folder, image_name);
    auto file = TemporaryFile::create(*folder, image_name, kTemporaryTag, 0644);
    if (!file) return std::unexpected("写入安装镜像失败: " + file.error());
    auto slot = std::make_shared<Download>(request.url, image_name, std::move(*file));
    open_downloads.emplace(request.download_id, slot);
    return slot;
}

}  // namespace

std::expected<std::uint64_t, std::string> download(const DownloadRequest& request,
                                                   const installer_fetch::ProgressSink& progress) {
    if (!valid_id(request.download_id)) return std::unexpected("下载任务编号无效: " + request.download_id);
    auto image_name = commands::installer_image_name(request.file_name);
    if (!image_name) return std::unexpected(image_name.error());
    std::shared_ptr<Download> slot;
    GCancellable* cancellable = g_cancellable_new();
    {
        std::lock_guard lock(table_lock);
        if (auto early = std::find(cancelled_early.begin(), cancelled_early.end(), request.download_id);
            early != cancelled_early.end()) {
            cancelled_early.erase(early);
            g_object_unref(cancellable);
            return std::unexpected("下载已取消");
        }
        auto found = slot_for(request, *image_name);
        if (!found) {
            g_object_unref(cancellable);
            return std::unexpected(found.error());
        }
        slot = *found;
        slot->running = true;
        slot->complete = false;
        slot->cancellable = cancellable;
    }
    // Only this thread touches the file while the slot runs.
    auto fetched = installer_fetch::fetch({request.url, request.announced_size, slot->validator}, slot->file,
                                          cancellable, progress);

    std::lock_guard lock(table_lock);
    slot->running = false;
    slot->cancellable = nullptr;
    g_object_unref(cancellable);
    if (slot->cancelled || (!fetched && fetched.error().cancelled)) {
        // The cancel removed the file; the slot goes too unless something else took its place.
        if (auto found = open_downloads.find(request.download_id); found != open_downloads.end() && found->second == slot) {
            drop(*slot);
            open_downloads.erase(found);
        }
        return std::unexpected("下载已取消");
    }
    if (!fetched) {
        slot->validator = fetched.error().validator;
        return std::unexpected(fetched.error().message);
    }
    slot->validator = fetched->validator;
    slot->complete = true;
    return fetched->size;
}

std::expected<std::string, std::string> finish_download(std::string_view download_id) {
    std::shared_ptr<Download> slot;
    {
        std::lock_guard lock(table_lock);
        auto found = open_downloads.find(download_id);
        if (found == open_downloads.end()) return std::unexpected("未找到下载任务: " + std::string(download_id));
        if (found->second->running || !found->second->complete) {
            return std::unexpected("下载任务 " + std::string(download_id) + " 尚未完成");
        }
        slot = found->second;
        open_downloads.erase(found);
    }
    const fs::path image = commands::downloads_folder() / slot->image_name;
    // Checked before the image takes its place, and opened only from our private copy of
    // the checked bytes. A refused image is still kept under its name, as the other ways of
    // saving an image keep it.
    auto staged = installer_open::stage_verified_copy(slot->file.fd(), slot->image_name, image);
    if (auto placed = slot->file.commit_as(image); !placed) {
        return std::unexpected("写入安装镜像失败: " + placed.error());
    }
    if (!staged) return std::unexpected(staged.error());
    return installer_open::open_staged_copy(*staged, image, installer_open::kSavedImage);
}

void cancel_download(std::string_view download_id) {
    std::lock_guard lock(table_lock);
    auto found = open_downloads.find(download_id);
    if (found == open_downloads.end()) {
        if (!valid_id(download_id)) return;
        cancelled_early.emplace_back(download_id);
        if (cancelled_early.size() > kRememberedCancels) cancelled_early.pop_front();
        return;
    }
    drop(*found->second);
    open_downloads.erase(found);
}

void end_all_downloads() {
    std::lock_guard lock(table_lock);
    for (auto& [id, slot] : open_downloads) drop(*slot);
    open_downloads.clear();
}

void remove_leftovers() {
    {
        std::lock_guard lock(table_lock);
        clear_leftovers(commands::downloads_folder(), std::nullopt);
    }
    installer_open::remove_private_copies();
}

}  // namespace clients::installer_download
