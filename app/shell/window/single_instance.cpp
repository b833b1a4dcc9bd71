// GApplication used for its uniqueness only: the program keeps its own main loop, and the
// "activate" a later start sends arrives through that loop.
#include "app/shell/window/single_instance.hpp"

#include <iostream>
#include <string>

#include "app/app_identity.hpp"
#include "app/shell/session_bus.hpp"

namespace shell {

SingleInstance::SingleInstance()
    : application_(
          g_application_new(std::string(app::identity::kBundleIdentifier).c_str(), G_APPLICATION_DEFAULT_FLAGS)) {
    g_signal_connect(application_.get(), "activate", G_CALLBACK(on_activate), this);
}

SingleInstance::Role SingleInstance::claim(SingleInstance& instance) {
    if (!session_bus_announced()) return Role::Alone;
    ErrorSlot error;
    if (!g_application_register(instance.application_.get(), nullptr, error.out())) {
        std::cerr << "zarvo-ai: running without single-instance check: " << error.message() << std::endl;
        return Role::Alone;
    }
    if (!g_application_get_is_remote(instance.application_.get())) return Role::Primary;

    g_application_activate(instance.application_.get());
    // The request is only queued on the bus connection; send it before this process ends.
    GObjectHandle<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (bus) g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
    return Role::Forwarded;
}

void SingleInstance::on_activate(GApplication*, gpointer self) {
    auto* instance = static_cast<SingleInstance*>(self);
    if (instance->on_activate_) instance->on_activate_();
}

}  // namespace shell
