// Installer images in the Downloads folder, through the platform's opener and downloader.
#include "clients/installers/commands.hpp"

#include <array>
#include <system_error>

#include "clients/installers/installer_open.hpp"
#include "clients/io/atomic_file.hpp"
#include "clients/io/child_process.hpp"
#include "clients/io/home_dir.hpp"
#include "clients/io/path_exists.hpp"
#include "clients/io/platform.hpp"
#include "clients/io/text.hpp"
#include "clients/io/user_dirs.hpp"

namespace fs = std::filesystem;

namespace clients::commands {
namespace {

// Both markers are negative, so neither can collide with a decoded value, which runs from 0 to 63.
constexpr signed char kSkip = -2;
constexpr signed char kInvalid = -1;

// Every one of the 256 byte values gets an entry, so the decoder can index the table with any
// character cast to unsigned char and needs no range check.
constexpr std::array<signed char, 256> make_base64_table() {
    std::array<signed char, 256> table{};
    // Must run before the alphabet is entered: an entry left at zero would decode as "A".
    table.fill(kInvalid);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    }
    for (char skipped : {'=', ' ', '\t', '\n', '\f', '\r'}) table[static_cast<unsigned char>(skipped)] = kSkip;
    return table;
}
constexpr auto kBase64Table = make_base64_table();

// Trailing slashes go first, so "a/b/" gives "b", while "///" gives an empty view. The result
// points into the caller's text and lives no longer than it.
std::string_view last_path_component(std::string_view file_name) {
    while (file_name.ends_with('/')) file_name.remove_suffix(1);
    if (auto slash = file_name.rfind('/'); slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
    return file_name;
}

// Refuses names that cannot stand for a file inside a folder. An embedded NUL is refused because
// system calls would end the path there. Only "/" separates components; a backslash stays part of
// the name.
std::expected<std::string_view, std::string> usable_last_component(std::string_view file_name) {
    std::string_view last = last_path_component(file_name);
    if (last.empty() || last == "." || last == ".." || last.contains('\0')) {
        return std::unexpected("安装镜像文件名无效: " + std::string(file_name));
    }
    return last;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement that itself contained the
    // pattern would not be replaced again. The pattern must not be empty, since an empty one
    // matches everywhere and the loop would not end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

// Each character adds six bits, and a byte is emitted as soon as eight are waiting. For "TWFu",
// "T" (19) and "W" (22) make twelve bits: the upper eight are 0x4D, "M", and four wait for the
// next character.
std::expected<std::string, std::string> decode_base64_lenient(std::string_view text) {
    // Every 4 characters give at most 3 bytes; the buffer is cut to what was decoded.
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    size_t length = 0;
    uint32_t bits = 0;
    int bit_count = 0;
    for (char c : text) {
        signed char value = kBase64Table[static_cast<unsigned char>(c)];
        if (value == kSkip) continue;
        if (value == kInvalid) return std::unexpected("Base64数据解析异常");
        // The accumulator is never cleared. At most twelve of its bits are still needed at this
        // point, so older ones may fall off the top, and the mask below hides those that remain.
        bits = (bits << 6) | static_cast<uint32_t>(value);
        bit_count += 6;
        if (bit_count >= 8) {
            bit_count -= 8;
            bytes[length++] = static_cast<char>((bits >> bit_count) & 0xFF);
        }
    }
    bytes.resize(length);
    return bytes;
}

// Case-sensitive, and every ".exe" in the component is replaced, not just a final one:
// "dir/setup.exe" gives "setup.dmg", and "a.exe.exe" gives "a.dmg.dmg". A name with neither
// extension comes back unchanged.
std::expected<std::string, std::string> installer_image_name(std::string_view file_name) {
    auto last = usable_last_component(file_name);
    if (!last) return std::unexpected(last.error());
    if (last->ends_with(".dmg")) return std::string(*last);
    return replace_all(std::string(*last), ".exe", ".dmg");
}

fs::path downloads_folder() { return user_dirs::download_folder(home_directory().value_or(fs::path("/Users/Shared"))); }

// Uses the same fallback home as downloads_folder, which supplies the folder named in the error
// text. The two fallbacks must be changed together.
std::expected<fs::path, std::string> ensure_downloads_folder() {
    auto folder = user_dirs::ensure_download_folder(home_directory().value_or(fs::path("/Users/Shared")));
    if (!folder) return std::unexpected("创建下载目录 " + path_text(downloads_folder()) + " 失败: " + folder.error());
    return folder;
}

// For "app.exe" the list holds 13 paths: "app.dmg" in the downloads and in the temporary folder,
// "app.exe" in the downloads, then "app (1).dmg" to "app (10).dmg". Nothing is looked up on disk;
// run_installer_file does that, in this order.
std::expected<std::vector<fs::path>, std::string> installer_candidates(std::string_view file_name) {
    auto image_name = installer_image_name(file_name);
    if (!image_name) return std::unexpected(image_name.error());
    // A view into image_name, which must therefore stay unchanged while the candidates are built.
    std::string_view stem = *image_name;
    while (stem.ends_with(".dmg")) stem.remove_suffix(4);

    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    const fs::path downloads = downloads_folder();

    // usable_last_component can be dereferenced unchecked, because installer_image_name has
    // already passed the same name through it.
    std::vector<fs::path> candidates{downloads / *image_name, temp / *image_name,
                                     downloads / *usable_last_component(file_name)};
    // The names browsers give to repeated downloads of one file.
    for (int copy = 1; copy <= 10; ++copy) {
        candidates.push_back(downloads / (std::string(stem) + " (" + std::to_string(copy) + ").dmg"));
    }
    return candidates;
}

// The size must exceed the minimum: a file of exactly 2097152 bytes does not count. A missing file
// sets the error code instead of throwing and answers false.
bool is_complete_image(const fs::path& path) {
    std::error_code ec;
    std::uintmax_t size = fs::file_size(path, ec);
    return !ec && size > kCompleteImageMinimumSize;
}

// Content and name are both checked before the folder is created or anything is written, so bad
// input leaves the disk untouched.
std::expected<std::string, std::string> save_and_run_installer(std::string_view file_name,
                                                               std::string_view file_base64) {
    auto bytes = decode_base64_lenient(file_base64);
    if (!bytes) return std::unexpected(bytes.error());
    auto image_name = installer_image_name(file_name);
    if (!image_name) return std::unexpected(image_name.error());
    auto downloads = ensure_downloads_folder();
    if (!downloads) return std::unexpected("写入安装镜像失败: " + downloads.error());
    const fs::path image = *downloads / *image_name;
    // Written atomically: a full disk must not destroy an earlier complete image of the name.
    if (auto written = atomic_file::replace_file(image, *bytes); !written) {
        return std::unexpected("写入安装镜像失败: " + written.error());
    }
    return installer_open::open_verified_copy(image, installer_open::kSavedImage);
}

std::expected<std::string, std::string> run_installer_file(std::string_view file_name) {
    auto candidates = installer_candidates(file_name);
    if (!candidates) return std::unexpected(candidates.error());
    // The first complete candidate decides. If opening it fails, that error is returned and later
    // candidates are not tried.
    for (const auto& candidate : *candidates) {
        if (is_complete_image(candidate)) {
            return installer_open::open_verified_copy(candidate, installer_open::kFoundImage);
        }
    }
    return std::unexpected("未在下载目录找到该版本的完整安装镜像 (.dmg)");
}

std::expected<std::string, std::string> download_and_run_installer(std::string_view download_url,
                                                                   std::string_view file_name) {
    auto image_name = installer_image_name(file_name);
    if (!image_name) return std::unexpected(image_name.error());
    auto downloads = ensure_downloads_folder();
    if (!downloads) return std::unexpected("下载安装镜像失败: " + downloads.error());
    const fs::path image = *downloads / *image_name;
    auto download = run_tool(platform::download_command(image.string(), download_url),
                             {.capture_output = false, .working_directory = {}});
    // Two kinds of failure: an error from run_tool brings a text to append, while a tool that ran
    // without success yields only the general message.
    if (!download) return std::unexpected("下载安装镜像失败: " + download.error());
    if (!download->succeeded()) return std::unexpected("下载安装镜像失败");
    return installer_open::open_verified_copy(image, installer_open::kFoundImage);
}

std::expected<std::string, std::string> open_downloads_folder() {
    // Creating the folder first gives the opener something to show on an account that has none
    // yet.
    auto downloads = ensure_downloads_folder();
    if (!downloads) return std::unexpected("打开文件夹失败: " + downloads.error());
    if (auto opened = platform::open_target(downloads->string()); !opened) {
        return std::unexpected("打开文件夹失败: " + opened.error());
    }
    return "已打开下载目录: " + path_text(*downloads);
}

}  // namespace clients::commands
