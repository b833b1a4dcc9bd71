// Codex quick settings and session-visibility repair. Both work on files Codex owns, so
// every rewrite is atomic and a file we cannot understand is left as it is.
#include "clients/codex/codex_state.hpp"

#include <chrono>
#include <fstream>
#include <limits>
#include <vector>

#include "clients/catalogue.hpp"
#include "clients/codex/codex_config.hpp"
#include "clients/io/atomic_batch.hpp"
#include "clients/io/atomic_file.hpp"
#include "clients/io/json_form.hpp"
#include "clients/io/sqlite_db.hpp"
#include "clients/io/text.hpp"
#include "clients/io/toml_writer.hpp"
#include "clients/snapshots/change_scope.hpp"

namespace clients::codex_state {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kOneMillionWindow = 1000000;
constexpr std::int64_t kCompactLimit = 900000;
constexpr std::string_view kWindowKey = "model_context_window";
constexpr std::string_view kCompactKey = "model_auto_compact_token_limit";
constexpr std::string_view kDefaultBrand = "zarvo_ai";
constexpr auto kDatabaseBusyWait = std::chrono::milliseconds(5000);

// ---- Quick configuration ----

std::expected<bool, std::string> read_switch(const nlohmann::json& value) {
    if (!value.is_boolean())
        return std::unexpected("`context_window_1m` must be a boolean, found " + std::string(value.type_name()));
    return value.get<bool>();
}

std::expected<std::int64_t, std::string> read_limit(const nlohmann::json& value) {
    const std::string wanted = "`auto_compact_limit` must be a whole number in the signed 64-bit range";
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::unexpected(wanted + ", found " + std::to_string(number));
        }
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) return std::unexpected(wanted + ", found the fractional number " + value.dump());
    return std::unexpected(wanted + ", found " + std::string(value.type_name()));
}

std::optional<std::int64_t> integer_at(const toml::table& table, std::string_view key) {
    const toml::node* node = table.get(key);
    if (node == nullptr) return std::nullopt;
    if (const auto* integer = node->as_integer()) return integer->get();
    return std::nullopt;
}

// ---- Session-visibility repair ----

// The schema query runs in its own scope: a statement left open keeps a read lock, and a
// connection that holds one while waiting to write is refused at once instead of
// waiting out the busy time (SQLite's guard against a deadlock).
bool has_threads_table(sqlite::Database& db) {
    auto query = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'threads'");
    if (!query) return false;
    auto found = query->step();
    return found && *found;
}

// Whether any thread carries another provider, so the update would change something.
bool has_rows_to_move(sqlite::Database& db, std::string_view provider_id) {
    auto query = db.prepare("SELECT 1 FROM threads WHERE model_provider IS NOT ?1 LIMIT 1");
    if (!query || !query->bind(1, provider_id)) return true;  // let the update find out
    auto found = query->step();
    return !found || *found;
}

// Moves every thread to the provider; the count of changed rows, 0 whenever the database
// is missing, not Codex's, locked for longer than the busy wait, or otherwise unusable.
std::uint64_t repair_thread_rows(const fs::path& database_path, std::string_view provider_id) {
    std::error_code error;
    if (!fs::exists(database_path, error)) return 0;
    auto db = sqlite::Database::open(database_path, sqlite::Database::OpenMode::ReadWrite, kDatabaseBusyWait);
    if (!db) return 0;

    if (!has_threads_table(*db)) return 0;
    const bool will_change = has_rows_to_move(*db, provider_id);

    // A failed backup must not stop the repair: it only loses the safety copy.
    fs::path backup_path = database_path;
    backup_path += ".bak";
    (void)db->backup_to(backup_path);

    // The database as it was goes into the repair's snapshot; without it nothing changes.
    if (will_change && !snapshots::before_database_change(database_path, *db)) return 0;

    auto update = db->prepare("UPDATE threads SET model_provider = ?1 WHERE model_provider IS NOT ?1");
    if (!update || !update->bind(1, provider_id)) return 0;
    auto done = update->step();
    if (!done) return 0;
    return static_cast<std::uint64_t>(db->changes());
}

bool is_valid_utf8(std::string_view bytes) { return utf8_lossy(bytes) == bytes; }

// Stages the rewrite of one session file when its first line is a session_meta record
// for another provider. Only the first line is read unless the file has to change; the
// rest is then carried over byte for byte. True when a rewrite was staged.
bool stage_session_file(const fs::path& path, std::string_view provider_id, atomic_batch::BatchReplace& batch) {
    atomic_batch::FileSnapshot read_as;
    if (!atomic_batch::FileSnapshot::take(path, read_as)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string first_line;
    if (!std::getline(in, first_line, '\n') || in.eof()) return false;  // no line feed at all
    auto relabelled = relabelled_session_meta_line(first_line, provider_id);
    if (!relabelled) return false;

    std::string rest{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad() || !is_valid_utf8(rest)) return false;  // not a text file: leave it alone
    std::string text = std::move(*relabelled);
    text += '\n';
    text += rest;
    return batch.stage(path, text, read_as);
}

// Codex files its sessions by date (sessions/YYYY/MM/DD/rollout-*.jsonl); one folder level
// more is searched for good measure, and linked folders are not followed.
constexpr int kSessionFolderDepth = 4;

// Each file is still replaced atomically; the batch only shares the flushes to disk,
// which would otherwise dominate with thousands of files.
std::uint64_t repair_session_files(const fs::path& sessions_dir, std::string_view provider_id) {
    std::error_code error;
    if (!fs::is_directory(sessions_dir, error)) return 0;
    atomic_batch::BatchReplace batch;
    std::vector<fs::path> staged;
    fs::recursive_directory_iterator it(sessions_dir, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code entry_error;
        if (it->is_directory(entry_error)) {
            if (it.depth() >= kSessionFolderDepth) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(entry_error) || it->path().extension() != ".jsonl") continue;
        if (stage_session_file(it->path(), provider_id, batch)) staged.push_back(it->path());
    }
    // The files as they were go into the repair's snapshot; without it none is replaced.
    if (!snapshots::before_change(staged)) return 0;
    return batch.commit();
}

}  // namespace

std::expected<CodexQuickConfig, std::string> CodexQuickConfig::from_json_value(const nlohmann::json& value) {
    auto members = json_form::record_members(value, {{"context_window_1m"}, {"auto_compact_limit"}});
    if (!members) return std::unexpected(members.error());
    auto switch_on = read_switch(*(*members)[0]);
    if (!switch_on) return std::unexpected(switch_on.error());
    auto compact = read_limit(*(*members)[1]);
    if (!compact) return std::unexpected(compact.error());
    return CodexQuickConfig{*switch_on, *compact};
}

void to_json(nlohmann::ordered_json& out, const CodexQuickConfig& config) {
    out = nlohmann::ordered_json::object();
    out["context_window_1m"] = config.context_window_1m;
    out["auto_compact_limit"] = config.auto_compact_limit;
}

void to_json(nlohmann::ordered_json& out, const CodexRepairOutcome& outcome) {
    out = nlohmann::ordered_json::object();
    out["success"] = outcome.success;
    out["message"] = outcome.message;
    out["rows"] = outcome.rows;
    out["files"] = outcome.files;
}

std::expected<CodexQuickConfig, std::string> load_codex_quick_config() {
    auto dir = codex_config::ensure_codex_dir();
    if (!dir) return std::unexpected(dir.error());
    const fs::path config_path = *dir / "config.toml";
    const toml::table table = codex_config::read_leniently(config_path);
    CodexQuickConfig config;
    auto window = integer_at(table, kWindowKey);
    config.context_window_1m = window && *window > 999999;
    config.auto_compact_limit = integer_at(table, kCompactKey).value_or(kCompactLimit);
    return config;
}

std::expected<bool, std::string> save_codex_quick_config(const CodexQuickConfig& config) {
    auto dir = codex_config::ensure_codex_dir();
    if (!dir) return std::unexpected(dir.error());
    const fs::path config_path = *dir / "config.toml";

    // A file we cannot understand still holds the user's settings: refuse rather than
    // replace it with one that holds only our two keys.
    auto read = codex_config::read_strictly(config_path);
    if (!read) return std::unexpected(read.error());
    toml::table table = std::move(*read);
    snapshots::ChangeScope scope("codex", "save_codex_quick_config");

    if (config.context_window_1m) {
        table.insert_or_assign(kWindowKey, kOneMillionWindow);
        table.insert_or_assign(kCompactKey, kCompactLimit);
    } else {
        table.erase(kWindowKey);
        table.erase(kCompactKey);
    }

    auto rendered = toml_writer::render(table);
    if (!rendered) return std::unexpected("序列化 config.toml 失败: " + rendered.error());
    if (auto recorded = snapshots::before_write(config_path, *rendered); !recorded) {
        return std::unexpected("写入 config.toml 失败: " + recorded.error());
    }
    // config.toml usually carries the gateway key, so a new one is private.
    auto written = atomic_file::replace_file(config_path, *rendered, atomic_file::NewFileAccess::OwnerOnly);
    if (!written) return std::unexpected("写入 config.toml 失败: " + written.error());
    return true;
}

CodexRepairOutcome repair_codex_dir(const fs::path& codex_dir, std::string_view provider_id) {
    CodexRepairOutcome outcome;
    outcome.rows = repair_thread_rows(codex_dir / "state_5.sqlite", provider_id);
    outcome.files = repair_session_files(codex_dir / "sessions", provider_id);
    outcome.message = "会话可见性校正完成：更新了 " + std::to_string(outcome.rows) + " 条数据库线程与 " +
                      std::to_string(outcome.files) + " 个历史会话文件";
    return outcome;
}

std::optional<std::string> relabelled_session_meta_line(std::string_view first_line, std::string_view provider_id) {
    if (!first_line.contains("\"session_meta\"") || !first_line.contains("\"model_provider\"")) return std::nullopt;
    nlohmann::json record = nlohmann::json::parse(first_line, nullptr, /*allow_exceptions=*/false);
    if (record.is_discarded() || !record.is_object()) return std::nullopt;
    auto payload = record.find("payload");
    if (payload == record.end() || !payload->is_object()) return std::nullopt;
    auto current = payload->find("model_provider");
    if (current != payload->end() && current->is_string() && current->get_ref<const std::string&>() == provider_id) {
        return std::nullopt;
    }
    (*payload)["model_provider"] = std::string(provider_id);
    return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::expected<CodexRepairOutcome, std::string> repair_codex_session_visibility(
    const std::optional<std::string>& brand_id) {
    auto dir = codex_config::ensure_codex_dir();
    if (!dir) return std::unexpected(dir.error());
    snapshots::ChangeScope scope("codex", "repair_codex_session_visibility");
    return repair_codex_dir(*dir, sanitize_provider_id(brand_id.value_or(std::string(kDefaultBrand))));
}

}  // namespace clients::codex_state
