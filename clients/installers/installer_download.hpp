// An installer image handed over in pieces as the page downloads it, so that neither side
// ever holds the whole image in memory: the pieces are appended to a temporary file in the
// Downloads folder; when the last one is in, the image is verified, renamed into place and
// opened. A download lives in this process between its calls, under the id the caller gave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace clients::installer_download {

// How many downloads may be open at once; more is a caller that forgets to finish.
inline constexpr std::size_t kMaxOpenDownloads = 4;

// Appends one Base64 piece (the lenient alphabet of save_and_run_installer). The first piece
// of an id starts the download of `file_name` (named as save_and_run_installer names it,
// leftovers of an earlier broken download of the same name are cleared); later pieces must
// name the same file. Answers the number of bytes written so far, so the caller can tell a
// lost piece. A failed write ends the download and removes its temporary file.
[[nodiscard]] std::expected<std::uint64_t, std::string> append_chunk(std::string_view download_id,
                                                                     std::string_view file_name,
                                                                     std::string_view chunk_base64);

// The same with the piece's bytes as they are (the page's raw upload, no text encoding).
[[nodiscard]] std::expected<std::uint64_t, std::string> append_chunk(std::string_view download_id,
                                                                     std::string_view file_name,
                                                                     std::span<const std::byte> chunk);

// Ends the download: verifies the image, renames it over Downloads/name (an image that
// fails the check is kept there but not opened), then opens a private copy of the bytes
// that were checked. Messages as save_and_run_installer's.
[[nodiscard]] std::expected<std::string, std::string> finish_download(std::string_view download_id);

// Drops the download and its temporary file. An unknown id is not an error: the download
// may already have ended through a failed write.
void cancel_download(std::string_view download_id);

}  // namespace clients::installer_download
