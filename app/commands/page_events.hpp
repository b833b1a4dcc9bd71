// How a command tells the page of something while it runs (a download's progress). The
// shell hands each event to the page on its UI thread; `send` may be called from any thread.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace app {

// detail: {downloadId, received, total (null when the server did not say)}.
inline constexpr std::string_view kInstallerProgressEvent = "zarvo:installer-progress";

class PageEvents {
public:
    virtual ~PageEvents() = default;
    virtual void send(std::string_view name, const nlohmann::json& detail) = 0;
};

}  // namespace app
