// Choosing and switching between the StatusNotifierItem and the XEmbed icon.
#include "app/shell/tray/tray.hpp"

#include <string>

#include "app/app_identity.hpp"
#include "app/shell/session_bus.hpp"

namespace shell {

namespace {

std::vector<GdkPixbuf*> borrowed(const TrayIconSizes& icons) {
    std::vector<GdkPixbuf*> pixbufs;
    for (const auto& icon : icons) pixbufs.push_back(icon.get());
    return pixbufs;
}

}  // namespace

TrayLevel tray_level(app::status::QuotaClass quota_class) {
    using app::status::QuotaClass;
    switch (quota_class) {
        case QuotaClass::Ok: return TrayLevel::Normal;
        case QuotaClass::Low: return TrayLevel::Low;
        case QuotaClass::Critical: return TrayLevel::Critical;
        case QuotaClass::Empty:
        case QuotaClass::SignedOut: return TrayLevel::Empty;
    }
    return TrayLevel::Normal;
}

Tray::Tray(TrayIcons icons, TrayHandlers handlers)
    : icons_(std::move(icons)), handlers_(std::move(handlers)), tooltip_(app::identity::kTrayTooltip) {
    menu_ = std::make_unique<TrayMenu>([this](std::string_view id) { handlers_.menu_entry(id); });
    if (icons_.normal.empty()) return;

    if (session_bus_announced()) bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (bus_) {
        auto sni = SniTray::create(bus_.get(), borrowed(icons_.normal), *menu_, [this] { handlers_.left_click(); });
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
        status_icon_ = std::make_unique<StatusIconTray>(shown_icons().back().get(), *menu_, [this] { handlers_.left_click(); });
        status_icon_->set_tooltip(tooltip_);
    }
    status_icon_->set_visible(visible);
}

void Tray::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
    auto* self = static_cast<Tray*>(data);
    self->sni_->register_with_watcher([self](bool accepted) {
        self->sni_shown_ = accepted;
        self->show_status_icon(!accepted);
    });
}

void Tray::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
    auto* self = static_cast<Tray*>(data);
    self->sni_shown_ = false;
    self->show_status_icon(true);
}

const TrayIconSizes& Tray::shown_icons() const {
    if (level_ == TrayLevel::Normal) return icons_.normal;
    const auto& marked = icons_.marked[static_cast<std::size_t>(level_) - 1];
    return marked.empty() ? icons_.normal : marked;
}

bool Tray::is_shown() const { return sni_shown_ || (status_icon_ && status_icon_->is_embedded()); }

}  // namespace shell

namespace shell {

void Tray::set_status(const std::optional<std::string>& tooltip, const std::optional<std::string>& menu_line,
                      app::status::QuotaClass quota_class) {
    const unsigned revision = menu_->revision();
    menu_->set_information_line(menu_line);
    if (sni_ && menu_->revision() != revision) sni_->menu_layout_changed(menu_->revision());

    const TrayLevel level = tray_level(quota_class);
    if (level != level_ && has_icon()) {
        level_ = level;
        if (status_icon_) status_icon_->set_icon(shown_icons().back().get());
        if (sni_) sni_->set_icon(borrowed(shown_icons()));
    }

    std::string text = tooltip && !tooltip->empty() ? *tooltip : std::string(app::identity::kTrayTooltip);
    if (text == tooltip_) return;
    tooltip_ = std::move(text);
    if (status_icon_) status_icon_->set_tooltip(tooltip_);
    if (sni_) sni_->set_tooltip(tooltip_);
}

}  // namespace shell
