// Writing and reading a manifest. Reading trusts nothing: the file lives in the user's
// data folder and may have been edited or damaged since we wrote it.
#include "clients/snapshots/manifest.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace clients::snapshots {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// Turns a Manifest into JSON text and back. Both directions use the one table of kind names, so a
// kind is read as it was written. Reading goes from the outside in: the text must be a JSON
// object, its four text members must be present, the id and client must fit the place it was read
// from, and then each file entry is checked by itself. The first failure ends the reading with a
// message, and no partly filled manifest is returned.
constexpr int kManifestFormat = 1;

struct KindName {
    FileKind kind;
    std::string_view name;
};
// These names are stored on disk: renaming one would make manifests that already use it fail to
// parse.
constexpr KindName kKindNames[]{
    {FileKind::Plain, "file"}, {FileKind::Database, "sqlite"}, {FileKind::DatabaseBytes, "sqlite-bytes"}};

// The result of the search is used unchecked, so each FileKind needs a row in the table.
std::string_view kind_name(FileKind kind) {
    return std::ranges::find(kKindNames, kind, &KindName::kind)->name;
}

}  // namespace

// The order of `files` is kept here and in parse_manifest, because a restore hands each record's
// index to the step that puts its copy back.
std::string manifest_text(const Manifest& manifest) {
    ordered_json files = ordered_json::array();
    for (const auto& file : manifest.files) {
        ordered_json entry = ordered_json::object();
        entry["path"] = file.path.string();
        entry["existed"] = file.existed;
        entry["size"] = file.size;
        // A file that did not exist has no digest or mode, and null says so; file_record returns
        // before it looks at either.
        entry["sha256"] = file.existed ? ordered_json(file.sha256) : ordered_json(nullptr);
        entry["mode"] = file.existed ? ordered_json(file.mode) : ordered_json(nullptr);
        entry["kind"] = kind_name(file.kind);
        files.push_back(std::move(entry));
    }
    ordered_json out = ordered_json::object();
    out["format"] = kManifestFormat;
    out["id"] = manifest.id;
    out["client"] = manifest.client_id;
    out["created_at"] = manifest.created_at;
    out["operation"] = manifest.operation;
    out["files"] = std::move(files);
    return out.dump(2);
}

namespace {

std::expected<std::string, std::string> text_member(const nlohmann::json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::unexpected("`" + std::string(key) + "` 缺失或不是文本");
    return it->get<std::string>();
}

// A SHA-256 is 32 bytes, so 64 hex digits. Only lower case passes.
bool is_hex_digest(std::string_view text) {
    return text.size() == 64 && std::ranges::all_of(text, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// An absolute path already in its plain form: no ".", "..", or doubled separators.
bool is_plain_absolute(const fs::path& path) {
    // "/a/../b" fails because its normal form is "/b"; "/a/" and "/" fail because they name no
    // file.
    if (!path.is_absolute() || path.lexically_normal() != path || !path.has_filename()) return false;
    return std::ranges::none_of(path, [](const fs::path& part) { return part == ".."; });
}

std::expected<FileRecord, std::string> file_record(const nlohmann::json& entry) {
    if (!entry.is_object()) return std::unexpected(std::string("文件记录不是对象"));
    auto path = text_member(entry, "path");
    if (!path) return std::unexpected(path.error());
    FileRecord record;
    record.path = fs::path(*path);
    if (!is_plain_absolute(record.path)) return std::unexpected("路径不合规: " + *path);
    auto existed = entry.find("existed");
    if (existed == entry.end() || !existed->is_boolean()) return std::unexpected(std::string("`existed` 缺失"));
    record.existed = existed->get<bool>();
    auto kind = text_member(entry, "kind");
    // A missing `kind` and an unknown name both end up at the table's end, so one check refuses
    // both.
    const auto* known = kind ? std::ranges::find(kKindNames, *kind, &KindName::name) : std::end(kKindNames);
    if (known == std::end(kKindNames)) return std::unexpected(std::string("`kind` 不合规"));
    record.kind = known->kind;
    // For a file that did not exist, size, mode and digest keep their defaults, whatever the entry
    // says about them.
    if (!record.existed) return record;

    auto size = entry.find("size");
    auto mode = entry.find("mode");
    auto digest = text_member(entry, "sha256");
    // Negative numbers and fractions are not unsigned in the parsed JSON, so -1 and 1.5 are
    // refused here.
    if (size == entry.end() || !size->is_number_unsigned()) return std::unexpected(std::string("`size` 不合规"));
    // The limit is 4095: nine permission bits plus setuid, setgid and sticky. It is checked at 64
    // bits, before the narrowing below; otherwise 4294967716 would shrink to 420 (0644) and pass.
    if (mode == entry.end() || !mode->is_number_unsigned() || mode->get<std::uint64_t>() > 07777) {
        return std::unexpected(std::string("`mode` 不合规"));
    }
    if (!digest || !is_hex_digest(*digest)) return std::unexpected(std::string("`sha256` 不合规"));
    record.size = size->get<std::uint64_t>();
    record.mode = mode->get<unsigned>();
    record.sha256 = std::move(*digest);
    return record;
}

}  // namespace

std::expected<Manifest, std::string> parse_manifest(std::string_view text, std::string_view client_id,
                                                    std::string_view snapshot_id) {
    // With exceptions off, malformed text gives a discarded value instead of a throw, so damage is
    // reported like other errors.
    nlohmann::json document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_object()) return std::unexpected(std::string("清单不是 JSON 对象"));
    Manifest manifest;
    auto id = text_member(document, "id");
    auto client = text_member(document, "client");
    auto created = text_member(document, "created_at");
    auto operation = text_member(document, "operation");
    // All four are checked before the comparison below reads their values.
    for (const auto* member : {&id, &client, &created, &operation}) {
        if (!*member) return std::unexpected(member->error());
    }
    // A manifest copied into another snapshot's or client's folder is not that snapshot.
    if (*id != snapshot_id || *client != client_id) return std::unexpected(std::string("清单与所在位置不符"));
    manifest.id = std::move(*id);
    manifest.client_id = std::move(*client);
    manifest.created_at = std::move(*created);
    manifest.operation = std::move(*operation);
    auto files = document.find("files");
    if (files == document.end() || !files->is_array()) return std::unexpected(std::string("`files` 缺失"));
    // One bad entry refuses the whole manifest, so a restore never works from a part of the list.
    // An empty array is accepted and gives a manifest without files.
    for (const auto& entry : *files) {
        auto record = file_record(entry);
        if (!record) return std::unexpected(record.error());
        manifest.files.push_back(std::move(*record));
    }
    return manifest;
}

}  // namespace clients::snapshots
