// Desktop entry listing and reading. Only file names are listed for the whole pass; an
// entry is parsed only when its name already matches a client, so a desktop with hundreds
// of launchers costs a few directory listings.
#include "clients/detection/desktop_entries.hpp"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <set>
#include <system_error>

#include "clients/io/environment.hpp"
#include "clients/io/home_dir.hpp"
#include "clients/io/text.hpp"

namespace fs = std::filesystem;

namespace clients::desktop_entries {
namespace {

constexpr const char* kGroup = "Desktop Entry";

struct GFreeText {
    void operator()(gchar* text) const { g_free(text); }
};
using OwnedText = std::unique_ptr<gchar, GFreeText>;

struct KeyFileUnref {
    void operator()(GKeyFile* file) const { g_key_file_unref(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileUnref>;

// The XDG rule: a relative folder in these variables is invalid and ignored.
std::vector<fs::path> absolute_folders(std::string_view list) {
    std::vector<fs::path> folders;
    while (true) {
        auto end = list.find(':');
        std::string_view item = list.substr(0, end);
        if (!item.empty() && item.front() == '/') folders.emplace_back(item);
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return folders;
}

std::vector<fs::path> desktop_folders(const fs::path& home) {
    std::vector<fs::path> folders{home / "Desktop"};
    // A localised desktop (for example ~/桌面) comes from the user's folder settings.
    if (const gchar* special = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP)) {
        fs::path desktop(special);
        if (desktop != home && desktop != folders.front()) folders.push_back(desktop);
    }
    return folders;
}

std::vector<fs::path> desktop_files_in(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (it->path().extension() == ".desktop" && it->is_regular_file(type_ec)) files.push_back(it->path());
    }
    std::ranges::sort(files, {}, [](const fs::path& p) { return p.filename(); });
    return files;
}

bool flag(GKeyFile* file, const char* key) {
    return g_key_file_get_boolean(file, kGroup, key, nullptr) == TRUE;
}

std::vector<fs::path> application_folders(const fs::path& home) {
    auto data_home = environment_path("XDG_DATA_HOME");
    if (!data_home || !data_home->is_absolute()) data_home = home / ".local" / "share";
    std::vector<fs::path> folders{*data_home / "applications"};
    for (const auto& dir : absolute_folders(environment_value("XDG_DATA_DIRS").value_or("/usr/local/share:/usr/share"))) {
        folders.push_back(dir / "applications");
    }
    return folders;
}

}  // namespace

std::vector<AppBundleEntry> list_launchers() {
    const fs::path home = home_directory().value_or(fs::path("/"));
    std::vector<AppBundleEntry> entries;
    auto add = [&](const fs::path& file) {
        entries.push_back({ascii_lower(utf8_lossy(file.filename().string())), path_text(file)});
    };
    std::set<fs::path> application_ids;
    for (const auto& folder : application_folders(home)) {
        for (const auto& file : desktop_files_in(folder)) {
            if (application_ids.insert(file.filename()).second) add(file);  // else shadowed
        }
    }
    for (const auto& folder : desktop_folders(home)) std::ranges::for_each(desktop_files_in(folder), add);
    return entries;
}

std::string launched_program(std::string_view exec) {
    gint argc = 0;
    gchar** argv = nullptr;
    if (!g_shell_parse_argv(std::string(exec).c_str(), &argc, &argv, nullptr)) return std::string(exec);
    std::vector<std::string> words(argv, argv + argc);
    g_strfreev(argv);

    auto base = [](const std::string& word) { return fs::path(word).filename().string(); };
    size_t i = 0;
    if (i < words.size() && base(words[i]) == "env") {
        for (++i; i < words.size() && (words[i].contains('=') || words[i].starts_with('-')); ++i) {
        }
    }
    if (i >= words.size()) return {};
    const std::string& program = words[i];
    if (base(program) == "flatpak") {
        auto run = std::find(words.begin() + static_cast<std::ptrdiff_t>(i), words.end(), "run");
        auto app = std::find_if(run == words.end() ? run : run + 1, words.end(),
                                [](const std::string& w) { return !w.starts_with('-'); });
        return app == words.end() ? program : *app;
    }
    constexpr std::string_view kSnapLaunchers = "/snap/bin/";
    if (program.starts_with(kSnapLaunchers)) return program.substr(kSnapLaunchers.size());
    return program;
}

bool counts_as_client_launcher(const fs::path& entry) {
    KeyFile file(g_key_file_new());
    if (!g_key_file_load_from_file(file.get(), entry.c_str(), G_KEY_FILE_NONE, nullptr)) return false;
    OwnedText type(g_key_file_get_string(file.get(), kGroup, "Type", nullptr));
    if (!type || std::string_view(type.get()) != "Application") return false;
    OwnedText name(g_key_file_get_locale_string(file.get(), kGroup, "Name", nullptr, nullptr));
    if (!name || *name == '\0') return false;
    if (flag(file.get(), "Hidden") || flag(file.get(), "NoDisplay")) return false;
    OwnedText exec(g_key_file_get_string(file.get(), kGroup, "Exec", nullptr));
    return !exec || !is_cli_or_bin_path(launched_program(exec.get()));
}

}  // namespace clients::desktop_entries
