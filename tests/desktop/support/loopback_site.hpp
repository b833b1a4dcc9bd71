// A tiny web site on 127.0.0.1 standing for "somewhere outside the app": it answers
// every GET with a small page and remembers the paths asked for.
#pragma once

#include <string>
#include <vector>

#include "tests/support/loopback_http.hpp"

namespace shell_testing {

class LoopbackSite {
public:
    LoopbackSite();

    [[nodiscard]] std::string url(const std::string& path) const { return server_.url(path); }
    [[nodiscard]] std::vector<std::string> requested_paths() const;

private:
    testing_support::LoopbackHttp server_;
};

}  // namespace shell_testing
