// Which proxy a download of ours goes through. The environment's https_proxy, http_proxy
// and all_proxy (with no_proxy) win when they name one, as for curl and most command-line
// tools; otherwise GIO's default resolver answers, which follows the desktop's proxy
// settings (and, outside GNOME, the same variables through libproxy). GNOME's resolver
// alone would ignore the variables.
#pragma once

#include <gio/gio.h>

namespace clients {

// A new reference; the caller unrefs it.
[[nodiscard]] GProxyResolver* make_proxy_resolver();

}  // namespace clients
