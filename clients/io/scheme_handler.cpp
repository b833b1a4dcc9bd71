// Asked through GIO, which is what `gio open` and xdg-open's GNOME path use, so the answer
// matches what opening the address would do. GIO reads the XDG folders of the environment.
#include "clients/io/scheme_handler.hpp"

#include <gio/gio.h>
#include <string>

namespace clients::platform {

bool has_scheme_handler(std::string_view scheme) {
    const std::string name(scheme);
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme(name.c_str());
    if (handler == nullptr) return false;
    g_object_unref(handler);
    return true;
}

}  // namespace clients::platform
