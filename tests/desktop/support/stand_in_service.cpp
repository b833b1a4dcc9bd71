// Runs `node --import tsx src/main.ts` in devservice/ (through sh for the working folder) and
// reads its two announcement lines.
#include "tests/desktop/support/stand_in_service.hpp"

namespace shell_testing {

// Launches the devservice Node program and hands it out once its origin and installer key are both
// known. The flag list built here is meant for the args of start(), which puts them after its own
// fixed flags. The version macro must be a string literal, since it is joined to "v" at compile
// time: "1.2.3" gives "v1.2.3".
std::vector<std::string> StandInService::without_update_offer() { return {"--latest-version", "v" ZARVO_APP_VERSION}; }

const std::vector<std::string>& StandInService::popup_notice_ids() {
    static const std::vector<std::string> ids{"notif_welcome_2026", "ntf_gateway_maintenance"};
    return ids;
}

std::expected<std::unique_ptr<StandInService>, std::string> StandInService::start(const std::vector<std::string>& args,
                                                                                  const std::optional<fs::path>& log) {
    std::unique_ptr<StandInService> service(new StandInService());
    const fs::path folder = testing_support::source_dir() / "devservice";
    // The shell receives the folder as $0 and the remaining entries as "$@", so spaces in paths
    // need no quoting. exec replaces the shell with node, so the pid that is stopped later is
    // node's own.
    std::vector<std::string> argv{"/bin/sh",  "-c",     "cd \"$0\" && exec node --import tsx src/main.ts \"$@\"",
                                  folder.string(), "--port", "0",
                                  "--data",  (service->state_.path() / "state.json").string(), "--reset"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto started = SpawnedProcess::start(argv, {}, {log, true});
    if (!started) return std::unexpected("devservice: " + started.error());
    service->process_ = std::move(*started);

    constexpr std::string_view kListening = "devservice listening on ";
    constexpr std::string_view kKey = "devservice installer key ";
    // The two lines may come in either order, and others are skipped. The 60 seconds apply to each
    // line, not to the whole wait.
    while (service->origin_.empty() || service->installer_key_.empty()) {
        auto line = service->process_.read_line(60s);
        if (!line) return std::unexpected("devservice did not announce its origin and installer key");
        if (line->starts_with(kListening)) service->origin_ = line->substr(kListening.size());
        if (line->starts_with(kKey)) service->installer_key_ = line->substr(kKey.size());
    }
    return service;
}

}  // namespace shell_testing
