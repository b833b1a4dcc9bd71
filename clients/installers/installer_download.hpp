// The installer downloads of this process: each one fetched by the core straight into a
// hidden temporary file in the user's download folder, under the id the page gave it.
// A transfer that broke off keeps its bytes, so that another try under the same id
// continues from them; when the image is complete it is verified, renamed into place and
// opened. Cancelling stops the transfer and removes the temporary file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "clients/installers/installer_fetch.hpp"

namespace clients::installer_download {

// How many downloads may be kept at once; more is a caller that forgets to cancel.
inline constexpr std::size_t kMaxOpenDownloads = 4;

struct DownloadRequest {
    std::string download_id;
    std::string url;
    std::string file_name;  // named as save_and_run_installer names it
    std::optional<std::uint64_t> announced_size;
};

// Downloads the image, blocking until the transfer ends; progress is reported on this
// thread. Another try of the same id and address continues after the bytes already saved
// (or starts over when the server does not answer ranges). A new id for the same image
// drops the earlier, idle downloads of it. Answers the image's size.
[[nodiscard]] std::expected<std::uint64_t, std::string> download(const DownloadRequest& request,
                                                                 const installer_fetch::ProgressSink& progress);

// Ends a complete download: verifies the image, renames it over its name in the download
// folder (an image that fails the check is kept there but not opened), then opens a
// private copy of the bytes that were checked. Messages as save_and_run_installer's.
[[nodiscard]] std::expected<std::string, std::string> finish_download(std::string_view download_id);

// Stops the download's transfer, if one runs, and removes its temporary file. An unknown
// id is not an error: the download may already have ended.
void cancel_download(std::string_view download_id);

// At quit: stops every transfer and removes every temporary file of this process.
void end_all_downloads();

// At start (of the one running instance): removes what an earlier run left behind, the
// hidden temporaries of broken-off downloads in the download folder and the checked
// private copies of images that were opened.
void remove_leftovers();

}  // namespace clients::installer_download
