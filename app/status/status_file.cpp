/*
 * Passes the latest status from the running program to a separate process through one small JSON
 * file. Publishing checks the folder, looks up this process's own start time and replaces the file
 * with the status plus that identity. Reading parses the file back and believes it only while a
 * live process has the same pid and start time. Both sides share one path function and one process
 * lookup, so the identity written is comparable with the one read. Publishing and reading report
 * failures as values with a reason, while withdrawal gives up silently.
 */
#include "app/status/status_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "clients/io/atomic_file.hpp"
#include "clients/io/environment.hpp"
#include "clients/io/errno_text.hpp"
#include "clients/io/process_table.hpp"

namespace app::status {
namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderName = "zarvo-ai";
constexpr const char* kFileName = "status.json";

// The folder is made private, or refused when it is not ours: another account's folder
// (or a link planted in its place) must not receive the status.
std::expected<void, std::string> ensure_private_folder(const fs::path& folder) {
    // An existing folder is accepted for now; the checks below decide whether it may be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::unexpected("cannot create " + folder.string() + ": " + clients::errno_text(errno));
    }
    struct stat info {};
    // lstat does not follow a symbolic link, so a link fails the directory test even when its
    // target is a folder of this user. The test must come before chmod, which would follow the
    // link.
    if (::lstat(folder.c_str(), &info) != 0) return std::unexpected(folder.string() + ": " + clients::errno_text(errno));
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        return std::unexpected(folder.string() + " is not a folder of this user");
    }
    // The mask includes the setuid, setgid and sticky bits, so 0755 and 02700 are both reset to
    // 0700.
    if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        return std::unexpected("cannot make " + folder.string() + " private: " + clients::errno_text(errno));
    }
    return {};
}

std::string file_text(const PublishedStatus& status, const ProcessIdentity& writer) {
    const nlohmann::json json{{"pid", writer.pid},
                              {"started", writer.started},
                              {"class", class_name(status.quota.quota_class)},
                              {"percentage", status.quota.percentage},
                              {"text", status.quota.text},
                              {"tooltip", status.tooltip}};
    // With the replace handler, invalid UTF-8 in the text or tooltip becomes U+FFFD; the default
    // handler would throw.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<int> recorded_pid(const nlohmann::json& json) {
    const auto pid = json.find("pid");
    if (pid == json.end() || !pid->is_number_integer()) return std::nullopt;
    return pid->get<int>();
}

}  // namespace

std::expected<fs::path, std::string> status_file_path() {
    const auto runtime = clients::environment_path("XDG_RUNTIME_DIR");
    if (!runtime) return std::unexpected("XDG_RUNTIME_DIR is not set");
    return *runtime / kFolderName / kFileName;
}

// A zombie or dead process is not alive; the start time is the stat file's field 22.
std::optional<ProcessIdentity> living_process(int pid) {
    if (pid <= 0) return std::nullopt;
    const auto fields = clients::process_stat_fields(pid);
    // The list starts at the state, field 3 of the stat line, so field 22 is index 19 and at least
    // 20 entries are needed.
    if (!fields || fields->size() < 20) return std::nullopt;
    const std::string& state = (*fields)[0];
    if (state == "Z" || state == "X") return std::nullopt;
    const std::string& start = (*fields)[19];
    unsigned long long started = 0;
    if (std::from_chars(start.data(), start.data() + start.size(), started).ec != std::errc()) return std::nullopt;
    return ProcessIdentity{pid, started};
}

std::expected<void, std::string> StatusFile::publish(const PublishedStatus& status) {
    auto path = status_file_path();
    if (!path) return std::unexpected(path.error());
    if (auto folder = ensure_private_folder(path->parent_path()); !folder) return folder;
    const auto self = living_process(static_cast<int>(::getpid()));
    if (!self) return std::unexpected("cannot read this process's own start time");
    auto written = clients::atomic_file::replace_file_with_mode(*path, file_text(status, *self), 0600);
    if (!written) return std::unexpected("cannot write " + path->string() + ": " + written.error());
    // Remembered only after a successful write, so a process that never published has nothing to
    // withdraw.
    written_ = *path;
    return {};
}

void StatusFile::withdraw() {
    if (!written_) return;
    const fs::path path = *written_;
    // Cleared first, so the destructor's call after an explicit withdrawal returns at once.
    written_.reset();
    auto text = clients::atomic_file::read_whole_file(path);
    if (!text) return;
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    // Parsing without exceptions turns broken JSON into a discarded value, which is not an object,
    // so such a file is left in place.
    if (json.is_object() && recorded_pid(json) == static_cast<int>(::getpid())) ::unlink(path.c_str());
}

StatusReading read_status() {
    StatusReading reading;
    auto path = status_file_path();
    if (!path) return {StatusReading::State::Unavailable, {}, path.error()};
    auto text = clients::atomic_file::read_whole_file(*path);
    if (!text) {
        std::error_code ignored;
        if (!fs::exists(*path, ignored)) return reading;  // NotRunning
        return {StatusReading::State::Unavailable, {}, "cannot read " + path->string() + ": " + text.error()};
    }
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    const auto unreadable = StatusReading{StatusReading::State::Unavailable, {}, path->string() + " is not a status file"};
    if (!json.is_object()) return unreadable;

    const auto pid = recorded_pid(json);
    const auto started = json.find("started");
    if (!pid || started == json.end() || !started->is_number_unsigned()) return unreadable;
    const auto writer = living_process(*pid);
    // If the file records pid 4242 with start 900 and today's 4242 started at 5000, the id was
    // reused and the reading stays NotRunning.
    if (!writer || writer->started != started->get<unsigned long long>()) return reading;  // NotRunning

    auto quota = QuotaStatus::from_json_value(json);
    const auto tooltip = json.find("tooltip");
    if (!quota || tooltip == json.end() || !tooltip->is_string()) return unreadable;
    reading.status = {std::move(*quota), tooltip->get<std::string>()};
    reading.state = reading.status.quota.quota_class == QuotaClass::SignedOut ? StatusReading::State::SignedOut
                                                                              : StatusReading::State::Shown;
    return reading;
}

}  // namespace app::status
