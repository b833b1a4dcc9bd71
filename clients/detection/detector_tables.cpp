// The five tables. Windows and macOS places stay beside the Linux ones, which are tried
// after them.
#include "clients/detection/detector_tables.hpp"

namespace fs = std::filesystem;

namespace clients::detector {
namespace {

// Unlike the other tables' fixed lists, this one searches the disk on each call, so its length
// varies: up to two search hits, then the six fixed places.
std::vector<fs::path> hermes_candidates(const SystemDirectories& d) {
    std::vector<fs::path> list;
    // The lower-case hit goes first, so it is inserted last at the front.
    const fs::path search_root = d.local_app_data / "hermes";
    // The search starts one folder below the root: hermes/app/hermes.exe is a hit,
    // hermes/hermes.exe is not. Where file names ignore case, both searches may return the same
    // file, which does no harm because only the first existing entry is used.
    if (auto hit = find_in_subdirectories(search_root, "hermes.exe")) list.push_back(*hit);
    if (auto hit = find_in_subdirectories(search_root, "Hermes.exe")) list.push_back(*hit);
    // The braced list needs a single element type, hence the explicit fs::path around the one
    // plain literal. Elements of such a list are const, so the loop variable is a copy, and that
    // copy can be moved into the result.
    for (fs::path fixed : {
             d.local_app_data / "hermes" / "hermes-agent" / "apps" / "desktop" / "release" / "win-unpacked" /
                 "Hermes.exe",
             d.local_app_data / "Programs" / "Hermes" / "hermes.exe",
             d.program_files / "Hermes Agent" / "hermes.exe",
             d.local_app_data / "Hermes Agent" / "hermes.exe",
             fs::path("/Applications/Hermes.app"),
             d.home / "Applications" / "Hermes.app",
         }) {
        list.push_back(std::move(fixed));
    }
    return list;
}

}  // namespace

// Each table is a function-local static: built on the first call, with initialisation that is
// thread-safe, and returned by reference from then on. Its string views refer to literals, so they
// do not dangle.
const DetectorTable& codex_table() {
    // The values are matched to DetectorTable's members by position. The process and shortcut
    // keywords are neighbours of the same type, so swapping them would still compile and silently
    // change what matches. Shortcut keywords must be lower case, as they are compared with
    // lower-cased file names.
    static const DetectorTable table{
        "codex",
        {"codex.exe", "Codex.exe", "ChatGPT.exe", "Codex", "ChatGPT"},
        CustomRule::CodexRule,
        {"codex.exe", "chatgpt.exe", "codex", "chatgpt"},
        {"codex", "openai", "chatgpt"},
        [](const SystemDirectories& d) {
            // Earlier entries win. With both bundles in /Applications, Codex.app is reported;
            // ChatGPT.app there still goes before a Codex.app in the home folder's Applications.
            return std::vector<fs::path>{
                d.local_app_data / "Programs" / "codex" / "Codex.exe",
                d.local_app_data / "Programs" / "OpenAI Codex" / "Codex.exe",
                d.local_app_data / "OpenAI" / "Codex" / "Codex.exe",
                d.local_app_data / "codex" / "Codex.exe",
                d.program_files / "OpenAI Codex" / "Codex.exe",
                d.program_files / "Codex" / "Codex.exe",
                "/Applications/Codex.app",
                "/Applications/ChatGPT.app",
                d.home / "Applications" / "Codex.app",
                d.home / "Applications" / "ChatGPT.app",
            };
        },
        {{"/opt/Codex/codex", "/opt/codex-desktop/codex-desktop", "/usr/lib/codex-desktop/codex-desktop"},
         {".local/share/codex-desktop/codex-desktop"},
         {"codex", "chatgpt"}},
        CandidateRule::NotCliPath,
        NoCandidate::ConfigMeansCodexProtocol,
    };
    return table;
}

// Candidates need only exist. Under the rule Codex uses, the fixed place /usr/bin/claude-desktop
// would be refused for its "/bin/" part. A configuration file alone also counts as an
// installation, without an install path.
const DetectorTable& claude_table() {
    static const DetectorTable table{
        "claude",
        {"Claude.exe", "claude.exe", "Claude"},
        CustomRule::Exists,
        {"claude.exe", "claude"},
        {"claude"},
        [](const SystemDirectories& d) {
            return std::vector<fs::path>{
                d.local_app_data / "Programs" / "Claude" / "Claude.exe",
                d.local_app_data / "Claude" / "Claude.exe",
                d.program_files / "Claude" / "Claude.exe",
                "/Applications/Claude.app",
                d.home / "Applications" / "Claude.app",
            };
        },
        {{"/opt/Claude/claude", "/usr/lib/claude-desktop/claude-desktop", "/usr/bin/claude-desktop"},
         {".local/share/claude-desktop/claude-desktop"},
         {"claude"}},
        CandidateRule::Exists,
        NoCandidate::ConfigMeansStandardPlace,
    };
    return table;
}

const DetectorTable& opencode_table() {
    static const DetectorTable table{
        "opencode",
        {"opencode.exe", "OpenCode.exe", "OpenCode"},
        CustomRule::Exists,
        {"opencode.exe", "opencode"},
        {"opencode"},
        [](const SystemDirectories& d) {
            // The two spellings under Programs are separate places on a case-sensitive file
            // system, so both are listed; the capitalised one is preferred.
            return std::vector<fs::path>{
                d.local_app_data / "Programs" / "OpenCode" / "OpenCode.exe",
                d.local_app_data / "Programs" / "opencode" / "opencode.exe",
                d.program_files / "OpenCode" / "OpenCode.exe",
                "/Applications/OpenCode.app",
                d.home / "Applications" / "OpenCode.app",
            };
        },
        {{"/opt/OpenCode/opencode-desktop", "/usr/lib/opencode-desktop/opencode-desktop", "/usr/bin/opencode-desktop"},
         {".local/share/opencode-desktop/opencode-desktop"},
         {"opencode"}},
        CandidateRule::Exists,
        NoCandidate::ConfigMeansStandardPlace,
    };
    return table;
}

// The only table with NoCandidate::NotFound: a leftover Hermes configuration file never makes the
// client installed, so the created-by-program check has nothing to undo for it.
const DetectorTable& hermes_table() {
    static const DetectorTable table{
        "hermes",
        {"hermes.exe", "Hermes.exe", "Hermes"},
        CustomRule::Exists,
        {"hermes.exe", "hermes"},
        {"hermes"},
        hermes_candidates,
        {{"/opt/Hermes/hermes", "/usr/local/lib/hermes-agent/apps/desktop/release/linux-unpacked/hermes"},
         {".hermes/hermes-agent/apps/desktop/release/linux-unpacked/hermes"},
         {"hermes"}},
        CandidateRule::Exists,
        NoCandidate::NotFound,
    };
    return table;
}

// This client goes by several names, so each list carries more than one word. Among the shortcut
// keywords "claw" is contained in the other two and by itself admits any launcher file name with
// that word in it.
const DetectorTable& clawbot_table() {
    static const DetectorTable table{
        "clawbot",
        {"openclaw.exe", "OpenClaw.exe", "clawbot.exe", "claw.exe", "OpenClaw", "ClawBot"},
        CustomRule::Exists,
        {"openclaw.exe", "clawbot.exe", "claw.exe", "openclaw", "clawbot"},
        {"openclaw", "clawbot", "claw"},
        [](const SystemDirectories& d) {
            // The copies under the home folder's hidden directories come first and win over
            // installed ones. They sit in "bin" folders, which is accepted because this table asks
            // only for existence.
            return std::vector<fs::path>{
                d.home / ".cherrystudio" / "bin" / "openclaw.exe",
                d.home / ".openclaw" / "bin" / "openclaw.exe",
                d.local_app_data / "Programs" / "OpenClaw" / "openclaw.exe",
                d.local_app_data / "Programs" / "openclaw" / "openclaw.exe",
                d.local_app_data / "Programs" / "ClawBot" / "clawbot.exe",
                d.program_files / "OpenClaw" / "openclaw.exe",
                d.program_files / "ClawBot" / "clawbot.exe",
                "/Applications/ClawBot.app",
                "/Applications/OpenClaw.app",
                d.home / "Applications" / "ClawBot.app",
            };
        },
        {{"/opt/OpenClaw/openclaw", "/opt/ClawBot/clawbot"},
         {".local/share/openclaw/openclaw"},
         {"openclaw", "clawbot"}},
        CandidateRule::Exists,
        NoCandidate::ConfigMeansStandardPlace,
    };
    return table;
}

}  // namespace clients::detector
