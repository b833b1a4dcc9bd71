// Choosing and switching between the StatusNotifierItem and the XEmbed icon.
#include "app/shell/tray.hpp"

#include <cstdlib>
#include <string>

namespace shell {
namespace {

// Only a bus the session announces is used: asking GLib for one otherwise would make it
// start a private bus daemon of its own.
bool session_bus_announced() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr && g_file_test((std::string(runtime) + "/bus").c_str(), G_FILE_TEST_EXISTS);
}

}  // namespace

Tray::Tray(std::vector<GObjectHandle<GdkPixbuf>> icons, TrayHandlers handlers)
    : icons_(std::move(icons)), handlers_(std::move(handlers)) {
    menu_ = std::make_unique<TrayMenu>([this](std::string_view id) { handlers_.menu_entry(id); });
    if (icons_.empty()) return;

    if (session_bus_announced()) bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (bus_) {
        std::vector<GdkPixbuf*> pixbufs;
        for (const auto& icon : icons_) pixbufs.push_back(icon.get());
        auto sni = SniTray::create(bus_.get(), pixbufs, *menu_, [this] { handlers_.left_click(); });
        if (sni) sni_ = std::move(*sni);
    }
    if (!sni_) {
        show_status_icon(true);
        return;
    }
    watch_ = g_bus_watch_name_on_connection(bus_.get(), "org.kde.StatusNotifierWatcher", G_BUS_NAME_WATCHER_FLAGS_NONE,
                                            on_watcher_appeared, on_watcher_vanished, this, nullptr);
}

Tray::~Tray() {
    if (watch_ != 0) g_bus_unwatch_name(watch_);
    sni_.reset();
    status_icon_.reset();
    menu_.reset();
}

void Tray::show_status_icon(bool visible) {
    if (!status_icon_) {
        if (!visible) return;
        status_icon_ = std::make_unique<StatusIconTray>(icons_.back().get(), *menu_, [this] { handlers_.left_click(); });
    }
    status_icon_->set_visible(visible);
}

void Tray::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
    auto* self = static_cast<Tray*>(data);
    self->sni_->register_with_watcher([self](bool accepted) { self->show_status_icon(!accepted); });
}

void Tray::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
    static_cast<Tray*>(data)->show_status_icon(true);
}

}  // namespace shell
