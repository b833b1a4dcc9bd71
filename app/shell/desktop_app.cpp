// Start-up, in order: the platform toolkit and the single-instance check (a later start
// hands over to the running one and ends); the opener, the set-up step, the window-event
// listener and the dispatcher; the embedded page and icons, materialised on the start-up
// thread; then the window, the set-up step (menu and tray) and the loop.
#include "app/shell/desktop_app.hpp"

#include <glib-unix.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "app/app_identity.hpp"
#include "app/assets/asset_catalogue.hpp"
#include "app/commands/command_table.hpp"
#include "app/shell/bridge/bridge_dispatcher.hpp"
#include "app/shell/bridge/bridge_script.hpp"
#include "app/shell/bridge/page_event_relay.hpp"
#include "app/shell/bridge/page_bridge.hpp"
#include "app/shell/bridge/session_secret.hpp"
#include "app/shell/glib_handles.hpp"
#include "app/shell/notifications/shell_presence.hpp"
#include "app/shell/page/page_view.hpp"
#include "app/shell/startup_thread.hpp"
#include "app/shell/task_pool.hpp"
#include "app/shell/tray/tray.hpp"
#include "app/shell/window/main_window.hpp"
#include "app/shell/window/single_instance.hpp"
#include "clients/gateway/relay.hpp"
#include "clients/installers/installer_download.hpp"

namespace shell {
namespace {

constexpr std::size_t kTaskWorkers = 4;

[[noreturn]] void fail_run(const std::string& error) {
    std::cerr << app::identity::kRunFailedMessage << ": " << error << std::endl;
    std::exit(kStartupFailedStatus);
}

// What the start-up thread prepares from the executable's embedded files.
struct EmbeddedMaterials {
    std::optional<app::assets::AssetCatalogue> page;
    TrayIcons icons;  // each level smallest first; the normal ones are the window's too
    std::string error;
};

// The embedded images whose names start with `prefix`, smallest first.
TrayIconSizes decode_icons(std::span<const app::assets::EmbeddedFile> files, std::string_view prefix = {}) {
    TrayIconSizes icons;
    for (const auto& file : files) {
        if (!file.path.starts_with(prefix)) continue;
        auto bytes = app::assets::AssetCatalogue::unpack(file);
        if (!bytes) continue;
        GObjectHandle<GInputStream> stream(g_memory_input_stream_new_from_data(bytes->data(), static_cast<gssize>(bytes->size()), nullptr));
        GObjectHandle<GdkPixbuf> icon(gdk_pixbuf_new_from_stream(stream.get(), nullptr, nullptr));
        if (icon) icons.push_back(std::move(icon));
    }
    std::sort(icons.begin(), icons.end(), [](const auto& a, const auto& b) {
        return gdk_pixbuf_get_width(a.get()) < gdk_pixbuf_get_width(b.get());
    });
    return icons;
}

EmbeddedMaterials materialise_embedded_files() {
    EmbeddedMaterials materials;
    std::string index(app::identity::kPageIndexUri.substr(app::identity::kPageOrigin.size() + 1));
    auto page = app::assets::AssetCatalogue::load(app::assets::page_files(), index);
    if (!page) {
        materials.error = page.error();
        return materials;
    }
    materials.page.emplace(*page);
    materials.icons.normal = decode_icons(app::assets::icon_files());
    constexpr std::array<std::string_view, kTrayLevels - 1> kMarkedNames{"zarvo-ai-low-", "zarvo-ai-critical-",
                                                                         "zarvo-ai-empty-"};
    for (std::size_t level = 0; level < kMarkedNames.size(); ++level) {
        materials.icons.marked[level] = decode_icons(app::assets::tray_level_files(), kMarkedNames[level]);
    }
    return materials;
}

gboolean on_terminate_signal(gpointer window) {
    static_cast<MainWindow*>(window)->request_exit();
    return G_SOURCE_CONTINUE;
}

}  // namespace

int run(const ShellOptions& options) {
    // 1. The platform's defaults: GTK on the user's display.
    if (!gtk_init_check(nullptr, nullptr)) fail_run("cannot open the display (is DISPLAY set?)");
    g_set_prgname("zarvo-ai");
    const std::string application_name(app::identity::kProductName);
    g_set_application_name(application_name.c_str());
    SingleInstance instance;
    if (SingleInstance::claim(instance) == SingleInstance::Role::Forwarded) return 0;
    // Only the running instance may clear what an earlier run of the program left behind.
    clients::installer_download::remove_leftovers();

    // 2. The opener needs no set-up (see system_opener); the set-up step, the window-event
    //    listener and the dispatcher are prepared here, before the page can call in.
    auto secret = make_session_secret();
    if (!secret) fail_run(secret.error());
    GMainLoopHandle owned_loop(g_main_loop_new(nullptr, FALSE));
    GMainLoop* loop = owned_loop.get();
    // Outlives the pool: a task still running at the end may send an event.
    PageEventRelay events;
    TaskPool pool(kTaskWorkers);

    // 3. The embedded page and icons, on the start-up thread.
    EmbeddedMaterials materials;
    auto started = run_on_startup_thread([&materials] { materials = materialise_embedded_files(); });
    if (!started) materials.error = started.error();
    if (!materials.page) {
        std::cerr << "zarvo-ai: cannot prepare the embedded page: " << materials.error << std::endl;
        std::exit(kStartupFailedStatus);
    }

    // The application's default window icon (the tray uses it too).
    GList* icon_list = nullptr;
    for (const auto& icon : materials.icons.normal) icon_list = g_list_append(icon_list, icon.get());
    const GListHandle icons(icon_list);
    if (icons) gtk_window_set_default_icon_list(icons.get());

    // 4. The main window (its close request only hides it), the bridge and the page.
    auto window = std::make_unique<MainWindow>([loop] { g_main_loop_quit(loop); });
    // A click on one of the page's notifications brings the window forward and tells the
    // page which one, so that it can show what the notification was about.
    PageView* page_view = nullptr;
    ShellPresence presence([&window, &page_view](const std::string& id) {
        window->present();
        if (page_view != nullptr) page_view->dispatch_event(kNotificationActivatedEvent, nlohmann::json{{"id", id}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    });
    // The local relay: stopped until the page asks for it, closed when the program ends.
    clients::gateway::Relay relay;
    BridgeDispatcher dispatcher(app::find_command, window.get(), pool, &presence, &relay, &events);
    PageBridge bridge(*secret, dispatcher);
    PageView page(*materials.page, bridge, {options.api_origin, options.automation, options.report_load});
    page_view = &page;
    events.deliver_with([&page](std::string_view name, std::string_view detail) { page.dispatch_event(name, detail); });
    page.on_automation_view_requested([&window] { window->present(); });
    window->set_content(page.widget());
    instance.on_forwarded_start([&window] { window->present(); });

    // The set-up step: the menu and, when there is a default window icon, the tray icon.
    auto tray = std::make_unique<Tray>(std::move(materials.icons), TrayHandlers{
        [&window] { window->toggle_visibility(); },
        [&window](std::string_view entry) {
            if (entry == "show") window->present();
            if (entry == "quit") window->request_exit();
        }});
    window->set_tray_shown([&tray] { return tray && tray->is_shown(); });
    presence.attach_tray(tray.get());

    // A termination request from the system ends the program like the tray's quit.
    const guint on_term = g_unix_signal_add(SIGTERM, on_terminate_signal, window.get());
    const guint on_int = g_unix_signal_add(SIGINT, on_terminate_signal, window.get());

    page.load_index();
    window->present();
    g_main_loop_run(loop);

    // The loop has ended: refuse further window requests, then take the window down so
    // that the web processes end cleanly and the page's storage is written out.
    window->mark_shutting_down();
    instance.on_forwarded_start(nullptr);
    g_source_remove(on_term);
    g_source_remove(on_int);
    presence.attach_tray(nullptr);
    presence.withdraw();
    events.deliver_with(nullptr);
    page_view = nullptr;
    // A download still running stops here, and no temporary file of it stays behind.
    clients::installer_download::end_all_downloads();
    tray.reset();
    window.reset();
    owned_loop.reset();
    if (pool.busy()) {
        // A download still running must not keep the program alive after quit.
        std::fflush(nullptr);
        _exit(0);
    }
    return 0;
}

}  // namespace shell
