// Exclusive creation with a random suffix, EINTR-safe writes, fsync before the rename and a
// best-effort fsync of the folder after it.
#include "clients/io/temporary_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

#include "clients/io/errno_text.hpp"
#include "clients/io/unique_fd.hpp"

namespace clients {
namespace fs = std::filesystem;
namespace {

// Keeps the temporary's name within the 255-byte limit of a file name.
constexpr size_t kMaxNameBytes = 200;
constexpr size_t kSuffixLength = 8;

std::string random_suffix() {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;
    std::uniform_int_distribution<size_t> pick(0, sizeof(kAlphabet) - 2);
    std::string out;
    for (size_t i = 0; i < kSuffixLength; ++i) out += kAlphabet[pick(source)];
    return out;
}

void sync_folder(const fs::path& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) (void)::fsync(fd.get());
}

}  // namespace

std::string TemporaryFile::name_prefix(std::string_view name, std::string_view tag) {
    return "." + std::string(name.substr(0, kMaxNameBytes)) + "." + std::string(tag) + "-";
}

bool TemporaryFile::is_temporary_name(std::string_view file_name, std::string_view tag) {
    const std::string marker = "." + std::string(tag) + "-";
    if (!file_name.starts_with('.') || file_name.size() < 1 + marker.size() + kSuffixLength + 1) return false;
    const std::string_view suffix = file_name.substr(file_name.size() - kSuffixLength);
    const bool random = suffix.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") == std::string_view::npos;
    return random && file_name.substr(0, file_name.size() - kSuffixLength).ends_with(marker);
}

std::expected<TemporaryFile, std::string> TemporaryFile::create(const fs::path& folder, std::string_view name,
                                                                std::string_view tag, mode_t mode) {
    const std::string prefix = name_prefix(name, tag);
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = folder / (prefix + random_suffix());
        int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return TemporaryFile(fd, std::move(candidate));
        if (errno != EEXIST) return std::unexpected(errno_text(errno));
    }
    return std::unexpected(errno_text(EEXIST));
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      size_(other.size_),
      committed_(std::exchange(other.committed_, true)) {}

TemporaryFile::~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
}

std::expected<void, std::string> TemporaryFile::append(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno_text(errno));
        }
        bytes.remove_prefix(static_cast<size_t>(written));
        size_ += static_cast<std::uint64_t>(written);
    }
    return {};
}

std::expected<void, std::string> TemporaryFile::truncate() {
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return std::unexpected(errno_text(errno));
    size_ = 0;
    return {};
}

std::expected<void, std::string> TemporaryFile::append_file(int source_fd) {
    std::vector<char> buffer(1 << 20);
    off_t offset = 0;
    for (;;) {
        ssize_t n = ::pread(source_fd, buffer.data(), buffer.size(), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno_text(errno));
        }
        if (n == 0) return {};
        if (auto written = append({buffer.data(), static_cast<size_t>(n)}); !written) return written;
        offset += n;
    }
}

std::expected<void, std::string> TemporaryFile::commit_as(const fs::path& target) {
    if (::fsync(fd_) != 0) return std::unexpected(errno_text(errno));
    // close() may report a late write error (network file systems): check it.
    int closed = ::close(std::exchange(fd_, -1));
    if (closed != 0) return std::unexpected(errno_text(errno));
    if (::rename(path_.c_str(), target.c_str()) != 0) return std::unexpected(errno_text(errno));
    committed_ = true;
    sync_folder(target.parent_path().empty() ? fs::path(".") : target.parent_path());
    return {};
}

}  // namespace clients
