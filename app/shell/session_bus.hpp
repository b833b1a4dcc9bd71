// Whether the desktop session announces a session bus. Only such a bus is used: asking
// GLib for one otherwise would make it start a private bus daemon of its own.
#pragma once

#include <glib.h>

#include <cstdlib>
#include <string>

namespace shell {

inline bool session_bus_announced() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr && g_file_test((std::string(runtime) + "/bus").c_str(), G_FILE_TEST_EXISTS);
}

}  // namespace shell
