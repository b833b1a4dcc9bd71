// The table of places each client's operations write, relative to the home directory
// (Hermes' second JSON file lives in the local application data folder instead).
#include "clients/snapshots/client_files.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "clients/io/environment.hpp"
#include "clients/io/home_dir.hpp"
#include "clients/settings.hpp"

namespace clients::snapshots {
namespace {

namespace fs = std::filesystem;

// Decides whether a path belongs to a client, and whether it lies in a folder owned as a whole.
// Both public functions take the same way: they find the home directory, build the client's list
// of places for this one call, and take the first place that matches the path. They differ in what
// they then read from that place: its kind, or its ownership flag. Without a home directory, a
// known client or a match, the answer is a refusal (false or nullopt).
enum class Shape {
    File,       // exactly this file
    NamedLike,  // a file directly in this folder whose name ends with `ending`
    Tree,       // any file below this folder (whose name ends with `ending`, when given)
};

// `ending` is only a view, so it must point to text that outlives the list; the string literals
// used below do.
struct Place {
    fs::path where;
    Shape shape;
    std::string_view ending = {};
    FileKind kind = FileKind::Plain;
    bool owned_as_a_whole = false;  // a folder that is ours entirely (a skill package)
};

// Each package folder is a place, but `skills_root` itself is not: a file lying directly in it, or
// in a skill of another name, matches nothing.
void add_skill_packages(std::vector<Place>& places, const fs::path& skills_root) {
    for (std::string_view name : {settings::kSkillDirName, settings::kLegacySkillDirName}) {
        places.push_back({skills_root / std::string(name), Shape::Tree, {}, FileKind::Plain, true});
    }
}

// Ids are compared exactly, so callers pass the canonical one: "clawbot" has places here,
// "openclaw" has none. An unknown id gives an empty list, and so every path is refused.
std::vector<Place> client_places(std::string_view client_id, const fs::path& home) {
    std::vector<Place> places;
    if (client_id == "codex") {
        const fs::path codex = home / ".codex";
        places.push_back({codex / "config.toml", Shape::File});
        places.push_back({codex / "auth.json", Shape::File});
        places.push_back({codex, Shape::NamedLike, "-model-catalog.json"});
        // Being marked Database, this file is refused when a record names it as Plain.
        places.push_back({codex / "state_5.sqlite", Shape::File, {}, FileKind::Database});
        places.push_back({codex / "sessions", Shape::Tree, ".jsonl"});
        add_skill_packages(places, codex / "skills");
    } else if (client_id == "claude") {
        places.push_back({home / "Library" / "Application Support" / "Claude" / "claude_desktop_config.json", Shape::File});
        add_skill_packages(places, home / ".claude" / "skills");
    } else if (client_id == "opencode") {
        for (const fs::path& file : {home / ".local/share/opencode/auth.json", home / ".config/opencode/auth.json",
                                     home / ".opencode/auth.json", home / ".config/opencode/opencode.jsonc",
                                     home / ".config/opencode/opencode.json", home / ".opencode/config.json"}) {
            places.push_back({file, Shape::File});
        }
        add_skill_packages(places, home / ".opencode" / "skills");
        add_skill_packages(places, home / ".config" / "opencode" / "skills");
    } else if (client_id == "hermes") {
        const fs::path app_data = environment_path("LOCALAPPDATA").value_or(home / "AppData" / "Local");
        places.push_back({home / ".hermes" / "config.yaml", Shape::File});
        places.push_back({home / ".hermes" / "config.json", Shape::File});
        places.push_back({app_data / "Hermes" / "config.json", Shape::File});
        add_skill_packages(places, home / ".hermes" / "skills");
    } else if (client_id == "clawbot") {
        places.push_back({home / ".openclaw" / "openclaw.json", Shape::File});
        add_skill_packages(places, home / ".openclaw" / "skills");
    }
    // find_place accepts only paths in plain form, so a place that kept a ".." (from LOCALAPPDATA,
    // say) could never match.
    for (auto& place : places) place.where = place.where.lexically_normal();
    return places;
}

// `path` lies strictly below `folder` (both in plain form).
bool is_below(const fs::path& path, const fs::path& folder) {
    // The comparison goes by whole path components, so "/h/skills2/f" is not below "/h/skills"
    // although the text begins alike. The folder itself leaves no component over and is not below
    // itself.
    auto [folder_end, path_it] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folder_end == folder.end() && path_it != path.end();
}

bool matches(const Place& place, const fs::path& path) {
    const std::string name = path.filename().string();
    switch (place.shape) {
        case Shape::File:
            return path == place.where;
        case Shape::NamedLike:
            // Something must stand before the ending: "x-model-catalog.json" matches,
            // "-model-catalog.json" alone does not.
            return path.parent_path() == place.where && name.size() > place.ending.size() && name.ends_with(place.ending);
        case Shape::Tree:
            return is_below(path, place.where) && (place.ending.empty() || name.ends_with(place.ending));
    }
    return false;
}

// The result points into `places`, so it is valid only while that vector lives unchanged.
const Place* find_place(const std::vector<Place>& places, const fs::path& path) {
    // Only plain absolute paths are compared: "a/../b" must not pass as "a/...".
    if (!path.is_absolute() || path.lexically_normal() != path) return nullptr;
    for (const auto& place : places) {
        if (matches(place, path)) return &place;
    }
    return nullptr;
}

}  // namespace

bool is_client_file(std::string_view client_id, const fs::path& path, FileKind kind) {
    auto home = home_directory();
    if (!home) return false;
    const auto places = client_places(client_id, home->lexically_normal());
    const Place* place = find_place(places, path);
    // A database kept byte for byte is still that database.
    const FileKind place_kind = kind == FileKind::DatabaseBytes ? FileKind::Database : kind;
    // The place must also agree in kind: state_5.sqlite passes as Database or DatabaseBytes, while
    // config.toml passes only as Plain.
    return place != nullptr && place->kind == place_kind;
}

std::optional<fs::path> owned_folder_of(std::string_view client_id, const fs::path& path) {
    auto home = home_directory();
    if (!home) return std::nullopt;
    const auto places = client_places(client_id, home->lexically_normal());
    const Place* place = find_place(places, path);
    if (place == nullptr || !place->owned_as_a_whole) return std::nullopt;
    // The package's top folder is returned, however deep `path` lies in it. It is copied out,
    // since `places` ends with this call.
    return place->where;
}

}  // namespace clients::snapshots
